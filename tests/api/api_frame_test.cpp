// The status and capability interface's frame on printers of the built-in
// model: version negotiation from the printer's INI, the supported ids and
// the refusals, the devmode export in each mode, the last error, the
// quality snapshot, what enable writes to the INI, and the caller's bad
// input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/api_arena.h"
#include "api/api_frame.h"
#include "api/api_helpers.h"
#include "api/zemaexc_api.h"
#include "api/zemaexc_pjl.h"
#include "datafile/image_cache.h"
#include "rules/datafile_steps.h"
#include "settings/build_constants.h"
#include "settings/context_cache.h"
#include "settings/context_steps.h"
#include "storage/data_dirs.h"
#include "settings/item_ids.h"
#include "storage/item_storage.h"
#include "support/context_fixture.h"
#include "support/test_printer.h"
#include "win/profile.h"
#include "win/winspool.h"

namespace {

constexpr const char* kPrinter = "API printer";
constexpr const WCHAR* kPrinterW = u"API printer";
constexpr const char* kOther = "API other";
constexpr const WCHAR* kOtherW = u"API other";

std::u16string W(const char* s) { return std::u16string(s, s + strlen(s)); }

// The ids set in a bitmap of length bytes.
std::vector<uint32_t> BitList(const BYTE* bits, uint32_t length) {
  std::vector<uint32_t> ids;
  for (uint32_t id = 1; id <= length * 8; ++id)
    if (bits[(id - 1) / 8] & (0x80u >> ((id - 1) % 8))) ids.push_back(id);
  return ids;
}

std::vector<uint32_t> Ranges(std::initializer_list<std::pair<uint32_t, uint32_t>> ranges) {
  std::vector<uint32_t> ids;
  for (auto [a, b] : ranges)
    for (uint32_t id = a; id <= b; ++id) ids.push_back(id);
  return ids;
}

class ApiOnPrinter : public ::testing::Test {
 protected:
  void SetUp() override {
    zematest::ResetEngine();
    CtxStepTable().loadImage = ImgStepLoadImage;
    CtxStepTable().freeImageUse = ImgStepFreeImageUse;
    ApiResetProcessState();
    printer_ = AddTestPrinter(kPrinterW);
    ASSERT_NE(printer_, nullptr);
    DirCreateMachineDataFor(printer_);  // as installation leaves it
    ASSERT_TRUE(PathGetApiIni(printer_, ini_, kPathChars));
    ASSERT_TRUE(PathGetPrinterIniFor(printerIni_, 0, 0, printer_));
  }
  void TearDown() override {
    for (ZemaApiHandle h : handles_) ZEMADrvDisable(h);
    if (other_) CloseTestPrinter(other_);
    ImgFreeProcessCache();
    CloseTestPrinter(printer_);
    ApiResetProcessState();
    zematest::ResetEngine();
  }
  ZemaApiHandle Enable(const char* name = kPrinter) {
    ZemaApiHandle h = ZEMADrvEnable(name);
    if (h) handles_.push_back(h);
    return h;
  }
  void Disable(ZemaApiHandle h) {
    ZEMADrvDisable(h);
    std::erase(handles_, h);
  }
  static DriverContext* Ctx(ZemaApiHandle h) { return static_cast<DriverContext*>(h); }
  // Writes "ZEMAAPIVer" (null: removes it).
  void SetIniVersion(const WCHAR* iniPath, const char* value) {
    const std::u16string v = value ? W(value) : u"";
    ASSERT_TRUE(WritePrivateProfileStringW(u"ZEMAAPI", u"ZEMAAPIVer", value ? v.c_str() : nullptr, iniPath));
  }
  // A handle at API version (the INI's maximum 16, then Init).
  ZemaApiHandle EnableAt(int32_t version) {
    SetIniVersion(ini_, "16");
    ZemaApiHandle h = Enable();
    const ZemaApiInitRecord init{0, version};
    EXPECT_EQ(ZEMADrvInit(h, &init), 1);
    EXPECT_EQ(ApiGetVersion(), version);
    return h;
  }
  std::u16string IniString(DriverContext* ctx, const WCHAR* key) {
    WCHAR section[kNameChars] = {};
    WCHAR out[kPathChars] = {};
    GetPrivateProfileStringW(StorePrinterSection(ctx, section), key, u"<none>", out, kPathChars, printerIni_);
    return out;
  }
  HANDLE printer_ = nullptr;
  HANDLE other_ = nullptr;
  // The interface's INI in the driver folder ("ZEMAAPI" keys), and the
  // printer's INI that the settings engine keeps in its data folder.
  WCHAR ini_[kPathChars] = {};
  WCHAR printerIni_[kPathChars] = {};
  std::vector<ZemaApiHandle> handles_;
};

// ---------------------------------------------------------------------------
// Versions.

TEST_F(ApiOnPrinter, CheckVersionFromTheIni) {
  struct Case {
    const char* ini;  // null: no key
    int32_t max;
  };
  // Any negative value counts as no key: the count table has no row below 0.
  const Case cases[] = {{nullptr, 3}, {"40", 16}, {"16", 16}, {"12", 12}, {"0", 0}, {"-1", 3}, {"-5", 3}, {"-2147483648", 3}};
  for (const Case& c : cases) {
    SetIniVersion(ini_, c.ini);
    ApiSetVersion(7);
    EXPECT_EQ(ZEMADrvCheckAPIVer(kPrinter), c.max) << (c.ini ? c.ini : "absent");
    EXPECT_EQ(ApiGetMaxVersion(), c.max);
    // Only a maximum of 3 or less becomes the current version at once.
    EXPECT_EQ(ApiGetVersion(), c.max <= 3 ? c.max : 7) << (c.ini ? c.ini : "absent");
    EXPECT_GE(ApiStatusLimitAt(ApiGetVersion(), 0), 0u);
  }
  EXPECT_EQ(ZEMADrvCheckAPIVer(nullptr), 0);
  EXPECT_EQ(ZEMADrvCheckAPIVer(""), 0);
  EXPECT_EQ(ZEMADrvCheckAPIVer(std::string(300, 'P').c_str()), 3);
}

TEST_F(ApiOnPrinter, InitTakesTheSmallerOfMaximumAndRequest) {
  SetIniVersion(ini_, "12");
  EXPECT_EQ(ZEMADrvCheckAPIVer(kPrinter), 12);
  EXPECT_EQ(ApiGetVersion(), 3);  // unchanged until Init
  ZemaApiHandle h = Enable();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(ApiGetVersion(), 3);
  const ZemaApiInitRecord ask20{0xDEADBEEF, 20}, ask7{0, 7};
  EXPECT_EQ(ZEMADrvInit(h, &ask20), 1);
  EXPECT_EQ(ApiGetVersion(), 12);
  EXPECT_EQ(ZEMADrvInit(h, &ask7), 1);
  EXPECT_EQ(ApiGetVersion(), 7);
  // A null record or handle changes nothing.
  EXPECT_EQ(ZEMADrvInit(h, nullptr), 0);
  EXPECT_EQ(ZEMADrvInit(nullptr, &ask20), 0);
  EXPECT_EQ(ApiGetVersion(), 7);
}

TEST_F(ApiOnPrinter, VersionZeroSupportsNoStatusId) {
  SetIniVersion(ini_, "0");
  ZemaApiHandle h = Enable();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(ApiGetVersion(), 0);
  EXPECT_EQ(ZEMADrvGetCaps(h, 0, nullptr), 32);
  BYTE bits[64];
  memset(bits, 0xAB, sizeof bits);
  EXPECT_EQ(ZEMADrvGetCaps(h, 0, bits), 32);
  EXPECT_TRUE(BitList(bits, 32).empty());
  EXPECT_EQ(bits[32], 0xAB);  // nothing written past the 32 bytes
  EXPECT_EQ(ZEMADrvGetStatus(h, 9, nullptr, 0), -1);
}

// ---------------------------------------------------------------------------
// Supported ids and refusals.

TEST_F(ApiOnPrinter, StatusBitmapAtEachLength) {
  struct Case {
    int32_t version;
    uint32_t length;
    std::vector<uint32_t> ids;
  };
  const Case cases[] = {
      {5, 32, Ranges({{1, 36}})},
      {8, 64, Ranges({{1, 36}, {38, 43}, {45, 47}, {257, 262}, {264, 264}})},
      {12, 64, Ranges({{1, 36}, {38, 43}, {45, 60}, {257, 262}, {264, 269}})},
      {16, 64, Ranges({{1, 36}, {38, 43}, {45, 79}, {257, 262}, {264, 269}})},
  };
  for (const Case& c : cases) {
    ZemaApiHandle h = EnableAt(c.version);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ZEMADrvGetCaps(h, 0, nullptr), static_cast<int32_t>(c.length)) << c.version;
    BYTE bits[64] = {};
    EXPECT_EQ(ZEMADrvGetCaps(h, 0, bits), static_cast<int32_t>(c.length));
    EXPECT_EQ(BitList(bits, c.length), c.ids) << "version " << c.version;
    Disable(h);
  }
}

