// The harness over the stand-in window system: user actions become the
// input messages a user's mouse and keyboard would cause, posted and pumped.
#include "plat/ui_harness.h"

#include <cstring>

#include "win/kernel.h"

namespace uiharness {

namespace {
// Upper bound on the messages one Pump call handles. Windows that keep posting to each other make
// Pump return false instead of looping forever.
constexpr int kPumpLimit = 100000;

// The returned length, not the terminator, sizes the string, so a failed call (length 0) gives an
// empty name that matches no known class.
std::u16string ClassOf(HWND hwnd) {
  WCHAR buf[64];
  int n = GetClassNameW(hwnd, buf, 64);
  return std::u16string(buf, static_cast<size_t>(n));
}

// The buffer has one unit more than the reported length for the terminator. It is then cut to the
// count really copied, because the reported length may be larger than the text.
std::u16string TextOf(HWND hwnd) {
  int n = GetWindowTextLengthW(hwnd);
  std::u16string s(static_cast<size_t>(n) + 1, u'\0');
  int got = GetWindowTextW(hwnd, s.data(), n + 1);
  s.resize(static_cast<size_t>(got));
  return s;
}

// These tests are exact, letter case included, so a control is recognised only when its class name
// is reported in this spelling.
bool IsList(const std::u16string& cls) { return cls == u"LISTBOX"; }
bool IsCombo(const std::u16string& cls) { return cls == u"COMBOBOX"; }
bool IsTree(const std::u16string& cls) { return cls == WC_TREEVIEWW; }
bool IsListView(const std::u16string& cls) { return cls == WC_LISTVIEWW; }

// A tree view's items depth first, with their levels.
struct TreeEntry {
  HTREEITEM item;
  int depth;
};
// Each item is pushed before its children and the children before the next sibling, so the list
// reads top to bottom like a fully expanded tree. A null `first` ends the recursion at a leaf.
void WalkTree(HWND tree, HTREEITEM first, int depth, std::vector<TreeEntry>* out) {
  for (HTREEITEM h = first; h;
       h = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(h)))) {
    out->push_back(TreeEntry{h, depth});
    auto child =
        reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(h)));
    WalkTree(tree, child, depth + 1, out);
  }
}
std::vector<TreeEntry> TreeItems(HWND tree) {
  std::vector<TreeEntry> out;
  WalkTree(tree, reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)), 0, &out);
  return out;
}

// The text and data of a tree item or a list-view item.
constexpr int kItemText = 1024;
// Buffer and item start zeroed, so an item that cannot be read gives empty text and data 0. `data`
// is written unconditionally and must not be null.
std::u16string TreeText(HWND tree, HTREEITEM h, LPARAM* data) {
  WCHAR buf[kItemText] = {};
  TVITEMW item{};
  item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_PARAM;
  item.hItem = h;
  item.pszText = buf;
  item.cchTextMax = kItemText;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  *data = item.lParam;
  return buf;
}
std::u16string ListViewText(HWND lv, int i, LPARAM* data) {
  WCHAR buf[kItemText] = {};
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = i;
  item.pszText = buf;
  item.cchTextMax = kItemText;
  SendMessageW(lv, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  *data = item.lParam;
  return buf;
}

// The tree item with this text (or, when text is null, this data).
HTREEITEM FindTreeItem(HWND tree, const std::u16string* text, LPARAM data) {
  // Items under collapsed parents are searched too. When several match, the first in depth-first
  // order is returned.
  for (const TreeEntry& e : TreeItems(tree)) {
    LPARAM d = 0;
    std::u16string t = TreeText(tree, e.item, &d);
    if (text ? t == *text : d == data) return e.item;
  }
  return nullptr;
}

// Climbs from the window to the dialog whose keyboard handling applies. A dialog that is itself a
// child, such as a property page, is passed over in favour of the one around it.
HWND DialogOf(HWND hwnd) {
  for (HWND w = hwnd; w; w = GetAncestor(w, GA_PARENT)) {
    if (ClassOf(w) == u"#32770" && !(GetWindowLongW(w, GWL_STYLE) & WS_CHILD)) return w;
    // A window without WS_CHILD is the top of its tree, so a non-dialog found here means there is
    // no dialog to ask.
    if (!(GetWindowLongW(w, GWL_STYLE) & WS_CHILD)) break;
  }
  return nullptr;
}

// Lists all descendants, hidden ones included, in z-order with each parent ahead of its children.
// Find and Snapshot both inherit this order.
void Collect(HWND parent, std::vector<HWND>* out) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    out->push_back(c);
    Collect(c, out);
  }
}
}  // namespace

