// Hover tips, context help, the information button beside a disabled or
// locked control, and the hit areas of pictures.
#include <algorithm>

#include "modules/preset_module.h"
#include "pages/pages.h"
#include "settings/build_constants.h"
#include "settings/context_services.h"
#include "settings/item_predicates.h"
#include "settings/item_values.h"
#include "settings/res_strings.h"
#include "settings/snapshots.h"
#include "storage/data_dirs.h"
#include "storage/user_lists.h"
#include "ui/pictures.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/gdi.h"
#include "win/resources.h"

namespace {

// The picture controls below share one rule in PageShowTip: their tips are keyed by y, where an
// ordinary control's tip is keyed by x.
constexpr WORD kClassCombo = 43;
constexpr WORD kClassComboPlain = 45;
constexpr WORD kClassOwnerCombo = 48;
constexpr WORD kControlPrinterPicture = 2067;
constexpr WORD kControlPrinterPictureRight = 3203;
// Settings locks: the build feature that turns them on.
constexpr uint16_t kFeatureSettingsLock = 2;
// The picture of the information buttons, an icon of the language library.
constexpr DWORD kInfoIconId = 7006;
// Tip margins from the work area's edges.
constexpr int kTipMarginX = 16;
constexpr int kTipMarginY = 12;
// A COLORREF holds blue, green, red from the high byte down, so this is red 255, green 255, blue
// 216: a pale yellow.
constexpr COLORREF kTipColour = 0xD8FFFF;
constexpr UINT kTipTextFormat = DT_NOPREFIX | DT_NOCLIP | 0x40 /* expand tabs */;

// The plain combo class is left out, so its entries never supply a tip text or a tip key;
// PageTipTimer still counts it as a combo when it measures the area under the cursor.
bool IsComboClass(WORD classId) { return classId == kClassCombo || classId == kClassOwnerCombo; }

// The cell of an image list under (x, y), in page coordinates: the cells
// run from the top row to the right, each as wide as the list's own cells
// (a cell-size row may lack a width, and the list knows its real one). Only
// the first row of cells counts, and only cells that hold an entry.
bool ImageListCell(ControlRecord* c, HWND page, int x, int y, int* index, RECT* cell) {
  // On false, index and cell stay untouched, so the caller must use them only after true.
  if (c->window == nullptr) return false;
  const LRESULT top = SendMessageW(c->window, LB_GETTOPINDEX, 0, 0);
  const LRESULT count = SendMessageW(c->window, LB_GETCOUNT, 0, 0);
  RECT first{};
  // An empty list stops here, since top 0 is not below count 0, before a rectangle is asked for an
  // entry that does not exist.
  if (top < 0 || top >= count ||
      SendMessageW(c->window, LB_GETITEMRECT, static_cast<WPARAM>(top), reinterpret_cast<LPARAM>(&first)) == LB_ERR)
    return false;
  const LONG width = first.right - first.left;
  if (width <= 0) return false;
  RECT list{}, origin{};
  GetWindowRect(c->window, &list);
  GetWindowRect(page, &origin);
  // The item rectangle is relative to the list, so it is moved by the list's offset from the
  // page's window corner. PageShowTip adds the same corner back when it places the tip.
  const LONG left = list.left - origin.left + first.left, topEdge = list.top - origin.top + first.top;
  const LONG bottom = topEdge + (first.bottom - first.top);
  if (x < left || y < topEdge || y >= bottom) return false;
  // With top 4, left 10 and width 50, x = 125 gives (125 - 10) / 50 = 2, so entry 6, whose cell
  // runs from 110 to 160.
  const LRESULT at = top + (x - left) / width;
  if (at >= count) return false;
  *index = static_cast<int>(at);
  const LONG cellLeft = left + static_cast<LONG>(at - top) * width;
  *cell = RECT{cellLeft, topEdge, cellLeft + width, bottom};
  return true;
}

// An image list's tip: the comment of the preset in the cell, its backslash-n
// pairs made line ends. The comment is read with the settings kept, as any
// read of a preset entry is.
bool ImageListTipText(DriverContext* ctx, ControlRecord* c, int index, WCHAR* text, int chars) {
  text[0] = 0;
  WCHAR key[kListKeyChars] = {};
  // The entry's list text is the key under which the preset is read. Its length is checked first
  // because LB_GETTEXT takes no buffer size; a key without room for its terminator is refused.
  const LRESULT length = SendMessageW(c->window, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length <= 0 || length >= kListKeyChars ||
      SendMessageW(c->window, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(key)) <= 0)
    return false;
  CtxPushSnapshotKeep(ctx);
  PresetPageReadEntryText(ctx, key, 2, text, chars);
  CtxPopSnapshot(ctx, 1);
  // Two characters replace two, so the text keeps its length and can be changed in place. The
  // inner increment steps past the line feed just written, and the i + 1 bound keeps the
  // look-ahead inside the buffer.
  for (int i = 0; i + 1 < chars && text[i] != 0; ++i) {
    if (text[i] == u'\\' && text[i + 1] == u'n') {
      text[i] = u'\r';
      text[++i] = u'\n';
    }
  }
  return text[0] != 0;
}

// The pointer is the one PageMessageHandler stores at WM_INITDIALOG; before that the page yields
// null, which callers must check.
DriverContext* ContextOf(HWND page) {
  return page != nullptr ? reinterpret_cast<DriverContext*>(GetWindowLongPtrW(page, DWLP_USER)) : nullptr;
}

// Only forgets the tip. The timer must be killed and the window destroyed beforehand, because
// their handles are lost here.
void ClearTip(PageTipState& tips) {
  tips.tipWindow = nullptr;
  tips.controlId = 0;
  tips.key = 0;
  tips.timerId = 0;
  tips.timerPage = nullptr;
  tips.controlWindow = nullptr;
}

// The tip's text: the control's tip string, or the combo entry's text.
bool TipText(DriverContext* ctx, ControlRecord* c, int entry, WCHAR* text, int chars) {
  // A control with its own tip string never falls back to the combo entry, even when that string
  // loads empty.
  text[0] = 0;
  if (c->tipStringId != 0) {
    // Completed with its dynamic parts, the string's load answers 0: the
    // text itself tells whether there is one.
    ResLoadString(ctx, c->tipStringId, text, chars, 1);
    return text[0] != 0;
  }
  if (!IsComboClass(c->classId) || entry < 0 || c->window == nullptr) return false;
  const LRESULT data = SendMessageW(c->window, CB_GETITEMDATA, static_cast<WPARAM>(entry), 0);
  const WORD alt = data != CB_ERR ? CtxGetListItemAltTextId(c, static_cast<WORD>(data)) : 0;
  if (alt != 0 && ResLoadString(ctx, alt, text, chars, 1) > 0) return true;
  // CB_GETLBTEXT takes no buffer size either, so an entry that would not fit with its terminator
  // gets no tip.
  const LRESULT len = SendMessageW(c->window, CB_GETLBTEXTLEN, static_cast<WPARAM>(entry), 0);
  if (len <= 0 || len >= chars) return false;
  SendMessageW(c->window, CB_GETLBTEXT, static_cast<WPARAM>(entry), reinterpret_cast<LPARAM>(text));
  return text[0] != 0;
}

// The text's size in the page's font: the widest line, lines × line height.
SIZE MeasureTip(HWND page, const WCHAR* text) {
  // A memory DC is enough for measuring. The page's font is only borrowed: it is selected out
  // again before the DC goes, and not deleted.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = nullptr;
  if (HFONT font = reinterpret_cast<HFONT>(SendMessageW(page, WM_GETFONT, 0, 0))) old = SelectObject(dc, font);
  SIZE total{0, 0};
  SIZE line{};
  // The height comes from a fixed sample, so empty lines count in full as well.
  GetTextExtentPoint32W(dc, u"Ag", 2, &line);
  const int lineHeight = line.cy;
  int lines = 0;
  // Splits at line feeds and leaves a carriage return before one out of the width. With a line
  // height of 16, "ab", an empty line and "cd" make three lines and a height of 48.
  for (const WCHAR* p = text;;) {
    const WCHAR* end = p;
    while (*end != 0 && *end != u'\n') ++end;
    int n = static_cast<int>(end - p);
    if (n > 0 && p[n - 1] == u'\r') --n;
    SIZE s{};
    if (n > 0) GetTextExtentPoint32W(dc, p, n, &s);
    total.cx = std::max(total.cx, s.cx);
    ++lines;
    if (*end == 0) break;
    p = end + 1;
  }
  total.cy = lineHeight * lines;
  if (old != nullptr) SelectObject(dc, old);
  DeleteDC(dc);
  return total;
}

}  // namespace

