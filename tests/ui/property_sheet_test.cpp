// The document and device property sheets end to end: DrvDocumentProperties
// with a prompt and PrinterProperties open the sheets through the common
// property-sheet service, with the pages of the language library; a
// scripted user changes controls and presses OK or Cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <cstring>
#include <vector>

#include "connect/bidi_device.h"
#include "connect/connect.h"
#include "pages/pages.h"
#include "plat/loader.h"
#include "plat/plat.h"
#include "plat/ui_harness.h"
#include "plat/winsys.h"
#include "settings/context_cache.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "settings/env_flags.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "storage/data_dirs.h"
#include "support/test_root.h"
#include "ui/res_fixture.h"
#include "ui/sheet_fixture.h"
#include "ui/sheet_commit.h"
#include "ui/ui_entry.h"
#include "win/compstui.h"
#include "win/controls.h"
#include "win/profile.h"
#include "win/prsht.h"
#include "win/winspool.h"

namespace {

constexpr BYTE kUntouched = 0xAB;
constexpr DWORD kPromptMode = DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER;
// Controls of the paper page 1002 and the installed-options page 1011.
constexpr int kPaperPageTab = 1;
constexpr int kPaperSizeCombo = 2017;
constexpr int kOrientationLandscape = 2027;
constexpr int kFinisherKdCheck = 2605;
// Shown value id of A3 (its public paper number is DMPAPER_A3, 8).
constexpr LPARAM kShownA3 = 8;
constexpr SHORT kDmPaperA3 = 8;
constexpr SHORT kDmPaperA4 = 9;

class PropertySheetTest : public SheetTest {
 protected:
  PropertySheetTest() : SheetTest(u"Sheet Printer") {}
  LPWSTR Name() { return const_cast<LPWSTR>(name_); }
  static DEVMODEW* Dm(std::vector<BYTE>& b) { return reinterpret_cast<DEVMODEW*>(b.data()); }
  std::vector<BYTE> Defaults() {
    std::vector<BYTE> dm(kUiDevmodeBytes, 0);
    EXPECT_EQ(DrvDocumentProperties(nullptr, printer_, Name(), Dm(dm), nullptr, DM_OUT_BUFFER), 1);
    return dm;
  }
};

// OK keeps the paper chosen on the paper page; Cancel leaves the caller's
// output devmode as it was.
TEST_F(PropertySheetTest, DocumentSheetOkWritesThePaperCancelWritesNothing) {
  std::vector<BYTE> in = Defaults();
  ASSERT_EQ(Dm(in)->dmPaperSize, kDmPaperA4);
  struct Case {
    bool ok;
    LONG answer;
  };
  for (const Case c : {Case{true, 1}, Case{false, 2}}) {
    SCOPED_TRACE(c.ok ? "OK" : "Cancel");
    std::vector<BYTE> out(kUiDevmodeBytes, kUntouched);
    bool ran = false;
    ui_.OnModal([&](HWND sheet) {
      ran = true;
      ASSERT_TRUE(ui_.SelectTab(sheet, kPaperPageTab));
      HWND page = ui_.CurrentPage(sheet);
      ASSERT_NE(page, nullptr);
      ASSERT_TRUE(ui_.SelectData(page, kPaperSizeCombo, kShownA3));
      ASSERT_TRUE(ui_.Click(page, kOrientationLandscape));
      ASSERT_TRUE(ui_.Click(sheet, c.ok ? IDOK : IDCANCEL));
    });
    EXPECT_EQ(DrvDocumentProperties(nullptr, printer_, Name(), Dm(out), Dm(in), kPromptMode), c.answer);
    EXPECT_TRUE(ran);
    if (c.ok) {
      EXPECT_EQ(Dm(out)->dmPaperSize, kDmPaperA3);
      EXPECT_EQ(Dm(out)->dmOrientation, DMORIENT_LANDSCAPE);
    } else {
      EXPECT_EQ(out, std::vector<BYTE>(kUiDevmodeBytes, kUntouched));
    }
  }
}

// The paper page shows the input devmode's settings when it opens.
TEST_F(PropertySheetTest, PaperPageShowsTheInputSettings) {
  std::vector<BYTE> in = Defaults();
  Dm(in)->dmPaperSize = kDmPaperA3;
  std::vector<BYTE> out(kUiDevmodeBytes, 0);
  ui_.OnModal([&](HWND sheet) {
    ASSERT_TRUE(ui_.SelectTab(sheet, kPaperPageTab));
    HWND combo = ui_.Find(ui_.CurrentPage(sheet), kPaperSizeCombo);
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(IsWindowVisible(combo));
    const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    ASSERT_GE(at, 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0), kShownA3);
    ASSERT_TRUE(ui_.Click(sheet, IDCANCEL));
  });
  EXPECT_EQ(DrvDocumentProperties(nullptr, printer_, Name(), Dm(out), Dm(in), kPromptMode), 2);
}

