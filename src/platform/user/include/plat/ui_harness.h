// The harness: drives the stand-in window system as a user would (click,
// type, select, press keys, let time pass, answer message boxes and modal
// dialogs) and reads the window tree back as plain data for table-driven
// assertions. For tests and tools; the deliverables never use it.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "plat/winsys.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/prsht.h"

namespace uiharness {

// An item of a tree view or list view: its level in the tree (0 for a
// root and for every list-view item), its text (a list view's column 0)
// and its item data.
struct ItemRow {
  int depth;
  std::string text;
  LPARAM data;
  bool operator==(const ItemRow&) const = default;
};

// One control as a user sees it. `visible` is the control's own flag (a
// control of a hidden dialog keeps it); `check` is BM_GETCHECK for check
// boxes and radio buttons, else -1; `selection` is the selected item of a
// list or combo box, the position of a scroll bar, trackbar or up-down
// control, the current tab of a tab control, the first selected item of a
// list view, or the index in `items` of a tree view's selected item, else
// -1. `items` holds the items of a tree view (every item, depth first,
// shown or not) or a list view; it is empty for other controls.
// Texts are UTF-8.
struct ControlRow {
  int id;
  std::string cls;
  bool visible;
  bool enabled;
  std::string text;
  int check;
  int selection;
  std::vector<ItemRow> items{};
  bool operator==(const ControlRow&) const = default;
};
std::ostream& operator<<(std::ostream& os, const ItemRow& r);
std::ostream& operator<<(std::ostream& os, const ControlRow& r);

struct BoxRow {
  std::string text;
  std::string caption;
  UINT type;
  int answer;
  bool expected;
  bool operator==(const BoxRow&) const = default;
};
std::ostream& operator<<(std::ostream& os, const BoxRow& r);

std::string Utf8(const std::u16string& s);

class Harness {
 public:
  // Starts from a clean window system (PlatUserReset): no windows, the
  // virtual clock at kPlatUserClockStart. Installs the modal idle hook.
  Harness();
  // Destroys what is left (PlatUserReset) and gives GetTickCount back to
  // the real clock.
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // The control with `id` among the descendants of root (depth first), or
  // null.
  HWND Find(HWND root, int id) const;

  // Each action fails (false, nothing done) when the control is missing,
  // hidden or disabled, as a user could not reach it; each pumps until idle.
  // Click: mouse down and up on the control.
  bool Click(HWND root, int id);
  // ClickAt: mouse down and up at (x, y) in the control's client area (an
  // arrow or the track of a scroll bar, a trackbar's channel). Drag: down
  // at (x0, y0), moved to and released at (x1, y1) (a thumb).
  bool ClickAt(HWND root, int id, int x, int y);
  bool Drag(HWND root, int id, int x0, int y0, int x1, int y1);
  // Type: focus the edit, select its text when `replace`, then type each
  // character (WM_CHAR, as the keyboard would deliver them).
  bool Type(HWND root, int id, const std::u16string& text, bool replace = true);
  // Select an item of a list box, combo box, list view (its column-0
  // text) or tree view by its exact text or item data, as a user's click
  // on it (a tree view first opens the item's parents; the first item in
  // depth-first order that matches is taken).
  bool Select(HWND root, int id, const std::u16string& itemText);
  bool SelectData(HWND root, int id, LPARAM data);
  // Clicks row `row` of a list view (item `row`) or tree view (the row-th
  // item shown from the top of the tree, its parents all open), on the
  // row's text; false when the row is not in view.
  bool ClickRow(HWND root, int id, int row);
  // A key pressed and released on the focus window (Shift held when asked).
  bool Key(int vk, bool shift = false);

  // Property sheets: the user picks tab `index` of a sheet; false when the
  // sheet kept its page (the page refused to let go or the new page could
  // not be made). OK, Cancel and Apply are clicked with Click (the sheet's
  // own buttons come before its pages' controls).
  bool SelectTab(HWND sheet, int index);
  // The sheet's current page (PSM_GETCURRENTPAGEHWND).
  HWND CurrentPage(HWND sheet) const;

  // Lets ms pass on the virtual clock: each due timer fires at its time,
  // with everything it causes pumped before the clock moves on. False when
  // a pump met a message storm (see Pump).
  bool Advance(DWORD ms);
  // Dispatches until nothing is left (messages to a dialog go through
  // IsDialogMessageW, as a dialog's message loop does). False when the
  // limit of dispatched messages is reached (a message storm).
  bool Pump();

  // The next message box whose text contains textPart gets answer.
  void ExpectMessageBox(const std::u16string& textPart, int answer);
  std::vector<BoxRow> Boxes() const;
  // Expectations not consumed.
  unsigned PendingBoxes() const;

  // The next modal loop that runs out of work runs `script` with its
  // dialog; the script drives it like a user (and usually ends it).
  void OnModal(std::function<void(HWND)> script);
  size_t PendingModalScripts() const { return modal_.size(); }
  // Drops the scripts no modal loop has taken (the action queued for did
  // not open a dialog).
  void ClearModalScripts() { modal_.clear(); }

  // The descendants of root, depth first in z-order.
  std::vector<ControlRow> Snapshot(HWND root) const;

 private:
  static BOOL Idle(HWND modal, void* self);
  bool Usable(HWND hwnd) const;
  std::vector<std::function<void(HWND)>> modal_;
};

}  // namespace uiharness
