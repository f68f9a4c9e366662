// The slider classes beside the real controls of the built-in model. Its
// pages have no scroll bars or trackbars, so each test puts a bar of the
// class under test on a real page, bound like the numeric edit it sits
// beside (same item, same rule node) as the page table would bind it.
#include <string>
#include <vector>

#include "pages/controls/page_fixture.h"
#include "settings/item_ids.h"
#include "settings/item_values.h"
#include "ui/pictures.h"
#include "win/controls.h"
#include "win/gdi.h"

namespace {

class ClassScrollTest : public ControlPageTest {
 protected:
  // A bar of classId beside the numeric edit editId of the page.
  ControlRecord Bar(PageRecord* page, WORD editId, WORD classId, const ControlSubRecord* sub = nullptr) {
    ControlRecord* edit = CtxFindControlById(ctx_, page, editId);
    EXPECT_NE(edit, nullptr);
    ControlRecord bar = *edit;
    bar.controlId = 9000;
    bar.classId = classId;
    bar.linkedControl = editId;
    bar.subRecord = sub;
    bar.prevWndProc = 0;
    bar.state = 0;
    const bool vertical = classId == kCtlClassSpin || classId == kCtlClassSpinBar;
    const bool track = classId == kCtlClassTrackbar;
    bar.window = CreateWindowExW(0, track ? TRACKBAR_CLASSW : u"SCROLLBAR", u"",
                                 WS_CHILD | WS_VISIBLE | (vertical ? SBS_VERT : SBS_HORZ), 0, 0,
                                 vertical ? 16 : 200, vertical ? 40 : 20, page->window,
                                 reinterpret_cast<HMENU>(static_cast<LONG_PTR>(bar.controlId)), nullptr, nullptr);
    EXPECT_NE(bar.window, nullptr);
    return bar;
  }
  LONG Pos(const ControlRecord& bar) { return static_cast<LONG>(SendMessageW(bar.window, SBM_GETPOS, 0, 0)); }
  int Scroll(PageRecord* page, ControlRecord* bar, UINT msg, WORD code, SHORT thumb = 0) {
    return CtlMessage(ctx_, page, bar, msg, MAKEWPARAM(code, static_cast<WORD>(thumb)),
                      reinterpret_cast<LPARAM>(bar->window));
  }
};

// The step table of a spin bar beside the horizontal-scale edit of page
// 1003: up adds, down subtracts, a page step of 0, the thumb's position
// sign-extended, and the range's ends hold. Nothing runs the rules; the
// edit shows the new value.
TEST_F(ClassScrollTest, SpinBarsStepWithinTheirRange) {
  PageRecord* page = Open(1003);
  ASSERT_NE(page, nullptr);
  ControlRecord bar = Bar(page, 2205, kCtlClassSpin);
  CtlInit(ctx_, page, &bar);
  CtlNumberOption opt{};
  ASSERT_TRUE(CtlGetNumberOption(ctx_, &bar, &opt));
  int lo = 0, hi = 0;
  SendMessageW(bar.window, SBM_GETRANGE, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  EXPECT_EQ(lo, opt.minimum);
  EXPECT_EQ(hi, opt.maximum);
  struct Case {
    const char* name;
    LONG start;
    WORD code;
    SHORT thumb;
    LONG expected;
  };
  const Case cases[] = {
      {"line up adds", 100, SB_LINEUP, 0, 101},
      {"line down subtracts", 100, SB_LINEDOWN, 0, 99},
      {"page up steps by 0", 100, SB_PAGEUP, 0, 100},
      {"thumb", 100, SB_THUMBTRACK, 300, 300},
      {"up at the maximum stays", opt.maximum, SB_LINEUP, 0, opt.maximum},
      {"down at the minimum stays", opt.minimum, SB_LINEDOWN, 0, opt.minimum},
      {"negative thumb clamps to the minimum", 100, SB_THUMBPOSITION, -1, opt.minimum},
      {"end scroll leaves it", 120, SB_ENDSCROLL, 0, 120},
  };
  ControlRecord* edit = CtxFindControlById(ctx_, page, 2205);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemSetShown(ctx_, bar.item, c.start);
    CtlShowValue(ctx_, page, &bar);
    ASSERT_EQ(Pos(bar), c.start);
    EXPECT_EQ(Scroll(page, &bar, WM_VSCROLL, c.code, c.thumb), 1);
    EXPECT_EQ(ItemGetShown(ctx_, bar.item), c.expected);
    EXPECT_EQ(Pos(bar), c.expected);
    EXPECT_EQ(CtlParseNumber(ctx_, reinterpret_cast<const WCHAR*>(Text(edit->window).c_str()), 1), c.expected);
  }
  // Without a rule node the range is -100..100, and the thumb's -1 is -1.
  bar.uiRecord = 0;
  CtlInit(ctx_, page, &bar);
  ItemSetShown(ctx_, bar.item, 0);
  EXPECT_EQ(Scroll(page, &bar, WM_VSCROLL, SB_THUMBTRACK, -1), 1);
  EXPECT_EQ(Pos(bar), -1);
  // Another window's message and a disabled bar do nothing.
  EXPECT_EQ(CtlMessage(ctx_, page, &bar, WM_VSCROLL, SB_LINEUP, 0), 0);
  bar.state = 1 << kControlGreyedShift;
  EXPECT_EQ(Scroll(page, &bar, WM_VSCROLL, SB_LINEUP), 0);
  EXPECT_EQ(Pos(bar), -1);
  DestroyWindow(bar.window);
}

// A length spin bar (beside a margin of page 1005) moves in the display
// unit and stores dots; its range follows a switch of the unit.
TEST_F(ClassScrollTest, LengthSpinBarsFollowTheDisplayUnit) {
  PageRecord* page = Open(1005);
  ASSERT_NE(page, nullptr);
  ControlRecord bar = Bar(page, 2404, kCtlClassSpinBar);
  ItemSetById(ctx_, ItemId::zdmDspUnit, 0);
  CtlInit(ctx_, page, &bar);
  int mmLo = 0, mmHi = 0, inLo = 0, inHi = 0;
  SendMessageW(bar.window, SBM_GETRANGE, reinterpret_cast<WPARAM>(&mmLo), reinterpret_cast<LPARAM>(&mmHi));
  ItemSetShown(ctx_, bar.item, CtlDisplayToDots(ctx_, 20));
  CtlShowValue(ctx_, page, &bar);
  EXPECT_EQ(Pos(bar), 20);
  EXPECT_EQ(Scroll(page, &bar, WM_VSCROLL, SB_LINEUP), 1);
  EXPECT_EQ(ItemGetShown(ctx_, bar.item), CtlDisplayToDots(ctx_, 21));
  ItemSetById(ctx_, ItemId::zdmDspUnit, 1);
  CtlShowValue(ctx_, page, &bar);
  SendMessageW(bar.window, SBM_GETRANGE, reinterpret_cast<WPARAM>(&inLo), reinterpret_cast<LPARAM>(&inHi));
  EXPECT_LT(inHi, mmHi) << "hundredths of an inch are fewer than tenths of a millimetre";
  EXPECT_EQ(Pos(bar), CtlDotsToDisplay(ctx_, ItemGetShown(ctx_, bar.item)));
  DestroyWindow(bar.window);
}

// Horizontal bars step by 1 and 10 unless their kind-3 sub-record names a
// track picture; their change goes through the rules at once.
TEST_F(ClassScrollTest, HorizontalBarsPageByTenUnlessTheyHaveAPicture) {
  PageRecord* page = Open(1003);
  ASSERT_NE(page, nullptr);
  // Sub-records: the built-in model's pages carry none yet.
  const ControlScrollSteps noPicture{kCtlSubScrollSteps, 2, 5, 0};
  const ControlScrollSteps picture{kCtlSubScrollSteps, 2, 5, 6162};
  struct Case {
    const char* name;
    WORD classId;
    const ControlScrollSteps* steps;
    WORD code;
    LONG expected;  // from 100
  };
  const Case cases[] = {
      {"page right by 10", kCtlClassHorzBar, nullptr, SB_PAGERIGHT, 110},
      {"page left by 10 despite the listed step", kCtlClassHorzBar, &noPicture, SB_PAGELEFT, 90},
      {"a picture's page step", kCtlClassDrawnBar, &picture, SB_PAGERIGHT, 105},
      {"a picture's line step", kCtlClassDrawnBar, &picture, SB_LINELEFT, 98},
      {"right adds 1", kCtlClassHorzBar, nullptr, SB_RIGHT, 101},
      {"left subtracts 1", kCtlClassDrawnBar, nullptr, SB_LEFT, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControlRecord bar = Bar(page, 2205, c.classId, reinterpret_cast<const ControlSubRecord*>(c.steps));
    CtlInit(ctx_, page, &bar);
    ItemSetShown(ctx_, bar.item, 100);
    CtlShowValue(ctx_, page, &bar);
    EXPECT_EQ(Scroll(page, &bar, WM_HSCROLL, c.code), 1);
    EXPECT_EQ(ItemGetShown(ctx_, bar.item), c.expected);
    DestroyWindow(bar.window);
  }
  // A vertical spin pages by its sub-record's step when it names a picture.
  ControlRecord spin = Bar(page, 2205, kCtlClassSpin, reinterpret_cast<const ControlSubRecord*>(&picture));
  CtlInit(ctx_, page, &spin);
  ItemSetShown(ctx_, spin.item, 100);
  CtlShowValue(ctx_, page, &spin);
  Scroll(page, &spin, WM_VSCROLL, SB_PAGEUP);
  EXPECT_EQ(ItemGetShown(ctx_, spin.item), 105);
  DestroyWindow(spin.window);
}

// The drawn bar: arrows with minus on the left and plus on the right (the
// other way round reversed), the thumb where the position puts it, and
// nothing at all for an empty range.
TEST_F(ClassScrollTest, DrawnBarsPaintArrowsAndThumb) {
  PageRecord* page = Open(1003);
  ASSERT_NE(page, nullptr);
  ControlRecord bar = Bar(page, 2205, kCtlClassDrawnBar);
  SendMessageW(bar.window, SBM_SETRANGE, 0, 100);
  SendMessageW(bar.window, SBM_SETPOS, 50, FALSE);
  const LONG w = UiScrollArrowWidth();
  ASSERT_GT(w, 8);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 20);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const COLORREF white = RGB(255, 255, 255), glyph = GetSysColor(COLOR_MENUTEXT);
  auto clear = [&] {
    const RECT all{0, 0, 200, 20};
    HBRUSH b = CreateSolidBrush(white);
    FillRect(dc, &all, b);
    DeleteObject(b);
  };
  // Where the plus glyph's vertical bar is: above the minus bar's line.
  auto plusAt = [&](LONG left) { return GetPixel(dc, left + w / 2 - 1, 5) == glyph; };
  auto minusAt = [&](LONG left) { return GetPixel(dc, left + w / 2 + 2, 9) == glyph; };
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    clear();
    CtlScrollDraw(ctx_, &bar, dc, mode);
    EXPECT_TRUE(minusAt(0));
    EXPECT_TRUE(minusAt(200 - w));
    EXPECT_EQ(plusAt(0), mode == 1);
    EXPECT_EQ(plusAt(200 - w), mode == 0);
  }
  // The thumb's left edge: l + w + (r - l - 3w) * (pos - min) / (max - min).
  const LONG thumb = w + (200 - 3 * w) * 50 / 100;
  EXPECT_NE(GetPixel(dc, thumb + w / 2, 2), white);
  EXPECT_EQ(GetPixel(dc, thumb - 2, 2), white) << "the track is left to the background";
  SendMessageW(bar.window, SBM_SETRANGE, 5, 5);
  clear();
  CtlScrollDraw(ctx_, &bar, dc, 0);
  EXPECT_EQ(GetPixel(dc, w / 2, 10), white);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);

  // A press on an arrow gets a feedback window over it; one in the track
  // gets none.
  SendMessageW(bar.window, SBM_SETRANGE, 0, 100);
  // The framework keeps presses of this class to itself, so the test asks
  // the class's own slot.
  const ControlClass* drawn = CtlFindClass(bar.classId);
  ASSERT_NE(drawn, nullptr);
  HWND feedback = nullptr;
  EXPECT_EQ(drawn->fnMessage(ctx_, page, &bar, WM_LBUTTONDOWN, reinterpret_cast<WPARAM>(&feedback), MAKELPARAM(100, 10)),
            1);
  EXPECT_EQ(feedback, nullptr);
  drawn->fnMessage(ctx_, page, &bar, WM_LBUTTONDOWN, reinterpret_cast<WPARAM>(&feedback), MAKELPARAM(2, 10));
  ASSERT_NE(feedback, nullptr);
  RECT r{};
  GetWindowRect(feedback, &r);
  EXPECT_EQ(r.right - r.left, w);
  DestroyWindow(feedback);
  DestroyWindow(bar.window);
}

