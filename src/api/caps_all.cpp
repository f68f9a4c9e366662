// The all-capabilities record: the walk over the supported status ids in
// their order, asking each one's caps ids through the frame's own dispatch
// (so the version limits and gates of single requests hold), lists asked
// twice, and the free that takes back only what a record handed out.
#include "api/caps_all.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "api/api_arena.h"
#include "api/api_frame.h"
#include "api/api_helpers.h"
#include "api/caps_all_layout.h"
#include "settings/context.h"
#include "settings/build_constants.h"

namespace {

constexpr int32_t kErrGeneral = 100;
constexpr int32_t kFirstLaterVersion = 6;
constexpr uint32_t kWatermarkOffered = 31;
constexpr uint32_t kStamps = 32;
constexpr uint32_t kStampNames = 33;
constexpr uint32_t kMarginShift = 34;
constexpr uint32_t kCreepMargin = 112;
constexpr uint32_t kEmulations = 45;
constexpr size_t kMaxListBytes = size_t{1} << 30;

// One caps id of a status id's group, asked from the given API version on.
struct Step {
  uint16_t status;
  uint16_t caps;
  uint8_t version;
};
// Every API version, then from version 6 on; in this order.
constexpr Step kFirstSteps[] = {
    {1, 1, 1}, {2, 2, 1}, {2, 3, 1}, {3, 4, 1}, {3, 5, 1}, {3, 127, 16}, {4, 6, 1}, {4, 7, 1}, {5, 8, 1},
    {5, 107, 14}, {6, 9, 1}, {7, 10, 1}, {7, 11, 1}, {7, 12, 1}, {7, 13, 1}, {7, 14, 1}, {7, 124, 16},
    {7, 125, 16}, {8, 15, 1}, {8, 16, 1}, {9, 17, 1}, {10, 18, 1}, {11, 19, 1}, {11, 20, 1}, {11, 21, 1},
    {12, 22, 1}, {13, 23, 1}, {14, 24, 1}, {14, 105, 14}, {14, 106, 14}, {15, 25, 1}, {15, 26, 1}, {15, 27, 1},
    {15, 28, 1}, {15, 29, 1}, {15, 103, 14}, {15, 104, 14}, {16, 30, 1}, {17, 31, 1}, {17, 32, 1}, {17, 33, 1},
    {18, 34, 1}, {18, 35, 1}, {18, 36, 1}, {18, 37, 1}, {18, 38, 1}, {19, 39, 1}, {20, 40, 1}, {21, 41, 1},
    {22, 42, 1}, {23, 43, 1}, {24, 44, 1}, {25, 45, 1}, {26, 46, 1}, {27, 47, 1}, {28, 48, 1}, {28, 101, 14},
    {28, 102, 14}, {29, 49, 1}, {30, 50, 1}, {31, 51, 1}, {32, 52, 1}, {33, 53, 1}, {34, 54, 1}, {35, 55, 1},
    {13, 56, 1}, {36, 57, 1},
};
constexpr Step kLaterSteps[] = {
    {20, 66, 6}, {21, 67, 6}, {38, 60, 6}, {257, 257, 6}, {39, 61, 6}, {40, 62, 6}, {40, 258, 6}, {40, 259, 6},
    {41, 63, 6}, {41, 260, 6}, {41, 261, 6}, {42, 64, 6}, {42, 262, 6}, {42, 263, 6}, {43, 65, 6}, {43, 264, 6},
    {43, 265, 6}, {258, 270, 6}, {259, 266, 6}, {259, 267, 6}, {260, 268, 6}, {260, 269, 6}, {261, 271, 6},
    {261, 272, 6}, {45, 69, 6}, {263, 273, 6}, {264, 274, 6}, {264, 275, 6}, {46, 70, 6}, {47, 71, 6},
    {48, 72, 6}, {49, 73, 6}, {50, 74, 6}, {51, 75, 6}, {19, 76, 6}, {16, 77, 6}, {16, 78, 6}, {47, 79, 6},
    {52, 80, 6}, {53, 81, 6}, {54, 82, 6}, {55, 84, 6}, {56, 85, 6}, {56, 86, 6}, {57, 87, 6}, {58, 88, 6},
    {59, 89, 6}, {59, 90, 6}, {59, 91, 6}, {60, 92, 6}, {61, 93, 6}, {62, 94, 6}, {63, 95, 6}, {64, 96, 6},
    {65, 97, 6}, {66, 98, 6}, {67, 99, 6}, {67, 100, 6}, {68, 108, 6}, {68, 109, 6}, {69, 110, 6}, {70, 111, 6},
    {71, 112, 6}, {71, 113, 6}, {71, 114, 6}, {71, 115, 6}, {71, 116, 6}, {72, 117, 6}, {73, 118, 6},
    {74, 119, 6}, {75, 120, 6}, {76, 121, 6}, {77, 122, 6}, {78, 123, 6}, {10, 83, 6}, {265, 276, 6},
    {266, 277, 6}, {267, 278, 6}, {267, 279, 6}, {268, 280, 6}, {269, 281, 6}, {269, 282, 6}, {79, 126, 6},
};

// The blocks each live record handed out (the record's own first), so
// that a free takes back exactly those and nothing a caller names instead.
std::mutex g_recordsMu;
std::unordered_map<void*, std::vector<void*>>& Records() {
  static std::unordered_map<void*, std::vector<void*>> records;
  return records;
}

const AllCapsField* FieldOf(uint32_t caps) {
  for (const AllCapsField& f : kAllCapsFields)
    if (f.caps == caps) return &f;
  return nullptr;
}

void Put32(BYTE* rec, size_t offset, uint32_t v) { memcpy(rec + offset, &v, 4); }

class Collector {
 public:
  Collector(DriverContext* ctx, BYTE* rec, ApiCapsAsk ask) : ctx_(ctx), rec_(rec), ask_(ask) {
    owned_.push_back(rec);
  }

