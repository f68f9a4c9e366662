// zemaexc's module table on a handle of the built-in model: the same ten
// modules without page work (every page hook answers 0) and with the
// reduced callbacks: a full colour-profile list takes no entry, the chapter
// list's page commands are the sheet's, and the check of the chapter
// entries runs their kind, tray and print mode through the rules and puts
// the three items back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/api_frame.h"
#include "api/api_helpers.h"
#include "api/exc_modules.h"
#include "api/zemaexc_api.h"
#include "datafile/image_cache.h"
#include "devmode/dm_defaults.h"
#include "modules/chapter_module.h"
#include "modules/color_module.h"
#include "rules/datafile_steps.h"
#include "settings/chapter_list.h"
#include "settings/context.h"
#include "settings/context_steps.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/modules.h"
#include "storage/data_dirs.h"
#include "storage/altered_model.h"
#include "support/context_fixture.h"
#include "support/test_printer.h"
#include "win/files.h"
#include "win/profile.h"

namespace {

constexpr const char* kPrinter = "Module table printer";
constexpr const WCHAR* kPrinterW = u"Module table printer";

class ExcModulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zematest::ResetEngine();
    CtxStepTable().loadImage = ImgStepLoadImage;
    CtxStepTable().freeImageUse = ImgStepFreeImageUse;
    ApiResetProcessState();
    // What the library's load does before any handle is made.
    ExcUseModuleTable();
    printer_ = AddTestPrinter(kPrinterW);
    ASSERT_NE(printer_, nullptr);
    DirCreateMachineDataFor(printer_);
    handle_ = ZEMADrvEnable(kPrinter);
    ASSERT_NE(handle_, nullptr);
    ctx_ = static_cast<DriverContext*>(handle_);
  }
  void TearDown() override {
    if (handle_) ZEMADrvDisable(handle_);
    ModSetTable(nullptr, 0);
    ImgFreeProcessCache();
    CloseTestPrinter(printer_);
    ApiResetProcessState();
    zematest::ResetEngine();
  }
  ModuleList* Modules() { return CtxWork(ctx_)->modules; }
  std::string IniBytes() {
    const WCHAR* ini = PathGetPrinterIni(ctx_);
    HANDLE f = CreateFileW(ini, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return {};
    std::string bytes(1 << 20, '\0');
    DWORD got = 0;
    ReadFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(f);
    bytes.resize(got);
    return bytes;
  }
  HANDLE printer_ = nullptr;
  ZemaApiHandle handle_ = nullptr;
  DriverContext* ctx_ = nullptr;
};

// The handle's contexts carry zemaexc's ten records; no page hook takes a
// message, whatever the message.
TEST_F(ExcModulesTest, EveryPageHookAnswersZero) {
  ModuleList* list = Modules();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, kFeatureModuleCount);
  for (LONG i = 0; i < list->count; ++i) {
    EXPECT_EQ(list->modules[i].fnCommand, kExcModuleTable[i].fnCommand) << i;
    EXPECT_EQ(list->modules[i].fnEvent, kExcModuleTable[i].fnEvent) << i;
    for (UINT message : {0x0110u, 0x0111u, 0x0102u, 0x0302u, 0x004Eu, 0x8001u, 0x8007u}) {
      FeatureModule& m = list->modules[i];
      ASSERT_NE(m.fnPageHook, nullptr);
      EXPECT_EQ(m.fnPageHook(ctx_, nullptr, nullptr, message, 1, 0, m.privateData), 0) << i << " " << message;
    }
  }
  EXPECT_EQ(ModDispatchPageHook(ctx_, nullptr, nullptr, 0x0111u, 1, 0), 0);
}

// Colour command 111 adds an entry while the list has room; on a full list
// it answers 1 and nothing is written. Only codes 111-124 are the module's.
TEST_F(ExcModulesTest, ColorAddOnAFullListChangesNothing) {
  ASSERT_EQ(ColorPageSetProfileCount(ctx_, 2), 1);
  EXPECT_EQ(ExcColorPageCommand(ctx_, 111, nullptr), 1);
  EXPECT_EQ(ColorPageGetProfileCount(ctx_), 3);
  const int max = ColorPageGetProfileMax(ctx_);
  ASSERT_EQ(ColorPageSetProfileCount(ctx_, max), 1);
  const std::string before = IniBytes();
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(ExcColorPageCommand(ctx_, 111, nullptr), 1);
  ModSendCommand(ctx_, 111);
  ModSendCommand(ctx_, 123);
  EXPECT_EQ(ColorPageGetProfileCount(ctx_), max);
  EXPECT_EQ(IniBytes(), before);
  for (WORD code : {100, 105, 110, 308, 310, 311, 325, 125})
    EXPECT_EQ(ExcColorPageCommand(ctx_, code, nullptr), 0) << code;
}

