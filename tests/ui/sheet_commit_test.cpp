// The sheet commit on OK/Apply: a document sheet hands the context's
// devmode back to the caller (which the print system keeps as the printer's
// default devmode) and saves the document items; a device sheet saves the
// device items, publishes the printer before it reports the result, and a
// second Apply without changes writes nothing but the packed lock values;
// the collation fields of the output devmode follow their table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/context_fixture.h"
#include "plat/plat.h"
#include "support/test_printer.h"
#include "settings/devmode_layout.h"
#include "settings/env_flags.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "storage/data_dirs.h"
#include "storage/item_storage.h"
#include "ui/sheet_commit.h"
#include "storage/stored_tables.h"
#include "win/winspool.h"
#include "settings/item_ids.h"

namespace {

constexpr WCHAR kPrinter[] = u"Commit Printer";
constexpr WORD kItemSort = 61;       // zdmFuncSelectSort: collate copies
constexpr WORD kItemSortType = 119;  // zdmSortType: its values decide if collation is offered
constexpr DWORD kCollate = static_cast<DWORD>(DM_COLLATE);
constexpr WORD kItemCapsBlock = 703;  // the common settings block's capability part
constexpr size_t kCapsBlockBytes = 32;

// What the common sheet service was told, and whether the printer had
// been published by then.
struct SheetCalls {
  int count = 0;
  WORD function = 0;
  LPARAM param1 = -1;
  LPARAM param2 = -1;
  bool publishedBefore = false;
};
SheetCalls g_calls;

std::string Trace() {
  std::string text(PlatTraceRead(nullptr, 0), '\0');
  PlatTraceRead(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

LONG_PTR CALLBACK RecordSheetCall(HANDLE, WORD function, LPARAM param1, LPARAM param2) {
  ++g_calls.count;
  g_calls.function = function;
  g_calls.param1 = param1;
  g_calls.param2 = param2;
  g_calls.publishedBefore = Trace().find("printer.set\t") != std::string::npos &&
                            Trace().find("\tlevel7\t2\n") != std::string::npos;
  return 1;
}

// Collation is offered when the sort type keeps two values.
int TwoSortValues(DriverContext*, WORD id, LONG* values, int capacity) {
  if (id != kItemSortType) return 0;
  if (values && capacity >= 2) {
    values[0] = 0;
    values[1] = 1;
  }
  return 2;
}
int NoValues(DriverContext*, WORD, LONG*, int) { return 0; }

class CommitTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_calls = SheetCalls{};
    printer_ = AddAndOpenPrinter(kPrinter);
    ASSERT_NE(printer_, nullptr);
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
    // The print system opens the printer with full rights for the sheets.
    PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &adminPrinter_, &admin));
    CtxStepTable().availableValues = TwoSortValues;
  }
  void TearDown() override {
    PlatTraceStop();
    ClosePrinter(adminPrinter_);
    ClosePrinter(printer_);
    EngineTest::TearDown();
  }
  // A sheet's context on the printer: kind 1 document, 2 device.
  DriverContext* Sheet(WORD sheetKind, DWORD fMode) {
    DriverContext* c = CtxCreateBasic(adminPrinter_, nullptr, 0, kCtxKindUi);
    EXPECT_NE(c, nullptr);
    if (c == nullptr) return nullptr;
    WorkArea* wa = c->work;
    wa->sheetKind = sheetKind;
    wa->sheet.fMode = fMode;
    wa->sheet.pfnComPropSheet = RecordSheetCall;
    wa->sheet.hComPropSheet = reinterpret_cast<HANDLE>(0x5e);
    return c;
  }
  bool Stored(const WCHAR* name, std::vector<BYTE>* bytes) {
    DWORD type = 0, needed = 0;
    GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, nullptr, 0, &needed);
    if (needed == 0) return false;
    bytes->assign(needed, 0);
    return GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, bytes->data(), needed,
                           &needed) == ERROR_SUCCESS;
  }
  HANDLE printer_ = nullptr;
  HANDLE adminPrinter_ = nullptr;
};