  // The supported-status bitmap of caps 0, copied into a block of its own.
  bool Bitmap() {
    const int32_t size = ask_(ctx_, ZEMA_CAPS_STATUS_BITMAP, nullptr);
    if (size < 1 || static_cast<uint32_t>(size) > kApiBitmapBytes) return false;
    void* block = Keep(Api32Alloc(static_cast<size_t>(size)));
    if (!block) return false;
    const int32_t again = ask_(ctx_, ZEMA_CAPS_STATUS_BITMAP, block);
    if (again < 1) return false;
    memcpy(bits_, block, static_cast<size_t>(std::min(size, again)));
    bitsLength_ = static_cast<uint32_t>(std::min(size, again));
    Put32(rec_, 0, Api32Value(block));
    return true;
  }

  bool Walk(const Step* steps, size_t count) {
    const int32_t version = ApiGetVersion();
    for (size_t i = 0; i < count; ++i) {
      const Step& s = steps[i];
      if (s.status > bitsLength_ * 8 || !ApiBitTest(bits_, s.status) || version < s.version) continue;
      if (!Ask(s.caps)) return false;
    }
    return true;
  }

  const std::vector<void*>& owned() const { return owned_; }

 private:
  void* Keep(void* block) {
    if (block) owned_.push_back(block);
    return block;
  }
  void Drop(void* block) {
    Api32Free(block);
    owned_.erase(std::remove(owned_.begin(), owned_.end(), block), owned_.end());
  }

  bool Ask(uint32_t caps) {
    const AllCapsField* f = FieldOf(caps);
    if (!f) return true;
    // Closed functions leave the ranges that belong to them unasked.
    if (caps >= 35 && caps <= 38 && marginShift_ == 0) return true;
    if (caps >= 113 && caps <= 116 && creepMargin_ == 0) return true;
    if ((caps == kStamps || caps == kStampNames) && watermark_ == 0) return true;
    switch (f->kind) {
      case AllCapsKind::kScalar: {
        const int32_t r = ask_(ctx_, caps, nullptr);
        Put32(rec_, f->offset, static_cast<uint32_t>(r));
        if (caps == kWatermarkOffered) watermark_ = r;
        if (caps == kMarginShift) marginShift_ = r;
        if (caps == kCreepMargin) creepMargin_ = r;
        return true;
      }
      case AllCapsKind::kPair16:
      case AllCapsKind::kPair32: {
        int32_t pair[4] = {};  // room beyond the halves the handler writes
        ask_(ctx_, caps, pair);
        memcpy(rec_ + f->offset, pair, f->kind == AllCapsKind::kPair16 ? 4 : 8);
        return true;
      }
      case AllCapsKind::kList:
        return List(*f);
    }
    return true;
  }

