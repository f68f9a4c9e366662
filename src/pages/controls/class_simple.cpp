// The simple control classes: check boxes and radio buttons.
#include "pages/controls/control_classes.h"
#include "win/controls.h"

// Check box (22): the item holds 0 or 1.
int CtlCheckActivate(DriverContext* ctx, PageRecord* page, ControlRecord* c, UINT, WPARAM, LPARAM) {
  PageApplyControlValue(ctx, page, c, CtlShown(ctx, c) != 0 ? 0 : 1);
  return 1;
}
void CtlCheckShow(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  if (c->window) SendMessageW(c->window, BM_SETCHECK, CtlShown(ctx, c) != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
}
// Applies the other value only when the button and the value disagree.
int CtlCheckNotify(DriverContext* ctx, PageRecord* page, ControlRecord* c, WPARAM wParam, LPARAM) {
  if (HIWORD(wParam) != BN_CLICKED || c->item == nullptr) return 0;
  const bool checked = SendMessageW(c->window, BM_GETCHECK, 0, 0) == BST_CHECKED;
  const bool on = CtlShown(ctx, c) != 0;
  if (checked == on) return 0;
  PageApplyControlValue(ctx, page, c, on ? 0 : 1);
  return 1;
}

// Radio button (41): it stands for the value id equal to its control id.
int CtlRadioActivate(DriverContext* ctx, PageRecord* page, ControlRecord* c, UINT, WPARAM, LPARAM) {
  PageApplyControlValue(ctx, page, c, c->controlId);
  return 1;
}
void CtlRadioShow(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  if (c->window == nullptr) return;
  const bool on = c->item != nullptr && CtlShown(ctx, c) == c->controlId;
  SendMessageW(c->window, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}
// A checked button whose value differs applies its id; an unchecked one
// whose id is the value applies it again, which checks it once more.
int CtlRadioNotify(DriverContext* ctx, PageRecord* page, ControlRecord* c, WPARAM wParam, LPARAM) {
  if (HIWORD(wParam) != BN_CLICKED || c->item == nullptr) return 0;
  const bool checked = SendMessageW(c->window, BM_GETCHECK, 0, 0) == BST_CHECKED;
  const bool mine = CtlShown(ctx, c) == c->controlId;
  if (checked == mine) return 0;
  PageApplyControlValue(ctx, page, c, c->controlId);
  return 1;
}