// A device-sheet OK stores the installed option for the printer: a context
// made afresh (none parked) reads it from the store.
TEST_F(PropertySheetTest, DeviceSheetOkStoresAnInstalledOption) {
  CtxCacheExpire(1);
  ui_.OnModal([&](HWND sheet) {
    HWND page = ui_.CurrentPage(sheet);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(ui_.Click(page, kFinisherKdCheck));
    ASSERT_TRUE(ui_.Click(sheet, IDOK));
  });
  EXPECT_TRUE(PrinterProperties(nullptr, printer_));
  CtxCacheExpire(1);
  DriverContext* fresh = CtxCreateBasic(printer_, printer_, 0, kCtxKindUi);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(ItemGetById(fresh, ItemId::zdmOutputOptionTypeFinKD), 1u);
  CtxReleaseEx(fresh, kReleaseDestroy);
}

// What a user enters on the device sheet and accepts with OK is there when
// the sheet opens again: the user code of the user-code page (a document
// item, kept apart from the device settings) and the trays' lock of the
// installed-options page. Cancel keeps nothing.
TEST_F(PropertySheetTest, DeviceSheetKeepsUserEntriesOverOkAndReopening) {
  constexpr int kUserCodeEdit = 2571;
  // The tab that holds control id, its page in *page.
  auto tabWith = [&](HWND sheet, int id, HWND* page) {
    for (int tab = 0; ui_.SelectTab(sheet, tab); ++tab)
      if (ui_.Find(ui_.CurrentPage(sheet), id)) {
        *page = ui_.CurrentPage(sheet);
        return true;
      }
    return false;
  };
  auto rowOf = [&](HWND sheet, int id) {
    HWND page = nullptr;
    if (tabWith(sheet, id, &page))
      for (const uiharness::ControlRow& row : ui_.Snapshot(page))
        if (row.id == id) return row;
    return uiharness::ControlRow{};
  };
  struct Step {
    const char16_t* code;
    bool ok;
    const char* shownAfter;
  } steps[] = {{u"", false, ""}, {u"4711", true, "4711"}, {u"99", false, "4711"}, {u"12345678", true, "12345678"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.shownAfter);
    CtxCacheExpire(1);
    ui_.OnModal([&](HWND sheet) {
      HWND page = nullptr;
      ASSERT_TRUE(tabWith(sheet, kUserCodeEdit, &page));
      if (s.code[0]) ASSERT_TRUE(ui_.Type(page, kUserCodeEdit, s.code));
      ASSERT_TRUE(ui_.Click(sheet, s.ok ? IDOK : IDCANCEL));
    });
    EXPECT_EQ(PrinterProperties(nullptr, printer_) != FALSE, s.ok);
    CtxCacheExpire(1);
    uiharness::ControlRow shown{};
    ui_.OnModal([&](HWND sheet) {
      shown = rowOf(sheet, kUserCodeEdit);
      ASSERT_TRUE(ui_.Click(sheet, IDCANCEL));
    });
    EXPECT_FALSE(PrinterProperties(nullptr, printer_));
    EXPECT_EQ(shown.id, kUserCodeEdit);
    EXPECT_EQ(shown.text, s.shownAfter);
  }
}

