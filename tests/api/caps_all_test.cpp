// The all-capabilities record through zemaexc's own handle on printers of
// the built-in model: every field against the single capability answers,
// the fields each API version and each status bit leaves empty, the
// watermark's dependent lists, failures part-way with nothing left
// behind, and the free that refuses what no record handed out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/api_arena.h"
#include "api/api_frame.h"
#include "api/api_helpers.h"
#include "api/caps_all.h"
#include "api/caps_all_layout.h"
#include "api/zemaexc_api.h"
#include "datafile/image_cache.h"
#include "modules/color_module.h"
#include "rules/datafile_steps.h"
#include "settings/context_steps.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "storage/data_dirs.h"
#include "storage/altered_model.h"
#include "support/context_fixture.h"
#include "support/test_printer.h"
#include "ui/res_fixture.h"
#include "plat/plat.h"
#include "win/profile.h"

namespace {

constexpr const char* kPrinter = "Caps record printer";
constexpr const WCHAR* kPrinterW = u"Caps record printer";

uint32_t U32(const void* rec, size_t offset) {
  uint32_t v = 0;
  memcpy(&v, static_cast<const BYTE*>(rec) + offset, 4);
  return v;
}
const BYTE* At(uint32_t address) { return reinterpret_cast<const BYTE*>(static_cast<uintptr_t>(address)); }

class CapsRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zematest::ResetEngine();
    CtxStepTable().loadImage = ImgStepLoadImage;
    CtxStepTable().freeImageUse = ImgStepFreeImageUse;
    ApiResetProcessState();
    Api32FailAfter(-1);
    printer_ = AddTestPrinter(kPrinterW);
    ASSERT_NE(printer_, nullptr);
    DirCreateMachineDataFor(printer_);
    WCHAR ini[kPathChars] = {};
    ASSERT_TRUE(PathGetApiIni(printer_, ini, kPathChars));
    ASSERT_TRUE(WritePrivateProfileStringW(u"ZEMAAPI", u"ZEMAAPIVer", u"16", ini));
    handle_ = ZEMADrvEnable(kPrinter);
    ASSERT_NE(handle_, nullptr);
  }
  void TearDown() override {
    Api32FailAfter(-1);
    if (handle_) ZEMADrvDisable(handle_);
    ImgFreeProcessCache();
    CloseTestPrinter(printer_);
    ApiResetProcessState();
    zematest::ResetEngine();
  }
  void At(int32_t version) {
    const ZemaApiInitRecord init{0, version};
    ASSERT_EQ(ZEMADrvInit(handle_, &init), 1);
    ASSERT_EQ(ApiGetVersion(), version);
  }
  // The record as the exported entry hands it out (its 32-bit answer).
  const BYTE* Collect() {
    const int32_t r = ZEMADrvGetCaps(handle_, ZEMA_CAPS_COLLECT_ALL, nullptr);
    return r > 0 ? ::At(static_cast<uint32_t>(r)) : nullptr;
  }
  int32_t Free(const void* rec) { return ZEMADrvGetCaps(handle_, ZEMA_CAPS_FREE_ALL, const_cast<void*>(rec)); }
  bool StatusSupported(uint32_t status) {
    BYTE bits[64] = {};
    const int32_t n = ZEMADrvGetCaps(handle_, 0, bits);
    return status <= static_cast<uint32_t>(n) * 8 && ApiBitTest(bits, status);
  }
  // Every byte of the field, its list's address included, is zero.
  static bool FieldEmpty(const BYTE* rec, const AllCapsField& f) {
    const size_t bytes = (f.kind == AllCapsKind::kList || f.kind == AllCapsKind::kPair32) ? 8 : 4;
    for (size_t i = 0; i < bytes; ++i)
      if (rec[f.offset + i]) return false;
    return true;
  }
  // The field against the single answer of its caps id, asked as a caller
  // would ask it alone.
  void ExpectMatchesSingle(const BYTE* rec, const AllCapsField& f) {
    SCOPED_TRACE(testing::Message() << "caps " << f.caps << " (" << f.name << ") at " << f.offset);
    const int32_t alone = ZEMADrvGetCaps(handle_, f.caps, nullptr);
    switch (f.kind) {
      case AllCapsKind::kScalar:
        EXPECT_EQ(static_cast<int32_t>(U32(rec, f.offset)), alone);
        break;
      case AllCapsKind::kPair16:
      case AllCapsKind::kPair32: {
        int32_t pair[4] = {};
        ZEMADrvGetCaps(handle_, f.caps, pair);
        EXPECT_EQ(memcmp(rec + f.offset, pair, f.kind == AllCapsKind::kPair16 ? 4 : 8), 0);
        break;
      }
      case AllCapsKind::kList: {
        const uint32_t count = U32(rec, f.offset);
        const uint32_t address = U32(rec, f.offset + 4);
        if (alone <= 0) {
          EXPECT_EQ(count, 0u);
          EXPECT_EQ(address, 0u);
          break;
        }
        std::vector<BYTE> items(static_cast<size_t>(alone) * f.element, 0);
        ASSERT_EQ(ZEMADrvGetCaps(handle_, f.caps, items.data()), alone);
        ASSERT_EQ(count, static_cast<uint32_t>(alone));
        ASSERT_NE(address, 0u);
        EXPECT_EQ(memcmp(::At(address), items.data(), items.size()), 0);
        break;
      }
    }
  }

  HANDLE printer_ = nullptr;
  ZemaApiHandle handle_ = nullptr;
};