// Each version's bitmaps are built once and kept: built again after
// another version's, they are the version's own.
TEST_F(ApiOnPrinter, SupportBitmapsBuiltAgainAreTheVersionsOwn) {
  struct Bits {
    std::vector<BYTE> caps, status;
    bool operator==(const Bits&) const = default;
  };
  auto build = [](int32_t version) {
    ApiSetVersion(version);
    ApiBuildSupportBitmaps(nullptr);
    const ApiSupportBlock* b = ApiGetSupportBlock();
    return Bits{{b->capsBits, b->capsBits + kApiBitmapBytes}, {b->statusBits, b->statusBits + kApiBitmapBytes}};
  };
  const Bits v16 = build(16), v5 = build(5), v0 = build(0);
  EXPECT_NE(v16.status, v5.status);
  EXPECT_NE(v5.caps, v0.caps);
  for (int32_t v : {16, 0, 5, 16, 5}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(build(v), v == 16 ? v16 : v == 5 ? v5 : v0);
  }
  // The block's bits are the caller's to change; the kept ones stay.
  ApiGetSupportBlock()->statusBits[0] = 0;
  EXPECT_EQ(build(16), v16);
}

TEST_F(ApiOnPrinter, RefusedIds) {
  ZemaApiHandle h = EnableAt(16);
  ASSERT_NE(h, nullptr);
  // Disabled records (37, 44), no record at any version (80), not in the
  // model (263): unsupported, last error 2.
  for (uint32_t id : {37u, 44u, 80u, 126u, 263u, 0u, 513u, 0xFFFFFFFFu}) {
    EXPECT_EQ(ZEMADrvGetStatus(h, id, nullptr, 0), -1) << id;
    EXPECT_EQ(ZEMADrvGetLastError(h), 2) << id;
    EXPECT_EQ(ZEMADrvSetStatus(h, id, nullptr, nullptr, 0), -1) << id;
    EXPECT_EQ(ZEMADrvGetLastError(h), 2) << id;
  }
  // The settings file's id with no path names no file: last error 10.
  BYTE record[824] = {1};
  EXPECT_EQ(ZEMADrvSetStatus(h, 1, record, nullptr, 0), -1);
  EXPECT_EQ(ZEMADrvGetLastError(h), 10);
  for (uint32_t id : {58u, 59u, 68u, 128u, 273u, 283u}) EXPECT_EQ(ZEMADrvGetCaps(h, id, nullptr), 0) << id;
}