// Chapter commands: the page's parse, delete and clear (300-302) are not
// zemaexc's; the media-type synchronisation (303-307) is.
TEST_F(ExcModulesTest, ChapterCommands) {
  for (WORD code : {300, 301, 302, 308}) EXPECT_EQ(ExcChapterPageCommand(ctx_, code, nullptr), 0) << code;
  const LONG media = static_cast<LONG>(ItemGetById(ctx_, ItemId::zdmCoverMediaType));
  EXPECT_EQ(ExcChapterPageCommand(ctx_, 303, nullptr), 1);
  EXPECT_EQ(static_cast<LONG>(ItemGetById(ctx_, ItemId::zdmChapterMediaType)), media);
  // The other reduced callbacks refuse what is the sheet's.
  EXPECT_EQ(ExcPaperPageCommand(ctx_, 200, nullptr), 0);
  EXPECT_EQ(ExcLockPageCommand(ctx_, 318, nullptr), 0);
  EXPECT_EQ(ExcLockPageCommand(ctx_, 326, nullptr), 0);
  EXPECT_EQ(ExcJobPageCommand(ctx_, 250, nullptr), 0);
  EXPECT_EQ(ExcJobPageEvent(ctx_, kModEvControlHiddenClick, nullptr, nullptr), 0);
  for (LONG ev : {61, 62, 63, 64}) EXPECT_EQ(ExcLockPageEvent(ctx_, ev, nullptr, nullptr), 0) << ev;
  for (LONG ev : {1, 2, 3, 25, 26, 27}) EXPECT_EQ(ExcChapterPageEvent(ctx_, ev, nullptr, nullptr), 0) << ev;
}

// Event 11 puts each entry's kind, tray and print mode through the rules
// and leaves items 1002-1004 as they were. The built-in model's rules
// change no chapter value (its chapter items carry no Transact), so the
// case runs on its data file with one Transact added: a kind of "range and
// break" (3) goes back to the default (0).
TEST(ExcModulesAltered, ChapterEventElevenValidatesEntries) {
  zematest::ResetEngine();
  CtxStepTable().loadImage = ImgStepLoadImage;
  CtxStepTable().freeImageUse = ImgStepFreeImageUse;
  ApiResetProcessState();
  ExcUseModuleTable();
  HANDLE altered = storagetest::AddAlteredModelPrinter(
      u"Chapter rule printer", u"Chapter rule driver", u"CHAPRULE.ZPD",
      {{"*Action 133=Show_DIALOG_STATUS: { ZPD_IDD_DIALOG_STATUS 0 }\n",
        "*Action 133=Show_DIALOG_STATUS: { ZPD_IDD_DIALOG_STATUS 0 }\n"
        "*Action 134=wdmChapterKind_Reset: { ZPD_wdmChapterKind Default }\n"},
       {"*Transact 133=Go_DIALOG_STATUS: { NULL Show_DIALOG_STATUS }\n",
        "*Transact 133=Go_DIALOG_STATUS: { NULL Show_DIALOG_STATUS }\n"
        "*Transact 134=wdmChapterKind_Fix: { wdmChapterKind_Is3 wdmChapterKind_Reset }\n"},
       {"ZPD_wdmChapterKind NULL NULL wdmChapterKind_Rows NULL NULL NULL",
        "ZPD_wdmChapterKind NULL NULL wdmChapterKind_Rows NULL wdmChapterKind_Fix NULL"}});
  ASSERT_NE(altered, nullptr);
  DirCreateMachineDataFor(altered);
  ZemaApiHandle h = ZEMADrvEnable("Chapter rule printer");
  ASSERT_NE(h, nullptr);
  DriverContext* ctx = static_cast<DriverContext*>(h);
  ChapterEntry* list = ChapterListEnsure(ctx);
  ASSERT_NE(list, nullptr);
  ASSERT_GE(ChapterListCapacity(ctx), 3);
  const ChapterEntry entries[] = {{5, 1, 3, 1, {}}, {9, 2, 1, 2, {}}, {12, 1, 3, 0, {}}};
  memcpy(list, entries, sizeof entries);
  ItemSetById(ctx, ItemId::wdmChapterNum, 3);
  ItemSetById(ctx, ItemId::wdmChapterKind, 1);
  ItemSetById(ctx, ItemId::wdmChapterTray, 2);
  ItemSetById(ctx, ItemId::wdmChapterPrint, 2);
  // The sheets' check leaves the kind alone; zemaexc's runs it through the
  // rules, and each entry keeps its place.
  ChapterPageValidateEntries(ctx, false);
  EXPECT_EQ(list[0].kind, 3);
  ModBroadcast(ctx, kModEvCheckChapterTrays, nullptr);
  EXPECT_EQ(list[0].kind, 0);
  EXPECT_EQ(list[1].kind, 1);
  EXPECT_EQ(list[2].kind, 0);
  EXPECT_EQ(list[0].page, 5);
  EXPECT_EQ(list[1].tray, 2);
  EXPECT_EQ(list[1].print, 2);
  EXPECT_EQ(static_cast<LONG>(ItemGetById(ctx, ItemId::wdmChapterKind)), 1);
  EXPECT_EQ(static_cast<LONG>(ItemGetById(ctx, ItemId::wdmChapterTray)), 2);
  EXPECT_EQ(static_cast<LONG>(ItemGetById(ctx, ItemId::wdmChapterPrint)), 2);
  ZEMADrvDisable(h);
  ModSetTable(nullptr, 0);
  ImgFreeProcessCache();
  CloseTestPrinter(altered);
  ApiResetProcessState();
  zematest::ResetEngine();
}

}  // namespace