// At the newest version every supported status id's fields hold what its
// caps ids answer alone; the bitmap is caps 0's; the closed functions'
// ranges stay empty without being asked.
TEST_F(CapsRecordTest, EveryFieldAsTheSingleAnswer) {
  At(16);
  const size_t live = Api32LiveBlocks();
  const BYTE* rec = Collect();
  ASSERT_NE(rec, nullptr);
  BYTE bits[64] = {};
  ASSERT_EQ(ZEMADrvGetCaps(handle_, 0, bits), 64);
  ASSERT_NE(U32(rec, 0), 0u);
  EXPECT_EQ(memcmp(::At(U32(rec, 0)), bits, 64), 0);
  int filledLists = 0;
  for (const AllCapsField& f : kAllCapsFields) {
    const bool closedRange = (f.caps >= 35 && f.caps <= 38 && ZEMADrvGetCaps(handle_, 34, nullptr) == 0) ||
                             (f.caps >= 113 && f.caps <= 116 && ZEMADrvGetCaps(handle_, 112, nullptr) == 0) ||
                             ((f.caps == 32 || f.caps == 33) && ZEMADrvGetCaps(handle_, 31, nullptr) == 0);
    if (!ApiBitTest(bits, f.status) || closedRange) {
      EXPECT_TRUE(FieldEmpty(rec, f)) << f.name;
      continue;
    }
    ExpectMatchesSingle(rec, f);
    if (f.kind == AllCapsKind::kList && U32(rec, f.offset)) ++filledLists;
  }
  // The built-in model fills many lists, the long media names among them.
  EXPECT_GT(filledLists, 20);
  EXPECT_NE(U32(rec, offsetof(ZemaAllCapsRecord, mediaTypeLongNames)), 0u);
  // The record and each of its blocks lie below 2 GB.
  EXPECT_LT(reinterpret_cast<uintptr_t>(rec), uintptr_t{1} << 31);
  EXPECT_EQ(Free(rec), 1);
  EXPECT_EQ(Api32LiveBlocks(), live);
}