TEST_F(ApiOnPrinter, ExtraCapsIdAtEveryVersion) {
  ZemaApiHandle h = EnableAt(16);
  ASSERT_NE(h, nullptr);
  for (int32_t v = 0; v <= 16; ++v) {
    ApiSetVersion(v);
    const CapsRecord* rec = ApiFindCapsRecord(kCapsExtraId);
    ASSERT_NE(rec, nullptr) << v;
    EXPECT_EQ(rec->id, kCapsExtraId);
    EXPECT_TRUE(rec->enabled);
    EXPECT_TRUE(ApiIsIdSupported(0, kCapsExtraId)) << v;
    // Its handler is the capability part's; the frame answers 0 until then
    // and leaves the last error alone.
    EXPECT_EQ(ZEMADrvGetCaps(h, kCapsExtraId, nullptr), 0) << v;
  }
}

TEST(ApiTables, LimitsAndRecords) {
  ApiResetProcessState();
  // Low status ids stop at 79 although version 16 allows 126.
  EXPECT_EQ(ApiStatusLimitAt(16, 0), 79u);
  EXPECT_EQ(ApiStatusLimitAt(16, 1), 269u);
  EXPECT_EQ(ApiStatusLimitAt(40, 0), 79u);
  EXPECT_EQ(ApiStatusLimitAt(-3, 0), 0u);
  EXPECT_EQ(ApiCapsLimitAt(12, 0), 92u);
  EXPECT_EQ(ApiCapsLimitAt(12, 7), 1u);
  for (uint32_t i = 0; i < kStatusLowCount; ++i) EXPECT_EQ(ApiStatusLowTable()[i].id, i + 1);
  for (uint32_t i = 0; i <= kStatusHighLast - kApiFirstHighId; ++i)
    EXPECT_EQ(ApiStatusHighTable()[i].id, kApiFirstHighId + i);
  const StatusCommandRecord& s10 = ApiStatusLowTable()[9];
  EXPECT_EQ(s10.newestVersion, 3u);
  EXPECT_EQ(s10.mainItem, 209u);
  const uint16_t tracked10[8] = {209, 202, 207, 208, 204, 206, 205, 953};
  EXPECT_EQ(memcmp(s10.tracked, tracked10, sizeof tracked10), 0);
  EXPECT_EQ(ApiStatusLowTable()[36].enabled, 0u);
  EXPECT_EQ(ApiStatusLowTable()[43].enabled, 0u);
  EXPECT_EQ(ApiCapsLowTable()[7].gateItem, 15u);
  EXPECT_EQ(ApiCapsHighTable()[282 - 257].gateItem, 133u);
  ApiSetVersion(3);
  EXPECT_EQ(ApiFindStatusRecord(36), nullptr);  // above version 3's 35
  EXPECT_NE(ApiFindStatusRecord(35), nullptr);
  const ApiOnOffRow* row = nullptr;
  EXPECT_EQ(ApiFindOnOffItem(12, &row), 65);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->flags, 3);
  EXPECT_EQ(ApiFindColor(0x105)->red, 255);
  EXPECT_EQ(ApiGetTraySlotTable()[13], 298u);
}