// Steps of WM_HSCROLL the page window hears (ahead of the page's own procedure).
struct PressLog {
  WNDPROC pageProc = nullptr;
  int scrolls = 0;
};
PressLog* g_press = nullptr;

LRESULT CALLBACK WatchPage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HSCROLL && LOWORD(wParam) != SB_ENDSCROLL) ++g_press->scrolls;
  return CallWindowProcW(g_press->pageProc, hwnd, message, wParam, lParam);
}

// The drawn bar as a user meets it on a page: put into the page's controls
// and subclassed by the framework, it paints itself (arrows with their
// glyphs over the system's own bar), a press reaches the bar's own tracking
// (arrows step, the track pages) and the value goes through the class, a
// press on an arrow whose end is reached does nothing, and its colour
// request is answered with the hollow brush only when it has a track
// picture.
TEST_F(ClassScrollTest, DrawnBarsPaintAndAnswerPressesOnTheirPage) {
  // The bar steps the width scale, which is the user's own while scaling
  // is by percent (otherwise the rules grey it).
  ItemSetShownById(ctx_, ItemId::zdmScaleType, 3068);
  PageRecord* page = Open(1003);
  ASSERT_NE(page, nullptr);
  const ControlScrollSteps picture{kCtlSubScrollSteps, 1, 10, 6401};  // a 4 x 2 picture of the bitmap library
  ControlRecord bar = Bar(page, 2205, kCtlClassDrawnBar);
  // The model's pages have no drawn bar: this page gets one at the end of
  // its controls, where the dispatch finds it.
  std::vector<ControlRecord> controls(page->controls, page->controls + page->controlCount);
  controls.push_back(bar);
  ControlRecord* own = page->controls;
  const SHORT ownCount = page->controlCount;
  page->controls = controls.data();
  page->controlCount = static_cast<SHORT>(controls.size());
  ControlRecord* c = &controls.back();
  CtlInit(ctx_, page, c);
  ASSERT_EQ(GetWindowLongPtrW(c->window, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(c));
  CtlNumberOption opt{};
  ASSERT_TRUE(CtlGetNumberOption(ctx_, c, &opt));
  const LONG w = UiScrollArrowWidth();
  const COLORREF glyph = GetSysColor(COLOR_MENUTEXT);

  // Painting: the framework's paint draws minus on the left and plus on the
  // right, where the system's bar draws its own arrows.
  ItemSetShown(ctx_, c->item, (opt.minimum + opt.maximum) / 2);
  CtlShowValue(ctx_, page, c);
  InvalidateRect(c->window, nullptr, TRUE);
  UpdateWindow(c->window);
  HDC dc = GetDC(c->window);
  EXPECT_EQ(GetPixel(dc, w / 2 + 2, 9), glyph) << "the left arrow's minus";
  EXPECT_NE(GetPixel(dc, w / 2 - 1, 5), glyph) << "no plus on the left";
  EXPECT_EQ(GetPixel(dc, 200 - w + w / 2 - 1, 5), glyph) << "the right arrow's plus";
  ReleaseDC(c->window, dc);

  PressLog log;
  log.pageProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(page->window, GWLP_WNDPROC));
  g_press = &log;
  SetWindowLongPtrW(page->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchPage));
  struct Case {
    const char* name;
    LONG start;
    SHORT x;
    int scrolls;  // WM_HSCROLL the page heard
    LONG expected;
  };
  const LONG mid = (opt.minimum + opt.maximum) / 2;
  const Case cases[] = {
      {"left arrow steps down", mid, 2, 1, mid - 1},
      {"right arrow steps up", mid, static_cast<SHORT>(200 - 2), 1, mid + 1},
      {"the track pages", mid, 60, 1, mid - 10},
      {"left arrow at the minimum does nothing", opt.minimum, 2, 0, opt.minimum},
      {"right arrow at the maximum does nothing", opt.maximum, static_cast<SHORT>(200 - 2), 0, opt.maximum},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ItemSetShown(ctx_, c->item, k.start);
    CtlShowValue(ctx_, page, c);
    log.scrolls = 0;
    SendMessageW(c->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(k.x, 10));
    SendMessageW(c->window, WM_LBUTTONUP, 0, MAKELPARAM(k.x, 10));
    EXPECT_EQ(log.scrolls, k.scrolls);
    EXPECT_EQ(ItemGetShown(ctx_, c->item), k.expected);
  }
  SetWindowLongPtrW(page->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(log.pageProc));
  g_press = nullptr;

  // The colour request goes to the page, which answers with the class's
  // brush itself.
  HDC paint = GetDC(c->window);
  for (const bool withPicture : {false, true}) {
    SCOPED_TRACE(withPicture);
    c->subRecord = withPicture ? reinterpret_cast<const ControlSubRecord*>(&picture) : nullptr;
    ASSERT_EQ(c->state & kControlHiddenMask, 0) << "a hidden control is asked nothing";
    const LRESULT brush = SendMessageW(page->window, WM_CTLCOLORSCROLLBAR, reinterpret_cast<WPARAM>(paint),
                                       reinterpret_cast<LPARAM>(c->window));
    EXPECT_EQ(brush, withPicture ? reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH)) : 0);
  }
  ReleaseDC(c->window, paint);

  // The track picture is drawn at its own size from the track's left end,
  // its key colour leaving the background.
  ASSERT_EQ(ResIsPaletteDisplay(), 0);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 20);
  HGDIOBJ old = SelectObject(mem, bitmap);
  const RECT all{0, 0, 200, 20};
  FillRect(mem, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SendMessageW(c->window, SBM_SETPOS, static_cast<WPARAM>(opt.maximum), FALSE);
  CtlScrollDraw(ctx_, c, mem, 0);
  EXPECT_EQ(GetPixel(mem, w + 3, 0), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(mem, w + 0, 1), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(mem, w + 0, 0), RGB(255, 255, 255)) << "the key colour shows the background";
  c->subRecord = nullptr;
  FillRect(mem, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  CtlScrollDraw(ctx_, c, mem, 0);
  EXPECT_EQ(GetPixel(mem, w + 3, 0), RGB(255, 255, 255)) << "no picture, no track";
  SelectObject(mem, old);
  DeleteObject(bitmap);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);

  page->controls = own;
  page->controlCount = ownCount;
  DestroyWindow(c->window);
}

// The trackbar shows the value and stores its own position.
TEST_F(ClassScrollTest, TrackbarsStoreTheirPosition) {
  PageRecord* page = Open(1003);
  ASSERT_NE(page, nullptr);
  ControlRecord bar = Bar(page, 2205, kCtlClassTrackbar);
  ItemSetShown(ctx_, bar.item, 120);
  CtlInit(ctx_, page, &bar);
  EXPECT_EQ(SendMessageW(bar.window, TBM_GETPOS, 0, 0), 120);
  SendMessageW(bar.window, TBM_SETPOS, TRUE, 300);
  EXPECT_EQ(CtlMessage(ctx_, page, &bar, WM_HSCROLL, TB_THUMBPOSITION, reinterpret_cast<LPARAM>(bar.window)), 1);
  EXPECT_EQ(ItemGetShown(ctx_, bar.item), 300);
  DestroyWindow(bar.window);
}

}  // namespace