std::string Utf8(const std::u16string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t cp = s[i];
    // Joins a surrogate pair and consumes its second half: D83D DE00 gives 0x10000 + 0xF400 +
    // 0x200 = 0x1F600, written below as F0 9F 98 80. An unpaired half keeps its own value and
    // takes the three-byte branch.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

std::ostream& operator<<(std::ostream& os, const ItemRow& r) {
  return os << "{" << r.depth << ", \"" << r.text << "\", " << r.data << "}";
}

std::ostream& operator<<(std::ostream& os, const ControlRow& r) {
  os << "{" << r.id << ", \"" << r.cls << "\", " << (r.visible ? "visible" : "hidden") << ", "
     << (r.enabled ? "enabled" : "disabled") << ", \"" << r.text << "\", check " << r.check << ", sel "
     << r.selection;
  if (!r.items.empty()) {
    os << ", items";
    for (const ItemRow& i : r.items) os << " " << i;
  }
  return os << "}";
}

std::ostream& operator<<(std::ostream& os, const BoxRow& r) {
  return os << "{\"" << r.text << "\", \"" << r.caption << "\", type " << r.type << ", answer " << r.answer << ", "
            << (r.expected ? "expected" : "UNEXPECTED") << "}";
}

Harness::Harness() {
  PlatUserReset();
  // The hook holds a plain pointer to this object, which must therefore stay at the same address
  // for as long as the hook can run.
  PlatUserSetIdleHook(&Harness::Idle, this);
}

Harness::~Harness() {
  PlatUserReset();
  PlatClearTickCount();
}

// Runs at most one queued script per call, oldest first. TRUE reports that a script ran; FALSE
// that there was no modal window or nothing queued.
BOOL Harness::Idle(HWND modal, void* self) {
  auto* h = static_cast<Harness*>(self);
  if (!modal || h->modal_.empty()) return FALSE;
  // The script leaves the queue before it runs. It may open another modal window or queue more
  // scripts, which would re-enter here or move the vector's storage while it is executing.
  auto script = std::move(h->modal_.front());
  h->modal_.erase(h->modal_.begin());
  script(modal);
  return TRUE;
}

// Only descendants are looked at, never root itself. If an id occurs more than once, the first in
// Collect's order wins.
HWND Harness::Find(HWND root, int id) const {
  std::vector<HWND> all;
  Collect(root, &all);
  for (HWND c : all)
    if (GetDlgCtrlID(c) == id) return c;
  return nullptr;
}

bool Harness::Usable(HWND hwnd) const {
  if (!hwnd || !IsWindowVisible(hwnd)) return false;
  // IsWindowEnabled tells only a window's own state, so the parents are checked as well: a control
  // in a dialog disabled by a modal window cannot be used.
  for (HWND w = hwnd; w; w = GetAncestor(w, GA_PARENT))
    if (!IsWindowEnabled(w)) return false;
  return true;
}

bool Harness::Click(HWND root, int id) {
  HWND c = Find(root, id);
  if (!Usable(c)) return false;
  // Posted rather than sent, so that the click passes through Pump and its dialog handling. True
  // from here means the queue drained, not that the control reacted.
  PostMessageW(c, WM_LBUTTONDOWN, 0, 0);
  PostMessageW(c, WM_LBUTTONUP, 0, 0);
  return Pump();
}

bool Harness::SelectTab(HWND sheet, int index) {
  if (!Usable(sheet) || index < 0) return false;
  // As a click on the tab: the switch runs from the queue.
  PostMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(index), 0);
  if (!Pump()) return false;
  HWND page = CurrentPage(sheet);
  // The page that is now current is compared with the one at the index, since a page can refuse to
  // be left and an index can be out of range.
  return page && page == reinterpret_cast<HWND>(SendMessageW(sheet, PSM_INDEXTOHWND, static_cast<WPARAM>(index), 0));
}