// ---------------------------------------------------------------------------
// The devmode export.

TEST_F(ApiOnPrinter, DevmodeModes) {
  ZemaApiHandle h = EnableAt(16);
  ASSERT_NE(h, nullptr);
  struct Case {
    bool ex;
    uint32_t mode;
    bool withInput;
    int32_t result;
    int32_t error;  // -2: left as it was
  };
  const Case cases[] = {
      {false, 0, false, -1, 1},         {false, 1, false, 1236, 0},     {false, 2, false, 1236, 0},
      {false, 4, false, 1236, -2},      {false, 0x11, false, 1236, 0},  {false, 0x20, false, -1, 1},
      {true, 8, false, -1, 5},          {true, 8, true, 1236, -2},      {true, 16, false, -1, 1},
      {true, 1, false, 1236, 0},        {true, 0, true, -1, 1},
  };
  std::vector<BYTE> input(1236);
  ASSERT_EQ(ZEMADrvGetDevmode(h, 4, reinterpret_cast<ZemaDevmodeW*>(input.data())), 1236);
  for (const Case& c : cases) {
    const std::string what = (c.ex ? "Ex " : "") + std::to_string(c.mode);
    ApiGetState(Ctx(h))->lastError = 77;
    std::vector<BYTE> out(1236 + 16, 0xEE);
    auto* dm = reinterpret_cast<ZemaDevmodeW*>(out.data());
    const auto* in = c.withInput ? reinterpret_cast<const ZemaDevmodeW*>(input.data()) : nullptr;
    const int32_t r = c.ex ? ZEMADrvGetDevmodeEx(h, c.mode, dm, in, 0) : ZEMADrvGetDevmode(h, c.mode, dm);
    EXPECT_EQ(r, c.result) << what;
    EXPECT_EQ(ZEMADrvGetLastError(h), c.error == -2 ? 77 : c.error) << what;
    EXPECT_EQ(out[1236], 0xEE) << what;  // nothing past the devmode
    if (r > 0) {
      EXPECT_EQ(dm->dmSize, 220) << what;
      EXPECT_EQ(dm->dmDriverExtra, 1016) << what;
      EXPECT_EQ(dm->dmSpecVersion, TabGetModelRecord()->specVersion) << what;
      EXPECT_EQ(dm->dmDriverVersion, TabGetModelRecord()->driverVersion) << what;
      EXPECT_NE(dm->dmFields, 0u) << what;
      EXPECT_EQ(dm->dmCopies, 1) << what;
    } else {
      EXPECT_EQ(out[0], 0xEE) << what;
    }
  }
  // A null output gives the size and copies nothing.
  EXPECT_EQ(ZEMADrvGetDevmode(h, 4, nullptr), 1236);
  EXPECT_EQ(ZEMADrvGetDevmodeEx(h, 8, nullptr, reinterpret_cast<const ZemaDevmodeW*>(input.data()), 0), 1236);
}

