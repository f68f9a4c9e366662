// The devmode corruptor: malformed devmodes (sizes that lie, a private part
// shorter than claimed, foreign signatures and versions, region starts out
// of range, values out of range) go through copy-in, the conversion request
// and the repair pass. Each buffer is exactly as long as the bytes it really
// has, so under AddressSanitizer any read past them fails the test; the
// result must be a well-formed devmode with repaired values, or an error.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "support/devmode_bytes.h"
#include "repair_fixture.h"
#include "settings/devmode_layout.h"
#include "settings/dm_convert.h"
#include "devmode/dm_defaults.h"
#include "devmode/dm_merge.h"
#include "settings/env_flags.h"
#include "settings/lookup_tables.h"
#include "rules/dm_repair.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/winspool.h"
#include "settings/item_ids.h"

using namespace dmtest;

namespace {

// Item offsets in the devmode (from the catalogue): the test writes hostile
// values straight into the bytes, as an application would.
constexpr uint32_t kOffPresetNo = 370;   // item 37, s8
constexpr uint32_t kOffScaleH = 442;     // item 89, u16
constexpr uint32_t kOffCoverMedia = 870;  // item 404, s16

// A well-formed current devmode of this driver.
std::vector<uint8_t> GoodDevmode() {
  auto dm = MakeDevmode(220, 1016, kDmDriverVersion);
  std::memcpy(dm.data() + kDmOffProductTag, kDmProductTag, 4);
  DmStoreU32(dm.data(), kDmOffPrivSignature, kDmPrivSignature);
  DmStoreU32(dm.data(), kDmOffPrivSize, kDmPrivateSize);
  DmStoreU32(dm.data(), kDmOffPrivVersion, kDmPrivVersion);
  DmWriteRegionOffsets(dm.data());
  DmStoreU8(dm.data(), kOffPresetNo, 1);
  DmStoreU16(dm.data(), kOffScaleH, 100);
  DmStoreU16(dm.data(), kOffCoverMedia, 2);
  return dm;
}

struct Corruption {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> apply;
};

void SetU16(std::vector<uint8_t>& dm, uint32_t off, uint16_t v) { DmStoreU16(dm.data(), off, v); }

const Corruption kCorruptions[] = {
    {"intact", [](auto&) {}},
    {"size_ffff", [](auto& d) { SetU16(d, kDmOffSize, 0xFFFF); }},
    {"size_zero", [](auto& d) { SetU16(d, kDmOffSize, 0); }},
    {"size_72", [](auto& d) { SetU16(d, kDmOffSize, 72); }},
    {"size_221", [](auto& d) { SetU16(d, kDmOffSize, 221); }},
    {"size_212", [](auto& d) { SetU16(d, kDmOffSize, 212); }},
    {"size_188", [](auto& d) { SetU16(d, kDmOffSize, 188); }},
    {"size_188_extra_ffff", [](auto& d) { SetU16(d, kDmOffSize, 188); SetU16(d, kDmOffDriverExtra, 0xFFFF); }},
    {"extra_ffff", [](auto& d) { SetU16(d, kDmOffDriverExtra, 0xFFFF); }},
    {"extra_1017", [](auto& d) { SetU16(d, kDmOffDriverExtra, 1017); }},
    {"extra_1015", [](auto& d) { SetU16(d, kDmOffDriverExtra, 1015); }},
    // The private part really is 100 bytes and says so; the header inside
    // it still claims 1016.
    {"truncated_private", [](auto& d) { SetU16(d, kDmOffDriverExtra, 100); d.resize(320); }},
    {"public_only", [](auto& d) { SetU16(d, kDmOffDriverExtra, 0); d.resize(220); }},
    {"form351_short", [](auto& d) { SetU16(d, kDmOffSize, 188); SetU16(d, kDmOffDriverExtra, 40); d.resize(228); }},
    {"spec_version_garbage", [](auto& d) { SetU16(d, kDmOffSpecVersion, 0x9999); }},
    {"spec_version_zero_odd_size", [](auto& d) { SetU16(d, kDmOffSpecVersion, 0); SetU16(d, kDmOffSize, 200); }},
    {"spec_351_odd_size", [](auto& d) { SetU16(d, kDmOffSpecVersion, 0x320); SetU16(d, kDmOffSize, 0xFFF0); }},
    {"driver_version_3ff", [](auto& d) { SetU16(d, kDmOffDriverVersion, 0x3FF); }},
    {"product_tag_wrong", [](auto& d) { std::memcpy(d.data() + kDmOffProductTag, "XXXX", 4); }},
    {"priv_signature_wrong", [](auto& d) { DmStoreU32(d.data(), kDmOffPrivSignature, 0xDEADBEEF); }},
    {"priv_size_huge", [](auto& d) { DmStoreU32(d.data(), kDmOffPrivSize, 0xFFFFFFFF); }},
    {"priv_version_zero", [](auto& d) { DmStoreU32(d.data(), kDmOffPrivVersion, 0); }},
    {"priv_version_older_minor", [](auto& d) { DmStoreU32(d.data(), kDmOffPrivVersion, 320); }},
    {"priv_version_newer", [](auto& d) { DmStoreU32(d.data(), kDmOffPrivVersion, 399); }},
    {"model_code_other", [](auto& d) { DmStoreU8(d.data(), kDmOffModelCode, 91); }},
    {"variant_byte_1", [](auto& d) { DmStoreU8(d.data(), kDmOffDriverType, 1); }},
    {"public_fields_hostile", [](auto& d) {
       DmStoreU32(d.data(), kDmOffFields, 0xFFFFFFFF);
       for (uint32_t off = kDmOffOrientation; off < kDmOffFormName; off += 2) SetU16(d, off, 0x8001);
       for (uint32_t i = 0; i < kDmFormNameChars; ++i) SetU16(d, kDmOffFormName + 2 * i, 'Z');
       for (uint32_t off = kDmOffICMMethod; off <= kDmOffDitherType; off += 4) DmStoreU32(d.data(), off, 0x80000001); }},
    {"custom_paper_tiny", [](auto& d) {
       DmStoreU32(d.data(), kDmOffFields, DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH);
       SetU16(d, kDmOffPaperSize, 256); SetU16(d, kDmOffPaperLength, 1); SetU16(d, kDmOffPaperWidth, 1); }},
    {"region_starts_ffff", [](auto& d) {
       SetU16(d, kDmOffRegion1Start, 0xFFFF); SetU16(d, kDmOffRegion2Start, 0xFFFF);
       SetU16(d, kDmOffRegion3Start, 0xFFFF); }},
    {"region_starts_swapped", [](auto& d) {
       SetU16(d, kDmOffRegion1Start, 6500); SetU16(d, kDmOffRegion3Start, 0); }},
    {"values_out_of_range", [](auto& d) {
       DmStoreU8(d.data(), kOffPresetNo, 0x9C);  // -100
       SetU16(d, kOffScaleH, 60000);
       SetU16(d, kOffCoverMedia, 100); }},
    {"values_disabled", [](auto& d) { SetU16(d, kOffCoverMedia, 3); SetU16(d, kOffScaleH, 24); }},
    {"private_all_ff", [](auto& d) { std::memset(d.data() + 220, 0xFF, 1016); }},
    {"private_all_zero", [](auto& d) { std::memset(d.data() + 220, 0, 1016); }},
    {"everything_ff", [](auto& d) { std::memset(d.data(), 0xFF, d.size()); }},
    {"everything_zero", [](auto& d) { std::memset(d.data(), 0, d.size()); }},
};

class CorruptorTest : public RepairTest, public ::testing::WithParamInterface<Corruption> {
 protected:
  // The context's devmode as a fresh work devmode of the current form.
  void ResetContextDevmode() {
    BYTE* dm = CtxGetDevmode(ctx_);
    const auto good = GoodDevmode();
    std::memcpy(dm, good.data(), good.size());
  }
  void ExpectWellFormedContextDevmode() {
    const BYTE* dm = CtxGetDevmode(ctx_);
    EXPECT_EQ(DmLoadU16(dm, kDmOffSize), 220);
    EXPECT_EQ(DmLoadU16(dm, kDmOffDriverExtra), 1016);
    EXPECT_EQ(DmLoadU16(dm, kDmOffSpecVersion), 0x401);
    EXPECT_EQ(DmLoadU16(dm, kDmOffDriverVersion), kDmDriverVersion);
    EXPECT_TRUE(DmRegionOffsetsValid(dm));
  }
};

TEST_P(CorruptorTest, ConversionAndRepairStayInBounds) {
  auto bad = GoodDevmode();
  GetParam().apply(bad);

  // Copy-in into the context's devmode, then the pass after a merge.
  ResetContextDevmode();
  DmCopyInDevmode(bad.data(), CtxGetDevmode(ctx_));
  ExpectWellFormedContextDevmode();
  ctx_->work->mergeFlags = 0;
  DmRunRepairPass(CtxGetDevmode(ctx_), ctx_, kDmPassMerge);
  ExpectWellFormedContextDevmode();
  for (WORD id : {WORD{89}, WORD{404}}) {
    EXPECT_EQ(DmCheckItem(id, static_cast<LONG>(ItemGetById(ctx_, id)), ctx_), 1) << id;
  }
  const LONG preset = static_cast<LONG>(ItemGetById(ctx_, ItemId::zdmPresetNo));
  EXPECT_TRUE((preset >= -1 && preset <= 127) || preset == 0) << preset;

  // The conversion request in each mode, into buffers of the exact size.
  for (DWORD mode : {DWORD{CDM_CONVERT}, DWORD{CDM_CONVERT351}, DWORD{CDM_DRIVER_DEFAULT}}) {
    const size_t n = mode == CDM_CONVERT351 ? kDmConvert351Size : kDmDriverDefaultSize;
    auto out = MakeTarget(n, 220, 1016, kDmDriverVersion, 0x401);
    DWORD size = static_cast<DWORD>(n);
    SetLastError(0);
    const int ret = DmConvertDevModeCore(u"P", bad.data(), out.data(), &size, mode);
    if (ret == 0) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
      continue;
    }
    EXPECT_LE(size, n);
    if (ret == 1) {
      const WORD outSize = DmLoadU16(out.data(), kDmOffSize);
      EXPECT_TRUE(outSize == 188 || outSize == 220) << outSize;
      EXPECT_EQ(DmLoadU16(out.data(), kDmOffDriverExtra), 1016);
      EXPECT_EQ(DmSpecVersionOfSize(out.data()), DmLoadU16(out.data(), kDmOffSpecVersion));
    }
  }

