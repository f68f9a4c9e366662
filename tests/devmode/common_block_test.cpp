// The common settings block: the header bytes, the settings block byte by
// byte into items (a table of cases), the modes that reset or refresh, a
// block not marked present, the Transact rules of the items written, and
// the capability block of the built-in model.
#include "devmode/common_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "caps_fixture.h"
#include "settings/item_ids.h"
#include "settings/devmode_layout.h"

namespace {

constexpr WORD kItemCollate = 19, kItemDuplex = 16, kItemQuality = 14, kItemYRes = 17;
constexpr WORD kItemFinisherKE = 10058;  // a finisher whose trays are A 31, B 32
constexpr WORD kItemFinisherKD = 10049;  // a finisher with tray B 5 and no tray A

using Expect = std::vector<std::pair<WORD, LONG>>;

// A work devmode: the context's own with a settings block.
std::vector<BYTE> WorkWith(DriverContext* ctx, std::initializer_list<std::pair<uint32_t, BYTE>> bytes) {
  std::vector<BYTE> work(ctx->settings, ctx->settings + kDmTotalSize);
  for (auto [at, value] : bytes) work[kDmOffNcomMember + at] = value;
  return work;
}

}  // namespace

// Without an image: no rules, so the items show exactly what the bytes say.
class CommonBlockTest : public ContextTest {
 protected:
  // The value an item holds after value is written to it (its type cuts -1
  // to 255 in a byte, for instance).
  LONG Stored(WORD id, LONG value) {
    std::vector<BYTE> scratch(kDmSettingsBufferSize);
    ItemRecord* rec = ItemFindById(ctx_, id);
    ItemWriteIn(scratch.data(), rec, value);
    return static_cast<LONG>(ItemReadIn(scratch.data(), rec));
  }
  LONG InWork(std::vector<BYTE>& work, WORD id) {
    return static_cast<LONG>(ItemReadIn(work.data(), ItemFindById(ctx_, id)));
  }
};

TEST_F(CommonBlockTest, HeaderAtFixedOffsets) {
  BYTE* dm = ctx_->settings;
  std::memset(dm + kDmOffCommonBlock, 0xAA, kDmCommonBlockSize);
  // The block's place does not move with dmSize, whatever a devmode says.
  DmStoreU16(dm, kDmOffSize, 0xFFFF);
  CommonWriteHeader(ctx_);
  const char ini[16] = "zemaprinter.ini";
  const char version[16] = "01.00";
  EXPECT_EQ(std::memcmp(dm + 228, ini, 16), 0);
  EXPECT_EQ(std::memcmp(dm + 244, version, 16), 0);
  EXPECT_EQ(std::memcmp(dm + 260, version, 16), 0);
  EXPECT_EQ(std::memcmp(dm + 276, "NCOMMON", 8), 0);
  EXPECT_EQ(dm[284], 5);
  for (uint32_t i = 285; i < 349; ++i) EXPECT_EQ(dm[i], 0) << i;
  EXPECT_EQ(DmLoadU32(dm, kDmOffPrivSignature), kDmPrivSignature);  // the next field is left alone
}

struct ByteCase {
  uint32_t byte;
  uint16_t value;     // 16-bit for the scale bytes
  LONG orientation;   // dmOrientation of the incoming devmode
  Expect expect;
};