// Prepares a tip but does not show it: the window is created hidden and a timer started, and
// PageTipTimer decides later whether it appears. The context has one tip at a time, so a new one
// replaces the old; a null control only removes it. x and y count from the page's window corner,
// and an entry of -1 stands for the combo's current selection.
void PageShowTip(DriverContext* ctx, ControlRecord* control, HWND page, int x, int y, int entry) {
  WorkArea* wa = ctx != nullptr ? CtxWork(ctx) : nullptr;
  if (wa == nullptr) return;
  PageTipState& tips = wa->pageTips;
  // A hide request is ignored while the delay still runs. The page's WM_DESTROY handling therefore
  // zeroes timerId before it hides the tip, or the window would stay recorded.
  if (control == nullptr && tips.tipWindow != nullptr && tips.timerId != 0) return;
  LONG key = x;
  // An image list describes the cell under the point: each cell its own tip
  // (its key the entry, which stays right when the list scrolls), centred on
  // it; away from the cells there is none.
  int cellIndex = -1;
  if (control != nullptr && control->classId == kCtlClassPresetList) {
    RECT cell{};
    // No tip of an image list is ever stored under -1, so moving off the cells always gets past
    // the same-tip check below and drops the old tip.
    key = -1;
    if (page != nullptr && ImageListCell(control, page, x, y, &cellIndex, &cell)) {
      x = static_cast<int>((cell.left + cell.right) / 2);
      key = cellIndex;
    }
  }
  // The key tells whether the present tip still fits. The same control with the same key returns
  // early, which leaves a running delay alone instead of restarting it on each mouse move.
  if (control != nullptr) {
    if (IsComboClass(control->classId) && entry >= 0) {
      key = entry;
    } else if (control->controlId == kControlPrinterPicture || control->controlId == kControlPrinterPictureRight) {
      key = y;
    }
    // Fetched after the key is chosen: a combo hovered without an entry stays keyed by x, and the
    // selection only supplies the text.
    if (IsComboClass(control->classId) && entry < 0 && control->window != nullptr)
      entry = static_cast<int>(SendMessageW(control->window, CB_GETCURSEL, 0, 0));
    if (tips.tipWindow != nullptr && tips.controlId == control->controlId && tips.key == key) return;
  }
  // Read before ClearTip wipes it. A tip whose delay has ended may have been on screen, so the
  // page is asked to repaint what it covered; a pending one was never shown.
  const bool wasPending = tips.timerId != 0;
  if (wasPending) KillTimer(tips.timerPage, tips.timerId);
  if (tips.tipWindow != nullptr) {
    DestroyWindow(tips.tipWindow);
    if (!wasPending && page != nullptr) PostMessageW(page, WM_PAINT, 0, 0);
  }
  // Cleared before the text is looked up, so each early return below leaves no stale tip behind.
  ClearTip(tips);
  if (control == nullptr || page == nullptr) return;

  WCHAR text[kScratchChars];
  if (control->classId == kCtlClassPresetList) {
    if (cellIndex < 0 || !ImageListTipText(ctx, control, cellIndex, text, kScratchChars)) return;
  } else if (!TipText(ctx, control, entry, text, kScratchChars)) {
    return;
  }
  const SIZE size = MeasureTip(page, text);
  // Room for the border and the inset of PagePaintTip: text of 100 by 32 gives a window of 108 by
  // 38, a one-pixel border leaves 106 by 36, and the two-pixel inset leaves 102 by 32.
  const int width = size.cx + 8, height = size.cy + 6;
  if (cellIndex >= 0) x -= width / 2;
  // Near the work area's edges the tip moves inward.
  RECT origin{};
  GetWindowRect(page, &origin);
  const RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  int sx = origin.left + x, sy = origin.top + y;
  // On a screen 1920 wide, a tip 200 wide at 1800 would end at 2016 with its margin, so it moves
  // to 1920 - 200 - 16 = 1704. A tip too wide for the screen starts at the left margin.
  if (sx + width + kTipMarginX > work.right) sx = std::max<int>(work.right - width - kTipMarginX, work.left + kTipMarginX);
  if (sy + height + kTipMarginY > work.bottom)
    sy = std::max<int>(work.bottom - height - kTipMarginY, work.top + kTipMarginY);
  // The page owns the popup, so Windows destroys it together with the page. The window's own text
  // is the only copy kept; PagePaintTip reads it back from there.
  HWND tip = CreateWindowExW(0, u"STATIC", text, WS_POPUP | WS_BORDER, sx, sy, width, height, page, nullptr,
                             nullptr, nullptr);
  if (tip == nullptr) return;
  if (LRESULT font = SendMessageW(page, WM_GETFONT, 0, 0)) SendMessageW(tip, WM_SETFONT, static_cast<WPARAM>(font), 0);
  tips.tipWindow = tip;
  tips.controlId = control->controlId;
  tips.key = key;
  // OnMouse compares this window with the control under the mouse and leaves the tip alone while
  // they match.
  tips.controlWindow = control->window;
  tips.timerPage = page;
  tips.timerId = SetTimer(page, kTipTimerId, kTipDelayMs, nullptr);
}