TEST_F(CommitTest, DocumentSheetWritesThePrintersDefaultDevmode) {
  DriverContext* c = Sheet(1, DM_UPDATE | DM_COPY);
  ASSERT_NE(c, nullptr);
  std::vector<BYTE> in(c->settings, c->settings + kDmTotalSize);
  DmStoreU32(in.data(), kDmOffFields, DmLoadU32(in.data(), kDmOffFields) & ~kCollate);
  std::vector<BYTE> out(kDmTotalSize, 0);
  c->work->sheetDevmodeIn = in.data();
  c->work->sheetDevmodeOut = out.data();
  ItemSetById(c, ItemId::zdmPrnMethod, 3);    // PrnMethod: devmode region, also kept in the INI
  ItemSetById(c, ItemId::wdmChapterUseTray1, -2);   // a user-region item of the INI
  ItemSetById(c, kItemSort, 1);
  BYTE* caps = ItemValueAddress(c, ItemFindById(c, kItemCapsBlock));
  ASSERT_NE(caps, nullptr);
  std::memset(caps, 0, kCapsBlockBytes);

  EXPECT_EQ(StoreCommitSheet(c), 1);
  EXPECT_EQ(c->work->sheetApplied, 1);
  EXPECT_EQ(g_calls.count, 1);
  EXPECT_EQ(g_calls.function, CPSFUNC_SET_RESULT);
  EXPECT_EQ(g_calls.param1, 0);
  EXPECT_EQ(g_calls.param2, 1);
  // The output is the context's devmode, with collation from item 61.
  EXPECT_EQ(DmLoadU32(out.data(), kDmOffFields) & kCollate, kCollate);
  EXPECT_EQ(DmLoadU16(out.data(), kDmOffCollate), 1);
  // A copy carries the capability block built for it.
  EXPECT_NE(std::vector<BYTE>(caps, caps + kCapsBlockBytes), std::vector<BYTE>(kCapsBlockBytes, 0));
  EXPECT_EQ(std::memcmp(out.data() + kDmPublicSize, c->settings + kDmPublicSize,
                        kDmTotalSize - kDmPublicSize),
            0);
  c->work->sheetDevmodeIn = nullptr;
  c->work->sheetDevmodeOut = nullptr;
  CtxReleaseEx(c, kReleaseDestroy);

  // The print system keeps the output as the printer's default devmode; a
  // new context of the printer starts from it and from the saved INI items.
  PRINTER_INFO_8W keep{reinterpret_cast<LPDEVMODEW>(out.data())};
  ASSERT_TRUE(SetPrinterW(adminPrinter_, 8, reinterpret_cast<LPBYTE>(&keep), 0));
  DriverContext* fresh = CtxCreateBasic(printer_, nullptr, 0, kCtxKindUi);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(StoreLoadPrinterDevmode(fresh), 1);
  EXPECT_EQ(ItemGetById(fresh, ItemId::zdmPrnMethod), 3);
  EXPECT_EQ(ItemGetById(fresh, ItemId::wdmChapterUseTray1), -2);
  EXPECT_EQ(std::memcmp(fresh->settings + kDmPublicSize, out.data() + kDmPublicSize,
                        kDmTotalSize - kDmPublicSize),
            0);
  CtxReleaseEx(fresh, kReleaseDestroy);
}

TEST_F(CommitTest, DocumentSheetWithoutUpdateOrCopyReportsNothing) {
  DriverContext* c = Sheet(1, 0);
  ASSERT_NE(c, nullptr);
  std::vector<BYTE> out(kDmTotalSize, 0xAB);
  c->work->sheetDevmodeOut = out.data();
  ItemSetById(c, ItemId::wdmChapterUseTray1, 5);
  EXPECT_EQ(StoreCommitSheet(c), 1);
  EXPECT_EQ(g_calls.count, 0);
  EXPECT_EQ(out[0], 0xAB);  // no output devmode written
  c->work->sheetDevmodeOut = nullptr;
  CtxReleaseEx(c, kReleaseDestroy);
  DriverContext* fresh = CtxCreateBasic(printer_, nullptr, 0, kCtxKindUi);
  EXPECT_EQ(ItemGetById(fresh, ItemId::wdmChapterUseTray1), 5);  // the settings are saved all the same
  CtxReleaseEx(fresh, kReleaseDestroy);
}

TEST_F(CommitTest, DeviceSheetSavesPublishesThenReportsAndRenewsTheBaseline) {
  DriverContext* c = Sheet(2, 0);
  ASSERT_NE(c, nullptr);
  ItemSetById(c, ItemId::zdmTray1Paper, 9);  // Tray1Paper
  ItemSetString(c, ItemFindById(c, ItemId::wdmAuthenticationNetworkKey), u"stale key");
  ItemSetById(c, ItemId::zdmPrnFuncAuthenticationMode, 0);  // authentication off ...
  ItemSetById(c, ItemId::zdmPrnFuncAuthenticationSecureMode, 1);  // ... so its secure mode goes too
  PlatTraceStart();
  EXPECT_EQ(StoreCommitSheet(c), 1);
  EXPECT_EQ(g_calls.count, 1);
  EXPECT_TRUE(g_calls.publishedBefore) << Trace();
  EXPECT_EQ(g_calls.function, CPSFUNC_SET_RESULT);
  EXPECT_EQ(ItemGetById(c, ItemId::zdmPrnFuncAuthenticationSecureMode), 0);
  WCHAR key[40] = u"x";
  ItemGetString(c, ItemFindById(c, ItemId::wdmAuthenticationNetworkKey), key, 40);
  EXPECT_EQ(std::u16string(key), u"");  // an unfilled network key is emptied
  std::vector<BYTE> raw;
  ASSERT_TRUE(Stored(u"Tray1Paper", &raw));
  EXPECT_EQ(raw, (std::vector<BYTE>{9, 0}));

  // The commit renewed the baseline: Apply again without a change writes
  // only the packed lock values.
  for (const WCHAR* n : {u"Tray1Paper", u"zdmLockInfo"})
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(n));
  EXPECT_EQ(StoreCommitSheet(c), 1);
  EXPECT_FALSE(Stored(u"Tray1Paper", &raw));
  EXPECT_TRUE(Stored(u"zdmLockInfo", &raw));
  // A change after the first Apply is written by the next.
  ItemSetById(c, ItemId::zdmTray1Paper, 11);
  EXPECT_EQ(StoreCommitSheet(c), 1);
  ASSERT_TRUE(Stored(u"Tray1Paper", &raw));
  EXPECT_EQ(raw, (std::vector<BYTE>{11, 0}));
  CtxReleaseEx(c, kReleaseDestroy);
}