TEST_F(ApiOnPrinter, DefaultsReplaceTheHandlesSettingsAndCurrentKeepsThem) {
  ZemaApiHandle h = EnableAt(16);
  ASSERT_NE(h, nullptr);
  DriverContext* ctx = Ctx(h);
  ItemSetById(ctx, ItemId::dmCopies, 5);
  ZemaDevmodeW dm{};
  std::vector<BYTE> out(1236);
  ASSERT_EQ(ZEMADrvGetDevmode(h, 4, reinterpret_cast<ZemaDevmodeW*>(out.data())), 1236);
  memcpy(&dm, out.data(), sizeof dm);
  EXPECT_EQ(dm.dmCopies, 5);
  ASSERT_EQ(ZEMADrvGetDevmode(h, 1, reinterpret_cast<ZemaDevmodeW*>(out.data())), 1236);
  memcpy(&dm, out.data(), sizeof dm);
  EXPECT_EQ(dm.dmCopies, 1);
  EXPECT_EQ(ItemGetById(ctx, ItemId::dmCopies), 1);
  // Item 36 is the handle's own and comes back after the export.
  ItemSetById(ctx, ItemId::zdmUIModeChange, 1);
  ASSERT_EQ(ZEMADrvGetDevmode(h, 2, nullptr), 1236);
  EXPECT_EQ(ItemGetById(ctx, ItemId::zdmUIModeChange), 1);
}

// ---------------------------------------------------------------------------
// Last error and quality snapshot.

TEST_F(ApiOnPrinter, LastErrorKeptAboveVersion8) {
  for (int32_t v : {8, 9}) {
    ZemaApiHandle h = EnableAt(v);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ZEMADrvGetDevmode(h, 0, nullptr), -1);
    EXPECT_EQ(ZEMADrvGetLastError(h), v == 8 ? -1 : 1) << v;
    Disable(h);
  }
  EXPECT_EQ(ZEMADrvGetLastError(nullptr), -1);
}

