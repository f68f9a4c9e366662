// The end of the document sheet (DESTROY) by how the sheet was left: OK
// commits to the caller's output devmode and reports success; a sheet that
// an Apply committed before it was cancelled reports success without
// writing again; a sheet nobody accepted reports nothing and writes
// nothing. The sheet is run by the common service's reasons without a
// window; the flags the pages' OK and Apply set are set as they would.
#include <gtest/gtest.h>

#include <vector>

#include "settings/item_store.h"
#include "ui/res_fixture.h"
#include "ui/sheet_fixture.h"
#include "ui/ui_entry.h"
#include "win/compstui.h"
#include "win/prsht.h"
#include "win/winspool.h"

namespace {

constexpr BYTE kUntouched = 0xAB;
constexpr DWORD kPromptMode = DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER;

int g_results = 0;
std::vector<HPROPSHEETPAGE> g_pages;

LONG_PTR CALLBACK Service(HANDLE, WORD function, LPARAM param1, LPARAM) {
  if (function == CPSFUNC_ADD_HPROPSHEETPAGE) {
    g_pages.push_back(reinterpret_cast<HPROPSHEETPAGE>(param1));
    return param1;
  }
  if (function == CPSFUNC_SET_RESULT) ++g_results;
  return 0;
}

class SheetDestroyTest : public SheetTest {
 protected:
  SheetDestroyTest() : SheetTest(u"Sheet Destroy Printer") {}
};

TEST_F(SheetDestroyTest, TheDocumentSheetEndsByHowItWasLeft) {
  struct Case {
    const char* what;
    LONG accepted;  // OK pressed
    LONG applied;   // an Apply committed earlier
    ULONG_PTR result;
    int reported;   // SET_RESULT calls
    bool written;   // the caller's output devmode
  } cases[] = {
      {"OK", 1, 0, 1, 1, true},
      {"applied, then cancelled", 0, 1, 1, 1, false},
      {"cancelled", 0, 0, 0, 0, false},
  };
  std::vector<BYTE> in(kUiDevmodeBytes, 0);
  ASSERT_EQ(DrvDocumentProperties(nullptr, printer_, const_cast<LPWSTR>(name_),
                                  reinterpret_cast<DEVMODEW*>(in.data()), nullptr, DM_OUT_BUFFER),
            1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> out(kUiDevmodeBytes, kUntouched);
    DOCUMENTPROPERTYHEADER doc{};
    doc.cbSize = sizeof doc;
    doc.hPrinter = printer_;
    doc.pszPrinterName = const_cast<LPWSTR>(name_);
    doc.pdmIn = reinterpret_cast<DEVMODEW*>(in.data());
    doc.pdmOut = reinterpret_cast<DEVMODEW*>(out.data());
    doc.fMode = kPromptMode;
    g_results = 0;
    g_pages.clear();
    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    info.pfnComPropSheet = Service;
    info.Reason = PROPSHEETUI_REASON_INIT;
    info.lParamInit = reinterpret_cast<LPARAM>(&doc);
    ASSERT_EQ(DrvDocumentPropertySheets(&info, reinterpret_cast<LPARAM>(&doc)), 1);
    auto* ctx = reinterpret_cast<DriverContext*>(info.UserData);
    ASSERT_NE(ctx, nullptr);
    CtxWork(ctx)->pageFrame.accept = c.accepted;
    CtxWork(ctx)->sheetApplied = c.applied;
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(DrvDocumentPropertySheets(&info, 0), 1);
    EXPECT_EQ(info.Result, c.result);
    EXPECT_EQ(g_results, c.reported);
    EXPECT_EQ(info.UserData, 0u);
    EXPECT_EQ(out != std::vector<BYTE>(kUiDevmodeBytes, kUntouched), c.written);
    for (HPROPSHEETPAGE h : g_pages) DestroyPropertySheetPage(h);
  }
}

}  // namespace
