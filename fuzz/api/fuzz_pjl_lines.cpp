// Fuzz target: PJL text of any bytes through one handle of the PJL-line
// interface on the built-in printer. The input is split at its NUL bytes:
// the first piece is the base, each further piece (at most eight) an update
// line, each followed by the fetch of its change; the value list, the
// printer value and the base of the variable the last piece names close
// the run. Each answer is checked against the two-call contract: a text
// ends with its NUL, inside the length the library reported.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "api/zemaexc_pjl.h"
#include "datafile/image_cache.h"
#include "fixture/model_fixture.h"
#include "plat/plat.h"
#include "rules/datafile_steps.h"
#include "scratch_root.h"
#include "settings/context_steps.h"

namespace {

ExcHandle* Handle() {
  static ExcHandle* h = [] {
    const char* root = MakeScratchRoot("zema-fuzz-pjl");
    if (!root || !PlatInit(root)) abort();
    std::string error;
    if (!FixSetupRoot("", "", &error)) abort();
    CtxStepTable() = CtxStepDefaults();
    CtxStepTable().loadImage = ImgStepLoadImage;
    CtxStepTable().freeImageUse = ImgStepFreeImageUse;
    ExcHandle* made = ExcGetExclusive("NORVA MODELA ZEMA");
    if (!made) abort();
    return made;
  }();
  return h;
}

// Fetches an answer by the two-call contract and checks its shape.
template <typename F>
void TwoCall(F call) {
  uint32_t len = 0;
  const int32_t first = call(0, nullptr, &len);
  if (first < 0 || len == 0) return;
  if (len > (1u << 24)) abort();  // an answer no input of this size can need
  std::vector<char> buf(len);
  if (call(len, buf.data(), &len) != 0 || len != buf.size() || buf[len - 1] != '\0') abort();
}

// The name token of a PJL line, or "" (the words after "SET").
std::string NameOf(const std::string& line) {
  const size_t set = line.find("SET");
  if (set == std::string::npos) return "";
  size_t at = line.find_first_not_of(" \t", set + 3);
  if (at == std::string::npos) return "";
  const size_t end = line.find_first_of(" \t\r\n", at);
  return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ExcHandle* h = Handle();
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      if (pieces.size() > 8) break;
      pieces.emplace_back();
    } else {
      pieces.back().push_back(static_cast<char>(data[i]));
    }
  }
  uint32_t change = 0;
  ExcSetCommandBase(h, pieces[0].c_str(), &change);
  TwoCall([&](uint32_t s, char* b, uint32_t* l) { return ExcGetCommandChange(h, s, b, l); });
  for (size_t i = 1; i < pieces.size(); ++i) {
    ExcUpdateCommand(h, pieces[i].c_str(), &change);
    TwoCall([&](uint32_t s, char* b, uint32_t* l) { return ExcGetCommandChange(h, s, b, l); });
  }
  const std::string name = NameOf(pieces.back());
  TwoCall([&](uint32_t s, char* b, uint32_t* l) { return ExcGetCommandValue(h, name.c_str(), 0, s, b, l); });
  TwoCall([&](uint32_t s, char* b, uint32_t* l) { return ExcGetCommandValue(h, name.c_str(), 1, s, b, l); });
  TwoCall([&](uint32_t s, char* b, uint32_t* l) { return ExcGetPrinterValue(h, name.c_str(), s, b, l); });
  TwoCall([&](uint32_t s, char* b, uint32_t* l) { return ExcGetCommandBase(h, s, b, l); });
  return 0;
}