TEST_F(ApiOnPrinter, QualitySnapshot) {
  ZemaApiHandle h = EnableAt(16);
  ASSERT_NE(h, nullptr);
  DriverContext* ctx = Ctx(h);
  // The snapshot puts back the quality-flagged items of the model and the
  // three macro items, and leaves every other item alone.
  std::vector<WORD> items = {ItemId::zdmPrintMacro, ItemId::zdmBalanceMacro};
  for (int16_t i = 0; i < ctx->items->count && items.size() < 4; ++i)
    if (ctx->items->records[i].state & 0x30) items.push_back(ctx->items->records[i].id);
  auto values = [&] {
    std::vector<ItemValue> v;
    for (WORD id : items) v.push_back(ItemGetById(ctx, id));
    return v;
  };
  auto toggle = [&] {
    for (WORD id : items) ItemSetById(ctx, id, ItemGetById(ctx, id) ^ 1);
  };
  const std::vector<ItemValue> atEnable = values();
  const ItemValue copies = ItemGetById(ctx, ItemId::dmCopies);
  // Right after enable the snapshot holds the settings of that moment.
  toggle();
  ItemSetById(ctx, ItemId::dmCopies, copies + 3);
  ASSERT_NE(values(), atEnable);
  EXPECT_EQ(ZEMADrvRestoreQualityData(h), 1);
  EXPECT_EQ(values(), atEnable);
  EXPECT_EQ(ItemGetById(ctx, ItemId::dmCopies), copies + 3);  // not a quality item
  // Save, change, restore: the saved values.
  toggle();
  const std::vector<ItemValue> saved = values();
  EXPECT_EQ(ZEMADrvSaveQualityData(h), 1);
  toggle();
  EXPECT_EQ(ZEMADrvRestoreQualityData(h), 1);
  EXPECT_EQ(values(), saved);
  EXPECT_EQ(ZEMADrvSaveQualityData(nullptr), 0);
  EXPECT_EQ(ZEMADrvRestoreQualityData(nullptr), 0);
}

// ---------------------------------------------------------------------------
// Enable.

TEST_F(ApiOnPrinter, EnableRegistersQualitySlot128) {
  struct Case {
    const char* slot0;  // null: no key
    const char* slot128;  // "<none>": nothing written
  };
  // A path starting with '.' has no character before its dot to rewrite.
  const Case cases[] = {{"C:\\q\\set1.zqs", "C:\\q\\sety.zqs"},
                        {"C:\\q.d\\a.b.zqs", "C:\\q.d\\a.y.zqs"},
                        {"C:\\q\\noext", "<none>"},
                        {".zqs", "<none>"},
                        {nullptr, "<none>"}};
  for (const Case& c : cases) {
    ZemaApiHandle probe = Enable();
    ASSERT_NE(probe, nullptr);
    WCHAR section[kNameChars] = {};
    const std::u16string sec = StorePrinterSection(Ctx(probe), section);
    Disable(probe);
    WritePrivateProfileStringW(sec.c_str(), u"QualityList128", nullptr, printerIni_);
    WritePrivateProfileStringW(sec.c_str(), u"QualityList128Name", nullptr, printerIni_);
    const std::u16string v = c.slot0 ? W(c.slot0) : u"";
    WritePrivateProfileStringW(sec.c_str(), u"QualityList0", c.slot0 ? v.c_str() : nullptr, printerIni_);
    ZemaApiHandle h = Enable();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(IniString(Ctx(h), u"QualityList128"), W(c.slot128)) << (c.slot0 ? c.slot0 : "none");
    const bool written = std::string(c.slot128) != "<none>";
    EXPECT_EQ(IniString(Ctx(h), u"QualityList128Name") != u"<none>", written);
    Disable(h);
  }
}

TEST_F(ApiOnPrinter, EnableRefusesBadNames) {
  EXPECT_EQ(ZEMADrvEnable(nullptr), nullptr);
  EXPECT_EQ(ZEMADrvEnable(""), nullptr);
  EXPECT_EQ(ZEMADrvEnable("no such printer"), nullptr);
  EXPECT_EQ(ZEMADrvEnable(std::string(5000, 'A').c_str()), nullptr);
  EXPECT_EQ(ZEMADrvDisable(nullptr), 1);
}

