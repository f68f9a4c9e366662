// Control dispatch: the framework reaches a control's class only through
// these calls, by the class number of the control's record, and every
// control window runs through the class's window procedure.
#include "pages/pages.h"

namespace {

const ControlClass* ClassOf(const ControlRecord* control) {
  return control->window != nullptr ? CtlFindClass(control->classId) : nullptr;
}

}  // namespace

void CtlInit(DriverContext* ctx, PageRecord* page, ControlRecord* control) {
  const ControlClass* cls = ClassOf(control);
  if (cls == nullptr) return;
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
  if (cls != nullptr && cls->fnShow != nullptr) cls->fnShow(ctx, page, control);
}

int CtlNotify(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam) {
  const ControlClass* cls = ClassOf(control);
  return cls != nullptr && cls->fnNotify != nullptr ? cls->fnNotify(ctx, page, control, wParam, lParam) : 0;
}

int CtlMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
               LPARAM lParam) {
  const ControlClass* cls = ClassOf(control);
  return cls != nullptr && cls->fnMessage != nullptr ? cls->fnMessage(ctx, page, control, message, wParam, lParam)
                                                     : 0;
}

int CtlActivate(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                LPARAM lParam) {
  const ControlClass* cls = ClassOf(control);
  return cls != nullptr && cls->fnActivate != nullptr ? cls->fnActivate(ctx, page, control, message, wParam, lParam)
                                                      : 0;
}

LRESULT CALLBACK CtlWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto* control = reinterpret_cast<const ControlRecord*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (control == nullptr || control->prevWndProc == 0) return DefWindowProcW(window, message, wParam, lParam);
  return CallWindowProcW(reinterpret_cast<WNDPROC>(control->prevWndProc), window, message, wParam, lParam);
}
