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
void CtlComboShowChanged(DriverContext* ctx, PageRecord* page, ControlRecord* control);
int CtlComboDrawItem(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                     LPARAM lParam);
int CtlDrawnListFill(DriverContext* ctx, PageRecord* page, ControlRecord* control);
int CtlDrawnListDrawItem(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                         LPARAM lParam);
int CtlCheckListMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                        LPARAM lParam);
int CtlPresetListFill(DriverContext* ctx, PageRecord* page, ControlRecord* control);
int CtlPresetListNotify(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam);
int CtlPresetListDrawItem(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message,
                          WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Edit and numeric-edit classes (class_edits.cpp).

int CtlEditInit(DriverContext* ctx, PageRecord* page, ControlRecord* control);
void CtlEditShow(DriverContext* ctx, PageRecord* page, ControlRecord* control);
int CtlEditNotify(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam);
int CtlNumInit(DriverContext* ctx, PageRecord* page, ControlRecord* control);
void CtlNumShow(DriverContext* ctx, PageRecord* page, ControlRecord* control);
int CtlNumNotify(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam);
// WM_KILLFOCUS: the typed number is stored and the rules run for it.
int CtlNumMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                  LPARAM lParam);

// The Numeric option of a control's rule node, as the number classes read it.
struct CtlNumberOption {
  WORD unitStringId;  // unit text appended to the number, 0 = none
  WORD digits;        // digits the user may type
  LONG scale;         // the stored integer is the shown number times the scale (at least 1)
  LONG minimum;
  LONG maximum;
};
// False when the control has no Numeric rule node.
bool CtlGetNumberOption(DriverContext* ctx, const ControlRecord* control, CtlNumberOption* out);
// The value of a decimal text in units of 1/scale: the first run of digits
// after an optional '-', at most as many decimals as the scale has after
// the language's separator, padded with zeros; saturated at the 32-bit
// range; 0 without digits.
LONG CtlParseNumber(DriverContext* ctx, const WCHAR* text, LONG scale);
// The decimal text of value / scale with the scale's decimals and the
// language's separator, always terminated; the characters written.
int CtlFormatNumber(DriverContext* ctx, LONG value, LONG scale, WCHAR* out, int chars);
// Signed lengths between dots and the display unit (tenths of a millimetre
// or hundredths of an inch).
LONG CtlDotsToDisplay(DriverContext* ctx, LONG dots);
LONG CtlDisplayToDots(DriverContext* ctx, LONG display);
// A length control's range in display units, rounded inwards; option may
// be null. False when the range is unknown.
bool CtlLengthRange(DriverContext* ctx, const ControlRecord* control, const CtlNumberOption* option, LONG* minimum,
                    LONG* maximum);

// ---------------------------------------------------------------------------
// Scroll-bar, spin and trackbar classes (class_scroll.cpp).

// The kind-3 sub-record of a slider: its steps replace the defaults only
// when it names a track picture.
constexpr WORD kCtlSubScrollSteps = 3;
struct ControlScrollSteps {
  WORD kind;  // kCtlSubScrollSteps
  WORD lineStep;
  WORD pageStep;
  WORD pictureId;  // track picture of a drawn bar, 0 = none
};
static_assert(sizeof(ControlScrollSteps) == 8, "kind-3 sub-record is four words");
constexpr WORD kCtlClassSpinBar = 81;
constexpr WORD kCtlClassHorzBar = 82;
constexpr WORD kCtlClassDrawnBar = 84;
constexpr WORD kCtlClassTrackbar = 85;

// The system's horizontal scroll-arrow width.
int UiScrollArrowWidth();
int CtlSpinInit(DriverContext* ctx, PageRecord* page, ControlRecord* control);
void CtlSpinShow(DriverContext* ctx, PageRecord* page, ControlRecord* control);
// WM_VSCROLL: steps the value without running the rules.
int CtlSpinMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                   LPARAM lParam);
int CtlScrollInit(DriverContext* ctx, PageRecord* page, ControlRecord* control);
void CtlScrollShow(DriverContext* ctx, PageRecord* page, ControlRecord* control);
void CtlScrollShowDrawn(DriverContext* ctx, PageRecord* page, ControlRecord* control);
// WM_HSCROLL: steps the value through the rules and refreshes the page;
// WM_CTLCOLORSCROLLBAR of a drawn bar with a track picture: the hollow
// brush in the page's DWLP_MSGRESULT; WM_LBUTTONDOWN of a drawn bar (wParam
// an HWND* that receives the press feedback window or null, lParam the
// point in the bar): the press feedback.
int CtlScrollMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                     LPARAM lParam);
// The pressed-arrow popup of a drawn bar for a press at x (bar client
// coordinates); null for a press in the track. The caller destroys it when
// the press ends.
HWND CtlScrollPressFeedback(DriverContext* ctx, PageRecord* page, ControlRecord* control, LONG x);
// Draws a drawn bar (mode 0 normal, 1 reversed) into dc.
void CtlScrollDraw(DriverContext* ctx, ControlRecord* control, HDC dc, int mode);
void CtlScrollPaint(DriverContext* ctx, PageRecord* page, ControlRecord* control, HDC dc);
void CtlScrollPaintReversed(DriverContext* ctx, PageRecord* page, ControlRecord* control, HDC dc);
int CtlTrackInit(DriverContext* ctx, PageRecord* page, ControlRecord* control);
void CtlTrackShow(DriverContext* ctx, PageRecord* page, ControlRecord* control);
// WM_HSCROLL: the trackbar's position is stored.
int CtlTrackMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                    LPARAM lParam);