  // Copy-out to a hostile caller template: whatever it claims, the output
  // is never larger than the context's own devmode.
  auto out = std::vector<uint8_t>(kDmTotalSize, kCanary);
  DmCopyOutDevmode(CtxGetDevmode(ctx_), bad.data(), out.data(), ctx_);
  EXPECT_LE(size_t{DmLoadU16(out.data(), kDmOffSize)} + DmLoadU16(out.data(), kDmOffDriverExtra),
            out.size());
}

// The merge takes every malformed devmode into the context: the result is
// this driver's current layout with its public fields within their ranges.
TEST_P(CorruptorTest, MergeGivesAValidDevmode) {
  auto bad = GoodDevmode();
  DmStoreU8(bad.data(), kDmOffModelCode, kDmModelCode);
  DmStoreU8(bad.data(), kDmOffDriverType, 0);
  GetParam().apply(bad);
  for (DWORD flags : {DWORD{kMergeInBuffer}, DWORD{0x10008}, DWORD{0x1000008}, DWORD{kMergeDocProps | kMergePrompt},
                      DWORD{0x4000008}, DWORD{0x40080008}}) {
    SCOPED_TRACE(testing::Message() << std::hex << flags);
    // The context's own settings are this build's: model code and a form
    // name of its own.
    ResetContextDevmode();
    DmStoreU8(CtxGetDevmode(ctx_), kDmOffModelCode, kDmModelCode);
    DmStoreU8(CtxGetDevmode(ctx_), kDmOffDriverType, 0);
    std::memset(CtxGetDevmode(ctx_) + kDmOffFormName, 0, 64);
    std::memcpy(CtxGetDevmode(ctx_) + kDmOffFormName, u"A4", 4);
    ASSERT_TRUE(DmMergeInput(ctx_, bad.data(), flags));
    ExpectWellFormedContextDevmode();
    const BYTE* dm = CtxGetDevmode(ctx_);
    EXPECT_TRUE(DmPrivateIsSameLayout(dm));
    EXPECT_GE(DmGetPrivVersion(dm), kDmPrivVersion);
    const LONG orientation = DmLoadI16(dm, kDmOffOrientation);
    EXPECT_TRUE(orientation == 1 || orientation == 2) << orientation;
    const LONG scale = DmLoadI16(dm, kDmOffScale);
    EXPECT_TRUE(scale >= 1 && scale <= 1000) << scale;
    const LONG copies = DmLoadI16(dm, kDmOffCopies);
    EXPECT_TRUE(copies >= 1 && copies <= 999) << copies;
    EXPECT_EQ(DmLoadU32(dm, kDmOffFields) & DM_SCALE, 0u);
    EXPECT_EQ(DmLoadI16(dm, kDmOffYResolution), DmLoadI16(dm, kDmOffPrintQuality));
    EXPECT_TRUE(ItemIsValidValue(14, DmLoadI16(dm, kDmOffPrintQuality))) << DmLoadI16(dm, kDmOffPrintQuality);
    EXPECT_LT(DmFieldTextLength(reinterpret_cast<const WCHAR*>(dm + kDmOffFormName), 64), kDmFormNameChars);
    // With 0x80000 a value that only the rules disable stays (404: 3).
    EXPECT_EQ(DmCheckItem(89, static_cast<LONG>(ItemGetById(ctx_, ItemId::zdmScaleH)), ctx_), 1);
    const LONG media = static_cast<LONG>(ItemGetById(ctx_, ItemId::zdmCoverMediaType));
    if (!((flags & kMergeKeepDisabled) && media == 3)) {
      EXPECT_EQ(DmCheckItem(404, media, ctx_), 1) << media;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, CorruptorTest, ::testing::ValuesIn(kCorruptions),
                         [](const auto& info) { return std::string(info.param.name); });

// Targets whose own header lies: the buffer size given decides, never the
// header alone.
TEST(CorruptTarget, LyingTargetHeader) {
  const auto src = GoodDevmode();
  const struct {
    uint16_t size, extra;
  } cases[] = {{0xFFFF, 0xFFFF}, {220, 0xFFFF}, {0xFFFF, 0}, {0, 0}, {71, 0}, {220, 1017}};
  for (const auto& c : cases) {
    auto tgt = MakeTarget(1236, c.size, c.extra, kDmDriverVersion, 0x401);
    DWORD size = 1236;
    SetLastError(0);
    const int ret = DmConvertDevModeCore(u"P", src.data(), tgt.data(), &size, CDM_CONVERT);
    if (size_t{c.size} + c.extra > 1236 || c.size < 72) {
      EXPECT_EQ(ret, 0) << c.size << "/" << c.extra;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
  }
}

}  // namespace