HWND Harness::CurrentPage(HWND sheet) const {
  return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

bool Harness::Type(HWND root, int id, const std::u16string& text, bool replace) {
  HWND c = Find(root, id);
  if (!Usable(c)) return false;
  PostMessageW(c, WM_LBUTTONDOWN, 0, 0);
  PostMessageW(c, WM_LBUTTONUP, 0, 0);
  // The click must have moved the focus to the control; otherwise a user's typing would land
  // elsewhere.
  if (!Pump() || GetFocus() != c) return false;
  // Selecting everything makes the first typed character replace the old text. Without it,
  // characters go in where the click left the caret.
  if (replace) SendMessageW(c, EM_SETSEL, 0, -1);
  for (char16_t ch : text) PostMessageW(c, WM_CHAR, ch, 1);
  return Pump();
}

bool Harness::Select(HWND root, int id, const std::u16string& itemText) {
  HWND c = Find(root, id);
  if (!Usable(c)) return false;
  std::u16string cls = ClassOf(c);
  if (IsTree(cls)) {
    HTREEITEM h = FindTreeItem(c, &itemText, 0);
    if (!h) return false;
    // The lookup is sent because its answer is needed at once; the pick is posted so that it runs
    // from the queue like user input. Trees are picked by item handle, the other classes by index.
    PostMessageW(c, PLAT_WM_PICKITEM, reinterpret_cast<WPARAM>(h), 0);
    return Pump();
  }
  if (IsListView(cls)) {
    LVFINDINFOW f{};
    f.flags = LVFI_STRING;
    f.psz = itemText.c_str();
    LRESULT index = SendMessageW(c, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&f));
    if (index < 0) return false;
    PostMessageW(c, PLAT_WM_PICKITEM, static_cast<WPARAM>(index), 0);
    return Pump();
  }
  // Zero stands for a class with no search message, which the next line turns into a failure.
  UINT find = IsCombo(cls) ? CB_FINDSTRINGEXACT : IsList(cls) ? LB_FINDSTRINGEXACT : 0;
  if (!find) return false;
  LRESULT index = SendMessageW(c, find, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(itemText.c_str()));
  if (index < 0) return false;
  PostMessageW(c, PLAT_WM_PICKITEM, static_cast<WPARAM>(index), 0);
  return Pump();
}

bool Harness::SelectData(HWND root, int id, LPARAM data) {
  HWND c = Find(root, id);
  if (!Usable(c)) return false;
  std::u16string cls = ClassOf(c);
  if (IsTree(cls)) {
    HTREEITEM h = FindTreeItem(c, nullptr, data);
    if (!h) return false;
    PostMessageW(c, PLAT_WM_PICKITEM, reinterpret_cast<WPARAM>(h), 0);
    return Pump();
  }
  if (IsListView(cls)) {
    LVFINDINFOW f{};
    f.flags = LVFI_PARAM;
    f.lParam = data;
    LRESULT index = SendMessageW(c, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&f));
    if (index < 0) return false;
    PostMessageW(c, PLAT_WM_PICKITEM, static_cast<WPARAM>(index), 0);
    return Pump();
  }
  bool combo = IsCombo(cls);
  if (!combo && !IsList(cls)) return false;
  // These two classes are searched entry by entry, and the first entry with the data is picked. An
  // error count of -1 skips the loop and ends in false.
  LRESULT n = SendMessageW(c, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i)
    if (SendMessageW(c, combo ? CB_GETITEMDATA : LB_GETITEMDATA, static_cast<WPARAM>(i), 0) == data) {
      PostMessageW(c, PLAT_WM_PICKITEM, static_cast<WPARAM>(i), 0);
      return Pump();
    }
  return false;
}

bool Harness::ClickAt(HWND root, int id, int x, int y) { return Drag(root, id, x, y, x, y); }

