// Build constants (ModelRecord, switches, companion files) and the
// environment-flag and fixed-field accessors of the devmode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/build_constants.h"
#include "settings/env_flags.h"
#include "settings/item_names.h"
#include "settings/item_table.h"

namespace {

// Pins the constants built into the driver and the byte layout of the devmode accessors, so that a
// changed value or moved field fails here. The constants are read through their getters and
// compared with literals or shared constants. The accessor tests work on raw buffers of
// kDmTotalSize bytes, writing through a setter or straight at an offset and reading back through
// the getters. S turns a null string into an empty one, so a missing name shows as a failed
// comparison and not as a crash.
std::u16string S(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(); }

TEST(BuildConstants, ModelRecordValues) {
  const ModelRecord* m = TabGetModelRecord();
  EXPECT_EQ(m->specVersion, 0x0401);
  EXPECT_EQ(m->driverVersion, 0x0400);
  EXPECT_EQ(S(m->printerIniName), u"zemaprinter.ini");
  EXPECT_EQ(S(m->portDllName), u"zemaport.dll");
  EXPECT_EQ(m->defaultFields, 0x7F03u);
  EXPECT_EQ(m->maxCopies, 999);
  EXPECT_EQ(m->orientationRotation, 90u);
  EXPECT_EQ(m->defaultResolution, 600u);
  const int16_t defaults[13] = {1, 9, 0, 0, 100, 1, 7, 600, 1, 1, 600, 3, 0};
  // The position is part of the expectation, and the index is printed so that a failure names the
  // slot.
  for (int i = 0; i < 13; ++i) EXPECT_EQ(m->publicDefaults[i], defaults[i]) << i;
  EXPECT_EQ(S(m->defaultFormName), u"A4");
  EXPECT_EQ(m->privSignature, kDmPrivSignature);
  EXPECT_EQ(m->privVersion, kDmPrivVersion);
  EXPECT_EQ(m->modelCode, kDmModelCode);
  EXPECT_EQ(m->driverType, 0);
  EXPECT_EQ(m->dstResolutionW, 600);
  EXPECT_EQ(m->dstResolutionH, 600);
  EXPECT_EQ(S(m->cdcVersion), u"01.00");
  EXPECT_EQ(S(m->fallbackDriverName), u"JP");
  EXPECT_EQ(S(m->driverIniName), u"zemadriver.ini");
  EXPECT_EQ(S(m->sharedDllName), u"norvashared.dll");
  EXPECT_EQ(S(m->apiDllName), u"zemaexc.DLL");
  EXPECT_EQ(m->pointer29, nullptr);
  EXPECT_EQ(S(m->modelResDllName), u"zemamodelres.dll");
  EXPECT_EQ(S(m->driverVersionText), u"9.00");
  EXPECT_EQ(m->settingsFileVersion, 322u);
  EXPECT_EQ(m->customWidthMin, 3022);
  EXPECT_EQ(m->customWidthMax, 14408);
  EXPECT_EQ(m->customLengthMin, 6992);
  EXPECT_EQ(m->customLengthMax, 59528);
  EXPECT_EQ(S(m->installIniName), u"norvainst.ini");
  // An assertion that stops the test, since the next lines read entry 0.
  ASSERT_EQ(m->models->count, 1);
  EXPECT_EQ(S(m->models->entries[0].driverName), u"TERVOX MODELC ZEMA");
  EXPECT_EQ(m->models->entries[0].modelFlags, 1u);
}

TEST(BuildConstants, SwitchAnswers) {
  // Each answer is taken while the array is built; what only labels a failure.
  struct Case { BOOL got; BOOL want; const char* what; };
  const Case cases[] = {
      {SysIsFeatureOn(nullptr, 0), 1, "feature 0"}, {SysIsFeatureOn(nullptr, 5), 1, "feature 5"},
      {SysIsFeatureOn(nullptr, 6), 0, "feature 6"}, {SysIsFeatureOn(nullptr, 0xFFFF), 0, "feature -1"},
      {SysIsFeatureBuilt(7), 1, "bit 7"},   {SysIsFeatureBuilt(0), 0, "bit 0"},
      {SysIsFeatureBuilt(2), 0, "bit 2"},   {SysIsFeatureBuilt(13), 1, "bit 13"},
      {SysIsFeatureBuilt(9), 0, "bit 9"},   {SysIsFeatureBuilt(64), 0, "bit 64"},
      {SysIsSwitchOn(0), 0, "switch 0"},    {SysIsSwitchOn(1), 1, "switch 1"},
      {SysIsSwitchOn(8), 0, "switch 8"},    {SysIsSwitchOn(9), 0, "switch 9"},
      {SysIsJobControlOn(), 1, "job control"}, {SysIsUserCodeProviderOn(), 0, "provider"},
      {SysUseSingleTrayMark(), 0, "single tray mark"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // 0x3D80 has bits 7, 8 and 10 to 13 set, which is why bits 7 and 13 answer 1 above and bits 0, 2
  // and 9 answer 0. Bit 64 lies outside the bitmap and must also answer 0.
  static_assert(kFeatureBitmap == 0x3D80);
  static_assert(kBuildFlags == 2);
  // Also requires SysIsFeatureBuilt to stay usable in constant expressions.
  static_assert(SysIsFeatureBuilt(8) && !SysIsFeatureBuilt(23));
}

TEST(BuildConstants, DriverFilesAndModelCode) {
  std::vector<std::u16string> kind2, kind1;
  // The table ends at a row of kind 0. Kinds other than 2 are gathered in kind1, so a new kind
  // would upset its count.
  for (const DriverFileRow* r = TabGetDriverFiles(); r->kind != 0; ++r) {
    (r->kind == 2 ? kind2 : kind1).push_back(S(r->fileName));
  }
  // The sizes are asserted first because index 14 is read below.
  ASSERT_EQ(kind2.size(), 15u);
  ASSERT_EQ(kind1.size(), 15u);
  // Row order is pinned as well: norvainst.dll is second in kind 2 but last in kind 1.
  EXPECT_EQ(kind2[1], u"norvainst.dll");
  EXPECT_EQ(kind1[1], u"zemamodelres.dll");
  EXPECT_EQ(kind1[14], u"norvainst.dll");
  EXPECT_STREQ(TabGetDefaultModelCode(0), "a5f1060006c025");
  EXPECT_STREQ(TabGetDefaultModelCode(1), "a5f1060006c025");
}

TEST(EnvFlags, EachSetterTouchesOnlyItsByte) {
  // In each row the item id is the byte offset less 513, for example 1219 and 706.
  struct Case { void (*set)(void*, uint32_t); uint8_t (*get)(const void*); uint32_t offset; uint16_t item; };
  const Case cases[] = {
      {DmSetEnvUserDefault, DmGetEnvUserDefault, 1219, 706},
      {DmSetEnvOsLevel, DmGetEnvOsLevel, 1220, 707},
      {DmSetEnvDefaultZstOk, DmGetEnvDefaultZstOk, 1221, 708},
      {DmSetEnvAdminUserCode, DmGetEnvAdminUserCode, 1222, 709},
      {DmSetEnvBidiValid, DmGetEnvBidiValid, 1223, 710},
      {DmSetEnvReadOnly, DmGetEnvReadOnly, 1224, 711},
      {DmSetEnvConnection, DmGetEnvConnection, 1227, 714},
      {DmSetEnvPrinterDefaults, DmGetEnvPrinterDefaults, 1231, 718},
      {DmSetEnvTerminalServer, DmGetEnvTerminalServer, 1233, 720},
      {DmSetEnvAdmin, DmGetEnvAdmin, 1234, 721},
      {DmSetEnvBidiFunc, DmGetEnvBidiFunc, 1235, 722},
  };
  for (const Case& c : cases) {
    // A fresh buffer for each setter, filled with a non-zero pattern so that a stray zero written
    // to a neighbour shows up.
    std::vector<uint8_t> dm(kDmTotalSize, 0x5A);
    const std::vector<uint8_t> before = dm;
    // 0x1C3 is cut to 0xC3; a wider store would put 0x01 over the 0x5A of the next byte.
    c.set(dm.data(), 0x1C3);  // only the low byte is stored
    EXPECT_EQ(c.get(dm.data()), 0xC3) << c.offset;
    for (uint32_t b = 0; b < kDmTotalSize; ++b) {
      if (b != c.offset) {
        ASSERT_EQ(dm[b], before[b]) << "setter of " << c.offset << " wrote " << b;
      }
    }
    EXPECT_EQ(ItemFindStaticById(c.item)->offset, c.offset);  // the catalogue agrees
  }
}

TEST(EnvFlags, FixedFieldAccessors) {
  std::vector<uint8_t> dm(kDmTotalSize, 0);
  // The value has bit 16 set, so a field or getter of 16 bits would lose it.
  DmSetHidden2Func(dm.data(), 0x00010080);
  EXPECT_EQ(DmGetHidden2Func(dm.data()), 0x00010080u);
  DmSetSupportJobComplete(dm.data(), 1);
  // The flag is passed as 2, already in the place of bit 1; joined with bit 0 from the call
  // before, the word reads 3.
  DmSetSupportJobErr(dm.data(), 2);
  EXPECT_EQ(DmGetSupportFunc2Select(dm.data()), 3u);
  DmSetSupportJobErr(dm.data(), 0);  // clears bit 1, keeps bit 0
  EXPECT_EQ(DmGetSupportFunc2Select(dm.data()), 1u);
  // The argument is masked and not tested for non-zero, so 2 clears bit 0.
  DmSetSupportJobComplete(dm.data(), 2);  // bit 0 of 2 is 0
  EXPECT_EQ(DmGetSupportFunc2Select(dm.data()), 0u);
  DmSetQualityFunc(dm.data(), 0x12000);
  EXPECT_EQ(DmGetQualityFunc(dm.data()), 0x2000);
  // A 32-bit store of 0x12000 from 576 would leave 1 in this byte.
  EXPECT_EQ(dm[578], 0);  // the 16-bit word ends at 577
  DmSetFrontFunc(dm.data(), 0x100);
  EXPECT_EQ(DmGetFrontFunc(dm.data()), 0x100u);
  DmSetLockPrnMethod(dm.data(), 9);
  EXPECT_EQ(DmGetLockPrnMethod(dm.data()), 9);
  // These bytes are written directly, so the getters' offsets are checked without help from a
  // setter that might share the same mistake.
  dm[368] = 90;
  dm[810] = 1;
  dm[811] = 2;
  dm[446] = 4;
  DmStoreU16(dm.data(), kDmOffColor, 0xFFFF);
  EXPECT_EQ(DmGetMachineId(dm.data()), 90);
  EXPECT_EQ(DmGetMachineType(dm.data()), 1);
  EXPECT_EQ(DmGetDriverType(dm.data()), 2);
  EXPECT_EQ(DmGetNupPostKind(dm.data()), 4);
  // All sixteen bits set must read as -1, so the getter has to return the word as signed.
  EXPECT_EQ(DmGetColor(dm.data()), -1);
}

}  // namespace