TEST_F(CommonBlockTest, SettingsBytesToItems) {
  const LONG x = -1;  // outside a setting's list
  const ByteCase cases[] = {
      {kCommonDuplex, 1, 1, {{58, 0}}},
      {kCommonDuplex, 2, 1, {{58, 1}, {94, 1}, {kItemDuplex, 3}}},
      {kCommonDuplex, 3, 1, {{58, 1}, {94, 2}}},
      {kCommonDuplex, 4, 2, {{58, 1}, {94, 3}}},
      {kCommonDuplex, 5, 1, {{58, 1}, {94, x}}},
      {kCommonSort, 1, 1, {{61, 0}, {kItemCollate, 0}}},
      {kCommonSort, 2, 1, {{61, 1}, {119, 1}, {kItemCollate, 1}}},
      {kCommonSort, 3, 1, {{119, 4}}},
      {kCommonSort, 4, 1, {{119, 6}}},
      {kCommonSort, 200, 1, {{61, 1}, {119, x}}},
      {kCommonPunch, 1, 1, {{62, 0}}},
      {kCommonPunch, 2, 1, {{62, 1}, {120, 1}}},
      {kCommonPunch, 4, 1, {{120, 3}}},
      {kCommonPunch, 5, 1, {{62, 1}, {120, x}}},
      {kCommonStaple, 1, 1, {{63, 0}}},
      {kCommonStaple, 2, 1, {{63, 1}, {121, 34}}},
      {kCommonStaple, 3, 1, {{121, 33}}},
      {kCommonStaple, 4, 1, {{121, 50}}},
      {kCommonStaple, 5, 1, {{121, 49}}},
      {kCommonStaple, 6, 1, {{121, 50}}},
      {kCommonStaple, 7, 1, {{121, 49}}},
      {kCommonStaple, 8, 1, {{121, 65}}},
      {kCommonStaple, 9, 1, {{121, 67}}},
      {kCommonStaple, 10, 1, {{121, 66}}},
      {kCommonStaple, 11, 1, {{121, 50}}},
      {kCommonStaple, 12, 1, {{121, 49}}},
      {kCommonStaple, 13, 1, {{63, 1}, {121, x}}},
      {kCommonOutputTray, 1, 1, {{53, 0}}},
      {kCommonOutputTray, 2, 1, {{53, 2}}},
      {kCommonOutputTray, 3, 1, {{53, 13}}},
      {kCommonOutputTray, 4, 1, {{53, 4}}},
      {kCommonOutputTray, 5, 1, {{53, 15}}},
      {kCommonOutputTray, 13, 1, {{53, 23}}},
      {kCommonOutputTray, 14, 1, {{53, x}}},  // no finisher installed
      {kCommonOutputTray, 15, 1, {{53, x}}},
      {kCommonOutputTray, 16, 1, {{53, 14}}},
      {kCommonOutputTray, 17, 1, {{53, 1}}},
      {kCommonOutputTray, 18, 1, {{53, x}}},
      {kCommonResolution, 1, 1, {{38, 400}, {39, 400}, {kItemQuality, 400}, {kItemYRes, 400}}},
      {kCommonResolution, 2, 1, {{38, 600}, {39, 600}}},
      {kCommonResolution, 3, 1, {{38, 1200}, {kItemYRes, 1200}}},
      {kCommonResolution, 4, 1, {{38, x}}},
      {kCommonPrintArea, 1, 1, {{173, 0}}},
      {kCommonPrintArea, 2, 1, {{173, 1}}},
      {kCommonPrintArea, 3, 1, {{173, x}}},
      {kCommonScale, 0x4001, 1, {{55, 1}, {87, 1}, {89, 67}, {90, 67}}},
      {kCommonScale, 0x4002, 1, {{89, 70}}},
      {kCommonScale, 0x4003, 1, {{89, 75}}},
      {kCommonScale, 0x4004, 1, {{89, 80}}},
      {kCommonScale, 0x4005, 1, {{89, 88}}},
      {kCommonScale, 0x4006, 1, {{55, 1}, {87, 1}, {89, 100}, {90, 100}}},
      {kCommonScale, 0x4007, 1, {{89, 115}}},
      {kCommonScale, 0x0050, 1, {{55, 1}, {87, 1}, {89, 80}, {90, 80}}},
      {kCommonScale, 0x4008, 1, {{89, 0x4008}}},
      {kCommonNup, 1, 1, {{56, 0}}},
      {kCommonNup, 2, 1, {{56, 1}, {91, 1}, {92, 1}}},
      {kCommonNup, 2, 2, {{56, 1}, {91, 1}, {92, 3}}},
      {kCommonNup, 3, 1, {{91, 1}, {92, 2}}},
      {kCommonNup, 4, 1, {{56, 1}, {91, 2}, {92, 33}}},
      {kCommonNup, 5, 1, {{91, 2}, {92, 34}}},
      {kCommonNup, 6, 1, {{91, 2}, {92, 37}}},
      {kCommonNup, 7, 1, {{91, 2}, {92, 38}}},
      {kCommonNup, 8, 1, {{56, 1}, {91, x}, {92, x}}},
      {kCommonOutputPaper, 1, 1, {{46, 8}}},
      {kCommonOutputPaper, 2, 1, {{46, 9}}},
      {kCommonOutputPaper, 3, 1, {{46, 11}}},
      {kCommonOutputPaper, 4, 1, {{46, 70}}},
      {kCommonOutputPaper, 5, 1, {{46, 12}}},
      {kCommonOutputPaper, 6, 1, {{46, 13}}},
      {kCommonOutputPaper, 7, 1, {{46, 88}}},
      {kCommonOutputPaper, 8, 1, {{46, 1}}},
      {kCommonOutputPaper, 9, 1, {{46, 5}}},
      {kCommonOutputPaper, 10, 1, {{46, 43}}},
      {kCommonOutputPaper, 11, 1, {{46, 6}}},
      {kCommonOutputPaper, 12, 1, {{46, 3}}},
      {kCommonOutputPaper, 13, 1, {{46, 267}}},
      {kCommonOutputPaper, 14, 1, {{46, 268}}},
      {kCommonOutputPaper, 15, 1, {{46, 66}}},
      {kCommonOutputPaper, 16, 1, {{46, x}}},
      {kCommonOutputPaper, 17, 1, {{46, x}}},
      {kCommonOutputPaper, 18, 1, {{46, 269}}},
      {kCommonOutputPaper, 19, 1, {{46, x}}},
  };
  for (const ByteCase& c : cases) {
    SCOPED_TRACE("byte " + std::to_string(c.byte) + " = " + std::to_string(c.value));
    std::vector<BYTE> work = WorkWith(ctx_, {{kCommonPresent, 1}});
    work[kDmOffNcomMember + c.byte] = static_cast<BYTE>(c.value);
    if (c.byte == kCommonScale) work[kDmOffNcomMember + c.byte + 1] = static_cast<BYTE>(c.value >> 8);
    ItemWriteIn(work.data(), ItemFindById(ctx_, ItemId::dmOrientation), c.orientation);
    ASSERT_EQ(CommonApply(ctx_, work.data()), 1);
    for (auto [id, value] : c.expect) EXPECT_EQ(InWork(work, id), Stored(id, value)) << "item " << id;
  }
}

