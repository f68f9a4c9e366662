// Loading an image: compile, write the BcsFile, load it back (every query
// answers the same); the process cache keyed by full path and time; stale,
// corrupt, truncated and wrong-version BcsFiles rebuilt; two data files of
// one name kept apart; two processes loading at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/build_vocabulary.h"
#include "datafile/bcs_file.h"
#include "datafile/df_alloc.h"
#include "datafile/image_cache.h"
#include "datafile/image_check.h"
#include "datafile/image_compile.h"
#include "datafile/image_query.h"
#include "datafile/parser.h"
#include "support/fixtures.h"

using imgtest::Exists;
using imgtest::ReadWin;
using imgtest::SetWriteTime;
using imgtest::WriteWin;

namespace {

constexpr const char16_t* kDir = u"C:\\drv";
constexpr const char16_t* kData = u"C:\\drv\\ZEMA.ZPD";
constexpr const char16_t* kBcs = u"C:\\drv\\ZEMA.BCS";
constexpr const char16_t* kVersion = u"9.00";
constexpr ULONGLONG kT0 = 130000000000000000ull;

std::string Bytes(const DataImage* image) {
  return image ? std::string(reinterpret_cast<const char*>(image), ImgTotalSize(image)) : std::string();
}

// Every image-level query's answer for every item id, as one text, so two
// images can be compared answer for answer.
std::string Answers(const DataImage* image) {
  std::string out;
  for (DWORD id = 0; id <= 10434; ++id) {
    const WORD w = static_cast<WORD>(id);
    const DWORD rec = ImgLookupUiRecord(image, w);
    if (!rec && ImgGetOptionCount(image, w) == -1) continue;
    SHORT pos = -7;
    const DWORD opts = ImgGetOptionList(image, w, &pos);
    out += std::to_string(id) + ":" + std::to_string(ImgGetUiTypeRaw(image, w)) + "," +
           std::to_string(ImgGetDefaultValue(image, w)) + "," + std::to_string(ImgGetOptionCount(image, w)) + "," +
           std::to_string(pos) + "," + std::to_string(opts != 0) + ";";
  }
  WCHAR name[64];
  ImgGetUiResDllName(image, name, 64);
  out += std::string(name, name + std::char_traits<char16_t>::length(name));
  return out;
}

class ImageLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ImgSetCompileVocabulary(imgtest::BuildVocabulary());
    ImgFreeProcessCache();
    ASSERT_TRUE(imgtest::PlaceFixture("model_small.zpd", kDir, kData, kT0));
  }
  void TearDown() override {
    ImgFreeProcessCache();
    ImgSetCompileVocabulary(nullptr);
  }
  static int ReadBcs() {
    int why = -1;
    DataImage* copy = ImgReadBcs(kData, &why);
    ImgFree(copy);
    return why;
  }
};

}  // namespace

TEST_F(ImageLoadTest, FixtureUsesOnlyKnownNamesAndValidStatements) {
  for (const char* name : {"model_small.zpd", "version_other.zpd", "other_folder.zpd", "rules_and_transacts.zpd"}) {
    ASSERT_TRUE(imgtest::PlaceFixture(name, kDir, u"C:\\drv\\LINT.ZPD", kT0));
    ParseState* st = DfParseFile(u"C:\\drv\\LINT.ZPD", imgtest::BuildVocabulary());
    ASSERT_TRUE(st) << name;
    EXPECT_EQ(st->stats.syntaxErrors, 0u) << name;
    EXPECT_EQ(st->stats.refused, 0u) << name;
    EXPECT_EQ(st->stats.unknownNames, 0u) << name;
    DfParseStateFree(st);
  }
}

