// Writes the seed corpus of fuzz_bcsfile_load: compiled images of this
// build's format, so that the fuzzer starts from files that pass the format
// check and mutates the links, counts and codes behind it. Run it again after
// any change of the image format (tests/datafile/seed_corpus_test.cpp fails
// until then):
//
//   make_bcs_seeds fuzz/datafile/corpus/fuzz_bcsfile_load
//
// It writes, into the folder given:
// - <name>.bcs for each data-file text fuzz/datafile/corpus/
//   fuzz_datafile_compile/<name>.zpd, compiled with the test vocabulary the
//   fuzz targets use;
//   (texts the compiler refuses whole, such as a file cut inside a string,
//   are kept there as <name>.cut: they seed the compile target only);
// - model_shipped.bcs, the built-in model data/model/ZEMAMODELA.ZPD compiled
//   with the engine's own vocabulary;
// - sample_everything.bcs, the image tests' hand-built parse with a record
//   of every kind;
// - version_other.bcs, the compiled model_small.zpd with its format version
//   word changed (and sealed again), so that the version refusal stays
//   covered.
// Source files are read from the source tree this program was built from.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "datafile/image_compile.h"
#include "datafile/image_format.h"
#include "datafile/image_samples.h"
#include "datafile/parser.h"
#include "datafile/vocabulary.h"
#include "support/test_vocabulary.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<BYTE>;

bool ReadFile(const fs::path& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

// The image of a data-file text; empty when the text does not compile.
Bytes Compile(const std::string& text, const DfVocabulary* vocab) {
  ParseState* state = DfParseBuffer(text.data(), text.size(), vocab);
  if (!state) return {};
  DataImage* image = ImgSerialize(state);  // frees the parse in every case
  if (!image) return {};
  const BYTE* p = ImgBytes(image);
  Bytes bytes(p, p + ImgTotalSize(image));
  ImgFree(image);
  return bytes;
}

// The same image under another format version: the trailer's version word
// one below this build's, sealed again so that only the version differs.
Bytes OtherVersion(Bytes bytes) {
  const DWORD other = kImgFormatVersion - 1;
  std::memcpy(bytes.data() + bytes.size() - kImgTrailerSize + kImgTrailerVersionAt, &other, sizeof other);
  ImgSeal(bytes.data(), bytes.size());
  return bytes;
}

bool Emit(const fs::path& folder, const std::string& name, const Bytes& bytes) {
  if (bytes.empty()) {
    std::fprintf(stderr, "make_bcs_seeds: %s does not compile\n", name.c_str());
    return false;
  }
  if (!WriteFile(folder / (name + ".bcs"), bytes)) {
    std::fprintf(stderr, "make_bcs_seeds: cannot write %s.bcs\n", name.c_str());
    return false;
  }
  std::printf("%s.bcs (%zu bytes)\n", name.c_str(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_bcs_seeds OUTPUT_FOLDER\n");
    return 2;
  }
  const fs::path out = argv[1];
  const fs::path source = ZEMA_SOURCE_DIR;
  std::error_code ec;
  fs::create_directories(out, ec);

  std::vector<fs::path> texts;
  for (const auto& e : fs::directory_iterator(source / "fuzz/datafile/corpus/fuzz_datafile_compile", ec))
    if (e.path().extension() == ".zpd") texts.push_back(e.path());
  std::sort(texts.begin(), texts.end());
  if (texts.empty()) {
    std::fprintf(stderr, "make_bcs_seeds: no data-file texts under %s\n", source.c_str());
    return 1;
  }

  bool ok = true;
  std::string text;
  for (const fs::path& path : texts) {
    if (!ReadFile(path, &text)) {
      std::fprintf(stderr, "make_bcs_seeds: cannot read %s\n", path.c_str());
      ok = false;
      continue;
    }
    const Bytes image = Compile(text, dftest::Vocabulary());
    ok = Emit(out, path.stem().string(), image) && ok;
    if (path.stem() == "model_small" && !image.empty()) ok = Emit(out, "version_other", OtherVersion(image)) && ok;
  }
  if (ReadFile(source / "data/model/ZEMAMODELA.ZPD", &text)) {
    ok = Emit(out, "model_shipped", Compile(text, DfEngineVocabulary())) && ok;
  } else {
    std::fprintf(stderr, "make_bcs_seeds: cannot read the model data file\n");
    ok = false;
  }
  ok = Emit(out, "sample_everything", imgtest::SampleImageBytes()) && ok;
  return ok ? 0 : 1;
}
