// The picture classes and the push buttons' drawing on the built-in model:
// which values a picture control draws, how a click cycles its value under
// the model's rules, and the pixels of an owner-drawn button face.
//
// The built-in model's pages have no picture control (class 2 or 3), and
// its value ids have no bitmaps. The picture tests therefore give a bound
// control of a real page the picture class (the record is copied, the
// page table is left alone) and watch which pictures the paint asks for.
#include <gtest/gtest.h>

#include <vector>

#include "datafile/image_format.h"
#include "pages/controls/control_classes.h"
#include "pages/pages.h"
#include "plat/ui_harness.h"
#include "rules/control_rules.h"
#include "rules/rule_eval.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/res_strings.h"
#include "ui/pictures.h"
#include "ui/res_fixture.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/prsht.h"

namespace {

struct Drawn {
  DWORD id;
  DWORD flags;
  LONG adjust[6];
  DWORD key;
};

void Record(void* user, DriverContext* ctx, DWORD id, DWORD flags) {
  Drawn d{id, flags, {}, ResKeyColour(ctx)};
  ResGetAdjustments(ctx, d.adjust);
  static_cast<std::vector<Drawn>*>(user)->push_back(d);
}

// The kind-1 block of a picture control: two words not read, six items.
struct AdjustBlock {
  WORD kind;
  WORD unused[2];
  WORD items[6];
};

class PictureClassTest : public ResourcePrinterTest {
 protected:
  PictureClassTest() : ResourcePrinterTest(u"Picture Class Printer") {}
  void SetUp() override {
    ResourcePrinterTest::SetUp();
    PageBindControls(ctx_);
    ResWatchPictures(Record, &drawn_);
    mem_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(mem_, 40, 40);
    old_ = SelectObject(mem_, bitmap_);
    // No finisher is installed: its three output trays are disabled.
    for (WORD kit : {ItemId::zdmOutputOptionTypeFinKD, ItemId::zdmOutputOptionTypeFinKF,
                     ItemId::zdmOutputOption2TypeFinKA, ItemId::zdmOutputOption2TypeFinKB})
      ItemSetById(ctx_, kit, 0);
  }
  void TearDown() override {
    ResWatchPictures(nullptr, nullptr);
    SelectObject(mem_, old_);
    DeleteObject(bitmap_);
    DeleteDC(mem_);
    if (window_) DestroyWindow(window_);
    ResourcePrinterTest::TearDown();
  }
  // The bound control of an item on the model's pages.
  ControlRecord* Bound(WORD itemId, PageRecord** pageOut = nullptr) {
    for (SHORT p = 0; p < ctx_->pages->count; ++p) {
      PageRecord& page = ctx_->pages->pages[p];
      for (SHORT i = 0; i < page.controlCount; ++i) {
        ControlRecord& c = page.controls[i];
        if (c.item && c.uiRecord && ItemFindById(ctx_, itemId) == c.item) {
          if (pageOut) *pageOut = &page;
          return &c;
        }
      }
    }
    return nullptr;
  }
  // A picture control (class 2) showing the item's feature.
  ControlRecord Picture(WORD itemId) {
    ControlRecord* c = Bound(itemId, &page_);
    EXPECT_NE(c, nullptr);
    ControlRecord p = c ? *c : ControlRecord{};
    p.classId = 2;
    p.window = nullptr;
    p.prevWndProc = 0;
    p.subRecord = nullptr;
    p.linkedControl = 0;
    return p;
  }
  std::vector<WORD> Values(const ControlRecord& c) {
    std::vector<WORD> out;
    for (DWORD o = CtlFirstOption(ctx_, c.uiRecord); o; o = CtxNextOption(ctx_, c.uiRecord, o)) {
      DWORD row = 0;
      out.push_back(CtxGetOptionValue(ctx_, c.uiRecord, o, &row));
    }
    return out;
  }
  void Paint(ControlRecord& c) {
    drawn_.clear();
    RECT r{0, 0, 40, 40};
    CtlPaintPictureValues(ctx_, page_, &c, c.window ? nullptr : mem_, c.window ? nullptr : &r);
  }
  std::vector<DWORD> Ids() const {
    std::vector<DWORD> ids;
    for (const Drawn& d : drawn_) ids.push_back(d.id);
    return ids;
  }
  uiharness::Harness ui_;
  std::vector<Drawn> drawn_;
  PageRecord* page_ = nullptr;
  HDC mem_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  HWND window_ = nullptr;
};

}  // namespace