TEST_F(CommonBlockTest, FinisherTraysComeFromTheFirstInstalledFinisher) {
  struct Case {
    WORD finisher;
    BYTE byte;
    LONG tray;
  } cases[] = {{kItemFinisherKE, 14, 32}, {kItemFinisherKE, 15, 31},
               {kItemFinisherKD, 14, 5}, {kItemFinisherKD, 15, -1}};
  for (const Case& c : cases) {
    ItemSetById(ctx_, kItemFinisherKE, c.finisher == kItemFinisherKE);
    ItemSetById(ctx_, kItemFinisherKD, c.finisher == kItemFinisherKD);
    std::vector<BYTE> work = WorkWith(ctx_, {{kCommonPresent, 1}, {kCommonOutputTray, c.byte}});
    CommonApply(ctx_, work.data());
    EXPECT_EQ(InWork(work, 53), Stored(53, c.tray)) << c.finisher << " byte " << int(c.byte);
  }
}

TEST_F(CommonBlockTest, ApplyLeavesTheContextDevmodeAndUnsetBytesAlone) {
  ItemSetById(ctx_, ItemId::zdmFuncSelectDuplex, 1);
  ItemSetById(ctx_, ItemId::zdmDuplexType, 2);
  const std::vector<BYTE> before(ctx_->settings, ctx_->settings + kDmTotalSize);
  std::vector<BYTE> work = WorkWith(ctx_, {{kCommonPresent, 1}});
  ItemWriteIn(work.data(), ItemFindById(ctx_, ItemId::zdmKavelo), 7);
  ItemWriteIn(work.data(), ItemFindById(ctx_, ItemId::zdmFuncSelectDuplex), 0);
  ItemWriteIn(work.data(), ItemFindById(ctx_, ItemId::zdmFuncSelectSort), 1);
  ItemWriteIn(work.data(), ItemFindById(ctx_, kItemCollate), 0);
  ctx_->work->mergeFlags = 0x8;
  ASSERT_EQ(CommonApply(ctx_, work.data()), 1);
  EXPECT_EQ(ctx_->work->mergeFlags, 0x8u | kMergeFromCommonBlock);
  EXPECT_EQ(std::vector<BYTE>(ctx_->settings, ctx_->settings + kDmTotalSize), before);
  EXPECT_EQ(InWork(work, ItemId::zdmKavelo), 0);  // item 704 is always written 0
  EXPECT_EQ(InWork(work, 58), 0);                  // the incoming value, not the context's
  EXPECT_EQ(InWork(work, kItemCollate), 1);        // follows the sort switch
}

TEST_F(CommonBlockTest, BlockNotMarkedPresentChangesNothing) {
  for (BYTE present : {0, 2, 0xFF}) {
    std::vector<BYTE> work = WorkWith(ctx_, {{kCommonMode, kCommonModeDefaults},
                                             {kCommonPresent, present},
                                             {kCommonDuplex, 2},
                                             {kCommonNup, 4}});
    const std::vector<BYTE> incoming = work;
    ctx_->work->mergeFlags = 0;
    EXPECT_EQ(CommonApply(ctx_, work.data()), 1);
    EXPECT_EQ(work, incoming) << int(present);
    EXPECT_EQ(ctx_->work->mergeFlags, 0u);
  }
}