bool Harness::ClickRow(HWND root, int id, int row) {
  HWND c = Find(root, id);
  if (!Usable(c) || row < 0) return false;
  std::u16string cls = ClassOf(c);
  RECT r{};
  if (IsListView(cls)) {
    // LVM_GETITEMRECT reads which part is wanted from `left` before overwriting the rectangle with
    // the result.
    r.left = LVIR_LABEL;
    if (!SendMessageW(c, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r))) return false;
    // Only a row in view can be clicked: below the header, inside the client area.
    RECT client{};
    GetClientRect(c, &client);
    // A row cut off by the bottom edge is refused too: with a client bottom of 100, a row ending
    // at 101 fails.
    if (row < SendMessageW(c, LVM_GETTOPINDEX, 0, 0) || r.bottom > client.bottom) return false;
    return ClickAt(root, id, static_cast<int>(r.left) + 3, static_cast<int>((r.top + r.bottom) / 2));
  }
  if (!IsTree(cls)) return false;
  HTREEITEM h = reinterpret_cast<HTREEITEM>(SendMessageW(c, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  // Rows are counted as displayed, with row 0 the first root, so children of collapsed items do
  // not count.
  for (int i = 0; h && i < row; ++i)
    h = reinterpret_cast<HTREEITEM>(SendMessageW(c, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(h)));
  if (!h) return false;
  // TVM_GETITEMRECT expects the item handle in the first bytes of the rectangle it fills. Copying
  // the bytes avoids writing a handle through a RECT pointer of the wrong type.
  std::memcpy(&r, &h, sizeof h);
  if (!SendMessageW(c, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r))) return false;
  return ClickAt(root, id, static_cast<int>(r.left) + 3, static_cast<int>((r.top + r.bottom) / 2));
}

bool Harness::Drag(HWND root, int id, int x0, int y0, int x1, int y1) {
  HWND c = Find(root, id);
  if (!Usable(c)) return false;
  // Client coordinates, x in the low 16 bits and y in the high: (10, 20) becomes 0x0014000A.
  PostMessageW(c, WM_LBUTTONDOWN, 0, MAKELPARAM(x0, y0));
  // With equal end points no move is posted, which is how ClickAt gets a plain click.
  if (x1 != x0 || y1 != y0) PostMessageW(c, WM_MOUSEMOVE, 0, MAKELPARAM(x1, y1));
  PostMessageW(c, WM_LBUTTONUP, 0, MAKELPARAM(x1, y1));
  return Pump();
}

bool Harness::Key(int vk, bool shift) {
  HWND target = GetFocus();
  if (!target) return false;
  // Shift has to stay down while Pump handles the key, since handlers ask for its state then. It
  // is released below even when Pump fails, so it cannot leak into later keys.
  if (shift) PlatUserSetKeyDown(VK_SHIFT, TRUE);
  PostMessageW(target, WM_KEYDOWN, static_cast<WPARAM>(vk), 1);
  PostMessageW(target, WM_KEYUP, static_cast<WPARAM>(vk), 1);
  bool ok = Pump();
  if (shift) PlatUserSetKeyDown(VK_SHIFT, FALSE);
  return ok;
}

bool Harness::Advance(DWORD ms) {
  DWORD end = GetTickCount() + ms;
  // Messages already waiting are handled at the old time first, and may start timers that fall
  // within the span.
  if (!Pump()) return false;
  DWORD due;
  // Stops the clock at each due time in turn: advancing 100 ms with a 30 ms timer visits 30, 60
  // and 90, then 100. The signed difference survives the tick counter's wrap (end 0x10, due
  // 0xFFFFFFF0 gives 32), provided spans stay below 2^31 ms.
  while (PlatUserNextTimer(&due) && static_cast<int32_t>(end - due) >= 0) {
    // A timer already overdue is run at the present time; the clock is not set back to it.
    if (static_cast<int32_t>(due - GetTickCount()) > 0) PlatSetTickCount(due);
    if (!Pump()) return false;
  }
  PlatSetTickCount(end);
  return Pump();
}

