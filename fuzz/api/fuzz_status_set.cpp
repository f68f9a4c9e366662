// Fuzz target: status writes and reads of any id, struct version, mode, API
// version and argument record through one handle of the status interface
// on the built-in printer. Input: byte 0 the API version (mod 17), bytes
// 1-4 the status id, 5-8 the mode, 9-12 the version asked of the read, the
// rest the argument record (at most 824 bytes, the largest any id takes,
// zero-filled beyond the input). Each write is checked against the
// contract: a refused write leaves the devmode byte-identical and its
// bitmap all zero, and no write touches the bitmap past its size; the read
// of the same id, with the same record, writes nothing past its size.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/zemaexc_api.h"
#include "datafile/image_cache.h"
#include "fixture/model_fixture.h"
#include "plat/plat.h"
#include "rules/datafile_steps.h"
#include "scratch_root.h"
#include "settings/context_steps.h"

namespace {

constexpr size_t kRecordBytes = 824;
constexpr size_t kHeaderBytes = 13;
constexpr uint8_t kGuard = 0xA5;

ZemaApiHandle Handle() {
  static ZemaApiHandle h = [] {
    const char* root = MakeScratchRoot("zema-fuzz-status");
    if (!root || !PlatInit(root)) abort();
    std::string error;
    if (!FixSetupRoot("", "", &error)) abort();
    CtxStepTable() = CtxStepDefaults();
    CtxStepTable().loadImage = ImgStepLoadImage;
    CtxStepTable().freeImageUse = ImgStepFreeImageUse;
    ZemaApiHandle made = ZEMADrvEnable("NORVA MODELA ZEMA");
    if (!made) abort();
    // The handle lives as long as the run; it is ended before the
    // library's own statics go, so that nothing it holds reads as leaked.
    atexit([] { ZEMADrvDisable(Handle()); });
    return made;
  }();
  return h;
}

uint32_t U32(const uint8_t* p) {
  uint32_t v = 0;
  memcpy(&v, p, 4);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeaderBytes) return 0;
  ZemaApiHandle h = Handle();
  const ZemaApiInitRecord init{0, static_cast<int32_t>(data[0] % 17)};
  ZEMADrvInit(h, &init);
  const uint32_t id = U32(data + 1), mode = U32(data + 5), readVersion = U32(data + 9);
  std::vector<uint8_t> record(kRecordBytes, 0);
  memcpy(record.data(), data + kHeaderBytes, std::min(size - kHeaderBytes, kRecordBytes));

  std::vector<uint8_t> before(ZEMA_DEVMODEW_TOTAL), after(ZEMA_DEVMODEW_TOTAL);
  ZEMADrvGetDevmode(h, ZEMA_DEVMODE_CURRENT, reinterpret_cast<ZemaDevmodeW*>(before.data()));
  const int32_t bitmapBytes = ZEMADrvGetCaps(h, ZEMA_CAPS_STATUS_BITMAP, nullptr);
  if (bitmapBytes != 32 && bitmapBytes != 64) abort();
  uint8_t bitmap[ZEMA_STS_BITMAP_LARGE + 16];
  memset(bitmap, kGuard, sizeof bitmap);
  const int32_t r = ZEMADrvSetStatus(h, id, record.data(), bitmap, mode);
  for (size_t i = static_cast<size_t>(bitmapBytes); i < sizeof bitmap; ++i)
    if (bitmap[i] != kGuard) abort();
  if (r == -1) {
    ZEMADrvGetDevmode(h, ZEMA_DEVMODE_CURRENT, reinterpret_cast<ZemaDevmodeW*>(after.data()));
    if (before != after) abort();
    // A refusal before the request started leaves the bitmap alone; once
    // it started, the bitmap is all zero.
    bool zero = true, untouched = true;
    for (int32_t i = 0; i < bitmapBytes; ++i) {
      zero = zero && bitmap[i] == 0;
      untouched = untouched && bitmap[i] == kGuard;
    }
    if (!zero && !untouched) abort();
  }

  // The read of the same id: its size first, then the record.
  const int32_t need = ZEMADrvGetStatus(h, id, nullptr, readVersion);
  if (need > 0) {
    if (static_cast<size_t>(need) > kRecordBytes) abort();
    // The record read is the input's too (a misc key, a tray code, an
    // entry number), past its size the guard. Key 248 of the misc read
    // copies to the address at offset 28, which a caller must own: none
    // is given here.
    std::vector<uint8_t> out(kRecordBytes + 16, kGuard);
    memcpy(out.data(), record.data(), static_cast<size_t>(need));
    if (id == ZEMA_STS_MISC && U32(out.data() + 4) == 248) memset(out.data() + 28, 0, 4);
    const int32_t got = ZEMADrvGetStatus(h, id, out.data(), readVersion);
    if (got > 0 && got != need) abort();
    for (size_t i = static_cast<size_t>(need); i < out.size(); ++i)
      if (out[i] != kGuard) abort();
  }
  return 0;
}