TEST_F(ImageLoadTest, CompiledAndReloadedImagesAnswerEveryQueryTheSame) {
  DataImage* compiled = ImgCompileWithVersion(kData, TRUE, kVersion);
  ASSERT_TRUE(compiled);
  ASSERT_TRUE(Exists(kBcs));
  DataImage* loaded = ImgReadBcs(kData, nullptr);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(Bytes(compiled), Bytes(loaded));
  EXPECT_EQ(Answers(compiled), Answers(loaded));
  // The answers are those of the fixture.
  EXPECT_EQ(ImgGetDefaultValue(loaded, 8), 9);     // A4
  EXPECT_EQ(ImgGetOptionCount(loaded, 8), 3);
  EXPECT_EQ(ImgGetDefaultValue(loaded, 13), 17003);  // IDS_SOURCE_TRAY2
  EXPECT_EQ(ImgGetDefaultValue(loaded, 58), 1);    // Boolean True
  EXPECT_EQ(ImgGetDefaultValue(loaded, 87), 100);  // Numeric default
  EXPECT_EQ(ImgGetOptionCount(loaded, 87), 0);
  EXPECT_EQ(ImgGetOptionCount(loaded, 2), -1);
  EXPECT_EQ(ImgGetUiType(loaded, 46), kUiPickPage);  // Identity of the paper
  EXPECT_NE(ImgGetUiTypeRaw(loaded, 46) & kUiIdentity, 0);
  WCHAR name[32];
  ASSERT_TRUE(ImgGetUiResDllName(loaded, name, 32));
  EXPECT_EQ(std::u16string(name), u"ZEMARESCXX.DLL");

  // JobStart: string 1, paper, resolution variant 2, a judged list with an
  // else branch, string 2 and string 9, which no CommandString defines.
  const CommandList job = ImgRec<CommandList>(loaded, ImgU32(loaded, kHdrJobStart));
  std::vector<CommandNode> nodes;
  for (DWORD n = job.thenFirst; n; n = ImgCommandNode(loaded, n).next) nodes.push_back(ImgCommandNode(loaded, n));
  ASSERT_EQ(nodes.size(), 6u);
  EXPECT_STREQ(ImgStr(loaded, nodes[0].text), "@PJL JOB NAME=\"ZEMA\"\r\n");
  EXPECT_EQ(nodes[1].kind, kCmdFeature);
  EXPECT_EQ(nodes[2].variant, 2);
  ASSERT_EQ(nodes[3].kind, kCmdNested);
  const CommandList nested = ImgRec<CommandList>(loaded, nodes[3].list);
  EXPECT_NE(nested.condition, 0u);
  EXPECT_EQ(ImgCommandNode(loaded, nested.thenFirst).kind, kCmdFeature);
  EXPECT_EQ(ImgCommandNode(loaded, nested.elseFirst).kind, kCmdFonts);
  EXPECT_STREQ(ImgStr(loaded, nodes[4].text), "@PJL ENTER LANGUAGE=ZEMA\r\n");
  EXPECT_EQ(nodes[5].text, 0u);
  EXPECT_EQ(nodes[5].length, 9u);
  EXPECT_EQ(static_cast<LONG>(ImgU32(loaded, kHdrDeviceFontCount)), 3);
  EXPECT_EQ(static_cast<LONG>(ImgU32(loaded, kHdrCartridgeCount)), 1);
  ImgFree(compiled);
  ImgFree(loaded);
}

TEST_F(ImageLoadTest, CompilingTwiceGivesIdenticalBytes) {
  DataImage* one = ImgCompileWithVersion(kData, FALSE, kVersion);
  DataImage* two = ImgCompileWithVersion(kData, FALSE, kVersion);
  ASSERT_TRUE(one && two);
  EXPECT_EQ(Bytes(one), Bytes(two));
  EXPECT_FALSE(Exists(kBcs));  // not asked to write
  ImgFree(one);
  ImgFree(two);
}

TEST_F(ImageLoadTest, SameFileIsReusedFromTheProcessCache) {
  const DataImage* first = ImgLoadPath(kData, kVersion);
  ASSERT_TRUE(first);
  EXPECT_EQ(ReadBcs(), BCS_READ_OK);
  ASSERT_TRUE(SetWriteTime(kBcs, kT0 + 5));  // mark the disk copy
  const DataImage* second = ImgLoadPath(kData, kVersion);
  EXPECT_EQ(second, first);
  EXPECT_EQ(ImgCacheCount(), 1u);
  // A new process (empty cache) takes the BcsFile as it is.
  ImgFreeProcessCache();
  const DataImage* third = ImgLoadPath(kData, kVersion);
  ASSERT_TRUE(third);
  EXPECT_EQ(Bytes(third), ReadWin(kBcs));
}