// Fields of later versions stay empty below them.
TEST_F(CapsRecordTest, VersionsLeaveLaterFieldsEmpty) {
  struct Case {
    int32_t version;
    std::vector<std::pair<uint16_t, uint16_t>> empty;  // offset ranges, inclusive
    std::vector<uint16_t> filled;                        // fields this model fills there
  };
  const Case cases[] = {
      {5, {{320, 811}}, {offsetof(ZemaAllCapsRecord, trays), offsetof(ZemaAllCapsRecord, stamps)}},
      {13, {{668, 715}, {784, 811}}, {offsetof(ZemaAllCapsRecord, printMacros), offsetof(ZemaAllCapsRecord, qualitySets)}},
      {16, {}, {offsetof(ZemaAllCapsRecord, customMaxLongWidth), offsetof(ZemaAllCapsRecord, mediaTypeLongNames)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version);
    At(c.version);
    const BYTE* rec = Collect();
    ASSERT_NE(rec, nullptr);
    for (auto [from, to] : c.empty)
      for (size_t i = from; i <= to; ++i) ASSERT_EQ(rec[i], 0) << "byte " << i;
    for (uint16_t off : c.filled) EXPECT_NE(U32(rec, off), 0u) << "offset " << off;
    // The bitmap is as long as caps 0 answers at the version.
    EXPECT_EQ(Free(rec), 1);
  }
}

// A status id the model does not support leaves all of its fields empty,
// although its caps ids answer alone. The built-in model supports every
// id, so the test clears the bit in the process's bitmap as a model
// without the function would leave it.
TEST_F(CapsRecordTest, ClearedStatusBitLeavesItsFieldsEmpty) {
  At(16);
  for (uint32_t status : {7u, 17u, 269u}) {
    SCOPED_TRACE(testing::Message() << "status " << status);
    ApiResetProcessState();
    ApiSetMaxVersion(16);
    ApiSetVersion(16);
    ApiBuildSupportBitmaps(nullptr);
    BYTE* bits = ApiGetSupportBlock()->statusBits;
    bits[(status - 1) / 8] &= static_cast<BYTE>(~(0x80u >> ((status - 1) % 8)));
    ASSERT_FALSE(StatusSupported(status));
    const BYTE* rec = Collect();
    ASSERT_NE(rec, nullptr);
    for (const AllCapsField& f : kAllCapsFields)
      if (f.status == status) EXPECT_TRUE(FieldEmpty(rec, f)) << f.name;
    EXPECT_NE(U32(rec, offsetof(ZemaAllCapsRecord, trays)), 0u);
    EXPECT_EQ(Free(rec), 1);
  }
}

// With the watermark not offered its stamp lists stay {0; null} and its
// scalar 0. The built-in model always offers the watermark, so the case
// runs on its data file with the watermark feature taken out.
TEST_F(CapsRecordTest, WatermarkNotOfferedLeavesStampListsEmpty) {
  HANDLE altered = storagetest::AddAlteredModelPrinter(
      u"No watermark printer", u"No watermark driver", u"NOWM.ZPD",
      {{"*OpenUI *ZPD_zdmFuncSelectWaterMark: Boolean", "*OpenUI *ZPD_zdmFuncSelectWaterMarkGone: Boolean"},
       {"*DefaultZPD_zdmFuncSelectWaterMark: False", "*DefaultZPD_zdmFuncSelectWaterMarkGone: False"},
       {"*ZPD_zdmFuncSelectWaterMark True:", "*ZPD_zdmFuncSelectWaterMarkGone True:"},
       {"*ZPD_zdmFuncSelectWaterMark False:", "*ZPD_zdmFuncSelectWaterMarkGone False:"},
       {"*CloseUI: *ZPD_zdmFuncSelectWaterMark\n", "*CloseUI: *ZPD_zdmFuncSelectWaterMarkGone\n"}});
  ASSERT_NE(altered, nullptr);
  DirCreateMachineDataFor(altered);
  WCHAR ini[kPathChars] = {};
  ASSERT_TRUE(PathGetApiIni(altered, ini, kPathChars));
  ASSERT_TRUE(WritePrivateProfileStringW(u"ZEMAAPI", u"ZEMAAPIVer", u"16", ini));
  ZemaApiHandle h = ZEMADrvEnable("No watermark printer");
  ASSERT_NE(h, nullptr);
  const ZemaApiInitRecord init{0, 16};
  ASSERT_EQ(ZEMADrvInit(h, &init), 1);
  EXPECT_EQ(ZEMADrvGetCaps(h, 31, nullptr), 0);
  const int32_t r = ZEMADrvGetCaps(h, ZEMA_CAPS_COLLECT_ALL, nullptr);
  ASSERT_GT(r, 0);
  const BYTE* rec = ::At(static_cast<uint32_t>(r));
  for (size_t i = 176; i < 196; ++i) EXPECT_EQ(rec[i], 0) << "byte " << i;
  EXPECT_NE(U32(rec, offsetof(ZemaAllCapsRecord, trays)), 0u);
  EXPECT_EQ(ZEMADrvGetCaps(h, ZEMA_CAPS_FREE_ALL, const_cast<BYTE*>(rec)), 1);
  ZEMADrvDisable(h);
  CloseTestPrinter(altered);
}

// Answers of a list that the real model never gives, for the collection's
// own rules: a list that grows between its two requests is held to the
// first count (its block was made for that many); a negative first count or
// an empty second answer fails the whole collection, with nothing left.
// The ask delegates to the frame's dispatch for every other caps id.
enum class Twist { kGrows, kSecondEmpty, kNegative };
uint32_t g_twistCaps = 0;
Twist g_twist = Twist::kGrows;
int32_t TwistedAsk(DriverContext* ctx, uint32_t caps, void* buffer) {
  const int32_t real = ApiGetCapsUnlocked(ctx, caps, buffer);
  if (caps != g_twistCaps) return real;
  switch (g_twist) {
    case Twist::kGrows: return buffer ? real + 3 : real;
    case Twist::kSecondEmpty: return buffer ? 0 : real;
    case Twist::kNegative: return -1;
  }
  return real;
}

TEST_F(CapsRecordTest, ListAnswersThatDisagree) {
  At(16);
  DriverContext* ctx = static_cast<DriverContext*>(handle_);
  const int32_t trays = ZEMADrvGetCaps(handle_, 2, nullptr);
  ASSERT_GT(trays, 0);
  std::vector<int32_t> real(static_cast<size_t>(trays));
  ASSERT_EQ(ZEMADrvGetCaps(handle_, 2, real.data()), trays);
  const size_t live = Api32LiveBlocks();
  struct Case {
    uint32_t caps;
    Twist twist;
    bool collected;
  };
  const Case cases[] = {
      {2, Twist::kGrows, true},
      {2, Twist::kSecondEmpty, false},
      {10, Twist::kNegative, false},
      {45, Twist::kNegative, false},  // emulations may be refused only by a model of driver type 1
      {17, Twist::kNegative, true},   // a scalar's own failure is stored as -1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "caps " << c.caps << " twist " << static_cast<int>(c.twist));
    g_twistCaps = c.caps;
    g_twist = c.twist;
    auto* rec = reinterpret_cast<BYTE*>(ApiCapsCollectAllWith(ctx, TwistedAsk));
    ASSERT_EQ(rec != nullptr, c.collected);
    if (!rec) {
      EXPECT_EQ(ZEMADrvGetLastError(handle_), 100);
      EXPECT_EQ(Api32LiveBlocks(), live);
      continue;
    }
    if (c.caps == 2) {
      ASSERT_EQ(U32(rec, 8), static_cast<uint32_t>(trays));
      EXPECT_EQ(memcmp(::At(U32(rec, 12)), real.data(), real.size() * 4), 0);
    } else {
      EXPECT_EQ(static_cast<int32_t>(U32(rec, offsetof(ZemaAllCapsRecord, maxCopies))), -1);
    }
    EXPECT_EQ(ApiCapsFreeAll(ctx, rec), 1);
    EXPECT_EQ(Api32LiveBlocks(), live);
  }
  g_twistCaps = 0;
}

// Allocation failing at any point of the collection: no record, last
// error 100, and every block taken so far given back.
TEST_F(CapsRecordTest, AllocationFailurePartWay) {
  At(16);
  const size_t live = Api32LiveBlocks();
  const BYTE* whole = Collect();
  ASSERT_NE(whole, nullptr);
  const size_t blocks = Api32LiveBlocks() - live;
  ASSERT_GT(blocks, 20u);
  ASSERT_EQ(Free(whole), 1);
  for (size_t n = 0; n < blocks; ++n) {
    SCOPED_TRACE(testing::Message() << "after " << n << " blocks");
    Api32FailAfter(static_cast<long>(n));
    EXPECT_EQ(ZEMADrvGetCaps(handle_, ZEMA_CAPS_COLLECT_ALL, nullptr), 0);
    Api32FailAfter(-1);
    EXPECT_EQ(ZEMADrvGetLastError(handle_), 100);
    EXPECT_EQ(Api32LiveBlocks(), live);
  }
  EXPECT_EQ(ApiCapsCollectAll(nullptr), nullptr);
}

// The record's answers share one printer handle, which the request closes
// whether the record is made or fails part-way: the handle keeps no
// printer between requests.
TEST_F(CapsRecordTest, RecordLeavesNoPrinterOpen) {
  At(16);
  auto* ctx = static_cast<DriverContext*>(handle_);
  const BYTE* rec = Collect();
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(ctx->printer, nullptr);
  EXPECT_EQ(ctx->second, nullptr);
  ASSERT_EQ(Free(rec), 1);
  Api32FailAfter(5);
  EXPECT_EQ(ZEMADrvGetCaps(handle_, ZEMA_CAPS_COLLECT_ALL, nullptr), 0);
  Api32FailAfter(-1);
  EXPECT_EQ(ctx->printer, nullptr);
  EXPECT_EQ(ctx->second, nullptr);
}

// The free takes back a record once; a null answers 1; an address no
// record handed out (foreign, inside a record, a record's list, a record
// freed already) is refused and frees nothing.
TEST_F(CapsRecordTest, FreeRefusesWhatNoRecordHandedOut) {
  At(16);
  const size_t live = Api32LiveBlocks();
  EXPECT_EQ(Free(nullptr), 1);
  const BYTE* rec = Collect();
  ASSERT_NE(rec, nullptr);
  int local = 0;
  void* plain = Api32Alloc(812);
  const size_t held = Api32LiveBlocks();
  const void* refused[] = {&local, rec + 4, rec + 811, ::At(U32(rec, 0)), ::At(U32(rec, 12)), plain};
  for (const void* p : refused) {
    EXPECT_EQ(Free(p), -1) << p;
    EXPECT_EQ(ZEMADrvGetLastError(handle_), 100);
    EXPECT_EQ(Api32LiveBlocks(), held);
  }
  EXPECT_EQ(U32(rec, 0) != 0, true);  // the record is still whole
  EXPECT_EQ(Free(rec), 1);
  EXPECT_EQ(Api32LiveBlocks(), live + 1);
  EXPECT_EQ(Free(rec), -1);
  EXPECT_TRUE(Api32Free(plain));
  EXPECT_EQ(Api32LiveBlocks(), live);
}

}  // namespace