TEST_F(CommonBlockTest, ResetAndDeviceModes) {
  struct Case {
    BYTE mode;
    int result;           // the device query is absent here: it fails
    bool workIsDefaults;  // else the work devmode is left as it came
  } cases[] = {{kCommonModeDefaults, 1, true},
               {kCommonModeDevice, 0, false},
               {kCommonModeDefaultsAndDevice, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    ItemSetById(ctx_, ItemId::zdmFuncSelectDuplex, 1);
    std::vector<BYTE> work = WorkWith(ctx_, {{kCommonMode, c.mode}, {kCommonPresent, 1}, {kCommonDuplex, 2}});
    const std::vector<BYTE> incoming = work;
    ctx_->work->mergeFlags = 0;
    EXPECT_EQ(CommonApply(ctx_, work.data()), c.result);
    EXPECT_EQ(ctx_->work->mergeFlags, kMergeFromCommonBlock);
    if (c.workIsDefaults) {
      // Full defaults in the context, handed on to the work devmode.
      EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmFuncSelectDuplex), 0);
      EXPECT_EQ(work, std::vector<BYTE>(ctx_->settings, ctx_->settings + kDmTotalSize));
      EXPECT_EQ(std::memcmp(ctx_->settings + kDmOffNcomMark, "NCOMMON", 8), 0);
    } else {
      EXPECT_EQ(work, incoming);
      EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmFuncSelectDuplex), 1);
    }
  }
}

TEST(CommonItemsTest, BitsFollowTheListOrder) {
  ASSERT_EQ(std::size(kCommonItems), 19u);
  for (size_t i = 0; i < std::size(kCommonItems); ++i) {
    EXPECT_EQ(CommonSetItem(nullptr, kCommonItems[i], 0), 1u << i) << kCommonItems[i];
  }
  EXPECT_EQ(CommonSetItem(nullptr, 19, 1), 0u);  // dmCollate is no common item
  EXPECT_EQ(CommonSetItem(nullptr, 0, 1), 0u);
}

// On the built-in model: the rules of the items written run afterwards.
using CommonBlockModelTest = CapsTest;

TEST_F(CommonBlockModelTest, TransactsOfTheWrittenItemsRun) {
  // Duplex on with type 1 in portrait: dmDuplex 3 (bound on the short edge).
  std::vector<BYTE> work = WorkWith(ctx_, {{kCommonPresent, 1}, {kCommonDuplex, 2}});
  ItemWriteIn(work.data(), ItemFindById(ctx_, ItemId::dmOrientation), 1);
  ASSERT_EQ(CommonApply(ctx_, work.data()), 1);
  EXPECT_EQ(ItemReadIn(work.data(), ItemFindById(ctx_, ItemId::zdmFuncSelectDuplex)), 1);
  EXPECT_EQ(ItemReadIn(work.data(), ItemFindById(ctx_, ItemId::zdmDuplexType)), 1);
  EXPECT_EQ(ItemReadIn(work.data(), ItemFindById(ctx_, kItemDuplex)), 3);

  // Staple on: no finisher is installed, so the staple rule switches it off.
  work = WorkWith(ctx_, {{kCommonPresent, 1}, {kCommonStaple, 2}});
  ASSERT_EQ(CommonApply(ctx_, work.data()), 1);
  EXPECT_EQ(ItemReadIn(work.data(), ItemFindById(ctx_, ItemId::zdmFuncSelectStaple)), 0);
  EXPECT_EQ(ItemReadIn(work.data(), ItemFindById(ctx_, ItemId::zdmStapleType)), 0);
}