void PageHideTip(DriverContext* ctx, HWND page) { PageShowTip(ctx, nullptr, page, 0, 0, -1); }

// Ends the delay and shows the tip if the mouse and the focus still allow it. When a check fails,
// the window stays hidden but recorded until a later PageShowTip call replaces or removes it.
void PageTipTimer(DriverContext* ctx, HWND page) {
  WorkArea* wa = ctx != nullptr ? CtxWork(ctx) : nullptr;
  // A WM_TIMER already queued can arrive after its timer was killed; the zero id filters it out.
  if (wa == nullptr || wa->pageTips.timerId == 0) return;
  PageTipState& tips = wa->pageTips;
  // Windows timers repeat, so this one is killed at its first tick.
  KillTimer(tips.timerPage != nullptr ? tips.timerPage : page, tips.timerId);
  tips.timerId = 0;
  tips.timerPage = nullptr;
  HWND cw = tips.controlWindow;
  if (tips.tipWindow == nullptr || cw == nullptr || !IsWindow(cw)) return;
  const ControlRecord* control = nullptr;
  // Only the control's window was kept, so its record is searched across the context's pages. A
  // destroyed page has its control windows set to null and cannot match.
  for (int p = 0; control == nullptr && p < (ctx->pages ? ctx->pages->count : 0); ++p) {
    const PageRecord& pr = ctx->pages->pages[p];
    for (int i = 0; pr.controls != nullptr && i < pr.controlCount; ++i) {
      if (pr.controls[i].window == cw) control = &pr.controls[i];
    }
  }
  if (control == nullptr) return;
  RECT r{};
  const WORD cls = control->classId;
  if (cls == kClassCombo || cls == kClassComboPlain || cls == kClassOwnerCombo) {
    // This rectangle takes in the dropped-down list, so a mouse resting on an entry still counts
    // as over the combo.
    SendMessageW(cw, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&r));
  } else {
    GetWindowRect(cw, &r);
  }
  POINT at{};
  GetCursorPos(&at);
  if (at.x < r.left || at.x > r.right || at.y < r.top || at.y > r.bottom) return;
  // Only while the sheet holds the focus.
  HWND focus = GetFocus();
  // Accepts a focus window that is a sibling of the control, or one level up, a sibling of the
  // control's page, such as a button of the sheet itself.
  HWND focusParent = focus != nullptr ? GetParent(focus) : nullptr;
  HWND parent = GetParent(cw);
  if (focusParent == nullptr || (parent != focusParent && (parent == nullptr || GetParent(parent) != focusParent)))
    return;
  // Shown without activation, so the focus just checked stays where it is.
  ShowWindow(tips.tipWindow, SW_SHOWNOACTIVATE);
  PagePaintTip(ctx);
}