TEST_F(ApiOnPrinter, DisabledOrForeignHandleIsRefused) {
  ZemaApiHandle h = EnableAt(16);
  ASSERT_NE(h, nullptr);
  Disable(h);
  // A stale handle is not used: every call answers as for a null handle.
  BYTE bits[64];
  const ZemaApiInitRecord init{0, 9};
  EXPECT_EQ(ZEMADrvInit(h, &init), 0);
  EXPECT_EQ(ZEMADrvGetCaps(h, 0, bits), -1);
  EXPECT_EQ(ZEMADrvGetStatus(h, 9, nullptr, 0), -1);
  EXPECT_EQ(ZEMADrvGetDevmode(h, 4, nullptr), -1);
  EXPECT_EQ(ZEMADrvGetDevmodeEx(h, 8, nullptr, nullptr, 0), -1);
  EXPECT_EQ(ZEMADrvSaveQualityData(h), 0);
  EXPECT_EQ(ZEMADrvGetLastError(h), -1);
  EXPECT_EQ(ZEMADrvDisable(h), 1);
  int notAHandle = 0;
  EXPECT_EQ(ZEMADrvGetCaps(&notAHandle, 0, bits), -1);
}

// The lock table is sized for the newest version, whatever the maximum is
// at enable time: a later enable of another printer raises the maximum and
// Init the current version above what the first printer's INI allowed.
TEST_F(ApiOnPrinter, LockTableCoversEveryVersion) {
  other_ = AddTestPrinter(kOtherW);
  ASSERT_NE(other_, nullptr);
  DirCreateMachineDataFor(other_);
  WCHAR otherIni[kPathChars] = {};
  ASSERT_TRUE(PathGetApiIni(other_, otherIni, kPathChars));
  SetIniVersion(ini_, nullptr);
  ZemaApiHandle first = Enable();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ApiGetMaxVersion(), 3);
  ApiState* state = ApiGetState(Ctx(first));
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->lockRows, 269u);
  if (std::u16string(otherIni) != std::u16string(ini_)) {
    SetIniVersion(otherIni, "40");
    ASSERT_NE(Enable(kOther), nullptr);
  } else {
    SetIniVersion(ini_, "40");
    ASSERT_NE(Enable(kOther), nullptr);
  }
  EXPECT_EQ(ApiGetMaxVersion(), 16);
  const ZemaApiInitRecord init{0, 16};
  EXPECT_EQ(ZEMADrvInit(first, &init), 1);
  EXPECT_GE(state->lockRows, ApiGetStatusIdLimit(1));
  // Every row the newest version can use is inside the allocation.
  memset(state->lockTable, 0, static_cast<size_t>(ApiGetStatusIdLimit(1)) * kLockRowBytes);
}

// ---------------------------------------------------------------------------
// The PJL-line interface's devmode export runs the frame's mode 1.

TEST_F(ApiOnPrinter, DriverDevmodeThroughTheFrame) {
  std::vector<BYTE> out(ZEMA_DEVMODEA_TOTAL);
  uint32_t len = 0;
  ASSERT_EQ(ExcGetDriverDevmode(kPrinter, 1, static_cast<uint32_t>(out.size()),
                                reinterpret_cast<ZemaDevmodeA*>(out.data()), &len),
            0);
  const auto* dm = reinterpret_cast<const ZemaDevmodeA*>(out.data());
  EXPECT_EQ(dm->dmSize, 156);
  EXPECT_STREQ(reinterpret_cast<const char*>(dm->dmDeviceName), kPrinter);
  // A context without interface state takes no last error (and keeps none).
  DriverContext* bare = CtxCreateBasic(printer_, printer_, 0, kCtxKindPjlApi);
  ASSERT_NE(bare, nullptr);
  ApiSetVersion(16);
  ApiSetLastError(bare, 7);
  EXPECT_EQ(ApiGetState(bare), nullptr);
  EXPECT_EQ(ApiGetDevmodeFor(bare, 0, nullptr), -1);
  CtxRelease(bare);
  CtxCacheExpire(1);
}

// ---------------------------------------------------------------------------
// Helpers.