TEST_F(PictureClassTest, APickOneControlDrawsItsValueALinkedOneOverlaysEveryAvailableValue) {
  ControlRecord pic = Picture(ItemId::zdmOutputTrayID);
  const std::vector<WORD> v = Values(pic);  // standard, upper, shift, finisher, mailbox 1
  ASSERT_EQ(v.size(), 5u);
  for (int i = 2; i < 5; ++i) ASSERT_EQ(RuleIsValueDisabled(pic.uiRecord, v[i], ctx_), 1) << "no finisher";

  ItemSetShown(ctx_, pic.item, v[1]);
  Paint(pic);
  ASSERT_EQ(Ids(), (std::vector<DWORD>{v[1]}));
  EXPECT_EQ(drawn_[0].flags & kPicTransparentNoTheme, 0u) << "the only value is not an overlay";

  // The current value disabled by the rules: nothing is drawn.
  ItemSetShown(ctx_, pic.item, v[4]);
  Paint(pic);
  EXPECT_TRUE(drawn_.empty());

  // Linked to another control: every available value, the later ones as overlays.
  pic.linkedControl = 2017;
  Paint(pic);
  ASSERT_EQ(Ids(), (std::vector<DWORD>{v[0], v[1]}));
  EXPECT_EQ(drawn_[0].flags & kPicTransparentNoTheme, 0u);
  EXPECT_EQ(drawn_[1].flags & kPicTransparentNoTheme, kPicTransparentNoTheme);
  // A finisher makes its trays available: all five are drawn.
  ItemSetById(ctx_, ItemId::zdmOutputOptionTypeFinKD, 1);
  Paint(pic);
  EXPECT_EQ(Ids(), (std::vector<DWORD>{v[0], v[1], v[2], v[3], v[4]}));
}

TEST_F(PictureClassTest, AdjustmentsAndTheKeyColourHoldOnlyDuringThePaint) {
  ControlRecord pic = Picture(ItemId::zdmOutputTrayID);
  const std::vector<WORD> v = Values(pic);
  ItemSetShown(ctx_, pic.item, v[0]);
  // Kind 1: the first item's shown value + 50 is the brightness; an id
  // that names no item counts as 0.
  ItemSetShownById(ctx_, ItemId::zdmScaleH, 120);
  const LONG scale = ItemGetShownById(ctx_, ItemId::zdmScaleH);
  const AdjustBlock block{1, {0, 0}, {ItemId::zdmScaleH, 0, 0, 0, 0, 0}};
  pic.subRecord = reinterpret_cast<const ControlSubRecord*>(&block);
  Paint(pic);
  ASSERT_EQ(drawn_.size(), 1u);
  EXPECT_EQ(drawn_[0].flags & kPicStretch, kPicStretch);
  EXPECT_EQ(drawn_[0].adjust[0], scale + 50);
  for (int i = 1; i < 6; ++i) EXPECT_EQ(drawn_[0].adjust[i], 50) << i;
  LONG after[6];
  ResGetAdjustments(ctx_, after);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(after[i], 50) << "restored " << i;

  // Kind 8 drawn into the control itself: white is the key while it paints.
  const WORD stamp[15] = {8};
  pic.subRecord = reinterpret_cast<const ControlSubRecord*>(stamp);
  window_ = CreateWindowExW(0, u"STATIC", u"", WS_VISIBLE, 0, 0, 40, 40, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window_, nullptr);
  pic.window = window_;
  Paint(pic);
  ASSERT_EQ(drawn_.size(), 1u);
  EXPECT_EQ(drawn_[0].key, 0xFFFFFFu);
  EXPECT_EQ(ResKeyColour(ctx_), kPicDefaultKey);
  // Given a DC (another class's item), kind 8 leaves the key alone.
  pic.window = nullptr;
  Paint(pic);
  ASSERT_EQ(drawn_.size(), 1u);
  EXPECT_EQ(drawn_[0].key, kPicDefaultKey);
}

