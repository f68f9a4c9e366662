// The committed seeds of the image fuzz target must be images of this
// build's format: a seed the check refuses at the door is one the fuzzer
// cannot grow from, and a format change would otherwise leave the whole
// corpus stale without anyone noticing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "datafile/image_check.h"
#include "datafile/image_format.h"
#include "support/test_root.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kRegenerate =
    "the seed corpus is stale; regenerate it with\n"
    "  cmake --build build/asan --target make_bcs_seeds && "
    "build/asan/bin/make_bcs_seeds fuzz/datafile/corpus/fuzz_bcsfile_load";

fs::path CorpusDir(const char* target) { return fs::path(zematest::SourceDir()) / "fuzz/datafile/corpus" / target; }

std::vector<fs::path> Files(const char* target, const char* extension) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(CorpusDir(target), ec))
    if (e.path().extension() == extension) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<BYTE> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

DWORD TrailerVersion(const std::vector<BYTE>& bytes) {
  DWORD v = 0;
  std::memcpy(&v, bytes.data() + bytes.size() - kImgTrailerSize + kImgTrailerVersionAt, sizeof v);
  return v;
}

// Sealed as the fuzz target seals every input, then checked.
int SealAndCheck(std::vector<BYTE> bytes) {
  if (bytes.size() < kImgTrailerSize) return IMG_BAD_SIZE;
  ImgSeal(bytes.data(), bytes.size());
  return ImgCheck(bytes.data(), bytes.size());
}

TEST(SeedCorpus, EverySeedIsAnImageOfThisFormat) {
  const std::vector<fs::path> seeds = Files("fuzz_bcsfile_load", ".bcs");
  ASSERT_FALSE(seeds.empty()) << kRegenerate;
  for (const fs::path& path : seeds) {
    if (path.stem() == "version_other") continue;
    const int result = SealAndCheck(ReadBytes(path));
    EXPECT_EQ(result, IMG_OK) << path.filename() << ": " << ImgCheckText(result) << "\n" << kRegenerate;
  }
}

// The one deliberate misfit: a current image whose format version word alone
// differs, so the fuzzer keeps the version refusal covered. With the word
// set back it must be a sound image again.
TEST(SeedCorpus, OtherVersionSeedDiffersInTheVersionOnly) {
  std::vector<BYTE> bytes = ReadBytes(CorpusDir("fuzz_bcsfile_load") / "version_other.bcs");
  ASSERT_GE(bytes.size(), kImgTrailerSize) << kRegenerate;
  EXPECT_NE(TrailerVersion(bytes), kImgFormatVersion) << kRegenerate;
  EXPECT_EQ(SealAndCheck(bytes), IMG_BAD_FORMAT) << kRegenerate;
  const DWORD current = kImgFormatVersion;
  std::memcpy(bytes.data() + bytes.size() - kImgTrailerSize + kImgTrailerVersionAt, &current, sizeof current);
  EXPECT_EQ(SealAndCheck(bytes), IMG_OK) << kRegenerate;
}

// Every data-file text of the compiler's corpus has its compiled seed, and so
// does the built-in model: a text added without a regeneration shows here.
TEST(SeedCorpus, EveryTextHasItsSeed) {
  const fs::path seeds = CorpusDir("fuzz_bcsfile_load");
  std::vector<fs::path> texts = Files("fuzz_datafile_compile", ".zpd");
  ASSERT_FALSE(texts.empty());
  texts.push_back("model_shipped.zpd");
  for (const fs::path& text : texts)
    EXPECT_TRUE(fs::exists(seeds / (text.stem().string() + ".bcs"))) << text.stem() << " has no seed; " << kRegenerate;
}

}  // namespace
