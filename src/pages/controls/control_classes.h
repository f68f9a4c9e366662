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

void CtlStaticShow(DriverContext* ctx, PageRecord* page, ControlRecord* control);
int CtlCheckActivate(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                     LPARAM lParam);
void CtlCheckShow(DriverContext* ctx, PageRecord* page, ControlRecord* control);
int CtlCheckNotify(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam);
int CtlRadioActivate(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                     LPARAM lParam);
void CtlRadioShow(DriverContext* ctx, PageRecord* page, ControlRecord* control);
int CtlRadioNotify(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Pictures of values (class_pictures.cpp).

// Draws the control's available values as pictures: into hdc within rect
// when given (another class's owner-drawn item), else into the control.
void CtlPaintPictureValues(DriverContext* ctx, PageRecord* page, ControlRecord* control, HDC hdc, const RECT* rect);
// Picture control (2): a show only invalidates; the paint draws the values.
void CtlInvalidate(DriverContext* ctx, PageRecord* page, ControlRecord* control);
// Pictures (2, 3): a click stores the next available value (wrapping);
// 1 when stored, 0 when the shown value is not among the options.
int CtlCycleValue(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                  LPARAM lParam);
// Picture drawn directly (3): the values drawn straight into the control.
void CtlPictureShow(DriverContext* ctx, PageRecord* page, ControlRecord* control);
// Owner-drawn push buttons (21, 24): WM_MEASUREITEM gives the client size,
// WM_DRAWITEM draws the face, the caption or the two lines, and the
// button's value pictures.
int CtlButtonDrawItem(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                      LPARAM lParam);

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