// A paper the rules restrict on the paper page: the finishing page no
// longer offers duplex; landscape on that paper asks, the warning's OK
// refuses it; OK writes the new paper, still portrait, to the output.
TEST_F(PropertySheetTest, PaperChangeHidesDuplexAndAnAlertRefusesLandscape) {
  constexpr int kFinishingPageTab = 3;
  constexpr int kDuplexCheck = 2301;
  constexpr LPARAM kShownEnvelope10 = 20;
  std::vector<BYTE> in = Defaults();
  std::vector<BYTE> out(kUiDevmodeBytes, kUntouched);
  const UINT boxesBefore = PlatUserMessageBoxCount();
  ui_.OnModal([&](HWND sheet) {
    auto duplexRow = [&]() {
      for (const uiharness::ControlRow& row : ui_.Snapshot(ui_.CurrentPage(sheet)))
        if (row.id == kDuplexCheck) return row;
      return uiharness::ControlRow{};
    };
    ASSERT_TRUE(ui_.SelectTab(sheet, kFinishingPageTab));
    EXPECT_TRUE(duplexRow().visible);
    ASSERT_TRUE(ui_.SelectTab(sheet, kPaperPageTab));
    ASSERT_TRUE(ui_.SelectData(ui_.CurrentPage(sheet), kPaperSizeCombo, kShownEnvelope10));
    ASSERT_TRUE(ui_.SelectTab(sheet, kFinishingPageTab));
    const uiharness::ControlRow duplex = duplexRow();
    EXPECT_EQ(duplex.id, kDuplexCheck);
    EXPECT_FALSE(duplex.visible) << "no duplex on an envelope";
    ASSERT_TRUE(ui_.SelectTab(sheet, kPaperPageTab));
    ui_.ExpectMessageBox(u"", IDOK);
    ASSERT_TRUE(ui_.Click(ui_.CurrentPage(sheet), kOrientationLandscape));
    ASSERT_TRUE(ui_.Click(sheet, IDOK));
  });
  EXPECT_EQ(DrvDocumentProperties(nullptr, printer_, Name(), Dm(out), Dm(in), kPromptMode), 1);
  ASSERT_EQ(PlatUserMessageBoxCount(), boxesBefore + 1);
  PlatMessageBoxRecord box{};
  ASSERT_TRUE(PlatUserMessageBoxAt(boxesBefore, &box));
  EXPECT_TRUE(box.expected);
  EXPECT_EQ(box.type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
  EXPECT_EQ(Dm(out)->dmPaperSize, DMPAPER_ENV_10);
  EXPECT_EQ(Dm(out)->dmOrientation, DMORIENT_PORTRAIT);
}

// Duplex ticked on the finishing page survives OK: the output devmode asks
// for two-sided printing with the default long-edge binding, and a sheet
// opened on that devmode shows the box ticked and enabled.
TEST_F(PropertySheetTest, DuplexTickedOnTheFinishingPageSurvivesOk) {
  constexpr int kFinishingPageTab = 3;
  constexpr int kDuplexCheck = 2301;
  struct Case {
    SHORT orientation;
    SHORT dmDuplex;  // long-edge binding, the default type, in this orientation
  } cases[] = {{DMORIENT_PORTRAIT, DMDUP_HORIZONTAL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    std::vector<BYTE> in = Defaults();
    Dm(in)->dmOrientation = c.orientation;
    ASSERT_EQ(Dm(in)->dmDuplex, DMDUP_SIMPLEX);
    auto duplexRow = [&](HWND sheet) {
      for (const uiharness::ControlRow& row : ui_.Snapshot(ui_.CurrentPage(sheet)))
        if (row.id == kDuplexCheck) return row;
      return uiharness::ControlRow{};
    };
    std::vector<BYTE> out(kUiDevmodeBytes, 0);
    ui_.OnModal([&](HWND sheet) {
      ASSERT_TRUE(ui_.SelectTab(sheet, kFinishingPageTab));
      const uiharness::ControlRow before = duplexRow(sheet);
      ASSERT_EQ(before.id, kDuplexCheck);
      EXPECT_TRUE(before.visible && before.enabled);
      EXPECT_EQ(before.check, BST_UNCHECKED);
      ASSERT_TRUE(ui_.Click(ui_.CurrentPage(sheet), kDuplexCheck));
      EXPECT_EQ(duplexRow(sheet).check, BST_CHECKED);
      ASSERT_TRUE(ui_.Click(sheet, IDOK));
    });
    ASSERT_EQ(DrvDocumentProperties(nullptr, printer_, Name(), Dm(out), Dm(in), kPromptMode), 1);
    EXPECT_EQ(Dm(out)->dmDuplex, c.dmDuplex);

    std::vector<BYTE> again(kUiDevmodeBytes, 0);
    ui_.OnModal([&](HWND sheet) {
      ASSERT_TRUE(ui_.SelectTab(sheet, kFinishingPageTab));
      const uiharness::ControlRow reopened = duplexRow(sheet);
      EXPECT_TRUE(reopened.enabled);
      EXPECT_EQ(reopened.check, BST_CHECKED);
      ASSERT_TRUE(ui_.Click(sheet, IDCANCEL));
    });
    EXPECT_EQ(DrvDocumentProperties(nullptr, printer_, Name(), Dm(again), Dm(out), kPromptMode), 2);
  }
}

// A picture of every page of both sheets of the built-in model.
TEST_F(PropertySheetTest, EveryPageOfBothSheetsPaintsAPicture) {
  const std::string dir = zematest::Root() + "/pictures";
  std::filesystem::create_directories(dir);
  auto pictureAll = [&](const char* sheetName, int* pages) {
    return [this, dir, sheetName, pages](HWND sheet) {
      for (int tab = 0; ui_.SelectTab(sheet, tab); ++tab) {
        const std::string path = dir + "/" + sheetName + "-" + std::to_string(tab) + ".png";
        ASSERT_TRUE(PlatUserWritePicture(sheet, path.c_str())) << path;
        const std::string bytes = zematest::ReadText(path);
        ASSERT_GT(bytes.size(), 8u) << path;
        EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << path;
        ++*pages;
      }
      ASSERT_TRUE(ui_.Click(sheet, IDCANCEL));
    };
  };
  int documentPages = 0;
  int devicePages = 0;
  std::vector<BYTE> in = Defaults();
  std::vector<BYTE> out(kUiDevmodeBytes, 0);
  ui_.OnModal(pictureAll("document", &documentPages));
  EXPECT_EQ(DrvDocumentProperties(nullptr, printer_, Name(), Dm(out), Dm(in), kPromptMode), 2);
  ui_.OnModal(pictureAll("device", &devicePages));
  PrinterProperties(nullptr, printer_);
  EXPECT_GE(documentPages, 5);
  EXPECT_GE(devicePages, 1);
}

// Without the sheet service the device sheet reports a failure, not an
// accepted sheet.
TEST_F(PropertySheetTest, PrinterPropertiesWithoutTheServiceFails) {
  PlatSetLibraryPath((zematest::LibDir() + "/no-such-folder").c_str());
  EXPECT_FALSE(PrinterProperties(nullptr, printer_));
}

}  // namespace

namespace {

// What the sheet service hears from the driver: the pages it was given and
// the results reported.
struct ServiceLog {
  int pages = 0;
  int results = 0;
  std::vector<HPROPSHEETPAGE> handles;
};
ServiceLog* g_log = nullptr;

LONG_PTR CALLBACK RecordingService(HANDLE, WORD function, LPARAM param1, LPARAM) {
  if (function == CPSFUNC_ADD_HPROPSHEETPAGE) {
    ++g_log->pages;
    g_log->handles.push_back(reinterpret_cast<HPROPSHEETPAGE>(param1));
    return param1;
  }
  if (function == CPSFUNC_SET_RESULT) ++g_log->results;
  return 0;
}

// The reasons of both sheets as the service calls them, without running a
// sheet: INIT adds the sheet's pages, the header is filled, SET_RESULT
// copies the result, GET_ICON and a call without the sheet's context fail,
// unknown reasons answer 1, DESTROY of a sheet nobody accepted reports 0.
TEST_F(PropertySheetTest, ReasonTableOfBothSheets) {
  std::vector<BYTE> in = Defaults();
  std::vector<BYTE> out(kUiDevmodeBytes, kUntouched);
  DOCUMENTPROPERTYHEADER doc{};
  doc.cbSize = sizeof doc;
  doc.hPrinter = printer_;
  doc.pszPrinterName = Name();
  doc.pdmIn = Dm(in);
  doc.pdmOut = Dm(out);
  doc.fMode = kPromptMode;
  DEVICEPROPERTYHEADER dev{sizeof(DEVICEPROPERTYHEADER), DPS_NOPERMISSION, printer_, Name()};
  struct Sheet {
    const char* name;
    LONG (*fn)(void*, LPARAM);
    LPARAM header;
    int pages;  // pages of the sheet's bit in the table
  };
  const Sheet sheets[] = {{"document", DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(&doc), 8},
                          {"device", DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&dev), 3}};
  for (const Sheet& s : sheets) {
    SCOPED_TRACE(s.name);
    ServiceLog log;
    g_log = &log;
    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    info.hComPropSheet = reinterpret_cast<HANDLE>(&log);
    info.pfnComPropSheet = RecordingService;
    // Every reason but INIT needs the sheet's context.
    info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
    EXPECT_EQ(s.fn(&info, 0), -1);
    info.Reason = PROPSHEETUI_REASON_INIT;
    EXPECT_EQ(s.fn(&info, 0), -1) << "no header";
    info.lParamInit = s.header;
    ASSERT_EQ(s.fn(&info, s.header), 1);
    ASSERT_NE(info.UserData, 0u);
    EXPECT_EQ(log.pages, s.pages);
    if (s.fn == DrvDevicePropertySheets) {
      // Opened without the right to change the printer: read-only.
      auto* ctx = reinterpret_cast<DriverContext*>(info.UserData);
      EXPECT_EQ(CtxGetEnvReadOnly(ctx), 1);
      EXPECT_EQ(CtxWork(ctx)->sheet.mayChange, 0);
    }
    PROPSHEETUI_INFO_HEADER header{};
    info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
    EXPECT_EQ(s.fn(&info, reinterpret_cast<LPARAM>(&header)), 1);
    EXPECT_EQ(header.Flags, PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE);
    EXPECT_EQ(header.IconID, 64082u);
    EXPECT_EQ(header.pTitle, Name());
    SETRESULT_INFO result{sizeof(SETRESULT_INFO), 0, nullptr, 7};
    info.Reason = PROPSHEETUI_REASON_SET_RESULT;
    EXPECT_EQ(s.fn(&info, reinterpret_cast<LPARAM>(&result)), 1);
    EXPECT_EQ(info.Result, 7u);
    info.Reason = PROPSHEETUI_REASON_GET_ICON;
    EXPECT_EQ(s.fn(&info, 0), -1);
    info.Reason = 9;
    EXPECT_EQ(s.fn(&info, 0), 1);
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(s.fn(&info, 0), 1);
    EXPECT_EQ(info.Result, 0u) << "nobody accepted the sheet";
    EXPECT_EQ(info.UserData, 0u);
    EXPECT_EQ(log.results, 0);
    for (HPROPSHEETPAGE h : log.handles) DestroyPropertySheetPage(h);
    g_log = nullptr;
  }
  EXPECT_EQ(out, std::vector<BYTE>(kUiDevmodeBytes, kUntouched));
}

}  // namespace