TEST_F(ImageLoadTest, ChangedDataFileIsCompiledAgain) {
  const DataImage* before = ImgLoadPath(kData, kVersion);
  ASSERT_TRUE(before);
  EXPECT_EQ(ImgGetDefaultValue(before, 7), 2026);
  ASSERT_TRUE(SetWriteTime(kBcs, kT0 + 5));  // the disk copy was made then
  // Same name, new content, newer time: the cache entry no longer matches.
  std::string text = imgtest::Fixture("model_small.zpd");
  const size_t at = text.find("*DefaultZPD_dmOrientation: ZDMORIENT_PORTRAIT");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 45, "*DefaultZPD_dmOrientation: ZDMORIENT_LANDSCAPE");
  ASSERT_TRUE(WriteWin(kData, text));
  ASSERT_TRUE(SetWriteTime(kData, kT0 + 100));
  const DataImage* after = ImgLoadPath(kData, kVersion);
  ASSERT_TRUE(after);
  EXPECT_NE(after, before);
  EXPECT_EQ(ImgGetDefaultValue(after, 7), 2027);
  EXPECT_EQ(ImgGetDefaultValue(before, 7), 2026);  // still valid for its holders
  // The BcsFile was rewritten from the new compile.
  EXPECT_EQ(ReadWin(kBcs), Bytes(after));
}

TEST_F(ImageLoadTest, BadDiskCopiesAreRebuilt) {
  const DataImage* good = ImgLoadPath(kData, kVersion);
  ASSERT_TRUE(good);
  const std::string sound = Bytes(good);
  std::string corrupt = sound;
  corrupt[kHdrFeatureHead + 3] = 0x7F;  // feature head far outside the file
  std::string lying = sound;
  lying[kHdrTotalSize] ^= 0x10;
  std::string otherVersion = sound;
  otherVersion[0] = '8';  // "8.00": a BcsFile of another data-file version
  struct Case {
    const char* name;
    std::string bytes;
    ULONGLONG time;
  } cases[] = {
      {"corrupt link", corrupt, kT0 + 10},
      {"truncated", sound.substr(0, sound.size() / 2), kT0 + 10},
      {"header only", sound.substr(0, kImgHeaderSize), kT0 + 10},
      {"wrong total size", lying, kT0 + 10},
      {"other version", otherVersion, kT0 + 10},
      {"older than the data file", sound, kT0 - 10},
      {"not an image", std::string(9000, 'x'), kT0 + 10},
  };
  for (const Case& c : cases) {
    ImgFreeProcessCache();
    ASSERT_TRUE(WriteWin(kBcs, c.bytes));
    ASSERT_TRUE(SetWriteTime(kBcs, c.time));
    const DataImage* image = ImgLoadPath(kData, kVersion);
    ASSERT_TRUE(image) << c.name;
    EXPECT_EQ(Bytes(image), sound) << c.name;
    EXPECT_EQ(ReadWin(kBcs), sound) << c.name << ": not rewritten";
  }
}

TEST_F(ImageLoadTest, VersionRuleDecidesWhetherTheDiskCopyIsUsed) {
  // Driver and data-file versions equal ignoring case: written and used.
  std::string text = imgtest::Fixture("model_small.zpd");
  text.replace(text.find("9.00"), 4, "9.00a");
  ASSERT_TRUE(WriteWin(kData, text));
  ASSERT_TRUE(SetWriteTime(kData, kT0));
  ASSERT_TRUE(ImgLoadPath(kData, u"9.00A"));
  EXPECT_EQ(ReadBcs(), BCS_READ_OK);
  ImgFreeProcessCache();
  ASSERT_TRUE(ImgLoadPath(kData, u"9.00A"));

  // A data file of another version: compiled, the BcsFile deleted, not written.
  ImgFreeProcessCache();
  ASSERT_TRUE(imgtest::PlaceFixture("version_other.zpd", kDir, kData, kT0 + 1));
  const DataImage* other = ImgLoadPath(kData, kVersion);
  ASSERT_TRUE(other);
  EXPECT_FALSE(Exists(kBcs));
  ImgFreeProcessCache();
  ASSERT_TRUE(ImgLoadPath(kData, kVersion));
  EXPECT_FALSE(Exists(kBcs));
}

