// The common property-sheet service, reached as a caller reaches it: through
// the loader by the name "compstui.dll". A fixture driver sheet function
// logs every reason it is called with, adds its pages and reports its
// result through the service's callback; the sheet is driven by the harness.
#include <gtest/gtest.h>

#include "support/test_root.h"
#include "user_test_util.h"
#include "win/compstui.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "plat/loader.h"

using Strings = std::vector<std::string>;

namespace {

HINSTANCE Module() { return reinterpret_cast<HINSTANCE>(uintptr_t{0x6200}); }

const char kPageSource[] = R"(
DIALOG 301 0 0 160 80
STYLE WS_CHILD | DS_CONTROL
CAPTION "Device"
{
  CONTROL 101 "BUTTON" "Option" 10 10 80 12 WS_TABSTOP | BS_AUTOCHECKBOX
}
)";

// The fixture driver: how many pages INIT adds and whether INIT succeeds;
// what it saw.
struct Driver {
  int pages = 2;
  bool initOk = true;
  Strings reasons;
  LPARAM initParam = 0;
  LPARAM destroyParam = -1;
  LONG_PTR added = 0;  // non-zero answers of the add-page callback
  PROPSHEETUI_INFO* info = nullptr;  // for the page to report through, while the sheet lives
  PFNCOMPROPSHEET callback = nullptr;
};
Driver* g_driver = nullptr;

INT_PTR CALLBACK PageProc(HWND page, UINT msg, WPARAM, LPARAM lp) {
  if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == PSN_APPLY) {
    // As the driver's commit does: the accepted sheet reports result 1.
    PROPSHEETUI_INFO* info = g_driver->info;
    info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_RESULT, 0, 1);
    SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
    return TRUE;
  }
  return msg == WM_INITDIALOG;
}

const char* ReasonName(WORD r) {
  switch (r) {
    case PROPSHEETUI_REASON_INIT: return "init";
    case PROPSHEETUI_REASON_GET_INFO_HEADER: return "header";
    case PROPSHEETUI_REASON_DESTROY: return "destroy";
    case PROPSHEETUI_REASON_SET_RESULT: return "set_result";
    case PROPSHEETUI_REASON_GET_ICON: return "icon";
  }
  return "other";
}

WCHAR g_title[] = u"Printer";

LONG CALLBACK DriverSheet(PROPSHEETUI_INFO* info, LPARAM lp) {
  Driver* d = g_driver;
  std::string e = ReasonName(info->Reason);
  if (info->Reason == PROPSHEETUI_REASON_SET_RESULT) {
    auto* r = reinterpret_cast<SETRESULT_INFO*>(lp);
    e += " " + std::to_string(r->Result);
    info->Result = static_cast<ULONG_PTR>(r->Result);
  }
  d->reasons.push_back(e);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      d->info = info;
      d->callback = info->pfnComPropSheet;
      d->initParam = info->lParamInit;
      info->UserData = 0x5A;
      for (int i = 0; i < d->pages; ++i) {
        PROPSHEETPAGEW p{};
        p.dwSize = PROPSHEETPAGEW_SIZE32;
        p.dwFlags = PSP_HASHELP;
        p.hInstance = Module();
        p.pszTemplate = MAKEINTRESOURCEW(301);
        p.pfnDlgProc = &PageProc;
        HPROPSHEETPAGE h = CreatePropertySheetPageW(&p);
        if (info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(h), 0))
          ++d->added;
      }
      return d->initOk ? 1 : -1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* h = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lp);
      h->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      h->pTitle = g_title;
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      d->destroyParam = lp;
      EXPECT_EQ(info->UserData, 0x5Au) << "UserData lives from INIT to DESTROY";
      return 1;
  }
  return 1;
}

class CompstuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PlatUserAddDialogTemplates(Module(), kPageSource)) << PlatUserTemplateError();
    g_driver = &driver_;
    PlatSetLibraryPath(zematest::LibDir().c_str());
  }
  void TearDown() override {
    PlatSetLibraryPath(nullptr);
    g_driver = nullptr;
  }

  // Loads the service by its Windows name, as the driver does, and runs it.
  LONG RunService(DWORD* result) {
    HMODULE lib = LoadLibraryA("compstui.dll");
    EXPECT_NE(lib, nullptr);
    if (!lib) return -100;
    auto fn = reinterpret_cast<PFNCOMMONPROPERTYSHEETUIW>(GetProcAddress(lib, "CommonPropertySheetUIW"));
    EXPECT_NE(fn, nullptr);
    LONG r = fn ? fn(nullptr, &DriverSheet, 0x1234, result) : -100;
    FreeLibrary(lib);
    return r;
  }

  Driver driver_;
  uiharness::Harness ui_;
};

TEST_F(CompstuiTest, AcceptedSheetReportsTheDriversResult) {
  std::u16string caption;
  bool noApply = false;
  ui_.OnModal([&](HWND sheet) {
    WCHAR buf[64];
    GetWindowTextW(sheet, buf, 64);
    caption = buf;
    noApply = GetDlgItem(sheet, IDC_PS_APPLYNOW) == nullptr;
    ASSERT_TRUE(ui_.SelectTab(sheet, 1));
    ASSERT_TRUE(ui_.Click(sheet, IDOK));
  });
  DWORD result = 77;
  EXPECT_EQ(RunService(&result), CPSUI_OK);
  EXPECT_EQ(result, 1u);
  EXPECT_EQ(driver_.initParam, 0x1234);
  EXPECT_EQ(driver_.added, 2);
  EXPECT_EQ(driver_.destroyParam, TRUE);
  // Each made page applies and reports; then DESTROY.
  EXPECT_EQ(driver_.reasons, (Strings{"init", "header", "set_result 1", "set_result 1", "destroy"}));
  EXPECT_EQ(caption, u"Printer Properties");
  EXPECT_TRUE(noApply);
}

TEST_F(CompstuiTest, CancelledSheetReportsNothing) {
  ui_.OnModal([&](HWND sheet) { ASSERT_TRUE(ui_.Click(sheet, IDCANCEL)); });
  DWORD result = 77;
  EXPECT_EQ(RunService(&result), CPSUI_CANCEL);
  EXPECT_EQ(result, 0u) << "the info's Result, never set by the driver";
  EXPECT_EQ(driver_.destroyParam, FALSE);
  EXPECT_EQ(driver_.reasons, (Strings{"init", "header", "destroy"}));
}

TEST_F(CompstuiTest, FailuresAreReported) {
  // A refused INIT: no sheet, no DESTROY (the driver cleaned up itself).
  driver_.initOk = false;
  DWORD result = 77;
  EXPECT_EQ(RunService(&result), ERR_CPSUI_GETLASTERROR);
  EXPECT_EQ(driver_.reasons, (Strings{"init"}));
  EXPECT_EQ(result, 77u);

  // No pages: DESTROY still runs, so the driver can release what it made.
  driver_ = Driver{};
  driver_.pages = 0;
  EXPECT_EQ(RunService(&result), ERR_CPSUI_GETLASTERROR);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(driver_.reasons, (Strings{"init", "header", "destroy"}));
  EXPECT_EQ(ui_.PendingModalScripts(), 0u);

  // The callback refuses a handle that is not a live sheet (the library
  // kept loaded, as the callback lives in it).
  HMODULE lib = LoadLibraryA("compstui.dll");
  RunService(&result);
  int junk = 0;
  ASSERT_NE(driver_.callback, nullptr);
  EXPECT_EQ(driver_.callback(&junk, CPSFUNC_SET_RESULT, 0, 1), 0);
  FreeLibrary(lib);

  // Without the library on the path the loader reports it missing.
  PlatSetLibraryPath((zematest::LibDir() + "/no-such-folder").c_str());
  EXPECT_EQ(LoadLibraryA("compstui.dll"), nullptr);
  EXPECT_NE(GetLastError(), 0u);
}

}  // namespace