TEST_F(CommonBlockModelTest, CapabilityBlockOfTheModel) {
  BYTE* dm = ctx_->settings;
  std::memset(dm + kDmOffNcomMember, 0x77, 64);
  CommonBuildCapsBlock(ctx_);
  for (uint32_t i = 0; i < kCommonBlockBytes; ++i) EXPECT_EQ(dm[kDmOffNcomMember + i], 0) << i;
  BYTE expected[kCommonBlockBytes] = {};
  expected[3] = 3;
  expected[7] = 0x03;   // standard tray 0 and the fixed 0x02
  expected[10] = 0x06;  // 600 and 1200 dpi (300 has no bit)
  expected[11] = 1;
  expected[12] = 0x3F;
  expected[13] = 0xFF;  // A3 A4 A5 A6 B4 B5 B6 Letter as output papers
  expected[14] = 0x0F;  // Legal, postcard, half letter, ledger
  expected[17] = 1;
  EXPECT_EQ(std::vector<BYTE>(dm + kDmOffNcomCaps, dm + kDmOffNcomCaps + 32),
            std::vector<BYTE>(expected, expected + 32));

  // A duplex unit, sorting memory and a finisher open more.
  ItemSetById(ctx_, ItemId::zdmSourceOptionTypeDuplex, 1);
  ItemSetById(ctx_, ItemId::zdmPrinterMemory, 160);
  ItemSetById(ctx_, kItemFinisherKD, 1);
  CommonBuildCapsBlock(ctx_);
  expected[1] = 7;
  expected[2] = 0x01;   // sort type 1
  expected[7] = 0x0B;   // trays 0, 2 and 4 (3 has no bit)
  EXPECT_EQ(std::vector<BYTE>(dm + kDmOffNcomCaps, dm + kDmOffNcomCaps + 32),
            std::vector<BYTE>(expected, expected + 32));
}

namespace {
// The one available value the capability step answers for one item.
WORD g_item = 0;
LONG g_value = 0;
int OneValue(DriverContext*, WORD id, LONG* values, int capacity) {
  if (id != g_item) return 0;
  if (values != nullptr && capacity >= 1) values[0] = g_value;
  return 1;
}
int NoMemory(DriverContext*, WORD, LONG*, int) { return -1; }
}  // namespace

TEST_F(CommonBlockModelTest, CapabilityBitOfEachAvailableValue) {
  struct Case {
    WORD item;
    LONG value;
    uint32_t byte;
    BYTE bit;  // 0: the value has no bit
  } cases[] = {
      {119, 1, 2, 0x01},   {119, 4, 2, 0x02},   {119, 6, 2, 0x04},   {119, 0, 2, 0},
      {120, 1, 4, 0x01},   {120, 2, 4, 0x02},   {120, 3, 4, 0x04},   {120, 4, 4, 0},
      {121, 34, 5, 0x01},  {121, 33, 5, 0x02},  {121, 18, 5, 0x04},  {121, 17, 5, 0x08},
      {121, 2, 5, 0x10},   {121, 1, 5, 0x20},   {121, 65, 5, 0x40},  {121, 67, 5, 0x80},
      {121, 66, 6, 0x01},  {121, 50, 6, 0x02},  {121, 49, 6, 0x04},  {121, 0, 5, 0},
      {46, 8, 13, 0x01},   {46, 9, 13, 0x02},   {46, 11, 13, 0x04},  {46, 70, 13, 0x08},
      {46, 12, 13, 0x10},  {46, 13, 13, 0x20},  {46, 88, 13, 0x40},  {46, 1, 13, 0x80},
      {46, 5, 14, 0x01},   {46, 43, 14, 0x02},  {46, 6, 14, 0x04},   {46, 3, 14, 0x08},
      {46, 267, 14, 0x10}, {46, 268, 14, 0x20}, {46, 66, 14, 0x40},  {46, 269, 15, 0x02},
      {46, 1024, 13, 0},
  };
  BYTE* caps = ctx_->settings + kDmOffNcomCaps;
  CtxStepTable().availableValues = OneValue;
  for (const Case& c : cases) {
    g_item = c.item;
    g_value = c.value;
    CommonBuildCapsBlock(ctx_);
    for (uint32_t b : {2u, 4u, 5u, 6u, 13u, 14u, 15u}) {
      EXPECT_EQ(caps[b], b == c.byte ? c.bit : 0) << "item " << c.item << " value " << c.value << " byte " << b;
    }
  }

  // Out of memory: the block stops where it is and both items stay.
  std::memset(ctx_->settings + kDmOffNcomMember, 0x77, 64);
  CtxStepTable().availableValues = NoMemory;
  CommonBuildCapsBlock(ctx_);
  for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(ctx_->settings[kDmOffNcomMember + i], 0x77) << i;
}

TEST_F(CommonBlockModelTest, SquareResolutionsOfTheList) {
  UseFixture("resolution_square.zpd");
  Set(38, 600);
  CommonBuildCapsBlock(ctx_);
  EXPECT_EQ(ctx_->settings[kDmOffNcomCaps + 10], 0x07);  // 400, 600, 1200; 300 has no bit
}