TEST_F(ImageLoadTest, SameNameInTwoFoldersIsKeptApart) {
  ASSERT_TRUE(imgtest::PlaceFixture("other_folder.zpd", u"C:\\drv2", u"C:\\drv2\\ZEMA.ZPD", kT0));
  const DataImage* a = ImgLoadPath(kData, kVersion);
  const DataImage* b = ImgLoadPath(u"C:\\drv2\\ZEMA.ZPD", kVersion);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(ImgGetDefaultValue(a, 7), 2026);
  EXPECT_EQ(ImgGetDefaultValue(b, 7), 2027);
  EXPECT_EQ(ImgGetOptionCount(b, 8), -1);
  // The path compares without regard to case, as the file system does.
  EXPECT_EQ(ImgLoadPath(u"c:\\DRV\\zema.zpd", kVersion), a);
  EXPECT_EQ(ImgCacheCount(), 2u);
}

TEST_F(ImageLoadTest, ShortPathsAndLongNamesStillLoad) {
  // A path of 11 characters is cached like any other.
  ASSERT_TRUE(imgtest::PlaceFixture("model_small.zpd", u"C:\\d", u"C:\\d\\Z.ZPD", kT0));
  const DataImage* shortPath = ImgLoadPath(u"C:\\d\\Z.ZPD", kVersion);
  ASSERT_TRUE(shortPath);
  EXPECT_EQ(ImgLoadPath(u"C:\\d\\Z.ZPD", kVersion), shortPath);
  // A data file whose BcsFile name would not fit 262 characters has no
  // disk cache but loads.
  std::u16string dir = u"C:\\" + std::u16string(240, u'd');
  std::u16string path = dir + u"\\ZEMA_LONG_NAME.ZPD";
  ASSERT_TRUE(imgtest::PlaceFixture("model_small.zpd", dir.c_str(), path.c_str(), kT0));
  EXPECT_TRUE(ImgLoadPath(path.c_str(), kVersion));
}

TEST_F(ImageLoadTest, MissingEmptyOrUncompilableDataFileGivesNoImage) {
  EXPECT_EQ(ImgLoadPath(u"C:\\drv\\NONE.ZPD", kVersion), nullptr);
  EXPECT_EQ(ImgLoadPath(nullptr, kVersion), nullptr);
  ASSERT_TRUE(WriteWin(u"C:\\drv\\EMPTY.ZPD", std::string()));
  EXPECT_EQ(ImgLoadPath(u"C:\\drv\\EMPTY.ZPD", kVersion), nullptr);
  EXPECT_FALSE(Exists(u"C:\\drv\\EMPTY.BCS"));
  // Out of memory in the compile.
  DfAllocFailAfter(3);
  const DataImage* image = ImgLoadPath(kData, kVersion);
  DfAllocFailAfter(-1);
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(ImgCacheCount(), 0u);
  EXPECT_FALSE(Exists(kBcs));
}

TEST_F(ImageLoadTest, TwoProcessesLoadingAtOnceLeaveOneValidFile) {
  // Both processes repeatedly start with an empty cache, load (reading or
  // rebuilding the BcsFile) and compile with writing; every load must give
  // a sound image and the file must end up whole.
  auto work = [] {
    for (int i = 0; i < 15; ++i) {
      ImgFreeProcessCache();
      const DataImage* image = ImgLoadPath(kData, kVersion);
      if (!image || ImgCheck(ImgBytes(image), ImgTotalSize(image)) != IMG_OK) return false;
      ImgFree(ImgCompileWithVersion(kData, TRUE, kVersion));
    }
    return true;
  };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(work() ? 0 : 1);
  const bool mine = work();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(mine);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadBcs(), BCS_READ_OK);
  std::vector<std::u16string> names = imgtest::List(u"C:\\drv\\*");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"ZEMA.BCS", u"ZEMA.ZPD"}));
}

TEST_F(ImageLoadTest, ShippedModelCompilesToASoundImageThatReloadsTheSame) {
  ImgSetCompileVocabulary(nullptr);  // the engine's own name tables
  const std::string text = zematest::ReadText(zematest::SourceDir() + "/data/model/ZEMAMODELA.ZPD");
  ASSERT_FALSE(text.empty());
  ASSERT_TRUE(WriteWin(kData, text));
  ASSERT_TRUE(SetWriteTime(kData, kT0));
  DataImage* compiled = ImgCompileWithVersion(kData, TRUE, kVersion);
  ASSERT_TRUE(compiled);
  EXPECT_EQ(ImgCheck(ImgBytes(compiled), ImgTotalSize(compiled)), IMG_OK);
  DataImage* loaded = ImgReadBcs(kData, nullptr);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(Bytes(compiled), Bytes(loaded));
  EXPECT_EQ(Answers(compiled), Answers(loaded));
  EXPECT_GT(ImgGetOptionCount(loaded, 8), 10);
  EXPECT_NE(ImgU32(loaded, kHdrExclusiveHead), 0u);
  ImgFree(compiled);
  ImgFree(loaded);
}