TEST_F(PictureClassTest, AClickCyclesToTheNextAvailableValue) {
  ControlRecord tray = Picture(ItemId::zdmOutputTrayID);
  const std::vector<WORD> v = Values(tray);
  ASSERT_EQ(v.size(), 5u);
  struct Case {
    const char* what;
    bool finisher;
    int from;
    int to;
  } cases[] = {
      {"next one", false, 0, 1},
      {"past the disabled trays, wrapping", false, 1, 0},
      {"finisher trays available", true, 1, 2},
      {"wrapping after the last", true, 4, 0},
  };
  const ControlClass* pictureClass = CtlFindClass(2);
  ASSERT_NE(pictureClass, nullptr);
  for (const Case& c : cases) {
    ItemSetById(ctx_, ItemId::zdmOutputOptionTypeFinKD, c.finisher ? 1 : 0);
    ItemSetShown(ctx_, tray.item, v[c.from]);
    EXPECT_EQ(pictureClass->fnActivate(ctx_, page_, &tray, WM_LBUTTONUP, 0, 0), 1) << c.what;
    EXPECT_EQ(ItemGetShown(ctx_, tray.item), v[c.to]) << c.what;
  }

  // Stapling A5 with finisher KB installed, which staples no A5: every
  // staple type is unavailable, so the click cycles to "off", the one
  // value left, and counts.
  ControlRecord staple = Picture(ItemId::zdmStapleType);
  const std::vector<WORD> s = Values(staple);
  ASSERT_GT(s.size(), 1u);
  ItemSetById(ctx_, ItemId::zdmOutputOption2TypeFinKB, 1);
  ItemSetById(ctx_, ItemId::dmPaperSize, 11);  // A5
  ItemSetById(ctx_, ItemId::zdmOutPaperSize, 11);
  ItemSetById(ctx_, ItemId::zdmFuncSelectStaple, 1);
  ItemSetShown(ctx_, staple.item, s[1]);
  for (size_t i = 1; i < s.size(); ++i) ASSERT_EQ(RuleIsValueDisabled(staple.uiRecord, s[i], ctx_), 1);
  EXPECT_EQ(CtlFindClass(3)->fnActivate(ctx_, page_, &staple, WM_LBUTTONUP, 0, 0), 1);
  EXPECT_EQ(ItemGetShown(ctx_, staple.item), s[0]);

  // A shown value that is none of the options: nothing changes. (The
  // output-tray picture is given the paper source's item, whose value ids
  // are not output trays.)
  ControlRecord stray = tray;
  stray.item = ItemFindById(ctx_, ItemId::dmDefaultSource);
  const LONG source = ItemGetShown(ctx_, stray.item);
  for (WORD value : v) ASSERT_NE(value, static_cast<WORD>(source));
  EXPECT_EQ(pictureClass->fnActivate(ctx_, page_, &stray, WM_LBUTTONUP, 0, 0), 0);
  EXPECT_EQ(ItemGetShown(ctx_, stray.item), source);
}

// ---------------------------------------------------------------------------
// Owner-drawn push buttons, on the paper page's custom-size button.

