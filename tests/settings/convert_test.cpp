// Size-version conversion of devmodes: the conversion request's answers
// (return value, last error, reported size, bytes written) and the copies
// into and out of a context. Buffers are exactly as large as their devmode
// claims, so under AddressSanitizer a read or write past a form's end fails.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/devmode_bytes.h"
#include "settings/context.h"
#include "settings/context_cache.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "settings/dm_convert.h"
#include "settings/item_store.h"
#include "support/context_fixture.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/winspool.h"
#include "settings/item_ids.h"

using namespace dmtest;

namespace {

// Runs devmodes through three paths: conversion between size versions, copy into the driver's own
// form and copy out into a caller's form. MakeDevmode builds a source with the sizes and version a
// row names, and MakeTarget a buffer whose bytes outside the header hold a canary value. After a
// call a byte therefore shows whether it came from the source or was left alone, and rows state
// how many public and private bytes should have been copied. This constant is put in as the last
// error beforehand, so that an unchanged error can be told from one the call set.
constexpr DWORD kNoError = 0x7777;  // last error before each call

struct CoreCase {
  const char* name;
  // The private part starts at srcSize and is srcExtra bytes long, so a source of 220 and 1016
  // takes 1236 bytes.
  uint16_t srcSize, srcExtra, srcVer;
  size_t tgtBuffer;  // 0 = no target
  uint16_t tgtSize, tgtExtra, tgtVer, tgtSpec;
  // This is the size the caller reports, kept apart from tgtBuffer so that a row without a target
  // can still claim 5000 bytes.
  DWORD sizeIn;
  DWORD mode;
  // Expected answer.
  int ret;
  // kNoError here means that the call must leave the last error as it was.
  DWORD err;
  // The size handed back depends on the mode. The 3.51 and default modes report the bytes needed,
  // so 1203 comes back as 1204 and 1235 as 1236. A failed plain conversion leaves the caller's
  // number, so 1235 stays 1235.
  DWORD sizeOut;
  // Expected target: header fields and how many public/private bytes came
  // from the source (0/0: the target is untouched).
  uint16_t wantSpec, wantSize, wantVer, wantExtra;
  // Copied bytes can be fewer than the form holds: from 188 to 220, public bytes 0 to 187 come
  // from the source and 188 to 219 keep the canary. Zero in both with a non-zero wantSize means
  // that the header was written before the call refused the source.
  size_t pubCopied, privCopied;
};

// A field a row leaves out is 0: no target buffer, no target header, the
// target untouched.
const CoreCase kCoreCases[] = {
    // The 3.51 form: a 188-byte header with driver version 0x350 and the
    // whole private part behind it; one byte less and the needed size comes back.
    {.name = "to351_exact", .srcSize = 220, .srcExtra = 1016, .srcVer = 0x400,
     .tgtBuffer = 1204, .sizeIn = 1204, .mode = CDM_CONVERT351,
     .ret = 1, .err = kNoError, .sizeOut = 1204,
     .wantSpec = 0x320, .wantSize = 188, .wantVer = 0x350, .wantExtra = 1016,
     .pubCopied = 188, .privCopied = 1016},
    {.name = "to351_large_buffer", .srcSize = 220, .srcExtra = 1016, .srcVer = 0x400,
     .tgtBuffer = 1300, .sizeIn = 1300, .mode = CDM_CONVERT351,
     .ret = 1, .err = kNoError, .sizeOut = 1204,
     .wantSpec = 0x320, .wantSize = 188, .wantVer = 0x350, .wantExtra = 1016,
     .pubCopied = 188, .privCopied = 1016},
    {.name = "to351_one_short", .srcSize = 220, .srcExtra = 1016, .srcVer = 0x400,
     .tgtBuffer = 1203, .sizeIn = 1203, .mode = CDM_CONVERT351,
     .ret = 0, .err = ERROR_INSUFFICIENT_BUFFER, .sizeOut = 1204},
    {.name = "to351_no_target", .srcSize = 220, .srcExtra = 1016, .srcVer = 0x400,
     .sizeIn = 5000, .mode = CDM_CONVERT351,
     .ret = 0, .err = ERROR_INSUFFICIENT_BUFFER, .sizeOut = 1204},
    {.name = "to351_from_212_refused", .srcSize = 212, .srcExtra = 1016, .srcVer = 0x400,
     .tgtBuffer = 1204, .sizeIn = 1204, .mode = CDM_CONVERT351,
     .ret = 0, .err = ERROR_INVALID_PARAMETER, .sizeOut = 1204,
     .wantSpec = 0x320, .wantSize = 188, .wantVer = 0x350, .wantExtra = 1016},
    // Driver default: the caller supplies it; nothing is written.
    {.name = "default_exact", .srcSize = 220, .srcExtra = 1016, .srcVer = 0x400,
     .tgtBuffer = 1236, .tgtSize = 220, .tgtExtra = 1016, .tgtVer = 0x400, .tgtSpec = 0x401,
     .sizeIn = 1236, .mode = CDM_DRIVER_DEFAULT,
     .ret = 2, .err = kNoError, .sizeOut = 1236},
    {.name = "default_one_short", .srcSize = 220, .srcExtra = 1016, .srcVer = 0x400,
     .tgtBuffer = 1235, .tgtSize = 220, .tgtExtra = 1016, .tgtVer = 0x400, .tgtSpec = 0x401,
     .sizeIn = 1235, .mode = CDM_DRIVER_DEFAULT,
     .ret = 0, .err = ERROR_INSUFFICIENT_BUFFER, .sizeOut = 1236},
    {.name = "default_no_target", .srcSize = 220, .srcExtra = 1016, .srcVer = 0x400,
     .sizeIn = 1236, .mode = CDM_DRIVER_DEFAULT,
     .ret = 0, .err = ERROR_INSUFFICIENT_BUFFER, .sizeOut = 1236},
    // Plain conversion into the form the target's header names.
    {.name = "convert_220_to_220", .srcSize = 220, .srcExtra = 1016, .srcVer = 0x400,
     .tgtBuffer = 1236, .tgtSize = 220, .tgtExtra = 1016, .tgtVer = 0x400, .tgtSpec = 0x401,
     .sizeIn = 1236, .mode = CDM_CONVERT,
     .ret = 1, .err = kNoError, .sizeOut = 1236,
     .wantSpec = 0x401, .wantSize = 220, .wantVer = 0x400, .wantExtra = 1016,
     .pubCopied = 220, .privCopied = 1016},
    {.name = "convert_188_to_220", .srcSize = 188, .srcExtra = 1016, .srcVer = 0x350,
     .tgtBuffer = 1236, .tgtSize = 220, .tgtExtra = 1016, .tgtVer = 0x400, .tgtSpec = 0x401,
     .sizeIn = 1236, .mode = CDM_CONVERT,
     .ret = 1, .err = kNoError, .sizeOut = 1236,
     .wantSpec = 0x401, .wantSize = 220, .wantVer = 0x400, .wantExtra = 1016,
     .pubCopied = 188, .privCopied = 1016},
    {.name = "convert_220_to_188", .srcSize = 220, .srcExtra = 1016, .srcVer = 0x400,
     .tgtBuffer = 1204, .tgtSize = 188, .tgtExtra = 1016, .tgtVer = 0x350, .tgtSpec = 0x320,
     .sizeIn = 1204, .mode = CDM_CONVERT,
     .ret = 1, .err = kNoError, .sizeOut = 1204,
     .wantSpec = 0x320, .wantSize = 188, .wantVer = 0x350, .wantExtra = 1016,
     .pubCopied = 188, .privCopied = 1016},
    {.name = "convert_220_to_212", .srcSize = 220, .srcExtra = 1016, .srcVer = 0x400,
     .tgtBuffer = 1228, .tgtSize = 212, .tgtExtra = 1016, .tgtVer = 0x400, .tgtSpec = 0x400,
     .sizeIn = 1228, .mode = CDM_CONVERT,
     .ret = 1, .err = kNoError, .sizeOut = 1228,
     .wantSpec = 0x400, .wantSize = 212, .wantVer = 0x400, .wantExtra = 1016,
     .pubCopied = 212, .privCopied = 1016},
    {.name = "convert_public_only_target", .srcSize = 220, .srcExtra = 1016, .srcVer = 0x400,
     .tgtBuffer = 220, .tgtSize = 220, .tgtVer = 0x400, .tgtSpec = 0x401,
     .sizeIn = 220, .mode = CDM_CONVERT,
     .ret = 1, .err = kNoError, .sizeOut = 220,
     .wantSpec = 0x401, .wantSize = 220, .wantVer = 0x400, .pubCopied = 220},
    {.name = "convert_public_only_source", .srcSize = 220, .srcExtra = 0, .srcVer = 0x400,
     .tgtBuffer = 1236, .tgtSize = 220, .tgtExtra = 1016, .tgtVer = 0x400, .tgtSpec = 0x401,
     .sizeIn = 1236, .mode = CDM_CONVERT,
     .ret = 1, .err = kNoError, .sizeOut = 1236,
     .wantSpec = 0x401, .wantSize = 220, .wantVer = 0x400, .wantExtra = 1016, .pubCopied = 220},
    {.name = "convert_target_too_small", .srcSize = 220, .srcExtra = 1016, .srcVer = 0x400,
     .tgtBuffer = 1235, .tgtSize = 220, .tgtExtra = 1016, .tgtVer = 0x400, .tgtSpec = 0x401,
     .sizeIn = 1235, .mode = CDM_CONVERT,
     .ret = 0, .err = ERROR_INVALID_PARAMETER, .sizeOut = 1235},
    {.name = "convert_no_target", .srcSize = 220, .srcExtra = 1016, .srcVer = 0x400,
     .sizeIn = 1236, .mode = CDM_CONVERT,
     .ret = 0, .err = ERROR_INVALID_PARAMETER, .sizeOut = 1236},
    {.name = "convert_buffer_below_header", .srcSize = 220, .srcExtra = 1016, .srcVer = 0x400,
     .tgtBuffer = 40, .sizeIn = 40, .mode = CDM_CONVERT,
     .ret = 0, .err = ERROR_INVALID_PARAMETER, .sizeOut = 40},
    {.name = "convert_from_212_refused", .srcSize = 212, .srcExtra = 1016, .srcVer = 0x400,
     .tgtBuffer = 1236, .tgtSize = 220, .tgtExtra = 1016, .tgtVer = 0x400, .tgtSpec = 0x401,
     .sizeIn = 1236, .mode = CDM_CONVERT,
     .ret = 0, .err = ERROR_INVALID_PARAMETER, .sizeOut = 1236},
    {.name = "convert_target_header_only", .srcSize = 220, .srcExtra = 1016, .srcVer = 0x400,
     .tgtBuffer = 64 + 8, .tgtSize = 60, .tgtVer = 0x400, .tgtSpec = 0x401,
     .sizeIn = 72, .mode = CDM_CONVERT,
     .ret = 0, .err = ERROR_INVALID_PARAMETER, .sizeOut = 72},
    // Modes that are not ours are left to the caller.
    {.name = "other_mode", .srcSize = 220, .srcExtra = 1016, .srcVer = 0x400,
     .tgtBuffer = 1236, .tgtSize = 220, .tgtExtra = 1016, .tgtVer = 0x400, .tgtSpec = 0x401,
     .sizeIn = 1236, .mode = 8,
     .ret = 2, .err = kNoError, .sizeOut = 1236},
    {.name = "mode_zero", .srcSize = 220, .srcExtra = 1016, .srcVer = 0x400,
     .tgtBuffer = 1236, .tgtSize = 220, .tgtExtra = 1016, .tgtVer = 0x400, .tgtSpec = 0x401,
     .sizeIn = 1236, .mode = 0,
     .ret = 2, .err = kNoError, .sizeOut = 1236},
};

// Each table row becomes a test of its own, so one failing form does not hide the rows after it.
class ConvertCoreTest : public ::testing::TestWithParam<CoreCase> {};

TEST_P(ConvertCoreTest, AnswerAndBytes) {
  const CoreCase& c = GetParam();
  const auto src = MakeDevmode(c.srcSize, c.srcExtra, c.srcVer);
  auto tgt = MakeTarget(c.tgtBuffer, c.tgtSize, c.tgtExtra, c.tgtVer, c.tgtSpec);
  // This copy is what the rows that must not write their target are compared with, header
  // included.
  const auto before = tgt;
  DWORD size = c.sizeIn;
  SetLastError(kNoError);
  // Rows without a target pass an explicit null, because data() of an empty vector need not be
  // null.
  const int ret = DmConvertDevModeCore(u"P", src.data(), c.tgtBuffer ? tgt.data() : nullptr,
                                       &size, c.mode);
  EXPECT_EQ(ret, c.ret);
  EXPECT_EQ(GetLastError(), c.err);
  EXPECT_EQ(size, c.sizeOut);
  if (!c.tgtBuffer) return;
  // No form has size 0, so a zero here can stand for a target that must stay as it was.
  if (c.wantSize == 0) {
    EXPECT_EQ(tgt, before) << "target written";
    return;
  }
  // These fields describe the target's form and not the source's: from 188 to 220 they read 220
  // and 0x400 although the source says 188 and 0x350. They are checked one by one and left out of
  // the byte comparisons.
  EXPECT_EQ(DmLoadU16(tgt.data(), kDmOffSpecVersion), c.wantSpec);
  EXPECT_EQ(DmLoadU16(tgt.data(), kDmOffSize), c.wantSize);
  EXPECT_EQ(DmLoadU16(tgt.data(), kDmOffDriverVersion), c.wantVer);
  EXPECT_EQ(DmLoadU16(tgt.data(), kDmOffDriverExtra), c.wantExtra);
  if (c.pubCopied) {
    // The first 64 bytes are the device name, 32 wide characters, which lie in front of the header
    // fields checked above.
    EXPECT_EQ(0, std::memcmp(tgt.data(), src.data(), 64));
  }
  for (size_t i = kDmHeaderBytes; i < c.wantSize; ++i) {
    // Bytes past the copied count must still hold the canary; a conversion that cleared or filled
    // them would fail here.
    const uint8_t want = i < c.pubCopied ? src[i] : kCanary;
    ASSERT_EQ(tgt[i], want) << "public byte " << i;
  }
  // The private part lands unchanged behind the target's own public part;
  // in the 3.51 form that puts the region starts at 329 and leaves 361-366
  // holding private bytes 173-178.
  for (size_t i = 0; c.wantSize + i < tgt.size(); ++i) {
    // The two private parts start at different offsets, so source byte 220 + i is expected at 188
    // + i in the 3.51 form. A copy at equal offsets would shift everything by 32.
    const uint8_t want = i < c.privCopied ? src[c.srcSize + i] : kCanary;
    ASSERT_EQ(tgt[c.wantSize + i], want) << "private byte " << i;
  }
}

// The row's name becomes part of the test name, so it must be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ConvertCoreTest, ::testing::ValuesIn(kCoreCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConvertCore, NoSizePointerIsInvalidParameter) {
  auto src = MakeDevmode(220, 1016, 0x400);
  auto tgt = MakeTarget(1236, 220, 1016, 0x400, 0x401);
  // The braces give the three constants one type, which the list in a range loop needs.
  for (DWORD mode : {DWORD{CDM_CONVERT}, DWORD{CDM_CONVERT351}, DWORD{CDM_DRIVER_DEFAULT}}) {
    // Reset for each mode, since the error left by the previous mode is the very value expected
    // and would hide a mode that sets none.
    SetLastError(kNoError);
    EXPECT_EQ(DmConvertDevModeCore(u"P", src.data(), tgt.data(), nullptr, mode), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

// A whole private part arriving in another form gets the build's region
// starts where that form keeps them, whatever the source carried.
TEST(ConvertCore, WholePrivatePartGetsRegionStartsOfItsForm) {
  auto src = MakeDevmode(220, 1016, 0x400);
  // The starts sit at private offsets 141, 143 and 145, which are 361, 363 and 365 behind a
  // 220-byte public part. The filler values differ from what is expected later, so a plain copy of
  // the source cannot pass.
  DmStoreU16(src.data(), 361, 0xBEEF);
  DmStoreU16(src.data(), 363, 0xBEEF);
  DmStoreU16(src.data(), 365, 0xBEEF);
  // The target's header is all zero, and the conversion still succeeds: this mode takes its form
  // from the mode and not from the target.
  auto tgt = MakeTarget(1204, 0, 0, 0, 0);
  DWORD size = 1204;
  ASSERT_EQ(DmConvertDevModeCore(u"P", src.data(), tgt.data(), &size, CDM_CONVERT351), 1);
  // Behind a 188-byte public part the same three fields move to 329, 331 and 333.
  EXPECT_EQ(DmLoadU16(tgt.data(), 188 + 141), 0);
  EXPECT_EQ(DmLoadU16(tgt.data(), 188 + 143), 1236);
  EXPECT_EQ(DmLoadU16(tgt.data(), 188 + 145), 6500);
  // In this form offset 361 is private byte 173, ordinary data. Writing the starts at the offsets
  // of the current form would overwrite it and the five bytes after it.
  EXPECT_EQ(tgt[361], src[220 + 173]);
  EXPECT_EQ(tgt[366], src[220 + 178]);
  // ...and back to the current form.
  auto back = MakeTarget(1236, 220, 1016, 0x400, 0x401);
  size = 1236;
  ASSERT_EQ(DmConvertDevModeCore(u"P", tgt.data(), back.data(), &size, CDM_CONVERT), 1);
  EXPECT_TRUE(DmRegionOffsetsValid(back.data()));
  // The comparison begins at 367, just behind the last start at 365. The starts themselves differ
  // from the source on purpose, and public bytes 188 to 219 were lost in the shorter form.
  EXPECT_EQ(0, std::memcmp(back.data() + 367, src.data() + 367, 1236 - 367));
}

struct SpecCase {
  // The size field decides first; the devmode's own version is the answer when the size is not a
  // known form.
  uint16_t size, ownSpec, want;
};

TEST(ConvertCore, SpecVersionOfSize) {
  // A size of 220 gives 0x401 even though the devmode says 0x320, while the unknown sizes 200 and
  // 0 give back the devmode's own 0x320 and 0x123.
  const SpecCase cases[] = {{188, 0x401, 0x320}, {212, 0, 0x400},  {220, 0x320, 0x401},
                            {200, 0x320, 0x320}, {0, 0x123, 0x123}, {0xFFFF, 0, 0}};
  for (const SpecCase& c : cases) {
    // The buffer stays 220 bytes while the size field claims up to 0xFFFF, so reading where the
    // claimed size ends would run out of the buffer.
    auto dm = MakeTarget(220, c.size, 0, 0, c.ownSpec);
    EXPECT_EQ(DmSpecVersionOfSize(dm.data()), c.want) << c.size;
  }
  EXPECT_EQ(DmSpecVersionOfSize(nullptr), 0);
}

// ---------------------------------------------------------------------------
// Copy in.

struct CopyInCase {
  const char* name;
  uint16_t srcSize, srcExtra, srcVer;
  // A separate buffer size lets a header claim more than is there, such as a public size of 0xFFFF
  // in 1236 bytes.
  size_t srcBuffer;  // 0 = srcSize + srcExtra
  // A whole devmode returns its public and private sizes added up, 188 + 1016 = 1204 for the 3.51
  // form. The -1 means that the private part was not taken; public bytes may still have been
  // copied, so it does not say that the target is unchanged.
  int ret;
  // The public count is the smaller of the source's size and the target's 220, so a size of 300
  // copies 220 bytes and a size of 100 copies 100.
  size_t pubCopied, privCopied;
};

// In the 212 row the public bytes 212 to 219 keep the target's content, and the private part is
// read from offset 212 but stored at 220.
const CopyInCase kCopyInCases[] = {
    // The 3.51 form is taken without comparing its driver version.
    {"form351_any_version", 188, 1016, 0x350, 0, 188 + 1016, 188, 1016},
    {"current_same_version", 220, 1016, 0x400, 0, 1236, 220, 1016},
    {"form212_same_version", 212, 1016, 0x400, 0, 212 + 1016, 212, 1016},
    // Another driver version contributes only its public part.
    {"current_version_3ff", 220, 1016, 0x3FF, 0, -1, 220, 0},
    {"current_short_private", 220, 500, 0x400, 0, -1, 220, 0},
    {"current_no_private", 220, 0, 0x400, 0, -1, 220, 0},
    // A dmSize outside the known forms says nothing about where a private
    // part starts: only the public bytes are read.
    {"unknown_size_300", 300, 1016, 0x400, 1316, -1, 220, 0},
    {"lying_size_ffff", 0xFFFF, 1016, 0x400, 1236, -1, 220, 0},
    {"tiny_size_100", 100, 1016, 0x400, 1116, -1, 100, 0},
    {"size_zero", 0, 1016, 0x400, 1016, -1, 0, 0},
};

class CopyInTest : public ::testing::TestWithParam<CopyInCase> {};

TEST_P(CopyInTest, TakesWhatTheFormAllows) {
  const CopyInCase& c = GetParam();
  auto src = MakeDevmode(c.srcSize, c.srcExtra, c.srcVer, c.srcBuffer);
  // The target is set up in the driver's own form, and the checks below expect that form
  // afterwards whatever the source was.
  auto tgt = MakeTarget(1236, 220, 1016, 0x400, 0x401);
  EXPECT_EQ(DmCopyInDevmode(src.data(), tgt.data()), c.ret);
  // The copy goes around these four fields. Taking them from a source of 188 bytes would make the
  // header deny the layout the private part was just stored in.
  EXPECT_EQ(DmLoadU16(tgt.data(), kDmOffSize), 220);
  EXPECT_EQ(DmLoadU16(tgt.data(), kDmOffDriverExtra), 1016);
  EXPECT_EQ(DmLoadU16(tgt.data(), kDmOffDriverVersion), 0x400);
  EXPECT_EQ(DmLoadU16(tgt.data(), kDmOffSpecVersion), 0x401);
  for (size_t i = 0; i < 220; ++i) {
    // The header fields between the device name and the first setting were checked above and
    // differ from the source by design.
    if (i >= 64 && i < kDmHeaderBytes) continue;
    // With a source size of 0 even the device name stays as it was, so its 64 bytes are part of
    // this comparison.
    const uint8_t want = i < c.pubCopied ? src[i] : kCanary;
    ASSERT_EQ(tgt[i], want) << "public byte " << i;
  }
  for (size_t i = 0; i < 1016; ++i) {
    // The source is indexed just for bytes that should have been copied, because with a claimed
    // size of 0xFFFF the index would lie far outside its buffer.
    const uint8_t want = i < c.privCopied ? src[c.srcSize + i] : kCanary;
    ASSERT_EQ(tgt[220 + i], want) << "private byte " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, CopyInTest, ::testing::ValuesIn(kCopyInCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Copy out.

class CopyOutTest : public EngineContextTest {};

struct CopyOutCase {
  const char* name;
  bool hasTemplate;
  // These describe the devmode the caller supplied; its form, not the context's, decides the
  // layout that goes out.
  uint16_t tplSize, tplExtra, tplVer;
  // Turns item 615 on in the context before the copy.
  bool hidden615;
  int ret;
  // The private size is the template's, capped at the 1016 bytes the context has: 2000 becomes
  // 1016, while 100 stays 100. The version becomes 0x400 when the whole private part goes out or
  // item 615 is on; otherwise the template's version is kept.
  uint16_t wantSize, wantExtra, wantVer, wantSpec;
  uint32_t callerBytes;  // the caller's output buffer as it reports it; 0 not reported
};

// The item 615 rows turn on one byte: 220 + 1016 = 1236 fits a reported 1236, but at 1235 the
// private size falls to 0. For the 3.51 form the limit is 188 + 1016 = 1204.
const CopyOutCase kCopyOutCases[] = {
    {"no_template", false, 0, 0, 0, false, 1, 220, 1016, 0x400, 0x401, 0},
    {"template_current", true, 220, 1016, 0x400, false, 1, 220, 1016, 0x400, 0x401, 0},
    {"template_larger_private", true, 220, 2000, 0x300, false, 1, 220, 1016, 0x400, 0x401, 0},
    {"template_public_only", true, 220, 0, 0x300, false, 1, 220, 0, 0x300, 0x401, 0},
    {"template_public_only_large_buffer", true, 220, 0, 0x300, false, 1, 220, 0, 0x300, 0x401, 1236},
    {"template_351_public_only", true, 188, 0, 0x300, false, 1, 188, 0, 0x300, 0x320, 0},
    {"template_351_with_private", true, 188, 1016, 0x350, false, 1, 188, 1016, 0x400, 0x320, 0},
    {"template_short_private", true, 220, 100, 0x300, false, 1, 220, 100, 0x300, 0x401, 0},
    // Item 615 asks for the driver's identity while the caller's devmode
    // holds no private part: the whole private part goes out when the
    // caller's buffer holds it, else none (never past the buffer).
    {"template_public_only_615", true, 220, 0, 0x300, true, 1, 220, 0, 0x400, 0x401, 0},
    {"template_public_only_615_buffer_holds_it", true, 220, 0, 0x300, true, 1, 220, 1016, 0x400, 0x401, 1236},
    {"template_public_only_615_buffer_short", true, 220, 0, 0x300, true, 1, 220, 0, 0x400, 0x401, 1235},
    {"template_351_public_only_615_buffer_holds_it", true, 188, 0, 0x300, true, 1, 188, 1016, 0x400, 0x320,
     1204},
};

// The fixture already derives from the test base class, so the parameter comes in through the
// interface alone; the usual parameter class would bring in that base a second time.
class CopyOutTableTest : public CopyOutTest,
                         public ::testing::WithParamInterface<CopyOutCase> {};

TEST_P(CopyOutTableTest, WritesOnlyTheCallersForm) {
  const CopyOutCase& c = GetParam();
  // The copy reads the item through the context, so it has to be set before the call.
  if (c.hidden615) ItemSetById(ctx_, ItemId::zdmHidden3Func0, 1);
  const auto ctxDm = MakeDevmode(220, 1016, 0x400);
  // The template's buffer ends at 220 bytes even where its header claims up to 2000 private bytes,
  // so the copy may use its header and public part but must not follow that claim.
  const auto tpl = MakeTarget(220, c.tplSize, c.tplExtra, c.tplVer,
                              c.tplSize == 188 ? 0x320 : 0x401);
  // The output buffer is the size the caller reports, else exactly the
  // caller's form (the whole devmode without a template); nothing is
  // written past the form.
  const size_t formBytes = c.hasTemplate ? size_t{c.wantSize} + c.wantExtra : size_t{kDmTotalSize};
  const size_t outBytes = c.callerBytes ? size_t{c.callerBytes} : formBytes;
  std::vector<uint8_t> out(outBytes, kCanary);
  EXPECT_EQ(DmCopyOutDevmode(ctxDm.data(), c.hasTemplate ? tpl.data() : nullptr, out.data(), ctx_,
                             c.callerBytes),
            c.ret);
  // In the row with a 220-byte form and a 1236-byte buffer, this checks that the remaining 1016
  // bytes were not touched, although there was room for a private part.
  for (size_t i = formBytes; i < outBytes; ++i) ASSERT_EQ(out[i], kCanary) << "byte " << i << " past the form";
  EXPECT_EQ(DmLoadU16(out.data(), kDmOffSize), c.wantSize);
  EXPECT_EQ(DmLoadU16(out.data(), kDmOffDriverExtra), c.wantExtra);
  EXPECT_EQ(DmLoadU16(out.data(), kDmOffDriverVersion), c.wantVer);
  EXPECT_EQ(DmLoadU16(out.data(), kDmOffSpecVersion), c.wantSpec);
  EXPECT_EQ(0, std::memcmp(out.data(), ctxDm.data(), 64));
  // Bytes 64 to 71 hold the four header fields compared above, so the comparison resumes at 72 and
  // ends with the caller's public size, 116 bytes later in the 3.51 form.
  EXPECT_EQ(0, std::memcmp(out.data() + 72, ctxDm.data() + 72, c.wantSize - 72));
  // The context's private part is read from 220 in each row, but it lands behind the caller's
  // public part, at 188 in the 3.51 form. With a private size of 0 nothing is compared.
  EXPECT_EQ(0, std::memcmp(out.data() + c.wantSize, ctxDm.data() + 220, c.wantExtra));
}

INSTANTIATE_TEST_SUITE_P(Table, CopyOutTableTest, ::testing::ValuesIn(kCopyOutCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CopyOutTest, MissingArguments) {
  auto dm = MakeDevmode(220, 1016, 0x400);
  std::vector<uint8_t> out(1236, kCanary);
  // A missing devmode or output buffer gives -1, while the refused template further down gives 0,
  // so a caller can tell the two apart.
  EXPECT_EQ(DmCopyOutDevmode(nullptr, nullptr, out.data(), ctx_), -1);
  EXPECT_EQ(DmCopyOutDevmode(dm.data(), nullptr, nullptr, ctx_), -1);
  // A template whose form the cross-version copy refuses copies nothing.
  auto tpl = MakeTarget(220, 10, 0, 0x400, 0);
  EXPECT_EQ(DmCopyOutDevmode(dm.data(), tpl.data(), out.data(), ctx_), 0);
}

}  // namespace
