// The slots of the control classes, by the file that holds them, and the
// helpers they share. Only the class table and the classes include this.
#pragma once

#include "pages/pages.h"

// ---------------------------------------------------------------------------
// Shared by the classes (class_common.cpp).

// The bound item's shown value, 0 without an item.
LONG CtlShown(DriverContext* ctx, const ControlRecord* control);
// The first option node of the control's rule node (list kinds and String), else 0.
DWORD CtlFirstOption(DriverContext* ctx, DWORD uiRecord);
// An option is available when it has no rule entry of its own or the rules
// do not disable it now.
bool CtlOptionAvailable(DriverContext* ctx, DWORD uiRecord, WORD valueId, DWORD ruleRow);

// ---------------------------------------------------------------------------
// Static texts, pictures, buttons, check boxes, radio buttons, the tab
// control and the tree view (class_simple.cpp).

// Every static class and the push buttons: the last available option's text,
// formatted with the shown value, becomes the window text.
void CtlStaticShow(DriverContext* ctx, PageRecord* page, ControlRecord* control);
int CtlButtonInit(DriverContext* ctx, PageRecord* page, ControlRecord* control);
int CtlButtonInitPair(DriverContext* ctx, PageRecord* page, ControlRecord* control);
int CtlButtonNotify(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CtlButtonWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int CtlCheckActivate(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                     LPARAM lParam);
void CtlCheckShow(DriverContext* ctx, PageRecord* page, ControlRecord* control);
int CtlCheckNotify(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam);
int CtlRadioActivate(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                     LPARAM lParam);
void CtlRadioShow(DriverContext* ctx, PageRecord* page, ControlRecord* control);
int CtlRadioNotify(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam);
int CtlTabFill(DriverContext* ctx, PageRecord* page, ControlRecord* control);
// Hides the controls of every other group of the tab control, then shows
// those of the group (dialog items of the page).
void CtlTabShowGroup(DriverContext* ctx, PageRecord* page, ControlRecord* control, int group);
int CtlTabNotify(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                 LPARAM lParam);
int CtlTreeFill(DriverContext* ctx, PageRecord* page, ControlRecord* control);
int CtlNoMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                 LPARAM lParam);

// ---------------------------------------------------------------------------
// Pictures of values (class_pictures.cpp).

// Draws the control's available values as pictures: into hdc within rect
// when given (another class's owner-drawn item), else into the control.
void CtlPaintPictureValues(DriverContext* ctx, PageRecord* page, ControlRecord* control, HDC hdc, const RECT* rect);

// ---------------------------------------------------------------------------
// List and combo classes (class_lists.cpp).

int CtlListFill(DriverContext* ctx, PageRecord* page, ControlRecord* control);
void CtlListShowValue(DriverContext* ctx, PageRecord* page, ControlRecord* control);
int CtlListNotify(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam);
int CtlComboFill(DriverContext* ctx, PageRecord* page, ControlRecord* control);
void CtlComboShowValue(DriverContext* ctx, PageRecord* page, ControlRecord* control);
int CtlComboNotify(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Edit and numeric-edit classes (class_edits.cpp).

int CtlEditInit(DriverContext* ctx, PageRecord* page, ControlRecord* control);
void CtlEditShow(DriverContext* ctx, PageRecord* page, ControlRecord* control);
int CtlEditNotify(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam);
void CtlNumShow(DriverContext* ctx, PageRecord* page, ControlRecord* control);
int CtlNumNotify(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Scroll-bar, spin and trackbar classes (class_scroll.cpp).