void PagePaintTip(DriverContext* ctx) {
  WorkArea* wa = ctx != nullptr ? CtxWork(ctx) : nullptr;
  if (wa == nullptr || wa->pageTips.tipWindow == nullptr) return;
  HWND tip = wa->pageTips.tipWindow;
  WCHAR text[kScratchChars];
  GetWindowTextW(tip, text, kScratchChars);
  HDC dc = GetDC(tip);
  if (dc == nullptr) return;
  HGDIOBJ old = nullptr;
  if (HFONT font = reinterpret_cast<HFONT>(SendMessageW(tip, WM_GETFONT, 0, 0))) old = SelectObject(dc, font);
  RECT r{};
  GetClientRect(tip, &r);
  HBRUSH fill = CreateSolidBrush(kTipColour);
  FillRect(dc, &r, fill);
  DeleteObject(fill);
  SetTextColor(dc, 0);
  SetBkMode(dc, TRANSPARENT);
  RECT inside{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
  DrawTextW(dc, text, -1, &inside, kTipTextFormat);
  if (old != nullptr) SelectObject(dc, old);
  ReleaseDC(tip, dc);
  // Without this the pending WM_PAINT would let the STATIC class draw its own look over the tip.
  ValidateRect(tip, nullptr);
}

// Opens help only for a control recorded on this page and not hidden; labels and other windows
// without a record are passed over silently.
void PageShowHelp(HWND page, HWND target, UINT message) {
  DriverContext* ctx = ContextOf(page);
  if (ctx == nullptr || CtxWork(ctx) == nullptr || target == nullptr) return;
  PageRecord* rec = CtxFindPageByHwnd(ctx, page);
  if (rec == nullptr) return;
  const ControlRecord* control = nullptr;
  for (int i = 0; rec->controls != nullptr && i < rec->controlCount; ++i) {
    if (rec->controls[i].window == target) control = &rec->controls[i];
  }
  if (control == nullptr || (control->state & kControlHiddenMask) != 0) return;
  // The pairs {control id, help context id}, ended by a zero pair.
  static DWORD ids[4];
  ids[0] = control->controlId;
  ids[1] = control->helpId;
  ids[2] = 0;
  ids[3] = 0;
  const WCHAR* file = PathGetHelpFile(ctx);
  const ULONG_PTR data = reinterpret_cast<ULONG_PTR>(ids);
  if (message == WM_HELP) {
    WinHelpW(target, file, HELP_WM_HELP, data);
  } else {
    WinHelpW(control->classId == kCtlClassGroupBox ? page : target, file, HELP_CONTEXTMENU, data);
  }
}

// Window procedure of an information button. Its user data points to the record of the control it
// explains, and its parent must be the page, since the context is taken from there. Whatever is
// not fully handled goes on to the STATIC class procedure.
LRESULT CALLBACK CtlInfoButtonWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* control = reinterpret_cast<ControlRecord*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  HWND page = GetParent(window);
  DriverContext* ctx = ContextOf(page);
  WNDCLASSW cls{};
  GetClassInfoW(nullptr, u"STATIC", &cls);
  auto passOn = [&]() -> LRESULT {
    return cls.lpfnWndProc != nullptr ? CallWindowProcW(cls.lpfnWndProc, window, message, wParam, lParam)
                                      : DefWindowProcW(window, message, wParam, lParam);
  };
  if (control == nullptr || ctx == nullptr || CtxWork(ctx) == nullptr) return passOn();
  PageTipState& tips = CtxWork(ctx)->pageTips;
  const auto hand = static_cast<HCURSOR>(tips.handCursor);
  const auto pressed = static_cast<HCURSOR>(tips.pressedCursor);
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      // Set on the first focus and not reset here on losing it, which is why painting also asks
      // GetFocus. Both messages invalidate the button's area on the page, so the focus frame is
      // redrawn or removed.
      if (message == WM_SETFOCUS) tips.infoFocus = 1;
      RECT r{}, origin{};
      GetWindowRect(window, &r);
      GetWindowRect(page, &origin);
      RECT inPage{r.left - origin.left, r.top - origin.top, r.right - origin.left, r.bottom - origin.top};
      InvalidateRect(page, &inPage, TRUE);
      break;
    }
    case WM_NCHITTEST: {
      RECT r{};
      GetWindowRect(window, &r);
      const POINT at{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      if (at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom) {
        if (hand != nullptr && GetCursor() != hand && GetCursor() != pressed) tips.savedCursor = SetCursor(hand);
        // With the capture held, mouse moves keep arriving after the pointer leaves the button,
        // and WM_MOUSEMOVE then releases it. HTCLIENT is returned directly because a plain STATIC
        // reports itself transparent and clicks would go to the page.
        SetCapture(window);
        return HTCLIENT;
      }
      break;
    }
    case WM_MOUSEMOVE: {
      RECT r{};
      GetClientRect(window, &r);
      // Under capture the point can lie left of or above the button, so the coordinates are read
      // as signed.
      const POINT at{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      if ((at.x < r.left || at.x >= r.right || at.y < r.top || at.y >= r.bottom) && GetCapture() == window)
        ReleaseCapture();
      break;
    }
    case WM_LBUTTONDOWN:
      if (hand != nullptr && GetCursor() == hand) SetCursor(pressed);
      break;
    case WM_KEYUP:
      // Releasing the space bar acts like a click; other keys go to the class procedure.
      if (wParam != VK_SPACE) break;
      [[fallthrough]];
    case WM_LBUTTONUP: {
      if (pressed != nullptr && GetCursor() == pressed) SetCursor(hand);
      const bool locked = SysIsFeatureOn(ctx, kFeatureSettingsLock) &&
                          ((control->lockWord & kCtlLockAdmin) || ItemIsControlLocked(ctx, control));
      // The lock's explanation needs both an active lock and a string of its own; otherwise the
      // control's general information is shown.
      const WORD id = locked && control->lockInfoStringId != 0 ? control->lockInfoStringId : control->infoStringId;
      WCHAR text[kScratchChars];
      text[0] = 0;
      if (id != 0) ResLoadString(ctx, id, text, kScratchChars, 1);
      MessageBoxW(page, text, CtxWork(ctx)->printerName, MB_ICONINFORMATION);
      return 0;
    }
    case WM_PAINT: {
      // The information picture, with the focus frame while the button
      // holds the focus it was given.
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(window, &ps);
      ResDrawIcon(ctx, dc, 0, 0, kInfoIconId);
      if (tips.infoFocus && GetFocus() == window) {
        RECT client{};
        GetClientRect(window, &client);
        DrawFocusRect(dc, &client);
      }
      EndPaint(window, &ps);
      return 0;
    }
    case WM_NCPAINT:
      return 0;
    default:
      break;
  }
  return passOn();
}

