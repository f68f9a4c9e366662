// Control dispatch: the framework reaches a control's class only through
// these calls, by the class number of the control's record, and every
// control window runs through the class's window procedure.
#include "pages/pages.h"
#include "settings/item_store.h"
#include "settings/modules.h"
#include "win/controls.h"

namespace {

constexpr WORD kClassDrawnScroll = 84;

const ControlClass* ClassOf(const ControlRecord* control) {
  return control->window != nullptr ? CtlFindClass(control->classId) : nullptr;
}

}  // namespace

void CtlInit(DriverContext* ctx, PageRecord* page, ControlRecord* control) {
  const ControlClass* cls = ClassOf(control);
  if (cls == nullptr) return;
  // A page hook may set the control up itself.
  if (ModDispatchPageHook(ctx, page, control, WM_INITDIALOG, 0, 0) != 0) return;
  // Subclass once per window: the record travels in the window's user data.
  if (cls->wndProc != nullptr && control->prevWndProc == 0) {
    SetWindowLongPtrW(control->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
    control->prevWndProc =
        SetWindowLongPtrW(control->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(cls->wndProc));
  }
  if (cls->fnInit != nullptr) cls->fnInit(ctx, page, control);
}

int CtlRefill(DriverContext* ctx, PageRecord* page, ControlRecord* control) {
  const ControlClass* cls = ClassOf(control);
  return cls != nullptr && cls->fnInit != nullptr ? cls->fnInit(ctx, page, control) : 0;
}

void CtlShowValue(DriverContext* ctx, PageRecord* page, ControlRecord* control) {
  const ControlClass* cls = ClassOf(control);
  if (cls != nullptr && ModDispatchPageHook(ctx, page, control, WM_PAINT, 0, 0) != 0) return;
  if (cls != nullptr && cls->fnShow != nullptr) cls->fnShow(ctx, page, control);
}

int CtlNotify(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam) {
  const ControlClass* cls = ClassOf(control);
  return cls != nullptr && cls->fnNotify != nullptr ? cls->fnNotify(ctx, page, control, wParam, lParam) : 0;
}

int CtlMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
               LPARAM lParam) {
  const ControlClass* cls = ClassOf(control);
  // A drawn scroll bar tracks its presses in its own window procedure.
  if (message == WM_LBUTTONDOWN && control->classId == kClassDrawnScroll) return 0;
  return cls != nullptr && cls->fnMessage != nullptr ? cls->fnMessage(ctx, page, control, message, wParam, lParam)
                                                     : 0;
}

int CtlActivate(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                LPARAM lParam) {
  const ControlClass* cls = ClassOf(control);
  return cls != nullptr && cls->fnActivate != nullptr ? cls->fnActivate(ctx, page, control, message, wParam, lParam)
                                                      : 0;
}

void PageSelectComboByData(DriverContext* ctx, PageRecord* page, WORD controlId, LONG value) {
  ControlRecord* combo = ctx != nullptr && page != nullptr ? CtxFindControlById(ctx, page, controlId) : nullptr;
  if (combo == nullptr || combo->window == nullptr) return;
  const LRESULT count = SendMessageW(combo->window, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    if (SendMessageW(combo->window, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) != value) continue;
    SendMessageW(combo->window, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    CtlNotify(ctx, page, combo, MAKEWPARAM(0, CBN_SELCHANGE), 0);
    return;
  }
}