  bool List(const AllCapsField& f) {
    const int32_t count = ask_(ctx_, f.caps, nullptr);
    const bool stamps = f.caps == kStamps || f.caps == kStampNames;
    if (count < 0) return f.caps == kEmulations && ctx_->model && ctx_->model->driverType == 1;
    // The stamp lists of an offered watermark start with the handle's own.
    if (count == 0) return !stamps;
    const size_t bytes = static_cast<size_t>(count) * f.element;
    if (bytes > kMaxListBytes) return false;
    void* block = Keep(Api32Alloc(bytes));
    if (!block) return false;
    const int32_t again = ask_(ctx_, f.caps, block);
    if (again < 1) {
      Drop(block);
      return false;
    }
    // A list that grew between the two requests is held to the block made
    // for the first answer.
    Put32(rec_, f.offset, static_cast<uint32_t>(std::min(again, count)));
    Put32(rec_, f.offset + 4u, Api32Value(block));
    return true;
  }

  DriverContext* ctx_;
  BYTE* rec_;
  ApiCapsAsk ask_;
  BYTE bits_[kApiBitmapBytes] = {};
  uint32_t bitsLength_ = 0;
  int32_t watermark_ = 0;
  int32_t marginShift_ = 0;
  int32_t creepMargin_ = 0;
  std::vector<void*> owned_;
};

void FreeBlocks(const std::vector<void*>& blocks) {
  // The lists and the bitmap first, the record last.
  for (size_t i = blocks.size(); i-- > 0;) Api32Free(blocks[i]);
}

}  // namespace

ZemaAllCapsRecord* ApiCapsCollectAll(DriverContext* ctx) {
  // Each answer runs with the printer open: one handle, opened here, serves
  // the record's some 180 answers instead of an open and a close for each.
  // Without it (the printer cannot be opened) each answer tries its own.
  HANDLE printer = nullptr;
  if (ctx) ApiOpenPrinterForContext(ctx, &printer);
  ZemaAllCapsRecord* rec = ApiCapsCollectAllWith(ctx, ApiGetCapsUnlocked);
  ApiClosePrinter(ctx, printer);
  return rec;
}

ZemaAllCapsRecord* ApiCapsCollectAllWith(DriverContext* ctx, ApiCapsAsk ask) {
  if (!ctx || !ask) return nullptr;
  auto* rec = static_cast<BYTE*>(Api32Alloc(sizeof(ZemaAllCapsRecord)));
  if (!rec) {
    ApiSetLastError(ctx, kErrGeneral);
    return nullptr;
  }
  Collector c(ctx, rec, ask);
  bool ok = c.Bitmap() && c.Walk(kFirstSteps, std::size(kFirstSteps));
  if (ok && ApiGetVersion() >= kFirstLaterVersion) ok = c.Walk(kLaterSteps, std::size(kLaterSteps));
  if (!ok) {
    FreeBlocks(c.owned());
    ApiSetLastError(ctx, kErrGeneral);
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(g_recordsMu);
    Records()[rec] = c.owned();
  }
  return reinterpret_cast<ZemaAllCapsRecord*>(rec);
}

int32_t ApiCapsFreeAll(DriverContext* ctx, void* record) {
  if (!record) return 1;
  std::vector<void*> owned;
  {
    std::lock_guard<std::mutex> lock(g_recordsMu);
    auto it = Records().find(record);
    if (it == Records().end()) {
      ApiSetLastError(ctx, kErrGeneral);
      return -1;
    }
    owned = std::move(it->second);
    Records().erase(it);
  }
  FreeBlocks(owned);
  return 1;
}