bool Harness::Pump() {
  MSG m;
  for (int n = 0; n < kPumpLimit; ++n) {
    if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) return true;
    if (m.message == WM_QUIT) {
      // The quit message is put back so that an enclosing message loop also sees it and ends.
      PostQuitMessage(static_cast<int>(m.wParam));
      return true;
    }
    HWND dlg = m.hwnd ? DialogOf(m.hwnd) : nullptr;
    // IsDialogMessageW has already translated and dispatched a message it accepts, so dispatching
    // that one again would deliver it twice.
    if (!dlg || !IsDialogMessageW(dlg, &m)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  return false;
}

void Harness::ExpectMessageBox(const std::u16string& textPart, int answer) {
  PlatUserExpectMessageBox(textPart.c_str(), answer);
}

std::vector<BoxRow> Harness::Boxes() const {
  std::vector<BoxRow> rows;
  PlatMessageBoxRecord r;
  // The record count is not asked for; the loop ends at the first index that is refused.
  for (UINT i = 0; PlatUserMessageBoxAt(i, &r); ++i)
    rows.push_back(BoxRow{Utf8(r.text), Utf8(r.caption), r.type, r.answer, r.expected != FALSE});
  return rows;
}

unsigned Harness::PendingBoxes() const { return PlatUserPendingMessageBoxes(); }

void Harness::OnModal(std::function<void(HWND)> script) { modal_.push_back(std::move(script)); }

std::vector<ControlRow> Harness::Snapshot(HWND root) const {
  std::vector<HWND> all;
  Collect(root, &all);
  std::vector<ControlRow> rows;
  for (HWND c : all) {
    std::u16string cls = ClassOf(c);
    DWORD style = static_cast<DWORD>(GetWindowLongW(c, GWL_STYLE));
    // -1 means not applicable for `check`, and for `sel` either that or nothing selected.
    int check = -1, sel = -1;
    if (cls == u"BUTTON") {
      // The button type is a number in the low style bits, not a set of flags, so it is masked out
      // and compared whole.
      DWORD kind = style & BS_TYPEMASK;
      if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE ||
          kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON)
        check = static_cast<int>(SendMessageW(c, BM_GETCHECK, 0, 0));
    } else if (IsCombo(cls)) {
      sel = static_cast<int>(SendMessageW(c, CB_GETCURSEL, 0, 0));
    } else if (IsList(cls)) {
      sel = static_cast<int>(SendMessageW(c, LB_GETCURSEL, 0, 0));
    } else if (cls == u"SCROLLBAR") {
      sel = static_cast<int>(SendMessageW(c, SBM_GETPOS, 0, 0));
    } else if (cls == TRACKBAR_CLASSW) {
      sel = static_cast<int>(SendMessageW(c, TBM_GETPOS, 0, 0));
    } else if (cls == UPDOWN_CLASSW) {
      sel = static_cast<int>(SendMessageW(c, UDM_GETPOS32, 0, 0));
    } else if (cls == WC_TABCONTROLW) {
      sel = static_cast<int>(SendMessageW(c, TCM_GETCURSEL, 0, 0));
    }
    std::vector<ItemRow> items;
    if (IsTree(cls)) {
      auto caret = reinterpret_cast<HTREEITEM>(SendMessageW(c, TVM_GETNEXTITEM, TVGN_CARET, 0));
      for (const TreeEntry& e : TreeItems(c)) {
        // Taken before the item is appended, so the size is this item's own index in the row's
        // list.
        if (e.item == caret) sel = static_cast<int>(items.size());
        LPARAM data = 0;
        std::u16string t = TreeText(c, e.item, &data);
        items.push_back(ItemRow{e.depth, Utf8(t), data});
      }
    } else if (IsListView(cls)) {
      sel = static_cast<int>(SendMessageW(c, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
      int n = static_cast<int>(SendMessageW(c, LVM_GETITEMCOUNT, 0, 0));
      for (int i = 0; i < n; ++i) {
        LPARAM data = 0;
        std::u16string t = ListViewText(c, i, &data);
        items.push_back(ItemRow{0, Utf8(t), data});
      }
    }
    // A control id of -1 may come back as its 16-bit form 0xFFFF; both are reported as -1. Visible
    // and enabled are the control's own states here, so a control on a hidden page still reads as
    // visible, unlike in Usable.
    rows.push_back(ControlRow{GetDlgCtrlID(c) == 0xFFFF ? -1 : GetDlgCtrlID(c), Utf8(cls), (style & WS_VISIBLE) != 0,
                              IsWindowEnabled(c) != FALSE, Utf8(TextOf(c)), check, sel, std::move(items)});
  }
  return rows;
}

}  // namespace uiharness
