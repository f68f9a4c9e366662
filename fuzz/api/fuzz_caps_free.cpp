// Fuzz target: the all-capabilities free given addresses a caller might
// pass by mistake, mixed with real records, through one handle of the
// status interface on the built-in printer. Each input byte is one step:
//   0 collect a record (kept, at most 4 live),
//   1 free a live record (it must answer 1),
//   2 free a record freed already, 3 free an address inside a live record,
//   4 free one of a live record's list blocks or its bitmap,
//   5 free a caller's own block, 6 free an address built from the next
//     four bytes,
// the step's record or offset taken from the next byte. Every refused free
// must answer -1 and leave each live record whole and readable (its
// fields as collected); the end frees what is left, answering 1 each.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/caps_all_layout.h"
#include "api/zemaexc_api.h"
#include "datafile/image_cache.h"
#include "fixture/model_fixture.h"
#include "plat/plat.h"
#include "rules/datafile_steps.h"
#include "scratch_root.h"
#include "settings/context_steps.h"

namespace {

constexpr size_t kMaxLive = 4;
constexpr size_t kMaxSteps = 24;

ZemaApiHandle Handle() {
  static ZemaApiHandle h = [] {
    const char* root = MakeScratchRoot("zema-fuzz-caps-free");
    if (!root || !PlatInit(root)) abort();
    std::string error;
    if (!FixSetupRoot("", "", &error)) abort();
    CtxStepTable() = CtxStepDefaults();
    CtxStepTable().loadImage = ImgStepLoadImage;
    CtxStepTable().freeImageUse = ImgStepFreeImageUse;
    ZemaApiHandle made = ZEMADrvEnable("NORVA MODELA ZEMA");
    if (!made) abort();
    atexit([] { ZEMADrvDisable(Handle()); });
    return made;
  }();
  return h;
}

uint8_t* At(uint32_t address) { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address)); }

struct Live {
  uint8_t* record;
  std::vector<uint8_t> copy;  // the record's 812 bytes as collected
};

// The record still holds what it held, and every list it names reads.
void CheckWhole(const Live& l) {
  if (memcmp(l.record, l.copy.data(), sizeof(ZemaAllCapsRecord)) != 0) abort();
  volatile uint8_t sink = 0;
  for (const AllCapsField& f : kAllCapsFields) {
    if (f.kind != AllCapsKind::kList) continue;
    uint32_t count = 0, address = 0;
    memcpy(&count, l.record + f.offset, 4);
    memcpy(&address, l.record + f.offset + 4, 4);
    if ((count == 0) != (address == 0)) abort();
    if (count) sink = sink + At(address)[static_cast<size_t>(count) * f.element - 1];
  }
  (void)sink;
}

int32_t Free(ZemaApiHandle h, void* p) { return ZEMADrvGetCaps(h, ZEMA_CAPS_FREE_ALL, p); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZemaApiHandle h = Handle();
  const ZemaApiInitRecord init{0, 16};
  ZEMADrvInit(h, &init);
  std::vector<Live> live;
  std::vector<uint8_t*> freed;
  std::vector<uint8_t> own(812, 0);
  size_t i = 0;
  for (size_t steps = 0; i < size && steps < kMaxSteps; ++steps) {
    const uint8_t op = data[i++] % 7;
    const uint8_t arg = i < size ? data[i++] : 0;
    void* refused = nullptr;
    switch (op) {
      case 0:
        if (live.size() < kMaxLive) {
          const int32_t r = ZEMADrvGetCaps(h, ZEMA_CAPS_COLLECT_ALL, nullptr);
          if (r <= 0) abort();
          Live l{At(static_cast<uint32_t>(r)), {}};
          l.copy.assign(l.record, l.record + sizeof(ZemaAllCapsRecord));
          live.push_back(std::move(l));
        }
        continue;
      case 1:
        if (!live.empty()) {
          const size_t k = arg % live.size();
          if (Free(h, live[k].record) != 1) abort();
          freed.push_back(live[k].record);
          live.erase(live.begin() + static_cast<std::ptrdiff_t>(k));
        }
        continue;
      case 2:
        if (freed.empty()) continue;
        refused = freed[arg % freed.size()];
        break;
      case 3:
        if (live.empty()) continue;
        refused = live[arg % live.size()].record + 1 + arg % (sizeof(ZemaAllCapsRecord) - 1);
        break;
      case 4: {
        if (live.empty()) continue;
        const uint32_t off = kAllCapsFreeOffsets[arg % kAllCapsFreeCount];
        uint32_t address = 0;
        memcpy(&address, live[arg % live.size()].record + off, 4);
        if (!address) continue;
        refused = At(address);
        break;
      }
      case 5:
        refused = own.data() + arg % own.size();
        break;
      default: {
        uint32_t address = arg;
        if (i + 4 <= size) {
          memcpy(&address, data + i, 4);
          i += 4;
        }
        bool isLive = false;
        for (const Live& l : live) isLive = isLive || l.record == At(address);
        if (isLive || address == 0) continue;
        refused = At(address);
        break;
      }
    }
    // A block freed by now may since have been handed out again as a live
    // record: that address is a real record, not a mistake.
    bool isLive = false;
    for (const Live& l : live) isLive = isLive || l.record == refused;
    if (isLive) continue;
    if (Free(h, refused) != -1) abort();
    for (const Live& l : live) CheckWhole(l);
  }
  for (const Live& l : live) {
    CheckWhole(l);
    if (Free(h, l.record) != 1) abort();
  }
  return 0;
}
