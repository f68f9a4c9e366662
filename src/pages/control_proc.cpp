// The window procedure every subclassed control of a page runs through. The
// page hooks get the first word on each message; then it adds what the
// dialog manager does not do: arrow-key stepping of numeric edits, the
// typing filters of text edits, the hand cursor over clickable pictures and
// their clicks, the held auto-repeat buttons, the drawn scroll bars' end
// stops and the hover tips.
#include <algorithm>
#include <cstring>

#include "datafile/image_format.h"
#include "modules/paper_module.h"
#include "pages/controls/control_classes.h"
#include "pages/pages.h"
#include "rules/control_rules.h"
#include "rules/rule_eval.h"
#include "settings/context_services.h"
#include "settings/geo.h"
#include "settings/item_ids.h"
#include "settings/item_predicates.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "ui/pictures.h"
#include "win/controls.h"
#include "win/gdi.h"
#include "win/nls.h"
#include "win/prsht.h"
#include "win/resources.h"

namespace {

constexpr WORD kClassPicture = 2;
constexpr WORD kClassPictureDirect = 3;
constexpr WORD kClassOwnerList = 47;
constexpr WORD kClassCheckList = 49;
constexpr WORD kClassImageList = 50;
constexpr WORD kClassDrawnScroll = 84;
constexpr WORD kClassTab = 104;
constexpr WORD kControlNoHotSpot = 2164;
constexpr WORD kControlPictureBox = 2039;
// The printer picture (placed from its left edge, or from its right edge)
// and the combos a click on one of its trays selects in.
constexpr WORD kControlPrinterPicture = 2067;
constexpr WORD kControlPrinterPictureRight = 3203;
constexpr WORD kControlSourceCombo = 2007;
constexpr WORD kControlOutputCombo = 2066;
// The string block's character-set word: ASCII text takes letters and
// digits only.
constexpr WORD kCharSetAscii = 0x0002;

LRESULT PassOn(const ControlRecord* control, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (control->prevWndProc == 0) return DefWindowProcW(window, message, wParam, lParam);
  return CallWindowProcW(reinterpret_cast<WNDPROC>(control->prevWndProc), window, message, wParam, lParam);
}

bool IsRepeatButton(const ControlRecord* c) {
  return c->classId == kCtlClassPushButton && CtlGetSubRecord(c, kSubRecordRepeat) != nullptr;
}

bool IsShown(const ControlRecord* c) {
  return c->window != nullptr && (c->state & kControlHiddenMask) == 0 && IsWindowVisible(c->window);
}
bool IsEnabled(const ControlRecord* c) {
  return c->window != nullptr && (c->state & kControlGreyedMask) == 0 && IsWindowEnabled(c->window);
}

// The numeric block of the control's rule node. A control whose feature the
// data file lacks has no rule node: it has no limits, and nothing steps it.
bool NumericLimits(DriverContext* ctx, const ControlRecord* c, LONG* minimum, LONG* maximum) {
  if (ctx == nullptr || ctx->image == nullptr || c->uiRecord == 0) return false;
  const UiRecord ui = ImgRec<UiRecord>(ctx->image, c->uiRecord);
  if ((ui.type & kUiKindMask) != kUiNumeric || ui.options == 0) return false;
  const NumericBlock block = ImgRec<NumericBlock>(ctx->image, ui.options);
  if (block.minimum > block.maximum) return false;
  const WORD id = c->item != nullptr ? c->item->id : 0;
  *minimum = ItemDataValueToItem(id, block.minimum);
  *maximum = ItemDataValueToItem(id, block.maximum);
  return true;
}

// The character-set word of the control's String rule node, or -1.
LONG StringCharSet(DriverContext* ctx, const ControlRecord* c) {
  if (ctx == nullptr || ctx->image == nullptr || c->uiRecord == 0) return -1;
  const UiRecord ui = ImgRec<UiRecord>(ctx->image, c->uiRecord);
  if ((ui.type & kUiKindMask) != kUiString || ui.options == 0) return -1;
  return ImgRec<StringBlock>(ctx->image, ui.options).charSet;
}

HCURSOR HandCursor(DriverContext* ctx) { return static_cast<HCURSOR>(CtxWork(ctx)->pageTips.handCursor); }
HCURSOR PressedCursor(DriverContext* ctx) { return static_cast<HCURSOR>(CtxWork(ctx)->pageTips.pressedCursor); }
bool CursorIsHand(DriverContext* ctx) {
  const HCURSOR now = GetCursor();
  return now != nullptr && (now == HandCursor(ctx) || now == PressedCursor(ctx));
}

// Screen rectangle of a window's client area (windows have no frame here).
POINT ClientToScreenPoint(HWND window, LPARAM lParam) {
  RECT r{};
  GetWindowRect(window, &r);
  return POINT{r.left + static_cast<SHORT>(LOWORD(lParam)), r.top + static_cast<SHORT>(HIWORD(lParam))};
}
bool InWindow(HWND window, POINT screen) {
  RECT r{};
  return window != nullptr && GetWindowRect(window, &r) && screen.x >= r.left && screen.x < r.right &&
         screen.y >= r.top && screen.y < r.bottom;
}

// ---------------------------------------------------------------------------
// Keyboard stepping and typing filters.

LRESULT StepNumber(DriverContext* ctx, PageRecord* page, ControlRecord* c, WPARAM key) {
  if (c->item == nullptr) return 0;
  LONG minimum = 0, maximum = 0, step = 1;
  bool limited = false;
  if (c->flags & kCtlFlagDots) {
    step = ItemDisplayToDots(ctx, 0, 1);
    LONG first = 0, second = 0;
    if (PaperPageGetControlLimits(ctx, c, &first, &second)) {
      maximum = first;
      minimum = second;
      limited = minimum <= maximum;
    }
  }
  if (!limited) limited = NumericLimits(ctx, c, &minimum, &maximum);
  if (!limited || step <= 0) return 0;
  const LONG value = ItemGetShown(ctx, c->item);
  LONG next = value;
  if (key == VK_UP) {
    if (value >= maximum) return 0;
    next = value > maximum - step ? maximum : value + step;
  } else {
    if (value <= minimum) return 0;
    next = value < minimum + step ? minimum : value - step;
  }
  ModEvControlValueArgs args{c, next};
  ModBroadcast(ctx, kModEvEditSetConverted2, &args);
  ItemSetShown(ctx, c->item, next);
  PostMessageW(c->window, WM_PAINT, 0, 0);
  PostMessageW(page->window, WM_PAINT, 0, 0);
  return 0;
}

// ANSI bytes of a wide text in the sheet's code page.
int AnsiBytes(const WCHAR* text, int chars) {
  if (chars <= 0) return 0;
  const int n = WideCharToMultiByte(CP_ACP, 0, text, chars, nullptr, 0, nullptr, nullptr);
  return n > 0 ? n : chars;
}

// The edit's text without its selected part, as ANSI bytes.
int KeptTextBytes(HWND edit) {
  WCHAR text[kScratchChars];
  const int len = GetWindowTextW(edit, text, kScratchChars);
  DWORD from = 0, to = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  if (from > to) std::swap(from, to);
  if (to > static_cast<DWORD>(len)) to = static_cast<DWORD>(len);
  if (from > to) from = to;
  return AnsiBytes(text, static_cast<int>(from)) + AnsiBytes(text + to, len - static_cast<int>(to));
}

bool IsAlnum(WCHAR ch) {
  return (ch >= u'0' && ch <= u'9') || (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z');
}

// A text edit bound to a String item: true when the typed character is
// dropped (refused by the ASCII filter, or too long for the item's field
// with its terminator).
bool DropTypedChar(DriverContext* ctx, const ControlRecord* c, WCHAR ch) {
  const LONG charSet = StringCharSet(ctx, c);
  if (c->item == nullptr || charSet < 0) return false;
  if ((charSet & kCharSetAscii) && ch != VK_BACK && !IsAlnum(ch)) return true;
  if (ch == VK_BACK) return false;
  const int limit = static_cast<int>(ItemDescSize(c->item->desc)) - 1;
  return KeptTextBytes(c->window) + AnsiBytes(&ch, 1) > limit;
}

bool DropPaste(DriverContext* ctx, const ControlRecord* c) {
  if (c->item == nullptr || StringCharSet(ctx, c) < 0) return false;
  DWORD from = 0, to = 0;
  SendMessageW(c->window, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  if (from != to) return false;
  WCHAR text[kScratchChars];
  const int len = GetWindowTextW(c->window, text, kScratchChars);
  return AnsiBytes(text, len) >= static_cast<int>(ItemDescSize(c->item->desc)) - 1;
}

// ---------------------------------------------------------------------------
// Auto-repeat.

// The repeat that runs now; a capture loss or a cancelled mode ends it.
struct RunningRepeat {
  HWND button;
  bool stop;
  RunningRepeat* outer;
};
RunningRepeat* g_repeat = nullptr;

bool MouseOver(const ControlRecord* c, const MSG& m) {
  return InWindow(c->window, ClientToScreenPoint(m.hwnd, m.lParam));
}

LRESULT RunAutoRepeat(DriverContext* ctx, PageRecord* page, ControlRecord* c, WPARAM startedBy) {
  HWND button = c->window;
  HWND pageWindow = page->window;
  CtlStepButtonGroup(ctx, page, c);
  PostMessageW(pageWindow, WM_PAINT, 0, 0);
  SetTimer(button, kRepeatTimerId, kRepeatPeriodMs, nullptr);
  const bool fromKeyboard = startedBy == WM_KEYDOWN;
  // A held button owns the mouse; losing it ends the repeat.
  if (!fromKeyboard && GetCapture() != button) SetCapture(button);
  RunningRepeat run{button, false, g_repeat};
  g_repeat = &run;
  int delay = kRepeatDelayTicks;
  bool over = true;
  for (;;) {
    if (run.stop || !IsWindow(button)) break;
    MSG m{};
    if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      // Wait rather than spin; when nothing can ever come, stop.
      if (!WaitMessage()) break;
      continue;
    }
    if (m.message == kPageMsgAutoRepeat) break;
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (m.message == WM_MOUSEMOVE && !fromKeyboard) over = MouseOver(c, m);
    if (m.message == WM_TIMER && m.hwnd == button && m.wParam == kRepeatTimerId) {
      if (delay > 0) {
        --delay;
      } else if (over && IsWindow(button)) {
        CtlStepButtonGroup(ctx, page, c);
        PostMessageW(pageWindow, WM_PAINT, 0, 0);
      }
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  g_repeat = run.outer;
  if (IsWindow(button)) KillTimer(button, kRepeatTimerId);
  if (GetCapture() == button) ReleaseCapture();
  return 0;
}

// ---------------------------------------------------------------------------
// Picture clicks.

// The radio button of a radio list (its controls carry the list's key as
// their feature key) that a click on a picture moves to: the next shown and
// enabled one after the one holding the current value, else the first
// shown and enabled one not holding it. firstOnly: the first shown and
// enabled one.
ControlRecord* RadioTarget(DriverContext* ctx, WORD listKey, bool firstOnly, PageRecord** pageOut) {
  for (int p = 0; p < (ctx->pages ? ctx->pages->count : 0); ++p) {
    PageRecord& page = ctx->pages->pages[p];
    int current = -1;
    ControlRecord* first = nullptr;
    for (int i = 0; page.controls != nullptr && i < page.controlCount; ++i) {
      ControlRecord& r = page.controls[i];
      if (r.classId != kCtlClassRadio || r.featureKey != listKey) continue;
      const bool holds = r.item != nullptr && ItemGetShown(ctx, r.item) == r.controlId;
      const bool usable = IsShown(&r) && IsEnabled(&r);
      if (firstOnly && usable) {
        *pageOut = &page;
        return &r;
      }
      if (holds && current < 0) {
        current = i;
      } else if (current >= 0 && usable && !holds) {
        *pageOut = &page;
        return &r;
      }
      if (first == nullptr && usable && !holds) first = &r;
    }
    if (current >= 0 || first != nullptr) {
      *pageOut = &page;
      return first;
    }
  }
  return nullptr;
}

// The control a click on a picture acts on, and its page.
ControlRecord* ClickTarget(DriverContext* ctx, PageRecord* page, ControlRecord* c, bool firstOnly,
                           PageRecord** pageOut) {
  *pageOut = page;
  if (c->linkedControl == 0) return c;
  for (int p = 0; p < (ctx->pages ? ctx->pages->count : 0); ++p) {
    if (ControlRecord* t = CtxFindControlById(ctx, &ctx->pages->pages[p], c->linkedControl)) return t;
  }
  return RadioTarget(ctx, c->linkedControl, firstOnly, pageOut);
}

bool ClickPicture(DriverContext* ctx, PageRecord* page, ControlRecord* c, UINT message, WPARAM wParam,
                  LPARAM lParam) {
  PageRecord* targetPage = page;
  ControlRecord* target = ClickTarget(ctx, page, c, false, &targetPage);
  if (target == nullptr || !IsShown(target) || !IsEnabled(target)) return false;
  if (CtlActivate(ctx, targetPage, target, message, wParam, lParam) == 0) return false;
  SetFocus(target->window);
  PostMessageW(page->window, WM_PAINT, 0, 0);
  return true;
}

// ---------------------------------------------------------------------------
// The printer picture: its trays are areas a click selects in the page's
// paper-source or output-tray combo.

bool IsPrinterPicture(const ControlRecord* c) {
  return c->classId == kClassPicture &&
         (c->controlId == kControlPrinterPicture || c->controlId == kControlPrinterPictureRight);
}

// A point of the control's client area as the areas measure it: from the
// picture's left edge, or (the right-hand picture) from its right edge.
POINT PicturePoint(const ControlRecord* c, HWND window, POINT client) {
  if (c->controlId == kControlPrinterPictureRight) {
    RECT r{};
    GetClientRect(window, &r);
    client.x -= r.right;
  }
  return client;
}

bool ComboEnabled(DriverContext* ctx, PageRecord* page, WORD id) {
  const ControlRecord* combo = CtxFindControlById(ctx, page, id);
  return combo != nullptr && IsEnabled(combo);
}

// The area of the printer picture under a point: a paper source while the
// source combo is enabled, else an output tray while that combo is.
const PictureHitArea* HitPrinterPicture(DriverContext* ctx, PageRecord* page, POINT at, RECT* area) {
  const PictureHitArea* hit = nullptr;
  if (ComboEnabled(ctx, page, kControlSourceCombo)) hit = PageHitTestPicture(ctx, area, at, ResSourceHitAreas(ctx));
  if (hit == nullptr && ComboEnabled(ctx, page, kControlOutputCombo))
    hit = PageHitTestPicture(ctx, area, at, ResOutputHitAreas(ctx));
  return hit;
}

// A source the settings lock forbids: the administrator locked the tray
// and the area is another one than the locked tray.
bool SourceLocked(DriverContext* ctx, WORD value) {
  if (!CtxSettingsLockBuilt(ctx) || !ItemIsTrayLocked(ctx)) return false;
  ItemRecord* source = ItemFindById(ctx, ItemId::dmDefaultSource);
  if (source == nullptr) return false;
  const LONG locked = ItemStoredToShown(ctx, source, static_cast<LONG>(ItemGetById(ctx, ItemId::wdmLock001Info)));
  return locked != value;
}

// A release on the printer picture selects the source, then the output
// tray, under the point. False passes the release on (a locked source).
bool ClickPrinterPicture(DriverContext* ctx, PageRecord* page, ControlRecord* c, HWND window, POINT client) {
  const POINT at = PicturePoint(c, window, client);
  const struct {
    WORD combo;
    const PictureHitArea* areas;
    bool lockable;
  } kinds[] = {{kControlSourceCombo, ResSourceHitAreas(ctx), true},
               {kControlOutputCombo, ResOutputHitAreas(ctx), false}};
  for (const auto& kind : kinds) {
    if (!ComboEnabled(ctx, page, kind.combo)) continue;
    RECT area{};
    const PictureHitArea* hit = PageHitTestPicture(ctx, &area, at, kind.areas);
    if (hit == nullptr) continue;
    if (kind.lockable && SourceLocked(ctx, hit->value)) return false;
    PageSelectComboByData(ctx, page, kind.combo, hit->value);
    PostMessageW(page->window, WM_PAINT, 0, 0);
    SendMessageW(GetParent(page->window), PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
  }
  return true;
}

// Whether a picture of one of the control's values lies under the point
// (client coordinates): a value that is offered, not disabled and not
// cautioned, whose picture layout covers the point.
bool OverValuePicture(DriverContext* ctx, const ControlRecord* c, POINT at) {
  if (c->uiRecord == 0) return false;
  for (DWORD opt = CtlFirstOption(ctx, c->uiRecord); opt != 0; opt = CtxNextOption(ctx, c->uiRecord, opt)) {
    DWORD row = 0;
    const WORD value = CtxGetOptionValue(ctx, c->uiRecord, opt, &row);
    if (value == 0 || RuleIsValueDisabled(c->uiRecord, value, ctx) || RuleIsValueCautioned(c->uiRecord, value, ctx))
      continue;
    const PictureLayoutRow* layout = ResFindPictureLayout(ctx, value);
    if (layout != nullptr && layout->x <= at.x && at.x < layout->x + layout->width && layout->y <= at.y &&
        at.y < layout->y + layout->height)
      return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Hot spots and tips.

// Another window of the page over the point: a child without a control
// record, or a later shown control (not a tab control).
bool CoveredByLater(PageRecord* page, const ControlRecord* c, POINT screen) {
  for (HWND w = GetWindow(page->window, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == c->window || !IsWindowVisible(w) || !InWindow(w, screen)) continue;
    bool hasRecord = false;
    for (int i = 0; i < page->controlCount; ++i) {
      if (page->controls[i].window == w) hasRecord = true;
    }
    if (!hasRecord) return true;
  }
  bool later = false;
  for (int i = 0; i < page->controlCount; ++i) {
    const ControlRecord& r = page->controls[i];
    if (&r == c) {
      later = true;
      continue;
    }
    if (later && r.window != nullptr && r.classId != kClassTab && IsShown(&r) && InWindow(r.window, screen))
      return true;
  }
  return false;
}

// A drawn scroll bar's press on an arrow whose end is reached.
bool AtArrowEnd(DriverContext* ctx, ControlRecord* c, HWND window, int x) {
  LONG minimum = 0, maximum = 0;
  if (c->item == nullptr || !NumericLimits(ctx, c, &minimum, &maximum)) return false;
  LONG value = ItemGetShown(ctx, c->item);
  ModEvScrollReverseArgs dir{c, 0};
  ModBroadcast(ctx, kModEvScrollReverse, &dir);
  if (dir.reverse) {
    INT lo = 0, hi = 0;
    SendMessageW(window, SBM_GETRANGE, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
    value = hi - value;
    if (value < lo) value = lo;
    if (value > hi) value = hi;
  }
  RECT r{};
  GetClientRect(window, &r);
  const int arrow = GetSystemMetrics(SM_CXHSCROLL);
  return (x < arrow && value <= minimum) || (x >= r.right - arrow && value >= maximum);
}

LRESULT HitTest(DriverContext* ctx, PageRecord* page, ControlRecord* c, HWND window, WPARAM wParam,
                LPARAM lParam) {
  const POINT screen{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
  if (CoveredByLater(page, c, screen)) return PassOn(c, window, WM_NCHITTEST, wParam, lParam);
  PageTipState& tips = CtxWork(ctx)->pageTips;
  RECT cr{}, pr{};
  GetWindowRect(window, &cr);
  GetWindowRect(page->window, &pr);
  const POINT client{screen.x - cr.left, screen.y - cr.top};
  bool hot = false;
  bool tipPlaced = false;
  int tipX = 0, tipY = 0;
  if (IsShown(c) && IsEnabled(c)) {
    switch (c->classId) {
      case kClassOwnerList:
        hot = c->controlId != kControlNoHotSpot;
        break;
      case kClassImageList:
        hot = true;
        break;
      case kClassPicture:
      case kClassPictureDirect:
        if (IsPrinterPicture(c)) {
          // A tray under the pointer: its value is the tip's text, shown
          // at the top of the tray's area, beside it.
          c->tipStringId = 0;
          RECT area{};
          if (const PictureHitArea* hit = HitPrinterPicture(ctx, page, PicturePoint(c, window, client), &area)) {
            hot = true;
            c->tipStringId = hit->value;
            tipPlaced = true;
            tipX = c->controlId == kControlPrinterPictureRight ? cr.right - pr.left + area.left
                                                                : cr.left - pr.left + area.right;
            tipY = cr.top - pr.top + area.top;
          }
        } else if (c->linkedControl != 0 && c->controlId != kControlPictureBox && c->controlId != 0) {
          hot = OverValuePicture(ctx, c, client);
        }
        break;
      default:
        break;
    }
  }
  if (hot && c->classId == kClassPicture && c->linkedControl != 0) {
    PageRecord* linkedPage = page;
    ControlRecord* linked = ClickTarget(ctx, page, c, true, &linkedPage);
    if (linked == nullptr || !IsShown(linked) || !IsEnabled(linked)) hot = false;
  }
  if (hot) {
    if (!CursorIsHand(ctx) && HandCursor(ctx) != nullptr) tips.savedCursor = SetCursor(HandCursor(ctx));
  } else if (tips.savedCursor != nullptr) {
    SetCursor(static_cast<HCURSOR>(tips.savedCursor));
    tips.savedCursor = nullptr;
  }
  // The tip sits under the control's left edge, unless a tray of the
  // printer picture placed it.
  int x = cr.left - pr.left, y = cr.bottom - pr.top + 4;
  if (tipPlaced) x = tipX, y = tipY;
  else if (c->classId == kClassImageList) x = screen.x - pr.left, y = screen.y - pr.top;
  PageShowTip(ctx, c, page->window, x, y, -1);
  if (c->classId >= 1 && c->classId <= 4) return HTCLIENT;
  // An arrow of a drawn bar whose end is reached answers no press.
  if (c->classId == kClassDrawnScroll && AtArrowEnd(ctx, c, window, screen.x - cr.left)) return HTERROR;
  return PassOn(c, window, WM_NCHITTEST, wParam, lParam);
}

LRESULT PaintControl(DriverContext* ctx, PageRecord* page, ControlRecord* c, HWND window) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  PageTipState& tips = CtxWork(ctx)->pageTips;
  tips.offscreenDc = dc;
  if (c->classId == kClassDrawnScroll) {
    // The bar draws itself the way round its module asks for.
    ModEvScrollReverseArgs dir{c, 0};
    ModBroadcast(ctx, kModEvScrollReverse, &dir);
    if (dir.reverse) {
      CtlScrollPaintReversed(ctx, page, c, dc);
    } else {
      CtlScrollPaint(ctx, page, c, dc);
    }
  } else {
    RECT client{};
    GetClientRect(window, &client);
    CtlPaintPictureValues(ctx, page, c, dc, &client);
  }
  tips.offscreenDc = nullptr;
  EndPaint(window, &ps);
  return 0;
}

// A press on a drawn scroll bar: its class shows the pressed arrow over the
// arrow hit, the bar's own procedure tracks the press (a modal loop until
// the button is released), and the pressed arrow goes when it returns. The
// class's slot is asked directly: the framework's dispatch keeps this press
// from it, since only here can the feedback outlive the tracking.
LRESULT PressDrawnScroll(DriverContext* ctx, PageRecord* page, ControlRecord* c, HWND window, UINT message,
                         WPARAM wParam, LPARAM lParam) {
  HWND feedback = nullptr;
  if (const ControlClass* cls = CtlFindClass(c->classId); cls != nullptr && cls->fnMessage != nullptr) {
    cls->fnMessage(ctx, page, c, WM_LBUTTONDOWN, reinterpret_cast<WPARAM>(&feedback), lParam);
  }
  const LRESULT result = PassOn(c, window, message, wParam, lParam);
  if (feedback != nullptr && IsWindow(feedback)) DestroyWindow(feedback);
  return result;
}

}  // namespace

void CtlStepButtonGroup(DriverContext* ctx, PageRecord* page, ControlRecord* control) {
  const auto* group = reinterpret_cast<const ControlRepeatSubRecord*>(CtlGetSubRecord(control, kSubRecordRepeat));
  if (ctx == nullptr || page == nullptr || group == nullptr || group->steps == nullptr) return;
  for (int i = 0; i < group->count; ++i) {
    ControlRecord* target = CtxFindControlById(ctx, page, group->steps[i].controlId);
    LONG minimum = 0, maximum = 0;
    if (target == nullptr || target->item == nullptr || !NumericLimits(ctx, target, &minimum, &maximum)) continue;
    LONG value = ItemGetShown(ctx, target->item) + group->steps[i].step;
    if (value < minimum) value = minimum;
    if (value > maximum) value = maximum;
    ItemSetShown(ctx, target->item, value);
  }
}

int CtlStepButtonCanStep(DriverContext* ctx, PageRecord* page, const ControlRecord* control) {
  const auto* group = reinterpret_cast<const ControlRepeatSubRecord*>(CtlGetSubRecord(control, kSubRecordRepeat));
  if (ctx == nullptr || page == nullptr || group == nullptr || group->steps == nullptr) return 0;
  for (int i = 0; i < group->count; ++i) {
    ControlRecord* target = CtxFindControlById(ctx, page, group->steps[i].controlId);
    LONG minimum = 0, maximum = 0;
    if (target == nullptr || target->item == nullptr || !NumericLimits(ctx, target, &minimum, &maximum)) continue;
    if (target->state & (kControlHiddenMask | kControlGreyedMask)) continue;
    const LONG shown = ItemGetShown(ctx, target->item);
    const LONG next = std::clamp(shown + group->steps[i].step, minimum, maximum);
    if (next != shown) return 1;
  }
  return 0;
}

int CtlIsNumericChar(DriverContext* ctx, WCHAR ch) {
  if ((ch >= u'0' && ch <= u'9') || ch == VK_BACK) return 1;
  return ch == (ItemUseDecimalComma(ctx) ? u',' : u'.') ? 1 : 0;
}

LRESULT CALLBACK CtlWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* c = reinterpret_cast<ControlRecord*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (c == nullptr) return 0;
  HWND pageWindow = GetParent(window);
  auto* ctx = pageWindow != nullptr ? reinterpret_cast<DriverContext*>(GetWindowLongPtrW(pageWindow, DWLP_USER))
                                    : nullptr;
  PageRecord* page = ctx != nullptr && CtxWork(ctx) != nullptr ? CtxFindPageByHwnd(ctx, pageWindow) : nullptr;
  if (page == nullptr) return PassOn(c, window, message, wParam, lParam);
  if (ModDispatchPageHook(ctx, page, c, message, wParam, lParam) != 0) return 0;
  PageTipState& tips = CtxWork(ctx)->pageTips;

  switch (message) {
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && IsRepeatButton(c)) {
        PostMessageW(window, kPageMsgAutoRepeat, WM_KEYDOWN, 0);
        break;
      }
      if ((wParam == VK_UP || wParam == VK_DOWN) && c->classId == kCtlClassNumber &&
          (c->flags & kCtlFlagNoArrowStep) == 0)
        return StepNumber(ctx, page, c, wParam);
      break;
    case WM_KEYUP:
      if (wParam == VK_SPACE && IsRepeatButton(c)) PostMessageW(window, kPageMsgAutoRepeat, 0, 0);
      break;
    case WM_CHAR:
      if (c->classId == kClassCheckList) CtlMessage(ctx, page, c, message, wParam, lParam);
      if (c->classId == kCtlClassNumber && !CtlIsNumericChar(ctx, static_cast<WCHAR>(wParam))) return 0;
      if (c->classId == kCtlClassEdit && DropTypedChar(ctx, c, static_cast<WCHAR>(wParam))) return 0;
      break;
    case WM_PASTE:
      if (c->classId == kCtlClassEdit && DropPaste(ctx, c)) return 0;
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (message == WM_LBUTTONDOWN && HandCursor(ctx) != nullptr && GetCursor() == HandCursor(ctx))
        SetCursor(PressedCursor(ctx));
      if (IsRepeatButton(c)) PostMessageW(window, kPageMsgAutoRepeat, message, 0);
      if (c->classId == kClassDrawnScroll) {
        if (!IsShown(c) || !IsEnabled(c)) return 0;
        if (AtArrowEnd(ctx, c, window, static_cast<SHORT>(LOWORD(lParam)))) return 0;
        PageHideTip(ctx, pageWindow);
        return PressDrawnScroll(ctx, page, c, window, message, wParam, lParam);
      }
      break;
    case WM_MOUSEMOVE:
      if ((wParam & MK_LBUTTON) && HandCursor(ctx) != nullptr && GetCursor() == HandCursor(ctx))
        SetCursor(PressedCursor(ctx));
      break;
    case WM_RBUTTONDOWN:
      if (wParam & MK_LBUTTON) PostMessageW(window, WM_LBUTTONUP, wParam, lParam);
      break;
    case WM_LBUTTONUP: {
      PostMessageW(window, kPageMsgAutoRepeat, 0, 0);
      if (PressedCursor(ctx) != nullptr && GetCursor() == PressedCursor(ctx)) SetCursor(HandCursor(ctx));
      if (c->classId == kClassCheckList) CtlMessage(ctx, page, c, message, wParam, lParam);
      if (c->classId == kClassDrawnScroll && (!IsShown(c) || !IsEnabled(c))) return 0;
      const bool picture = c->classId == kClassPicture || c->classId == kClassPictureDirect;
      RECT client{};
      GetClientRect(window, &client);
      const POINT at{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      const bool inside = at.x >= 0 && at.y >= 0 && at.x < client.right && at.y < client.bottom;
      if (inside && IsPrinterPicture(c)) {
        if (ClickPrinterPicture(ctx, page, c, window, at)) return 0;
        break;
      }
      if ((picture || tips.savedCursor != nullptr) && inside && ClickPicture(ctx, page, c, message, wParam, lParam))
        return 0;
      break;
    }
    case WM_SETCURSOR:
      if (CursorIsHand(ctx)) return 1;
      break;
    case WM_NCHITTEST:
      return HitTest(ctx, page, c, window, wParam, lParam);
    case WM_ERASEBKGND:
      if (c->classId == kClassOwnerList || c->classId == kClassImageList ||
          (c->classId == kClassPicture && (c->controlId == kControlPictureBox || c->controlId == 0))) {
        RECT client{};
        GetClientRect(window, &client);
        HBRUSH brush = !IsWindowEnabled(window)        ? tips.faceBrush
                       : c->classId == kClassOwnerList ? reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))
                                                       : tips.whiteBrush;
        if (brush != nullptr) FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        return 1;
      }
      break;
    case WM_PAINT:
      if (c->classId == kClassPicture || c->classId == kClassDrawnScroll) return PaintControl(ctx, page, c, window);
      break;
    case WM_KILLFOCUS:
      if (c->classId == kCtlClassNumber) CtlMessage(ctx, page, c, message, wParam, lParam);
      if (c->classId == kClassDrawnScroll) InvalidateRect(window, nullptr, TRUE);
      break;
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
      // A held button whose release will never come (a box took the mouse)
      // stops repeating.
      for (RunningRepeat* r = g_repeat; r != nullptr; r = r->outer) {
        if (r->button == window) r->stop = true;
      }
      break;
    case kPageMsgAutoRepeat:
      if (wParam != 0 && IsRepeatButton(c)) return RunAutoRepeat(ctx, page, c, wParam);
      return 0;
    default:
      break;
  }
  return PassOn(c, window, message, wParam, lParam);
}