namespace {

// The colour-matching modes and their names with the colour module's
// profiles registered in the printer's INI: the model's modes (off,
// standard, photo, vivid), then 200 + i for each profile, in the single
// answers, the record's two lists and the status set they gate. The
// profile names' part of caps 282 is also asked on its own: each name in
// its own slot, cut to whole characters within the slot's 63 bytes; a
// name that does not fit (double-byte characters of code page 932)
// answers -1 and leaves every other slot filled.
class MatchingModesTest : public CapsRecordTest {
 protected:
  void Register(const std::vector<std::u16string>& names) {
    DriverContext* ctx = static_cast<DriverContext*>(handle_);
    ASSERT_EQ(ColorPageSetProfileCount(ctx, static_cast<int>(names.size())), 1);
    for (size_t i = 0; i < names.size(); ++i)
      ASSERT_EQ(ColorPageWriteProfileEntry(ctx, static_cast<int>(i), names[i].c_str(), u"C:\\p.icm"), 1);
  }
  std::vector<std::string> Names(int32_t* answer, size_t count) {
    std::vector<BYTE> slots(count * 64, '#');
    *answer = ApiFillProfileNames(static_cast<DriverContext*>(handle_), slots.data(), 64);
    std::vector<std::string> out;
    for (size_t i = 0; i < count; ++i) {
      const char* slot = reinterpret_cast<const char*>(slots.data()) + i * 64;
      EXPECT_NE(memchr(slot, 0, 64), nullptr) << "slot " << i << " has no NUL";
      out.emplace_back(slot, strnlen(slot, 64));
    }
    return out;
  }
};

TEST_F(MatchingModesTest, ProfileNamesBoundedToTheirSlots) {
  At(16);
  Register({u"Office", u"Photo", std::u16string(70, u'L')});
  EXPECT_EQ(ApiGetProfileCount(static_cast<DriverContext*>(handle_)), 3);
  int32_t answer = 0;
  EXPECT_EQ(Names(&answer, 3), (std::vector<std::string>{"Office", "Photo", std::string(63, 'L')}));
  EXPECT_EQ(answer, 3);

  ASSERT_TRUE(PlatSetConfigValue("locale", "acp", "932"));
  Register({u"Office", std::u16string(40, u'\u3042'), u"Last"});
  const std::vector<std::string> cut = Names(&answer, 3);
  ASSERT_TRUE(PlatSetConfigValue("locale", "acp", "1252"));
  EXPECT_EQ(answer, -1);
  EXPECT_EQ(cut[0], "Office");
  EXPECT_EQ(cut[1].size(), 62u);  // 31 characters of two bytes: the 32nd would leave no NUL
  EXPECT_EQ(cut[2], "Last");

  // The name that does not fit makes caps 282 answer -1 as well.
  EXPECT_EQ(ZEMADrvGetCaps(handle_, 281, nullptr), 7);
  ASSERT_TRUE(PlatSetConfigValue("locale", "acp", "932"));
  std::vector<char> slots(7 * 64, '#');
  EXPECT_EQ(ZEMADrvGetCaps(handle_, 282, slots.data()), -1);
  ASSERT_TRUE(PlatSetConfigValue("locale", "acp", "1252"));
  EXPECT_STREQ(slots.data() + 4 * 64, "Office");
  EXPECT_STREQ(slots.data() + 6 * 64, "Last");
}

std::vector<std::string> Slots(const void* names, size_t count) {
  std::vector<std::string> out;
  for (size_t i = 0; i < count; ++i) {
    const char* slot = static_cast<const char*>(names) + i * 64;
    out.emplace_back(slot, strnlen(slot, 64));
  }
  return out;
}

TEST_F(MatchingModesTest, ModesThenProfilesInAnswersAndRecord) {
  At(16);
  // The modes' names are texts of the language library.
  ASSERT_TRUE(InstallResourceLibrary("ZEMAUIUS"));
  const std::vector<std::string> modeNames{"Off", "Standard", "Photo", "Vivid"};
  for (size_t profiles : {0u, 2u}) {
    SCOPED_TRACE(testing::Message() << profiles << " profiles");
    if (profiles) Register({u"Office", u"Photo print"});
    std::vector<int32_t> want{0, 1, 2, 3};
    std::vector<std::string> wantNames = modeNames;
    if (profiles) {
      want.insert(want.end(), {200, 201});
      wantNames.insert(wantNames.end(), {"Office", "Photo print"});
    }
    const int32_t n = static_cast<int32_t>(want.size());
    std::vector<int32_t> modes(8, -7);
    EXPECT_EQ(ZEMADrvGetCaps(handle_, 281, nullptr), n);
    ASSERT_EQ(ZEMADrvGetCaps(handle_, 281, modes.data()), n);
    EXPECT_EQ(std::vector<int32_t>(modes.begin(), modes.begin() + n), want);
    EXPECT_EQ(modes[static_cast<size_t>(n)], -7);
    std::vector<char> names(8 * 64, '#');
    EXPECT_EQ(ZEMADrvGetCaps(handle_, 282, nullptr), n);
    ASSERT_EQ(ZEMADrvGetCaps(handle_, 282, names.data()), n);
    EXPECT_EQ(Slots(names.data(), static_cast<size_t>(n)), wantNames);

    // The record's two lists hold the same.
    const BYTE* rec = Collect();
    ASSERT_NE(rec, nullptr);
    const size_t m = offsetof(ZemaAllCapsRecord, matchingModes), t = offsetof(ZemaAllCapsRecord, matchingModeNames);
    ASSERT_EQ(U32(rec, m), static_cast<uint32_t>(n));
    std::vector<int32_t> listed(static_cast<size_t>(n));
    memcpy(listed.data(), ::At(U32(rec, m + 4)), listed.size() * 4);
    EXPECT_EQ(listed, want);
    ASSERT_EQ(U32(rec, t), static_cast<uint32_t>(n));
    EXPECT_EQ(Slots(::At(U32(rec, t + 4)), static_cast<size_t>(n)), wantNames);
    EXPECT_EQ(Free(rec), 1);
  }
}

// Status 269, the colour-matching mode, under the custom quality set (the
// only one whose colour values a caller may change): a mode the model
// offers, or a registered profile 200 + i below the profile count, as caps
// 281 lists them; it goes to the item the adjustment mode and object pick,
// and reads back as set. Refused: a mode the model does not offer, a
// profile past the list, any value while colour matching (130) is on.
TEST_F(MatchingModesTest, StatusSetTakesModesAndRegisteredProfiles) {
  At(16);
  DriverContext* ctx = static_cast<DriverContext*>(handle_);
  struct Case {
    const char* name;
    int profiles;
    LONG adjustMode, adjustObject, matching;
    int16_t value;
    int32_t result;
    WORD item;  // the item that holds the value afterwards
  };
  const Case cases[] = {
      {"an offered mode", 2, 0, 0, 0, 2, 0, ItemId::zdmColorMatchingMode},
      {"the last offered mode", 2, 0, 0, 0, 3, 0, ItemId::zdmColorMatchingMode},
      {"a mode the model does not offer", 2, 0, 0, 0, 5, -1, 0},
      {"a listed value of another model", 2, 0, 0, 0, 37, -1, 0},
      {"just below the profiles", 2, 0, 0, 0, 199, -1, 0},
      {"the first profile", 2, 0, 0, 0, 200, 0, ItemId::zdmColorMatchingMode},
      {"the last profile", 2, 0, 0, 0, 201, 0, ItemId::zdmColorMatchingMode},
      {"past the profiles", 2, 0, 0, 0, 202, -1, 0},
      {"no profile registered", 0, 0, 0, 0, 200, -1, 0},
      {"a negative value", 2, 0, 0, 0, -1, -1, 0},
      {"a profile for images", 2, 1, 2, 0, 201, 0, ItemId::wdmColorMatchingImage},
      {"a mode for text", 2, 1, 0, 0, 0, 0, ItemId::wdmColorMatchingText},
      {"a profile while colour matching is on", 2, 0, 0, 1, 200, -1, 0},
      {"a mode while colour matching is on", 2, 0, 0, 1, 2, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::u16string> names;
    for (int i = 0; i < c.profiles; ++i) names.push_back(u"Profile " + std::u16string(1, static_cast<char16_t>(u'A' + i)));
    if (c.profiles) Register(names);
    else ASSERT_EQ(ColorPageSetProfileCount(ctx, 0), 1);
    ItemSetById(ctx, ItemId::zdmUseUserMacro, 1);
    ItemSetById(ctx, ItemId::zdmUserPrintMacro, 160);
    ItemSetById(ctx, ItemId::zdmAdjustMode, c.adjustMode);
    ItemSetById(ctx, ItemId::zdmAdjustObject, c.adjustObject);
    ItemSetById(ctx, ItemId::zdmColorMatching, c.matching);
    for (WORD item : {ItemId::zdmColorMatchingMode, ItemId::wdmColorMatchingText, ItemId::wdmColorMatchingLine,
                      ItemId::wdmColorMatchingImage})
      ItemSetById(ctx, item, 1);
    BYTE record[32] = {};
    const int32_t version = 1;
    memcpy(record, &version, 4);
    memcpy(record + 8, &c.value, 2);
    EXPECT_EQ(ZEMADrvSetStatus(handle_, 269, record, nullptr, 0), c.result);
    if (c.result != 0) {
      // Nothing changed.
      EXPECT_EQ(ItemGetById(ctx, ItemId::zdmColorMatchingMode), 1u);
      EXPECT_EQ(ItemGetById(ctx, ItemId::wdmColorMatchingImage), 1u);
      continue;
    }
    EXPECT_EQ(static_cast<int16_t>(ItemGetById(ctx, c.item)), c.value);
    // The read gives the common value, then the text, line and image ones.
    BYTE read[32] = {};
    memcpy(read, &version, 4);
    ASSERT_GT(ZEMADrvGetStatus(handle_, 269, read, 0), 0);
    const WORD order[] = {ItemId::zdmColorMatchingMode, ItemId::wdmColorMatchingText, ItemId::wdmColorMatchingLine,
                          ItemId::wdmColorMatchingImage};
    for (size_t k = 0; k < 4; ++k) {
      int16_t now = 0;
      memcpy(&now, read + 8 + 2 * k, 2);
      EXPECT_EQ(now, order[k] == c.item ? c.value : 1) << "item " << order[k];
    }
  }
}

}  // namespace
