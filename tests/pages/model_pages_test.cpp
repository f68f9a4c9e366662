// The built-in model's own pages with the controls the framework drives
// beyond lists and edits: picture controls whose pictures follow the
// settings, the tray labels of the initial-settings page, the lock buttons
// of settings the data file's lock judges lock, and the quality alerts that
// a print method overrides.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "devmode/dm_defaults.h"
#include "pages/controls/control_classes.h"
#include "pages/page_fixture.h"
#include "pages/page_hook.h"
#include "pages/pages.h"
#include "plat/ui_harness.h"
#include "plat/winsys.h"
#include "rules/control_rules.h"
#include "settings/context_services.h"
#include "settings/item_ids.h"
#include "settings/item_predicates.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/lookup_tables.h"
#include "settings/res_strings.h"
#include "ui/pictures.h"
#include "ui/res_fixture.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/gdi.h"
#include "win/prsht.h"
#include "win/winspool.h"

namespace {

constexpr WORD kClassPicture = 2;
constexpr WORD kClassPictureDirect = 3;

// Picture ids of the model's picture controls.
constexpr WORD kPortrait = 6004, kLandscape = 6003;
constexpr WORD kBody = 6501, kFinisher = 6502, kPunchUnit = 6503, kMailbox = 6504, kDisk = 6505;
constexpr WORD kStandard = 6510, kSmall = 6511, kLarge = 6512, kEnvelope = 6513;
constexpr WORD kSheet = 6520, kDuplex = 6521, kStaple = 6522, kPunch = 6523;
constexpr WORD kNupOff = 6530, kNupOn = 6531;

void RecordPicture(void* user, DriverContext*, DWORD id, DWORD) {
  static_cast<std::vector<DWORD>*>(user)->push_back(id);
}

class ModelPagesTest : public PageTest {
 protected:
  ModelPagesTest() : PageTest(u"Model Pages Printer") {}
  void SetUp() override {
    PageTest::SetUp();
    ASSERT_GE(PageBindControls(ctx_), 0);
    Plain();
  }
  // A4 portrait, nothing finished, no option installed.
  void Plain() {
    const WORD zero[] = {ItemId::zdmOutputOptionTypeFinKD,  ItemId::zdmOutputOptionTypeFinKF,
                         ItemId::zdmOutputOption2TypeFinKA, ItemId::zdmOutputOption2TypeFinKB,
                         ItemId::zdmOutputOptionTypePunch,  ItemId::zdmOutputOptionTypePunch2,
                         ItemId::zdmOutputOptionTypeHDD,    ItemId::zdmOutputOptionTypeMailbox2,
                         ItemId::zdmFuncSelectDuplex,       ItemId::zdmFuncSelectStaple,
                         ItemId::zdmFuncSelectPunch,        ItemId::zdmFuncSelectNup};
    for (WORD id : zero) ItemSetById(ctx_, id, 0);
    ItemSetById(ctx_, ItemId::dmPaperSize, DMPAPER_A4);
    ItemSetById(ctx_, ItemId::dmOrientation, DMORIENT_PORTRAIT);
  }
  // The pictures of a picture control that the rules leave available.
  std::set<WORD> Available(const ControlRecord* c) {
    std::set<WORD> out;
    for (DWORD opt = CtlFirstOption(ctx_, c->uiRecord); opt != 0; opt = CtxNextOption(ctx_, c->uiRecord, opt)) {
      DWORD row = 0;
      const WORD value = CtxGetOptionValue(ctx_, c->uiRecord, opt, &row);
      if (value == 0) break;
      if (CtlOptionAvailable(ctx_, c->uiRecord, value, row)) out.insert(value);
    }
    return out;
  }
};

// Every picture control of the model: a picture of its page with a rule
// node, and every value it can draw is a bitmap of the library the
// pictures code loads it from.
TEST_F(ModelPagesTest, EveryPictureControlHasItsBitmaps) {
  int pictures = 0;
  std::set<WORD> classes;
  for (int p = 0; p < ctx_->pages->count; ++p) {
    const PageRecord& page = ctx_->pages->pages[p];
    for (int i = 0; i < page.controlCount; ++i) {
      const ControlRecord& c = page.controls[i];
      if (c.classId != kClassPicture && c.classId != kClassPictureDirect) continue;
      SCOPED_TRACE(c.controlId);
      ++pictures;
      classes.insert(c.classId);
      ASSERT_NE(c.uiRecord, 0u) << "a picture without a rule node draws nothing";
      int values = 0;
      for (DWORD opt = CtlFirstOption(ctx_, c.uiRecord); opt != 0; opt = CtxNextOption(ctx_, c.uiRecord, opt)) {
        DWORD row = 0;
        const WORD value = CtxGetOptionValue(ctx_, c.uiRecord, opt, &row);
        if (value == 0) break;
        ++values;
        EXPECT_NE(ResPictureLibrary(value), 0) << value << " lies in no library's range";
        HBITMAP bmp = ResLoadBitmap(ctx_, value);
        EXPECT_NE(bmp, nullptr) << "no bitmap " << value;
        if (bmp) DeleteObject(bmp);
      }
      EXPECT_GE(values, 2);
    }
  }
  EXPECT_EQ(pictures, 11);
  // A picture drawn directly (class 3) is painted over by its window's own
  // paint, so the model's pictures are all picture controls.
  EXPECT_EQ(classes, (std::set<WORD>{kClassPicture}));
}

// Which pictures each control shows as the settings change: the printer
// with what is installed, the page in its orientation, the paper by its
// size, the finishing asked for and the pages per sheet.
TEST_F(ModelPagesTest, PicturesFollowTheSettings) {
  struct Case {
    const char* name;
    std::vector<std::pair<WORD, DWORD>> items;  // written after the plain start
    WORD pageId;
    WORD controlId;
    std::set<WORD> shown;
  };
  const Case cases[] = {
      {"printer alone", {}, 1011, 2615, {kBody}},
      {"printer with every option",
       {{ItemId::zdmOutputOption2TypeFinKA, 1},
        {ItemId::zdmOutputOptionTypePunch, 1},
        {ItemId::zdmOutputOptionTypeMailbox2, 1},
        {ItemId::zdmOutputOptionTypeHDD, 1}},
       1011, 2615, {kBody, kFinisher, kPunchUnit, kMailbox, kDisk}},
      {"the paper page's printer picture too", {{ItemId::zdmOutputOptionTypeFinKD, 1}}, 1002, 2067,
       {kBody, kFinisher}},
      {"portrait", {}, 1002, 2116, {kPortrait}},
      {"landscape", {{ItemId::dmOrientation, DMORIENT_LANDSCAPE}}, 1002, 2116, {kLandscape}},
      {"A4", {}, 1002, 2117, {kStandard}},
      {"A5", {{ItemId::dmPaperSize, DMPAPER_A5}}, 1002, 2117, {kSmall}},
      {"A3", {{ItemId::dmPaperSize, DMPAPER_A3}}, 1002, 2117, {kLarge}},
      {"envelope", {{ItemId::dmPaperSize, DMPAPER_ENV_10}}, 1002, 2117, {kEnvelope}},
      {"plain sheet", {}, 1004, 2307, {kSheet}},
      {"duplex, staple and punch",
       {{ItemId::zdmFuncSelectDuplex, 1}, {ItemId::zdmFuncSelectStaple, 1}, {ItemId::zdmFuncSelectPunch, 1}},
       1004, 2307, {kSheet, kDuplex, kStaple, kPunch}},
      {"one page per sheet", {}, 1003, 2208, {kNupOff}},
      {"pages per sheet", {{ItemId::zdmFuncSelectNup, 1}}, 1003, 2208, {kNupOn}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plain();
    for (const auto& [id, value] : c.items) ItemSetById(ctx_, id, value);
    PageRecord* page = CtxFindPageById(ctx_, c.pageId);
    ControlRecord* control = CtxFindControlById(ctx_, page, c.controlId);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(Available(control), c.shown);
  }
}

// A picture control on its open page paints the available pictures, the
// first one plain and the others over it; a click on the orientation
// preview turns the page as its radio list would.
TEST_F(ModelPagesTest, APagePaintsItsPicturesAndAClickTurnsThePage) {
  HWND paper = Open(1002);
  ASSERT_NE(paper, nullptr);
  PageRecord* page = CtxFindPageById(ctx_, 1002);
  ControlRecord* printer = CtxFindControlById(ctx_, page, 2067);
  ControlRecord* preview = CtxFindControlById(ctx_, page, 2116);
  ASSERT_NE(printer, nullptr);
  ASSERT_NE(preview, nullptr);
  ASSERT_NE(printer->window, nullptr);
  ItemSetById(ctx_, ItemId::zdmOutputOptionTypeHDD, 1);
  std::vector<DWORD> drawn;
  ResWatchPictures(RecordPicture, &drawn);
  CtlPaintPictureValues(ctx_, page, printer, nullptr, nullptr);
  ResWatchPictures(nullptr, nullptr);
  EXPECT_EQ(drawn, (std::vector<DWORD>{kBody, kDisk}));

  ASSERT_EQ(ItemGetById(ctx_, ItemId::dmOrientation), static_cast<DWORD>(DMORIENT_PORTRAIT));
  SendMessageW(preview->window, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  ui_.Pump();
  EXPECT_EQ(ItemGetById(ctx_, ItemId::dmOrientation), static_cast<DWORD>(DMORIENT_LANDSCAPE));
  EXPECT_EQ(Available(preview), (std::set<WORD>{kLandscape}));
  DestroyWindow(paper);
}

// The tray labels of the initial-settings page: each static text is a
// label of the framework's tray-label table for one of the model's trays,
// named by its own text, and the tray-label painter paints it.
TEST_F(ModelPagesTest, TheInitialSettingsPageLabelsTheTrays) {
  HWND init = Open(1010);
  ASSERT_NE(init, nullptr);
  PageRecord* page = CtxFindPageById(ctx_, 1010);
  ASSERT_NE(page, nullptr);
  std::set<int> trays;
  for (int i = 0; i < page->controlCount; ++i) {
    ControlRecord& c = page->controls[i];
    if (c.classId != kCtlClassStatic) continue;  // the page's other settings and buttons
    SCOPED_TRACE(c.controlId);
    const int tray = PageTrayIndexOf(c.controlId);
    ASSERT_GE(tray, 0) << "not a tray label";
    EXPECT_TRUE(trays.insert(tray).second) << "a tray labelled twice";
    ASSERT_NE(c.window, nullptr);
    WCHAR text[64] = {};
    EXPECT_GT(GetWindowTextW(c.window, text, 64), 0) << "the label names its tray";
    EXPECT_EQ(PagePaintTrayLabels(ctx_, page, &c, WM_PAINT), 1);
    // After the paper's name, the tray's orientation picture: a sheet with
    // a dark grey edge (nothing else of the label is that colour).
    InvalidateRect(c.window, nullptr, TRUE);
    ui_.Pump();
    HDC dc = GetDC(c.window);
    RECT client{};
    GetClientRect(c.window, &client);
    int edge = 0;
    for (int y = client.top; y < client.bottom; ++y)
      for (int x = client.left; x < client.right; ++x) edge += GetPixel(dc, x, y) == RGB(0x80, 0x80, 0x80);
    ReleaseDC(c.window, dc);
    EXPECT_GT(edge, 20) << "the orientation picture";
  }
  // Trays 1-4 and the bypass (tray index 28).
  EXPECT_EQ(trays, (std::set<int>{0, 1, 2, 3, 28}));
  DestroyWindow(init);
}

// A setting the data file's lock judges lock shows its lock button with the
// locked-information text; the same control unlocked shows none.
TEST_F(ModelPagesTest, ALockJudgeLocksTheControlsOfItsSettings) {
  if (!CtxSettingsLockBuilt(ctx_)) GTEST_SKIP() << "the settings lock is not built";
  int withText = 0;
  for (int p = 0; p < ctx_->pages->count; ++p) {
    const PageRecord& page = ctx_->pages->pages[p];
    for (int i = 0; i < page.controlCount; ++i) {
      const ControlRecord& c = page.controls[i];
      if (c.lockInfoStringId == 0) continue;
      ++withText;
      EXPECT_NE(c.uiRecord, 0u) << c.controlId << ": a lock text without a rule node to lock it";
    }
  }
  EXPECT_GT(withText, 50);
  WCHAR text[kScratchChars] = {};
  ResLoadString(ctx_, 13730, text, kScratchChars, 1);
  EXPECT_NE(text[0], 0) << "the lock text is in the language library";

  // Lists of two sections, each locked by its section's lock bit. The
  // controls are found by the setting they show: their ids are given out
  // by the page generator.
  struct Case {
    const char* name;
    WORD pageId;
    WORD item;
    WORD lockItem;
  };
  const Case cases[] = {
      {"sort type, N-up lock bit", 1004, ItemId::zdmSortType, ItemId::zdmLock000InfoBitNupKind},
      {"first tray's paper, tray lock bit", 4018, ItemId::zdmTray1Paper, ItemId::zdmLock000InfoBitTray},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND w = Open(c.pageId);
    ASSERT_NE(w, nullptr);
    PageRecord* page = CtxFindPageById(ctx_, c.pageId);
    ASSERT_NE(page, nullptr);
    ControlRecord* control = nullptr;
    for (int i = 0; i < page->controlCount && control == nullptr; ++i) {
      ItemRecord* rec = page->controls[i].item;
      if (rec != nullptr && rec->id == c.item) control = &page->controls[i];
    }
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->window, nullptr);
    EXPECT_EQ(control->lockInfoStringId, 13730);
    for (DWORD lock : {1u, 0u}) {
      SCOPED_TRACE(lock);
      ItemSetById(ctx_, c.lockItem, lock);
      EXPECT_EQ(ItemIsControlLocked(ctx_, control), static_cast<int>(lock));
      PageRefresh(ctx_, page, 1);
      HWND next = GetWindow(control->window, GW_HWNDNEXT);
      const bool button = next != nullptr && GetWindowLongPtrW(next, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(control);
      EXPECT_EQ(button, lock == 1) << "the lock button follows its control";
    }
    DestroyWindow(w);
  }
}

// The quality alerts ask OK or Cancel; Cancel undoes the change, except for
// a job of print method 56, whose alerts with texts 10011 and 10012 only
// inform. Text 12061 is excepted for print method 13360, which the model's
// one-byte print-method item cannot hold, so its alert always asks.
TEST_F(ModelPagesTest, APrintMethodOverridesTheQualityAlerts) {
  constexpr LONG kQualityStandard = 3003, kQualityPhoto = 3010, kQualityHigh = 3004, kQualityDraft = 3001;
  struct Case {
    const char* name;
    DWORD method;
    LONG value;
    int answer;
    UINT textId;
    int refused;
  };
  const Case cases[] = {
      {"photo, OK", 0, kQualityPhoto, IDOK, 10011, 0},
      {"photo, Cancel", 0, kQualityPhoto, IDCANCEL, 10011, 1},
      {"photo, Cancel, method 56", 56, kQualityPhoto, IDCANCEL, 10011, 0},
      {"1200 dpi, Cancel, method 56", 56, kQualityHigh, IDCANCEL, 10012, 0},
      {"1200 dpi, Cancel", 0, kQualityHigh, IDCANCEL, 10012, 1},
      {"draft, Cancel, method 56", 56, kQualityDraft, IDCANCEL, 12061, 1},
  };
  for (const char* name : {"ZPD_PrintMethodPhotoMessage", "ZPD_PrintMethodHighMessage", "ZPD_PrintMethodDraftMessage"}) {
    EXPECT_NE(CtxFindMessageByName(ctx_, name), nullptr) << name << " is in the message table";
  }
  HWND w = Open(1006);
  ASSERT_NE(w, nullptr);
  PageRecord* page = CtxFindPageById(ctx_, 1006);
  ControlRecord* quality = CtxFindControlById(ctx_, page, 2503);
  ASSERT_NE(quality, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemSetById(ctx_, ItemId::zdmPrnMethod, 0);
    ItemSetControlShown(ctx_, quality, kQualityStandard);
    ItemSetById(ctx_, ItemId::zdmPrnMethod, c.method);
    const UINT before = PlatUserMessageBoxCount();
    PlatUserExpectMessageBox(nullptr, c.answer);
    EXPECT_EQ(PageApplyControlValue(ctx_, page, quality, c.value), c.refused);
    ASSERT_EQ(PlatUserMessageBoxCount(), before + 1);
    PlatMessageBoxRecord box{};
    ASSERT_TRUE(PlatUserMessageBoxAt(before, &box));
    EXPECT_EQ(box.type, static_cast<UINT>(MB_OKCANCEL | MB_ICONEXCLAMATION));
    WCHAR text[kScratchChars] = {};
    ResLoadString(ctx_, c.textId, text, kScratchChars, 1);
    ASSERT_NE(text[0], 0);
    EXPECT_EQ(std::u16string(box.text), std::u16string(text));
    EXPECT_EQ(ItemGetControlShown(ctx_, quality), c.refused ? kQualityStandard : c.value);
  }
  ItemSetById(ctx_, ItemId::zdmPrnMethod, 0);
  DestroyWindow(w);
}

// A source tray holding the paper of the cover's tray is refused with
// the cover tray's message only while covers are printed; with covers off the
// cover's tray does not matter and every tray can be the source.
TEST_F(ModelPagesTest, TheCoverTrayAlertHoldsOnlyWhileCoversAreOn) {
  constexpr LONG kTray1 = 17001, kTray2 = 17003, kTray3 = 17002, kTray4 = 17007;
  struct Case {
    const char* name;
    DWORD coverOn;
    LONG source;
    bool refused;
  };
  const Case cases[] = {
      {"covers off, tray 1", 0, kTray1, false},
      {"covers off, tray 3", 0, kTray3, false},
      {"covers on, a tray with the cover's paper", 1, kTray1, true},
  };
  HWND w = Open(1002);
  ASSERT_NE(w, nullptr);
  PageRecord* page = CtxFindPageById(ctx_, 1002);
  ControlRecord* source = CtxFindControlById(ctx_, page, 2007);
  ASSERT_NE(source, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemSetById(ctx_, ItemId::zdmFuncSelectCover, 0);
    ItemSetControlShown(ctx_, source, kTray2);
    ItemSetShownById(ctx_, ItemId::zdmCoverInputTray, kTray4);
    ItemSetById(ctx_, ItemId::zdmFuncSelectCover, c.coverOn);
    const UINT before = PlatUserMessageBoxCount();
    if (c.refused) PlatUserExpectMessageBox(nullptr, IDOK);
    PageApplyControlValue(ctx_, page, source, c.source);
    ASSERT_EQ(PlatUserMessageBoxCount(), before + (c.refused ? 1u : 0u));
    if (c.refused) {
      PlatMessageBoxRecord box{};
      ASSERT_TRUE(PlatUserMessageBoxAt(before, &box));
      EXPECT_EQ(std::u16string(box.text),
                u"The cover tray holds the same paper as the paper source. Choose another tray for the covers.");
    }
    EXPECT_EQ(ItemGetControlShown(ctx_, source), c.refused ? kTray2 : c.source);
  }
  ItemSetById(ctx_, ItemId::zdmFuncSelectCover, 0);
  DestroyWindow(w);
}

// The engine's fixed tables name controls by page and control id: the
// item-to-control map, the groups the page framework refreshes, and the
// printer picture with its source and output-tray combos. Each is on its
// page in the model, bound to the map's item, or the model does not offer
// it (listed here with the reason, and then truly absent).
TEST_F(ModelPagesTest, TheFixedIdsOfTheEngineMeetTheModelsControls) {
  const struct NotOffered {
    WORD pageId;
    WORD controlId;
    const char* reason;
  } notOffered[] = {
      {1003, 2087, "the N-up type is the layout page's one picture list (2085); the page order has no item for pictures"},
      {1042, 2071, "the cover switch is set on the layout page 1003; the cover-mark dialog opens the cover dialogs"},
      {1042, 2073, "the mark switch is set on the layout page 1003; the cover-mark dialog opens the mark dialog"},
      {1042, 2713, "presets are picked on the tabs; the cover-mark dialog shows the chapters and opens the dialogs"},
      {1042, 2733, "presets are named in the maintenance dialog 1007 only"},
  };
  auto find = [&](WORD pageId, WORD controlId) -> ControlRecord* {
    PageRecord* page = CtxFindPageById(ctx_, pageId);
    return page != nullptr ? CtxFindControlById(ctx_, page, controlId) : nullptr;
  };
  auto notOfferedReason = [&](WORD pageId, WORD controlId) -> const char* {
    for (const NotOffered& n : notOffered) {
      if (n.pageId == pageId && n.controlId == controlId) return n.reason;
    }
    return nullptr;
  };
  std::set<std::pair<WORD, WORD>> named;
  auto check = [&](WORD pageId, WORD controlId) -> ControlRecord* {
    SCOPED_TRACE(testing::Message() << "page " << pageId << " control " << controlId);
    named.insert({pageId, controlId});
    ControlRecord* c = find(pageId, controlId);
    if (const char* reason = notOfferedReason(pageId, controlId)) {
      EXPECT_EQ(c, nullptr) << "listed as not offered (" << reason << ") but on its page";
      return nullptr;
    }
    EXPECT_NE(c, nullptr) << "named by the engine but not on its page";
    return c;
  };
  const ItemControlMapRow* map = TabGetItemControlMap();
  for (int i = 0; i < TabGetItemControlMapCount(); ++i) {
    ControlRecord* c = check(map[i].pageId, map[i].controlId);
    if (c == nullptr) continue;
    ASSERT_NE(c->item, nullptr) << map[i].controlId;
    EXPECT_EQ(c->item->id, map[i].itemId) << "control " << map[i].controlId << " binds the map's item";
  }
  int groupCount = 0;
  const PageControlGroup* groups = PageGetControlGroups(&groupCount);
  ASSERT_GT(groupCount, 0);
  for (int g = 0; g < groupCount; ++g) {
    SCOPED_TRACE(groups[g].name);
    for (int i = 0; i < groups[g].count; ++i) check(groups[g].pairs[i].pageId, groups[g].pairs[i].controlId);
  }
  // The printer picture and the two combos its trays select in.
  const struct {
    WORD controlId;
    WORD classId;
    WORD item;
  } paperPage[] = {{2067, kClassPicture, 0},
                   {2007, 43, ItemId::dmDefaultSource},
                   {2066, 43, ItemId::zdmOutputTrayID}};
  for (const auto& p : paperPage) {
    ControlRecord* c = check(1002, p.controlId);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->classId, p.classId) << p.controlId;
    if (p.item != 0) {
      EXPECT_EQ(c->item != nullptr ? c->item->id : 0, p.item) << p.controlId;
    }
  }
  // The right-measured printer picture's id is no other control of the model.
  PageTable* table = ctx_->pages;
  for (int p = 0; p < table->count; ++p) {
    EXPECT_EQ(CtxFindControlById(ctx_, &table->pages[p], 3203), nullptr) << "page " << table->pages[p].pageId;
  }
  // Every listed exception is one the engine names.
  for (const NotOffered& n : notOffered) {
    EXPECT_TRUE(named.count({n.pageId, n.controlId})) << n.pageId << "/" << n.controlId << " is named by nothing";
  }
}

// A click on a tray of the paper page's printer picture chooses that tray
// in the page's combos: the model's own hit areas over the trays its
// printer bitmap draws (three paper trays, the output tray on top, and the
// finisher's tray only while a finisher is installed). A paper tray clicked
// does what choosing it in the source combo does: the choice takes, or the
// model's rules ask first (a tray that holds the paper of a cover or
// inserted-sheet tray) and keep the old source.
TEST_F(ModelPagesTest, AClickOnATrayOfThePrinterPictureSelectsIt) {
  constexpr LONG kTray1 = 17001, kTray2 = 17003, kTray3 = 17002;
  constexpr LONG kOutStandard = 3970, kOutUpper = 3971, kOutFinisher = 3973;
  struct Case {
    const char* what;
    bool finisher;
    int x, y;
    LONG source;  // 0: as before
    LONG output;
  };
  const Case cases[] = {
      {"the first paper tray", false, 46, 36, kTray1, 0},
      {"the second paper tray", false, 30, 43, kTray2, 0},
      {"the third paper tray", false, 67, 59, kTray3, 0},
      {"the cabinet beside the trays", false, 21, 36, 0, 0},
      {"above the picture's trays", false, 46, 5, 0, 0},
      {"the output tray", false, 46, 23, 0, kOutStandard},
      {"the finisher's place with no finisher", false, 80, 30, 0, 0},
      {"the finisher's tray", true, 80, 30, 0, kOutFinisher},
  };
  int taken = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Plain();
    ItemSetById(ctx_, ItemId::zdmOutputOptionTypeFinKD, c.finisher ? 1 : 0);
    ItemSetShownById(ctx_, ItemId::dmDefaultSource, c.source == kTray2 ? kTray1 : kTray2);
    ItemSetShownById(ctx_, ItemId::zdmOutputTrayID, kOutUpper);
    const LONG source = ItemGetShownById(ctx_, ItemId::dmDefaultSource);
    const LONG output = ItemGetShownById(ctx_, ItemId::zdmOutputTrayID);
    ASSERT_EQ(output, kOutUpper);
    HWND w = Open(1002);
    ASSERT_NE(w, nullptr);
    PageRecord* page = CtxFindPageById(ctx_, 1002);
    ControlRecord* printer = CtxFindControlById(ctx_, page, 2067);
    ASSERT_NE(printer, nullptr);
    ASSERT_NE(printer->window, nullptr);
    RECT client{};
    GetClientRect(printer->window, &client);
    ASSERT_GE(client.right, 90) << "the picture shows the whole printer";
    ASSERT_GE(client.bottom, 60);
    // What choosing the tray in the combo does, then the source put back.
    LONG expectSource = source;
    UINT expectBoxes = 0;
    if (c.source != 0) {
      const UINT before = PlatUserMessageBoxCount();
      PageSelectComboByData(ctx_, page, 2007, c.source);
      ui_.Pump();
      expectSource = ItemGetShownById(ctx_, ItemId::dmDefaultSource);
      expectBoxes = PlatUserMessageBoxCount() - before;
      ASSERT_TRUE(expectSource == c.source || (expectSource == source && expectBoxes == 1))
          << "the choice takes or is asked about";
      if (expectSource == c.source) ++taken;
      ItemSetShownById(ctx_, ItemId::dmDefaultSource, source);
    }
    const UINT boxes = PlatUserMessageBoxCount();
    SendMessageW(printer->window, WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
    ui_.Pump();
    EXPECT_EQ(PlatUserMessageBoxCount() - boxes, expectBoxes);
    EXPECT_EQ(ItemGetShownById(ctx_, ItemId::dmDefaultSource), expectSource);
    EXPECT_EQ(ItemGetShownById(ctx_, ItemId::zdmOutputTrayID), c.output ? c.output : output);
    DestroyWindow(w);
    ui_.Pump();
  }
  EXPECT_GT(taken, 0) << "at least one tray's choice takes";
}

}  // namespace

// The density dialog opens with no choice of saving for all objects; a
// choice sets the three levels at once, and a level set on its own turns
// the choice to the levels set one by one, so that merging the settings
// (every feature's transact run again) keeps the level the user set.
TEST_F(ModelPagesTest, TheDensityChoiceSetsTheLevelsUntilALevelIsSetAlone) {
  constexpr LONG kLevelsSetAlone = 3946;
  struct Case {
    const char* name;
    LONG choice;  // shown id of the choice
    LONG text, line, image;
  };
  const Case cases[] = {
      {"save the most", 3941, 0, 0, 0},
      {"keep text dark", 3942, 2, 1, 0},
      {"some saving everywhere", 3943, 1, 1, 1},
  };
  HWND w = Open(4024);
  ASSERT_NE(w, nullptr);
  PageRecord* page = CtxFindPageById(ctx_, 4024);
  ControlRecord* choice = CtxFindControlById(ctx_, page, 3029);
  ControlRecord* textLevel = CtxFindControlById(ctx_, page, 3031);
  ASSERT_NE(choice, nullptr);
  ASSERT_NE(textLevel, nullptr);
  EXPECT_EQ(SendMessageW(choice->window, CB_GETCURSEL, 0, 0), CB_ERR) << "no choice when the dialog opens";
  auto levels = [&] {
    return std::vector<LONG>{ItemGetShownById(ctx_, ItemId::zdmTonerSaveDensityText),
                             ItemGetShownById(ctx_, ItemId::zdmTonerSaveDensityLine),
                             ItemGetShownById(ctx_, ItemId::zdmTonerSaveDensityImage)};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PageApplyControlValue(ctx_, page, choice, c.choice), 0);
    EXPECT_EQ(levels(), (std::vector<LONG>{c.text, c.line, c.image}));
    const LONG own = c.text == 2 ? 0 : 2;
    EXPECT_EQ(PageApplyControlValue(ctx_, page, textLevel, own), 0);
    EXPECT_EQ(ItemGetShownById(ctx_, ItemId::wdmTonerSaveDensityType), kLevelsSetAlone);
    DmApplyAllTransacts(ctx_);
    EXPECT_EQ(levels(), (std::vector<LONG>{own, c.line, c.image})) << "the merge keeps the level set alone";
  }
  DestroyWindow(w);
}