namespace {

// The item data of every entry of a combo box.
std::vector<LRESULT> ComboData(HWND combo) {
  std::vector<LRESULT> data;
  const LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) data.push_back(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
  return data;
}

}  // namespace

// What the device sheet installs decides what the document sheet offers:
// the finisher's output trays (shift, finisher, mailbox) are offered only
// once a finisher is installed.
TEST_F(PropertySheetTest, AnInstalledFinisherAddsTheFinisherTray) {
  constexpr int kOutputTrayCombo = 2066;
  constexpr LRESULT kShownShiftTray = 3972;
  constexpr LRESULT kShownFinisherTray = 3973;
  constexpr LRESULT kShownMailboxTray = 3974;
  auto offered = [&]() {
    std::vector<LRESULT> data;
    std::vector<BYTE> in = Defaults();
    std::vector<BYTE> out(kUiDevmodeBytes, 0);
    ui_.OnModal([&](HWND sheet) {
      ASSERT_TRUE(ui_.SelectTab(sheet, kPaperPageTab));
      HWND combo = ui_.Find(ui_.CurrentPage(sheet), kOutputTrayCombo);
      ASSERT_NE(combo, nullptr);
      data = ComboData(combo);
      ASSERT_TRUE(ui_.Click(sheet, IDCANCEL));
    });
    EXPECT_EQ(DrvDocumentProperties(nullptr, printer_, Name(), Dm(out), Dm(in), kPromptMode), 2);
    return data;
  };
  const std::vector<LRESULT> before = offered();
  ASSERT_FALSE(before.empty());
  for (LRESULT tray : {kShownShiftTray, kShownFinisherTray, kShownMailboxTray})
    EXPECT_EQ(std::count(before.begin(), before.end(), tray), 0) << tray;

  ui_.OnModal([&](HWND sheet) {
    ASSERT_TRUE(ui_.Click(ui_.CurrentPage(sheet), kFinisherKdCheck));
    ASSERT_TRUE(ui_.Click(sheet, IDOK));
  });
  ASSERT_TRUE(PrinterProperties(nullptr, printer_));
  const std::vector<LRESULT> after = offered();
  for (LRESULT tray : {kShownShiftTray, kShownFinisherTray, kShownMailboxTray})
    EXPECT_EQ(std::count(after.begin(), after.end(), tray), 1) << tray;
  EXPECT_EQ(after.size(), before.size() + 3);
}