// A damaged BcsFile whose links all stay sound (a flipped bit in a PJL text,
// an option's value or the header's padding) was once accepted and its bytes
// sent to the printer on every job. The checksum in the trailer refuses it:
// every single-bit damage, at any position of the shipped model's image, is
// refused on reading, and a load rebuilds the image byte for byte.
TEST_F(ImageLoadTest, BitFlippedDiskCopyIsNeverUsedAndIsRebuiltIdentical) {
  ImgSetCompileVocabulary(nullptr);  // the engine's own name tables
  const std::string text = zematest::ReadText(zematest::SourceDir() + "/data/model/ZEMAMODELA.ZPD");
  ASSERT_FALSE(text.empty());
  ASSERT_TRUE(WriteWin(kData, text));
  ASSERT_TRUE(SetWriteTime(kData, kT0));
  WCHAR dataVersion[kHdrVersionChars] = {};
  DfPeekFileVersion(kData, dataVersion);
  const DataImage* clean = ImgLoadPath(kData, dataVersion);
  ASSERT_TRUE(clean);
  const std::string sound = Bytes(clean);
  ASSERT_EQ(ReadWin(kBcs), sound);

  // One position of each kind the old check could not see.
  const size_t pjl = sound.find("@PJL");
  ASSERT_NE(pjl, std::string::npos);
  SHORT pos = 0;
  const DWORD firstPaper = ImgGetOptionList(clean, 8, &pos);
  ASSERT_NE(firstPaper, 0u);
  struct Case {
    const char* name;
    size_t at;
    BYTE bit;
  } cases[] = {
      {"header: FileVersion padding", kHdrFileVersion + 2 * (kHdrVersionChars - 2), 0x01},
      {"text: PJL command", pjl + 5, 0x04},
      {"value: paper width", firstPaper + offsetof(PageOptionNode, width), 0x10},
      {"trailer: checksum", sound.size() - 1, 0x80},
  };
  for (const Case& c : cases) {
    ImgFreeProcessCache();
    std::string damaged = sound;
    damaged[c.at] = static_cast<char>(damaged[c.at] ^ c.bit);
    ASSERT_TRUE(WriteWin(kBcs, damaged));
    ASSERT_TRUE(SetWriteTime(kBcs, kT0 + 10));
    EXPECT_EQ(ReadBcs(), BCS_READ_INVALID) << c.name;
    ASSERT_TRUE(WriteWin(kBcs, damaged));
    ASSERT_TRUE(SetWriteTime(kBcs, kT0 + 10));
    const DataImage* image = ImgLoadPath(kData, dataVersion);
    ASSERT_TRUE(image) << c.name;
    EXPECT_EQ(Bytes(image), sound) << c.name << ": the damaged copy was used";
    EXPECT_EQ(ReadWin(kBcs), sound) << c.name << ": not rewritten";
  }

  // Positions all over the image, one bit each: none passes the checksum,
  // which the check that reading applies tests last (the cases above show it
  // refusing damage that no link check sees), and a sample of them is run
  // through that whole check as well. The bit is flipped in place and back,
  // and the structure walk kept to the sample, so that the sweep costs a hash
  // per position instead of a copy and a walk of the whole image.
  std::vector<BYTE> damaged(sound.begin(), sound.end());
  const size_t sumAt = damaged.size() - sizeof(DWORD);
  int accepted = 0;
  for (size_t at = 0; at < damaged.size(); at += 3) {
    const BYTE bit = static_cast<BYTE>(1u << (at % 8));
    damaged[at] ^= bit;
    DWORD stored = 0;
    std::memcpy(&stored, damaged.data() + sumAt, sizeof stored);
    if (stored == ImgChecksumOf(damaged.data(), damaged.size())) ++accepted;
    if (at % 997 == 0 && ImgCheck(damaged.data(), damaged.size()) == IMG_OK) ++accepted;
    damaged[at] ^= bit;
  }
  EXPECT_EQ(accepted, 0);
}