TEST_F(CommitTest, CollationOfTheOutputDevmode) {
  struct Case {
    const char* what;
    DWORD fMode;
    bool available;
    bool inputHasCollate;
    int userDefault;
    bool onContext;       // the fields checked are the context's own
    bool expectCollate;   // DM_COLLATE in dmFields
    WORD expectValue;     // dmCollate
    DWORD kind = kCtxKindUi;  // ContextKind of the sheet's context
  };
  // The context's devmode carries DM_COLLATE with dmCollate 0 and item 61
  // is 1, so "left as copied" and "set from item 61" differ.
  const Case cases[] = {
      {"copy, offered", DM_COPY, true, false, 0, false, true, 1},
      {"copy, input has it", DM_COPY, true, true, 0, false, true, 0},
      {"copy, input has it, user default", DM_COPY, true, true, 1, false, true, 1},
      {"copy, not offered", DM_COPY, false, false, 0, false, false, 0},
      {"copy, not offered, input has it", DM_COPY, false, true, 0, false, false, 0},
      {"update, offered", DM_UPDATE, true, false, 0, true, true, 1},
      {"update, not offered", DM_UPDATE, false, false, 0, true, false, 0},
      {"update, input has it", DM_UPDATE, true, true, 0, true, true, 0},
      // Document properties without a UI hand the devmode back on an update
      // alone, and the collation fields are the output's, not the context's.
      {"update, document properties", DM_UPDATE, true, false, 0, false, true, 1, kCtxKindDocProps},
      {"update, document properties, not offered", DM_UPDATE, false, false, 0, false, false, 0,
       kCtxKindDocProps},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CtxStepTable().availableValues = k.available ? TwoSortValues : NoValues;
    DriverContext* c = Sheet(1, k.fMode);
    ASSERT_NE(c, nullptr);
    c->work->kind = k.kind;
    CtxSetEnvUserDefault(c, static_cast<uint32_t>(k.userDefault));
    ItemSetById(c, kItemSort, 1);
    DmStoreU32(c->settings, kDmOffFields, DmLoadU32(c->settings, kDmOffFields) | kCollate);
    DmStoreU16(c->settings, kDmOffCollate, 0);
    std::vector<BYTE> in(c->settings, c->settings + kDmTotalSize);
    DWORD inFields = DmLoadU32(in.data(), kDmOffFields) & ~kCollate;
    DmStoreU32(in.data(), kDmOffFields, inFields | (k.inputHasCollate ? kCollate : 0));
    std::vector<BYTE> out(kDmTotalSize, 0);
    c->work->sheetDevmodeIn = in.data();
    c->work->sheetDevmodeOut = out.data();
    StoreWriteOutputDevmode(c);
    const BYTE* dm = k.onContext ? c->settings : out.data();
    EXPECT_EQ((DmLoadU32(dm, kDmOffFields) & kCollate) != 0, k.expectCollate);
    EXPECT_EQ(DmLoadU16(dm, kDmOffCollate), k.expectValue);
    if (k.onContext) {
      EXPECT_EQ(DmLoadU16(out.data(), kDmOffSize), kDmPublicSize);  // copied out too
    } else {
      EXPECT_EQ(DmLoadU16(c->settings, kDmOffCollate), 0);  // the context's own stays
    }
    // A copy carries the capability block of the common settings block.
    EXPECT_EQ(out[kDmOffNcomCaps + 3], (k.fMode & DM_COPY) ? 3 : 0);
    c->work->sheetDevmodeIn = nullptr;
    c->work->sheetDevmodeOut = nullptr;
    CtxReleaseEx(c, kReleaseDestroy);
  }
}

}  // namespace