namespace {

// The document sheet on a printer whose device query (the simulated
// printer) answered and whose suggested trays were never applied: the
// sheet opens with them; OK keeps them, Cancel drops what the user changed
// but still writes them out; either way they count as applied afterwards,
// and the next sheet's Cancel is a plain cancel again.
class PendingTraysSheetTest : public PropertySheetTest {
 protected:
  void SetUp() override {
    PropertySheetTest::SetUp();
    // The stand-in answers for the printer; the sheet service still loads.
    device_.Script(bidtest::BaseScript());
    PlatSetLibraryPath((device_.Folder() + ":" + zematest::LibDir()).c_str());
    // The printer's bidirectional support on, its model named for the
    // driver, and the query switched on for it.
    DWORD needed = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetPrinterW(printer_, 2, buf.data(), needed, &needed));
    auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    pi->Attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
    ASSERT_TRUE(SetPrinterW(printer_, 2, buf.data(), 0));
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
    WCHAR printerIni[kPathChars] = {};
    WCHAR driverIni[kPathChars] = {};
    CtxStepTable().printerIniPath(ctx_, printerIni);
    CtxStepTable().driverIniPath(ctx_, driverIni);
    ASSERT_EQ(printerIni[1], u':') << "the switches are read only from a path with a drive";
    const std::u16string section = CtxStepTable().languageSection(ctx_);
    ASSERT_TRUE(WritePrivateProfileStringW(u"Models", CtxWork(ctx_)->driverName, u"NORVA MODELA ZEMA", driverIni));
    for (const WCHAR* key : {u"bIsBIDISupportForZEMA", u"bIsBIDISupportForZEMAModel"})
      ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key, u"1", printerIni));
  }
  // A context of the printer as the libraries make one, none parked.
  DriverContext* Fresh() {
    CtxCacheExpire(1);
    return CtxCreateBasic(printer_, printer_, 0, kCtxKindUi);
  }
  bidtest::SimulatedPrinter device_;
};