// Returns the first row that holds the point, so the order of overlapping rows matters. A row with
// value 0 ends the table, and a condition item of 0 means no condition.
const PictureHitArea* PageHitTestPicture(DriverContext* ctx, RECT* rect, POINT point, const PictureHitArea* table) {
  if (ctx == nullptr || table == nullptr) return nullptr;
  for (const PictureHitArea* row = table; row->value != 0; ++row) {
    if (row->conditionItem != 0 && ItemGetShownById(ctx, row->conditionItem) != 1) continue;
    if (row->secondItem != 0 && ItemGetShownById(ctx, row->secondItem) != static_cast<LONG>(row->secondValue))
      continue;
    // Worked on as a copy, so the table keeps its base position. Offsets add up: a left edge of 10
    // with active shifts of 5 and 3 ends at 18.
    RECT r = row->rect;
    for (const PictureHitOffset* o = row->offsets; o != nullptr && o->item != 0; ++o) {
      if (ItemGetShownById(ctx, static_cast<WORD>(o->item)) == 1) {
        r.left += o->dx;
        r.right += o->dx;
        r.top += o->dy;
        r.bottom += o->dy;
      }
    }
    // Negative coordinates measure from the right edge: the row runs the
    // other way there.
    const bool inX = point.x < 0 ? (r.right <= point.x && point.x < r.left) : (r.left <= point.x && point.x < r.right);
    // For a negative x, a row with left -10 and right -40 holds x = -25, since -40 <= -25 < -10.
    if (inX && r.top <= point.y && point.y < r.bottom) {
      // The caller gets the shifted rectangle, and only on a hit; otherwise rect is left as it
      // was.
      if (rect != nullptr) *rect = r;
      return row;
    }
  }
  return nullptr;
}
