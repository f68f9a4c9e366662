// The context forms of the build tables: environment flags on a context's
// devmode, the model code, balance macro and one-step rules, the PJL table
// of the context's driver, finisher trays and the private header writer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "settings/build_constants.h"
#include "settings/devmode_layout.h"
#include "support/context_fixture.h"
#include "settings/env_flags.h"
#include "settings/lookup_tables.h"
#include "devmode/model_pjl_tables.h"
#include "settings/item_ids.h"

namespace {

// Writes items or a driver name into the fixture's context, calls a lookup or writer that takes
// the context, and checks the table row chosen or the bytes stored. The driver name slot selects
// the model data in the model code and PJL tests, so they replace it directly rather than creating
// another context. Environment flags and their items are two views of the same settings buffer,
// and the tests read through one what was written through the other.
class ContextTablesTest : public EngineTest {
 protected:
  void SetDriverName(const char16_t* name) {
    WorkArea* wa = CtxWork(ctx_);
    ASSERT_NE(wa, nullptr);
    // Clearing the whole slot first keeps the tail of a longer earlier name from staying behind a
    // shorter one, and since the copy stops one character early the last place stays a terminator.
    std::memset(wa->driverName, 0, sizeof wa->driverName);
    for (int i = 0; name[i] != 0 && i < kDriverNameChars - 1; ++i) wa->driverName[i] = name[i];
  }
  // This item's value is the address of its text, so it is read as a pointer and copied into a
  // string before the next set can change it.
  std::string Other() { return reinterpret_cast<const char*>(ItemGetById(ctx_, ItemId::zdmOther)); }
};

TEST_F(ContextTablesTest, EnvironmentFlagsLandOnTheContextDevmode) {
  ASSERT_NE(ctx_->settings, nullptr);
  // The snapshot is taken before the first setter, so the byte loop below can tell what the
  // setters touched.
  const std::vector<BYTE> before(ctx_->settings, ctx_->settings + kDmSettingsBufferSize);
  CtxSetEnvAdmin(ctx_, 1);
  CtxSetEnvOsLevel2(ctx_);
  CtxSetEnvBidiFunc(ctx_, 0x18);
  CtxSetEnvKaveloInstalledOn(ctx_);
  EXPECT_EQ(CtxGetEnvAdmin(ctx_), 1);
  EXPECT_EQ(CtxGetEnvOsLevel(ctx_), 2);
  EXPECT_EQ(CtxGetEnvBidiFunc(ctx_), 0x18);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmAdmin), 1);   // the same bytes as items 721,
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmOSKind), 2);   // 707,
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmKVInstalled), 1);   // 717
  for (uint32_t b = 0; b < kDmSettingsBufferSize; ++b) {
    // These four offsets are the bytes the setters may change; a setter writing wider than its
    // field would alter a neighbour and fail the comparison.
    if (b == 1220 || b == 1230 || b == 1234 || b == 1235) continue;
    ASSERT_EQ(ctx_->settings[b], before[b]) << b;
  }
  CtxSetEnvKaveloInstalledOff(ctx_);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmKVInstalled), 0);
  EXPECT_EQ(CtxGetEnvAdmin(nullptr), 0);  // no context, no flags
  CtxSetEnvAdmin(nullptr, 1);
}

TEST_F(ContextTablesTest, ModelCodeFollowsTheDriverName) {
  // Starting from an empty text makes a call that stores nothing visible as an empty result.
  ItemSetById(ctx_, ItemId::zdmOther, 0);
  SetDriverName(u"");      // creation filled the slot; empty it again
  ItemSetModelCode(ctx_);  // no driver name: nothing stored
  EXPECT_EQ(Other(), "");
  SetDriverName(u"NORVA MODELA ZEMA");
  ItemSetModelCode(ctx_);
  EXPECT_EQ(Other(), "a5f1020006c013");
  SetDriverName(u"TERVOX MODELC ZEMA");
  ItemSetModelCode(ctx_);
  EXPECT_EQ(Other(), "a5f1060006c025");
}

TEST_F(ContextTablesTest, BalanceMacro) {
  // Resolutions 600 and 200 give 17, while 1200 and 150 give 18. A set resolution lock or a user
  // macro keeps the value that was there.
  struct Case { LONG lock; LONG userMacro; int32_t dpi; LONG want; };
  const Case cases[] = {{0, 0, 600, 17}, {0, 0, 200, 17}, {0, 0, 1200, 18}, {0, 0, 150, 18},
                        {1, 0, 600, 5},  {0, 1, 1200, 5}};
  for (const Case& c : cases) {
    // 5 is neither of the two results, so finding it afterwards means the function left the item
    // alone.
    ItemSetById(ctx_, ItemId::zdmBalanceMacro, 5);
    ItemSetById(ctx_, ItemId::zdmLock000InfoBitResolution, c.lock);
    ItemSetById(ctx_, ItemId::zdmUseUserMacro, c.userMacro);
    ItemPickBalanceMacro(c.dpi, ctx_);
    EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmBalanceMacro), c.want) << c.lock << c.userMacro << " " << c.dpi;
  }
}