// The trays the device suggests, where the query leaves them in the
// printer's device settings. The built-in model's modules ask the query
// for no option data, so the query itself never fills them: the test puts
// them in the device settings the way a query that did would leave them.
struct Suggested {
  WORD from, to;
  LONG value;
};
constexpr Suggested kSuggested[] = {{ItemId::zdmCoverDefTray, ItemId::zdmCoverInputTray, 3},
                                    {ItemId::zdmCoverDefTray, ItemId::zdmBackCoverInputTray, 3},
                                    {ItemId::zdmMPDefTray, ItemId::zdmMPInputTray, 2},
                                    {ItemId::zdmReverseCoverDefTray, ItemId::zdmReverseCoverInputTray, 2}};

TEST_F(PendingTraysSheetTest, OkKeepsTheSuggestedTraysCancelStillWritesThem) {
  {
    DriverContext* ctx = Fresh();
    ASSERT_NE(ctx, nullptr);
    ASSERT_TRUE(BidiQueryQuiet(ctx)) << "the simulated printer answers";
    for (const Suggested& s : kSuggested) ItemSetById(ctx, s.from, s.value);
    ASSERT_EQ(StoreCommitDevice(ctx), 1);
    ASSERT_EQ(BidiPrnGetFlag(ctx), 1u);
    CtxReleaseEx(ctx, kReleaseDestroy);
  }
  const std::vector<BYTE> in = Defaults();
  {
    // The input asks for other trays than the device suggests.
    DriverContext* ctx = Fresh();
    ASSERT_NE(ctx, nullptr);
    for (const Suggested& s : kSuggested) {
      std::memcpy(ctx->settings, in.data(), kDmTotalSize);
      ASSERT_NE(static_cast<LONG>(ItemGetById(ctx, s.to)), s.value) << s.to;
    }
    CtxReleaseEx(ctx, kReleaseDestroy);
  }
  struct Case {
    const char* name;
    bool pending;  // the trays not applied yet when the sheet opens
    bool ok;
    LONG answer;
    bool trays;   // the output holds the suggested trays
    SHORT paper;  // the output's paper (0: the output is left untouched)
  };
  const Case cases[] = {
      {"OK with pending trays", true, true, 1, true, kDmPaperA3},
      {"Cancel with pending trays", true, false, 1, true, kDmPaperA4},
      {"Cancel with the trays applied", false, false, 2, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      DriverContext* ctx = Fresh();
      ASSERT_NE(ctx, nullptr);
      ASSERT_TRUE(BidiPrnSetExFlag(ctx, c.pending ? 0 : 1));
      CtxReleaseEx(ctx, kReleaseDestroy);
    }
    std::vector<BYTE> input = in;
    std::vector<BYTE> out(kUiDevmodeBytes, kUntouched);
    ui_.OnModal([&](HWND sheet) {
      ASSERT_TRUE(ui_.SelectTab(sheet, kPaperPageTab));
      ASSERT_TRUE(ui_.SelectData(ui_.CurrentPage(sheet), kPaperSizeCombo, kShownA3));
      ASSERT_TRUE(ui_.Click(sheet, c.ok ? IDOK : IDCANCEL));
    });
    ASSERT_EQ(DrvDocumentProperties(nullptr, printer_, Name(), Dm(out), Dm(input), kPromptMode), c.answer);
    DriverContext* ctx = Fresh();
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(BidiPrnGetExFlag(ctx), 1u) << "the trays count as applied";
    if (c.paper == 0) {
      EXPECT_EQ(out, std::vector<BYTE>(kUiDevmodeBytes, kUntouched));
    } else {
      EXPECT_EQ(Dm(out)->dmPaperSize, c.paper);
      std::memcpy(ctx->settings, out.data(), kDmTotalSize);
      for (const Suggested& s : kSuggested)
        EXPECT_EQ(static_cast<LONG>(ItemGetById(ctx, s.to)), s.value) << "item " << s.to;
    }
    CtxReleaseEx(ctx, kReleaseDestroy);
  }
}

}  // namespace