TEST_F(ApiOnPrinter, FuncSwitchBits) {
  ZemaApiHandle h = EnableAt(16);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(ApiReadFuncSwitch(Ctx(h)), 0);
  ASSERT_TRUE(WritePrivateProfileStringW(u"ZEMAAPI", u"ZEMAAPIFunc1", u"5", ini_));
  EXPECT_EQ(ApiIsFuncSwitch0(Ctx(h)), 1);
  EXPECT_EQ(ApiIsFuncSwitch1(Ctx(h)), 0);
  EXPECT_EQ(ApiIsFuncSwitch2(Ctx(h)), 1);
  EXPECT_EQ(ApiTestFuncSwitch(Ctx(h), 2), 0);
  EXPECT_EQ(ApiTestFuncSwitch(Ctx(h), 6), 1);
}

TEST(ApiHelpers, SystemErrorMap) {
  const std::pair<DWORD, int32_t> map[] = {{2, 200}, {14, 201}, {10, 202}, {56, 201}, {102, 0},
                                           {5, 200}, {18, 200}, {0, 200},  {9999, 200}};
  for (auto [sys, api] : map) EXPECT_EQ(ApiMapSystemError(sys), api) << sys;
}

TEST(ApiHelpers, TextChecks) {
  struct Case {
    const char* text;
    int file, path, overlay;
  };
  const Case cases[] = {
      {"name.zpo", 1, 1, 0},           // a bare name is no overlay path
      {"C:\\dir\\FORM.ZPO", 0, 1, 1},  // capitals are the same extension
      {"C:\\dir\\form.zpx", 0, 1, 0},  {"C:\\d*r\\form.zpo", 0, 0, 0}, {"a/b", 0, 0, 0},
      {"C:\\dir\\a:b.zpo", 0, 0, 0},   {"", 1, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApiIsValidFileName(c.text), c.file) << c.text;
    EXPECT_EQ(ApiIsValidPathName(c.text), c.path) << c.text;
    EXPECT_EQ(ApiIsOverlayPath(c.text), c.overlay) << c.text;
  }
  EXPECT_EQ(ApiHasCharacter("ab;c", ';'), 1);
  EXPECT_EQ(ApiHasCharacter("abc", ';'), 0);
  for (int k : {0, 1, 2, 3, 4}) EXPECT_EQ(ApiIsFileKind(k), k >= 1 && k <= 3);
  EXPECT_EQ(ApiPathIsAbsolute(u"C:\\x"), 1);
  EXPECT_EQ(ApiPathIsAbsolute(u"\\\\srv\\x"), 1);
  EXPECT_EQ(ApiPathIsAbsolute(u"C:x"), 0);
  EXPECT_EQ(ApiPathIsAbsolute(u"x\\y"), 0);
}

TEST(ApiHelpers, ProfileNameCopyIsBounded) {
  const std::u16string longName(100, u'N');
  WCHAR out[80];
  for (DWORD chars : {1u, 10u, 64u, 80u}) {
    std::fill(std::begin(out), std::end(out), u'#');
    ApiCopyProfileName(longName.c_str(), out, chars);
    const size_t n = std::min<DWORD>(chars, kApiProfileNameChars) - 1;
    EXPECT_EQ(std::u16string(out), longName.substr(0, n)) << chars;
    if (n + 1 < 80) {
      EXPECT_EQ(out[n + 1], u'#') << chars;
    }
  }
  WCHAR name[64];
  EXPECT_EQ(ApiGetProfileName(nullptr, 0, name, 64), 0);
  EXPECT_EQ(name[0], 0);
}

TEST(ApiArena, BlocksLieBelow4GB) {
  void* a = Api32Alloc(812);
  ASSERT_NE(a, nullptr);
  EXPECT_LT(reinterpret_cast<uintptr_t>(a) + 812, uintptr_t{1} << 32);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a), Api32Value(a));
  EXPECT_EQ(static_cast<BYTE*>(a)[811], 0);
  int local = 0;
  EXPECT_FALSE(Api32Free(&local));
  EXPECT_FALSE(Api32Free(nullptr));
  EXPECT_TRUE(Api32Free(a));
  EXPECT_FALSE(Api32Free(a));
}

}  // namespace