TEST_F(ContextTablesTest, OneStepOptionOnlyRaises) {
  // A code maps to a number that depends on the address: 105 and 106 give 1 and 2 for address 1,
  // but 3 and 4 for address 0. The number is stored when it is higher than the state, so 105 with
  // state 2 stays at 2. A want of 0 marks a row where nothing applies.
  struct Case { LONG address; uint16_t item; int32_t code; uint32_t state; uint32_t want; };
  const Case cases[] = {
      {.address = 1, .item = 10023, .code = 105, .state = 0, .want = 1},
      {.address = 1, .item = 10023, .code = 106, .state = 1, .want = 2},
      {.address = 1, .item = 10023, .code = 106, .state = 0, .want = 2},
      {.address = 1, .item = 10023, .code = 105, .state = 2, .want = 2},
      {.address = 1, .item = 10023, .code = 105, .state = 1, .want = 1},
      {.address = 0, .item = 10023, .code = 105, .state = 1, .want = 3},
      {.address = 0, .item = 10023, .code = 106, .state = 3, .want = 4},
      {.address = 0, .item = 10023, .code = 105, .state = 4, .want = 4},
      {.address = 2, .item = 10023, .code = 105, .state = 0, .want = 0},
      {.address = 1, .item = 10014, .code = 105, .state = 0, .want = 0},
      {.address = 1, .item = 10023, .code = 104, .state = 0, .want = 0},
  };
  for (const Case& c : cases) {
    ItemSetById(ctx_, ItemId::zdmAddressType, c.address);
    ItemSetById(ctx_, ItemId::zdm1StepOptionNum, 0);
    uint32_t state = c.state;
    ItemSet1StepOptionNum(c.item, c.code, &state, ctx_);
    // An equal number is no change either: with state 1 and want 1 the state stays 1 and the
    // option item keeps its 0.
    const bool changed = c.want != c.state && c.want != 0;
    EXPECT_EQ(state, changed ? c.want : c.state) << c.address << "/" << c.code << "/" << c.state;
    EXPECT_EQ(static_cast<uint32_t>(ItemGetById(ctx_, ItemId::zdm1StepOptionNum)), changed ? c.want : 0u);
  }
  ItemSet1StepOptionNum(10023, 105, nullptr, ctx_);  // no state: nothing to do
}

TEST_F(ContextTablesTest, PjlTableAndCountFromTheContext) {
  EXPECT_EQ(CapsGetModelPjlTable(nullptr)->count, 39);
  EXPECT_EQ(CapsGetModelPjlTable(ctx_)->count, 39);  // no driver name: default
  SetDriverName(u"TERVOX MODELC ZEMA");
  EXPECT_EQ(CapsGetModelPjlTable(ctx_)->count, 42);
  ItemSetById(ctx_, ItemId::wdmModelType, 4);
  EXPECT_EQ(CapsGetModelPjlCount(ctx_), 42);
  // The driver name is unchanged, yet the count falls from 42 to 39, so the count also depends on
  // the model type item.
  ItemSetById(ctx_, ItemId::wdmModelType, 2);
  EXPECT_EQ(CapsGetModelPjlCount(ctx_), 39);
}

TEST_F(ContextTablesTest, FinisherTraysFromItems) {
  // With no finisher option set the answer is still a record, marked by -1, so callers test
  // optionItem and not a null pointer.
  EXPECT_EQ(TabFindFinisherTrays(ctx_)->optionItem, -1);
  ItemSetById(ctx_, ItemId::zdmOutputOption2TypeFIN2EU, 1);
  ItemSetById(ctx_, ItemId::zdmOutputOption2TypeFIN4EU, 1);
  // Two options are set at once and a single record answers for both.
  EXPECT_EQ(TabFindFinisherTrays(ctx_)->optionItem, 10091);
  EXPECT_FALSE(TabIsInStandardSizeList(ctx_, 9));
}

TEST_F(ContextTablesTest, PrivateHeaderFromTheModelRecord) {
  // Zeroed buffers let the two results be compared whole at the end, including bytes the writer
  // leaves alone.
  std::vector<BYTE> dm(kDmTotalSize, 0);
  DmWritePrivateHeader(dm.data(), ctx_);
  // The private part begins right behind the 220-byte public part, and its first four bytes are
  // this text.
  EXPECT_EQ(std::memcmp(&dm[220], "ZEMA", 4), 0);
  EXPECT_EQ(DmLoadU32(dm.data(), kDmOffPrivSignature), kDmPrivSignature);
  EXPECT_EQ(DmLoadU32(dm.data(), kDmOffPrivSize), 1016u);
  EXPECT_EQ(DmLoadU32(dm.data(), kDmOffPrivVersion), 322u);
  EXPECT_TRUE(DmRegionOffsetsValid(dm.data()));
  std::vector<BYTE> dm2(kDmTotalSize, 0);
  // Without a context the writer must produce the same bytes as with this one.
  DmWritePrivateHeader(dm2.data(), nullptr);
  EXPECT_EQ(dm, dm2);
}

}  // namespace