namespace {

class ButtonDrawTest : public ResourcePrinterTest {
 protected:
  ButtonDrawTest() : ResourcePrinterTest(u"Button Draw Printer") {}
  void SetUp() override {
    ResourcePrinterTest::SetUp();
    owner_ = CreateDialogParamW(ResGetLangDll(ctx_), MAKEINTRESOURCEW(4001), nullptr, nullptr, 0);
    ASSERT_NE(owner_, nullptr);
    PROPSHEETPAGEW psp{};
    psp.dwSize = sizeof psp;
    psp.hInstance = reinterpret_cast<HINSTANCE>(ResGetLangDll(ctx_));
    psp.pszTemplate = MAKEINTRESOURCEW(1002);
    psp.pfnDlgProc = PageDialogProc;
    psp.lParam = reinterpret_cast<LPARAM>(ctx_);
    page_ = CreateDialogParamW(psp.hInstance, psp.pszTemplate, owner_, PageDialogProc,
                               reinterpret_cast<LPARAM>(&psp));
    ASSERT_NE(page_, nullptr);
    ASSERT_TRUE(ui_.Pump());
    rec_ = CtxFindPageById(ctx_, 1002);
    button_ = CtxFindControlById(ctx_, rec_, 2107);
    ASSERT_NE(button_, nullptr);
    ASSERT_EQ(button_->classId, 21);
    ASSERT_NE(button_->window, nullptr);
    mem_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(mem_, kW, kH);
    old_ = SelectObject(mem_, bitmap_);
  }
  void TearDown() override {
    SelectObject(mem_, old_);
    DeleteObject(bitmap_);
    DeleteDC(mem_);
    DestroyWindow(page_);
    DestroyWindow(owner_);
    ResourcePrinterTest::TearDown();
  }
  int Draw(UINT action, UINT state) {
    RECT white{0, 0, kW, kH};
    HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(mem_, &white, brush);
    DeleteObject(brush);
    DRAWITEMSTRUCT d{ODT_BUTTON, 2107, 0, action, state, button_->window, mem_, RECT{0, 0, kW, kH}, 0};
    return CtlMessage(ctx_, rec_, button_, WM_DRAWITEM, 2107, reinterpret_cast<LPARAM>(&d));
  }
  int Count(COLORREF c) {
    int n = 0;
    for (int y = 3; y < kH - 3; ++y)
      for (int x = 3; x < kW - 3; ++x) n += GetPixel(mem_, x, y) == c;
    return n;
  }
  static constexpr int kW = 120, kH = 30;
  uiharness::Harness ui_;
  HWND owner_ = nullptr, page_ = nullptr;
  PageRecord* rec_ = nullptr;
  ControlRecord* button_ = nullptr;
  HDC mem_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

}  // namespace

TEST_F(ButtonDrawTest, TheFaceIsBevelledSunkWhenPressedAndTheCaptionEmbossedWhenDisabled) {
  const COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_3DDKSHADOW);
  const COLORREF face = GetSysColor(COLOR_BTNFACE), shadow = GetSysColor(COLOR_BTNSHADOW);
  struct Case {
    const char* what;
    UINT state;
    COLORREF outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
  } cases[] = {
      {"raised", 0, hi, dark, face, shadow},
      {"pressed", ODS_SELECTED, shadow, face, dark, hi},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Draw(ODA_DRAWENTIRE, c.state), 1) << c.what;
    EXPECT_EQ(GetPixel(mem_, 0, kH / 2), c.outerTopLeft) << c.what;
    EXPECT_EQ(GetPixel(mem_, kW / 2, 0), c.outerTopLeft) << c.what;
    EXPECT_EQ(GetPixel(mem_, kW - 1, kH / 2), c.outerBottomRight) << c.what;
    EXPECT_EQ(GetPixel(mem_, kW / 2, kH - 1), c.outerBottomRight) << c.what;
    EXPECT_EQ(GetPixel(mem_, 1, kH / 2), c.innerTopLeft) << c.what;
    EXPECT_EQ(GetPixel(mem_, kW - 2, kH / 2), c.innerBottomRight) << c.what;
    EXPECT_EQ(GetPixel(mem_, 4, 4), face) << c.what;
  }
  // The caption is the button's own text, in the button text colour.
  const COLORREF text = GetSysColor(COLOR_BTNTEXT), grey = GetSysColor(COLOR_GRAYTEXT);
  ASSERT_EQ(Draw(ODA_DRAWENTIRE, 0), 1);
  EXPECT_GT(Count(text), 20);
  EXPECT_EQ(Count(grey), 0);
  // Disabled: grey with a white shadow, no button-text pixels.
  EnableWindow(button_->window, FALSE);
  ASSERT_EQ(Draw(ODA_DRAWENTIRE, 0), 1);
  EXPECT_EQ(Count(text), 0);
  EXPECT_GT(Count(grey), 20);
  EXPECT_GT(Count(RGB(255, 255, 255)), 10);
  EnableWindow(button_->window, TRUE);
  // The focus action draws the focus frame inside the bevels.
  ASSERT_EQ(Draw(ODA_FOCUS, 0), 1);
  int framed = 0;
  for (int x = 4; x < kW - 4; ++x) framed += GetPixel(mem_, x, 3) != face;
  EXPECT_GT(framed, 10);
  // An action without drawing does nothing.
  EXPECT_EQ(Draw(0, 0), 0);
  EXPECT_EQ(GetPixel(mem_, 0, kH / 2), RGB(255, 255, 255));
}

TEST_F(ButtonDrawTest, MeasuringAnswersTheButtonsClientSize) {
  RECT client{};
  GetClientRect(button_->window, &client);
  MEASUREITEMSTRUCT m{ODT_BUTTON, 2107, 0, 0, 0, 0};
  EXPECT_EQ(CtlMessage(ctx_, rec_, button_, WM_MEASUREITEM, 2107, reinterpret_cast<LPARAM>(&m)), 1);
  EXPECT_EQ(m.itemWidth, static_cast<UINT>(client.right));
  EXPECT_EQ(m.itemHeight, static_cast<UINT>(client.bottom));
}
