// The slider classes: vertical spin bars beside a numeric edit (23, 81),
// horizontal scroll bars drawn by the system (82) or by the driver with its
// own arrows and thumb (84), and the trackbar (85). Each sets the bound
// item's number; a length is moved in the display unit and stored in dots.
#include <cstdint>

#include "pages/controls/control_classes.h"
#include "settings/geo.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "settings/res_strings.h"
#include "ui/pictures.h"
#include "win/controls.h"
#include "win/gdi.h"
#include "win/loader.h"
#include "win/prsht.h"

namespace {

constexpr LONG kSpinMin = -100, kSpinMax = 100;  // a spin bar without a rule node
constexpr LONG kBarMin = 0, kBarMax = 200;       // a horizontal bar or trackbar without one
constexpr int kGlyph = 2;                        // thickness of the arrows' minus and plus bars

bool IsLength(const ControlRecord* c) { return (c->flags & kCtlFlagDots) != 0; }
bool Disabled(const ControlRecord* c) { return (c->state & kControlGreyedMask) != 0; }
bool FromOwnWindow(const ControlRecord* c, LPARAM lParam) {
  return c->window != nullptr && reinterpret_cast<HWND>(lParam) == c->window;
}

const ControlScrollSteps* Steps(const ControlRecord* c) {
  return reinterpret_cast<const ControlScrollSteps*>(CtlGetSubRecord(c, kCtlSubScrollSteps));
}
// The steps of the kind-3 sub-record replace the defaults only when it
// names a track picture.
void StepsOf(const ControlRecord* c, LONG line, LONG page, LONG* outLine, LONG* outPage) {
  const ControlScrollSteps* s = Steps(c);
  if (s != nullptr && s->pictureId != 0) {
    line = s->lineStep;
    page = s->pageStep;
  }
  *outLine = line;
  *outPage = page;
}

void BarRange(HWND w, LONG* lo, LONG* hi) {
  int a = 0, b = 0;
  SendMessageW(w, SBM_GETRANGE, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  *lo = a;
  *hi = b;
}
LONG Clamp(LONG v, LONG lo, LONG hi) { return v < lo ? lo : v > hi ? hi : v; }

// The position after a scroll code: the step table of the bar's kind, the
// thumb's 16-bit position sign-extended (a spin range reaches below 0).
LONG Step(WORD code, WPARAM wParam, LONG pos, LONG line, LONG page, bool vertical) {
  const LONG thumb = static_cast<SHORT>(HIWORD(wParam));
  switch (code) {
    case SB_LINEUP: return vertical ? pos + line : pos - line;  // SB_LINELEFT
    case SB_LINEDOWN: return vertical ? pos - line : pos + line;  // SB_LINERIGHT
    case SB_PAGEUP: return vertical ? pos + page : pos - page;  // SB_PAGELEFT
    case SB_PAGEDOWN: return vertical ? pos - page : pos + page;  // SB_PAGERIGHT
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: return thumb;
    case SB_LEFT: return vertical ? pos : pos - 1;
    case SB_RIGHT: return vertical ? pos : pos + 1;
    default: return pos;
  }
}

// The option's range, or the class's default without a Numeric rule node.
void OptionRange(DriverContext* ctx, const ControlRecord* c, LONG defLo, LONG defHi, LONG* lo, LONG* hi) {
  CtlNumberOption opt{};
  if (CtlGetNumberOption(ctx, c, &opt)) {
    *lo = opt.minimum;
    *hi = opt.maximum;
  } else {
    *lo = defLo;
    *hi = defHi;
  }
}

// A spin bar's range: the option's (a length's in display units), then a
// module's answer to event 46.
void SpinRange(DriverContext* ctx, ControlRecord* c, LONG* lo, LONG* hi) {
  CtlNumberOption opt{};
  const bool has = CtlGetNumberOption(ctx, c, &opt);
  if (!has) {
    *lo = kSpinMin;
    *hi = kSpinMax;
  } else if (!IsLength(c) || !CtlLengthRange(ctx, c, &opt, lo, hi)) {
    *lo = opt.minimum;
    *hi = opt.maximum;
  }
  ModEvControlRangeArgs a{c, *hi, *lo, 0};
  ModBroadcast(ctx, kModEvControlRange, &a);
  if (a.handled == 1) {
    *lo = a.minimum;
    *hi = a.maximum;
  }
}

bool Reversed(DriverContext* ctx, ControlRecord* c) {
  ModEvScrollReverseArgs a{c, 0};
  ModBroadcast(ctx, kModEvScrollReverse, &a);
  return a.reverse != 0;
}

void Fill(HDC dc, LONG l, LONG t, LONG r, LONG b, COLORREF color) {
  if (r <= l || b <= t) return;
  HBRUSH brush = CreateSolidBrush(color);
  const RECT rc{l, t, r, b};
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
}

// A 3-D face, raised or pressed, without a caption.
void Face(DriverContext* ctx, ControlRecord* c, HDC dc, const RECT& r, bool pressed) {
  WorkArea* wa = ctx != nullptr ? CtxWork(ctx) : nullptr;
  const WORD caption = wa != nullptr ? wa->pendingCaptionId : 0;
  if (wa != nullptr) wa->pendingCaptionId = 0xFFFF;
  UiDrawButtonFace(ctx, nullptr, c, nullptr, dc, &r, kUiFaceButton, pressed ? 1 : 0, 0);
  if (wa != nullptr) wa->pendingCaptionId = caption;
}

// The minus (or plus) glyph of an arrow: a bar 2 pixels high through the
// middle, and for plus one 2 pixels wide; the insets are the arrow's.
void Glyph(HDC dc, const RECT& r, bool plus, LONG leftInset, COLORREF color) {
  const LONG midY = (r.top + r.bottom) / 2 - kGlyph / 2;
  const LONG midX = (r.left + r.right) / 2 - kGlyph / 2;
  Fill(dc, r.left + leftInset, midY, r.right - 4, midY + kGlyph, color);
  if (plus) Fill(dc, midX, r.top + 4, midX + kGlyph, r.bottom - 4, color);
}

}  // namespace

int UiScrollArrowWidth() { return GetSystemMetrics(SM_CXHSCROLL); }

// ---------------------------------------------------------------------------
// Vertical spin bars (23, 81).

int CtlSpinInit(DriverContext* ctx, PageRecord* page, ControlRecord* c) {
  if (c->window == nullptr) return 1;
  LONG lo = 0, hi = 0;
  SpinRange(ctx, c, &lo, &hi);
  SendMessageW(c->window, SBM_SETRANGE, static_cast<WPARAM>(lo), hi);
  CtlShowValue(ctx, page, c);
  return 1;
}

void CtlSpinShow(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  if (c->window == nullptr) return;
  LONG pos = CtlShown(ctx, c);
  if (IsLength(c)) {
    // The display unit may have switched since the range was set.
    LONG lo = 0, hi = 0, nowLo = 0, nowHi = 0;
    SpinRange(ctx, c, &lo, &hi);
    BarRange(c->window, &nowLo, &nowHi);
    if (lo != nowLo || hi != nowHi) SendMessageW(c->window, SBM_SETRANGE, static_cast<WPARAM>(lo), hi);
    pos = CtlDotsToDisplay(ctx, pos);
  }
  SendMessageW(c->window, SBM_SETPOS, static_cast<WPARAM>(pos), TRUE);
  EnableWindow(c->window, Disabled(c) ? FALSE : TRUE);
}

int CtlSpinMessage(DriverContext* ctx, PageRecord* page, ControlRecord* c, UINT message, WPARAM wParam,
                   LPARAM lParam) {
  if (message != WM_VSCROLL || !FromOwnWindow(c, lParam) || Disabled(c) || c->item == nullptr) return 0;
  LONG line = 0, pageStep = 0, lo = 0, hi = 0;
  StepsOf(c, 1, 0, &line, &pageStep);
  BarRange(c->window, &lo, &hi);
  const LONG now = static_cast<LONG>(SendMessageW(c->window, SBM_GETPOS, 0, 0));
  const LONG pos = Clamp(Step(LOWORD(wParam), wParam, now, line, pageStep, true), lo, hi);
  SendMessageW(c->window, SBM_SETPOS, static_cast<WPARAM>(pos), TRUE);
  LONG value = pos;
  if (IsLength(c)) {
    ModEvControlValueArgs a{c, pos};
    ModBroadcast(ctx, kModEvScrollSetValue, &a);
    value = CtlDisplayToDots(ctx, pos);
  }
  // No rules here: they run when the linked edit loses the focus.
  ItemSetShown(ctx, c->item, value);
  if (page != nullptr && page->window != nullptr) {
    if (ControlRecord* edit = CtxFindControlById(ctx, page, c->linkedControl)) {
      CtlShowValue(ctx, page, edit);
      if (edit->window != nullptr) InvalidateRect(edit->window, nullptr, TRUE);
    }
    if (HWND sheet = GetParent(page->window)) SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Horizontal bars (82, 84).

int CtlScrollInit(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  if (c->window == nullptr) return 1;
  LONG lo = 0, hi = 0;
  OptionRange(ctx, c, kBarMin, kBarMax, &lo, &hi);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE;
  si.nMin = lo;
  si.nMax = hi;
  SendMessageW(c->window, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
  if (c->classId == kCtlClassDrawnBar) {
    // The driver draws this bar itself: the visual theme is switched off
    // where the theme library exists; without it the bar stays themed.
    if (HMODULE theme = LoadLibraryW(u"UxTheme.DLL")) {
      typedef LONG(WINAPI * SetThemeFn)(HWND, LPCWSTR, LPCWSTR);
      if (FARPROC fn = GetProcAddress(theme, "SetWindowTheme")) {
        reinterpret_cast<SetThemeFn>(reinterpret_cast<void*>(fn))(c->window, u" ", u" ");
      }
      FreeLibrary(theme);
    }
  }
  return 1;
}

void CtlScrollShow(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  if (c->window == nullptr) return;
  SendMessageW(c->window, SBM_SETPOS, static_cast<WPARAM>(CtlShown(ctx, c)), TRUE);
  EnableWindow(c->window, Disabled(c) ? FALSE : TRUE);
}

void CtlScrollShowDrawn(DriverContext* ctx, PageRecord* page, ControlRecord* c) {
  if (c->window == nullptr) return;
  const bool reversed = Reversed(ctx, c);
  LONG pos = CtlShown(ctx, c);
  if (reversed) {
    LONG lo = 0, hi = 0;
    BarRange(c->window, &lo, &hi);
    pos = Clamp(hi - pos, lo, hi);
  }
  SendMessageW(c->window, SBM_SETPOS, static_cast<WPARAM>(pos), FALSE);
  EnableWindow(c->window, Disabled(c) ? FALSE : TRUE);
  if (HDC dc = GetDC(c->window)) {
    if (reversed) {
      CtlScrollPaintReversed(ctx, page, c, dc);
    } else {
      CtlScrollPaint(ctx, page, c, dc);
    }
    ReleaseDC(c->window, dc);
  }
}

int CtlScrollMessage(DriverContext* ctx, PageRecord* page, ControlRecord* c, UINT message, WPARAM wParam,
                     LPARAM lParam) {
  if (message == WM_CTLCOLORSCROLLBAR) {
    const ControlScrollSteps* s = Steps(c);
    if (c->classId != kCtlClassDrawnBar || !FromOwnWindow(c, lParam) || s == nullptr || s->pictureId == 0) return 0;
    // The driver-drawn track is not painted over: the page answers with the
    // hollow brush left in the WorkArea.
    if (CtxWork(ctx) == nullptr) return 0;
    CtxWork(ctx)->pageTips.controlBrush = reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    return 1;
  }
  if (message == WM_LBUTTONDOWN) {
    HWND* feedback = reinterpret_cast<HWND*>(wParam);
    if (feedback != nullptr) *feedback = nullptr;
    if (c->classId != kCtlClassDrawnBar) return 0;
    const HWND w = CtlScrollPressFeedback(ctx, page, c, static_cast<SHORT>(LOWORD(lParam)));
    if (feedback != nullptr) *feedback = w;
    return 1;
  }
  if (message != WM_HSCROLL || !FromOwnWindow(c, lParam) || Disabled(c)) return 0;
  LONG line = 0, pageStep = 0, lo = 0, hi = 0;
  StepsOf(c, 1, 10, &line, &pageStep);
  BarRange(c->window, &lo, &hi);
  const LONG now = static_cast<LONG>(SendMessageW(c->window, SBM_GETPOS, 0, 0));
  const LONG pos = Clamp(Step(LOWORD(wParam), wParam, now, line, pageStep, false), lo, hi);
  SendMessageW(c->window, SBM_SETPOS, static_cast<WPARAM>(pos), TRUE);
  const LONG value = c->classId == kCtlClassDrawnBar && Reversed(ctx, c) ? Clamp(hi - pos, lo, hi) : pos;
  PageApplyControlValue(ctx, page, c, value);
  PageRefresh(ctx, page, 0);
  return 1;
}

HWND CtlScrollPressFeedback(DriverContext* ctx, PageRecord* page, ControlRecord* c, LONG x) {
  if (c->window == nullptr) return nullptr;
  RECT rc{};
  GetClientRect(c->window, &rc);
  const LONG w = UiScrollArrowWidth();
  // A press in the track gets no feedback.
  if (x > rc.left + w && x < rc.right - w) return nullptr;
  const bool left = x <= rc.left + w;
  RECT bar{};
  GetWindowRect(c->window, &bar);
  HWND owner = page != nullptr ? page->window : nullptr;
  HWND popup = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, left ? bar.left : bar.left + (rc.right - w), bar.top,
                               w, rc.bottom - rc.top, owner, nullptr,
                               reinterpret_cast<HINSTANCE>(ResGetLangDll(ctx)), nullptr);
  if (popup == nullptr) return nullptr;
  ShowWindow(popup, SW_SHOWNOACTIVATE);
  // Left is minus and right plus, the other way round on a reversed bar.
  const bool plus = left == Reversed(ctx, c);
  if (HDC dc = GetDC(popup)) {
    const RECT face{0, 0, w, rc.bottom - rc.top};
    Face(ctx, c, dc, face, true);
    Glyph(dc, face, plus, 4, RGB(0, 0, 0));
    ReleaseDC(popup, dc);
  }
  return popup;
}

void CtlScrollDraw(DriverContext* ctx, ControlRecord* c, HDC dc, int mode) {
  if (c->window == nullptr || dc == nullptr) return;
  LONG lo = 0, hi = 0;
  BarRange(c->window, &lo, &hi);
  if (hi <= lo) return;  // an empty range draws nothing
  RECT r{};
  GetClientRect(c->window, &r);
  const LONG w = UiScrollArrowWidth();
  const LONG pos = Clamp(static_cast<LONG>(SendMessageW(c->window, SBM_GETPOS, 0, 0)), lo, hi);
  const int64_t span = static_cast<int64_t>(r.right - r.left) - 3 * static_cast<int64_t>(w);
  const LONG thumb = static_cast<LONG>(r.left + w + (span > 0 ? span * (pos - lo) / (int64_t{hi} - lo) : 0));
  const COLORREF glyph = GetSysColor(COLOR_MENUTEXT);
  // The track picture, at its own size from the track's left end, composed
  // off screen; a palette display leaves the track to the background.
  const ControlScrollSteps* steps = Steps(c);
  if (steps != nullptr && steps->pictureId != 0 && !ResIsPaletteDisplay()) {
    const RECT track{r.left + w, r.top, r.right - w, r.bottom};
    if (track.right > track.left) {
      ResBeginOffscreen(ctx);
      ResDrawBitmap(ctx, nullptr, c, dc, &track, track.left, track.top, MAKEINTRESOURCEW(steps->pictureId),
                    kPicTransparentNoTheme, 0);
      ResEndOffscreen(ctx, nullptr, dc, &track);
    }
  }
  const RECT leftArrow{r.left, r.top, r.left + w, r.bottom};
  const RECT rightArrow{r.right - w, r.top, r.right, r.bottom};
  Face(ctx, c, dc, leftArrow, false);
  Face(ctx, c, dc, rightArrow, false);
  Glyph(dc, leftArrow, mode == 1, 3, glyph);
  Glyph(dc, rightArrow, mode != 1, 3, glyph);
  const RECT thumbRect{thumb, r.top, thumb + w, r.bottom};
  const bool focused = GetFocus() == c->window;
  Face(ctx, c, dc, thumbRect, focused);
  if (focused) {
    const RECT inner{thumbRect.left + 2, thumbRect.top + 2, thumbRect.right - 2, thumbRect.bottom - 2};
    DrawFocusRect(dc, &inner);
  }
}

void CtlScrollPaint(DriverContext* ctx, PageRecord*, ControlRecord* c, HDC dc) { CtlScrollDraw(ctx, c, dc, 0); }
void CtlScrollPaintReversed(DriverContext* ctx, PageRecord*, ControlRecord* c, HDC dc) {
  CtlScrollDraw(ctx, c, dc, 1);
}

// ---------------------------------------------------------------------------
// Trackbar (85).

int CtlTrackInit(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  if (c->window == nullptr) return 1;
  LONG lo = 0, hi = 0;
  OptionRange(ctx, c, kBarMin, kBarMax, &lo, &hi);
  SendMessageW(c->window, TBM_SETRANGE, FALSE, MAKELONG(static_cast<WORD>(lo), static_cast<WORD>(hi)));
  SendMessageW(c->window, TBM_SETPOS, TRUE, CtlShown(ctx, c));
  return 1;
}

void CtlTrackShow(DriverContext* ctx, PageRecord*, ControlRecord* c) {
  if (c->window != nullptr) SendMessageW(c->window, TBM_SETPOS, TRUE, CtlShown(ctx, c));
}

int CtlTrackMessage(DriverContext* ctx, PageRecord*, ControlRecord* c, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_HSCROLL || !FromOwnWindow(c, lParam) || c->item == nullptr) return 0;
  ItemSetShown(ctx, c->item, static_cast<LONG>(SendMessageW(c->window, TBM_GETPOS, 0, 0)));
  return 1;
}
