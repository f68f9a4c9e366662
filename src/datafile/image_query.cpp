// Feature-record queries on an image (see image_query.h). The image has
// passed ImgCheck, so every list ends and every record lies inside it; the
// step bounds (ImgMaxListSteps) are a second line of defence that costs one
// compare. The look-ups of a record by feature key or item id answer from
// tables of the feature list, each built at the image's first question of
// its kind and dropped when the image is freed.
#include "datafile/image_query.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// The feature list of one image as two hash tables: the pages ask for the
// record of a control's key on every refresh and rule step, and the engine
// for the record of every item without a header slot, and a walk of the
// list for each question costs a few hundred record reads. Each table holds
// the first record the list walk meets for a key or an item id, so a
// look-up answers what the walk would have answered.
class FirstRecordTable {
 public:
  // Room for `count` ids with the table at most half full.
  explicit FirstRecordTable(size_t count) {
    while (size_t{1} << bits_ < 2 * count) ++bits_;
    slots_.resize(size_t{1} << bits_);
  }
  // Notes the record at off for id unless an earlier one was noted. A
  // record offset is never 0 (the walk ends at 0), so 0 marks a free slot.
  void AddIfFirst(WORD id, DWORD off) {
    for (size_t at = Home(id);; at = (at + 1) & Mask()) {
      if (slots_[at].off == 0) {
        slots_[at] = Slot{id, off};
        return;
      }
      if (slots_[at].id == id) return;
    }
  }
  DWORD Find(WORD id) const {
    for (size_t at = Home(id);; at = (at + 1) & Mask()) {
      if (slots_[at].off == 0) return 0;
      if (slots_[at].id == id) return slots_[at].off;
    }
  }

 private:
  struct Slot {
    WORD id = 0;
    DWORD off = 0;
  };
  size_t Mask() const { return slots_.size() - 1; }
  // Fibonacci hashing: ids come in runs, which the multiply spreads.
  size_t Home(WORD id) const { return (uint32_t{id} * 0x9E3779B1u) >> (32 - bits_); }

  int bits_ = 1;
  std::vector<Slot> slots_;
};

// Which of the two look-ups a table answers: the record of a feature key,
// or the record of an item id that has no header slot (an id with one is
// answered by its slot, and is left out of the table).
enum IndexKind { kByKey, kByItem, kIndexKinds };

// Which image the tables were built from: its address, and its size and
// checksum, so that another image later placed at the same address (one a
// caller made and dropped without ImgFree) is never answered from the
// first one's tables. Each table is built at the first question of its
// kind: a process that asks only for items without a header slot (the
// defaults of a settings build) walks the list for those alone, and makes
// no table of every record's key.
struct IndexedImage {
  const DataImage* image;
  DWORD total;
  DWORD checksum;
  std::shared_ptr<const FirstRecordTable> tables[kIndexKinds];
};

// A process has one or two images; a few more slots leave room for tests
// and a data file changed while the process runs.
constexpr size_t kMaxIndexedImages = 8;

// The indexes of a library's images. The lock needs no destructor, and the
// table is made for the first index and deleted with the last one, so that
// it neither outlives a library whose detach freed its images nor goes
// before an image freed late in the process's exit.
constinit std::mutex g_indexLock;
constinit std::vector<IndexedImage>* g_indexed = nullptr;
static_assert(std::is_trivially_destructible_v<std::mutex>, "the lock must stay usable through the exit");

DWORD ImageChecksum(const DataImage* image, DWORD total) {
  return total >= kImgTrailerSize ? ImgU32(image, total - kImgTrailerSize + kImgTrailerChecksumAt) : 0;
}

// Whether a record's item id goes into the item table: an id with a header
// slot is never looked up there, nor is id 0.
bool TakesItemEntry(WORD itemId) { return itemId != 0 && ImgSlotOffset(itemId) == 0; }

// The key table, built once: the list is walked twice, first to count its
// records. A record out of the image reads as a zeroed one (key 0, no next).
std::shared_ptr<const FirstRecordTable> BuildKeyTable(const DataImage* image) {
  const DWORD head = ImgU32(image, kHdrFeatureHead);
  size_t count = 0;
  DWORD off = head;
  for (DWORD n = ImgMaxListSteps(image); off && n; --n, ++count) off = ImgRec<UiRecord>(image, off).next;
  auto table = std::make_shared<FirstRecordTable>(count);
  off = head;
  for (DWORD n = ImgMaxListSteps(image); off && n; --n) {
    const UiRecord rec = ImgRec<UiRecord>(image, off);
    table->AddIfFirst(rec.key, off);
    off = rec.next;
  }
  return table;
}

// The item table, built once in one walk that stops at a record out of the
// image: the few records it takes are noted in list order, then added.
std::shared_ptr<const FirstRecordTable> BuildItemTable(const DataImage* image) {
  const DWORD total = ImgTotalSize(image);
  std::vector<std::pair<WORD, DWORD>> taken;
  DWORD off = ImgU32(image, kHdrFeatureHead);
  for (DWORD n = ImgMaxListSteps(image); off && n && uint64_t{off} + sizeof(UiRecord) <= total; --n) {
    const UiRecord rec = ImgRec<UiRecord>(image, off);
    if (TakesItemEntry(rec.itemId)) taken.emplace_back(rec.itemId, off);
    off = rec.next;
  }
  auto table = std::make_shared<FirstRecordTable>(taken.size());
  for (const auto& [itemId, at] : taken) table->AddIfFirst(itemId, at);
  return table;
}

std::shared_ptr<const FirstRecordTable> TableOf(const DataImage* image, IndexKind kind) {
  const DWORD total = ImgTotalSize(image);
  const DWORD checksum = ImageChecksum(image, total);
  std::lock_guard<std::mutex> lock(g_indexLock);
  if (!g_indexed) g_indexed = new std::vector<IndexedImage>;
  IndexedImage* entry = nullptr;
  for (IndexedImage& e : *g_indexed) {
    if (e.image != image) continue;
    if (e.total != total || e.checksum != checksum) e = IndexedImage{image, total, checksum, {}};
    entry = &e;
    break;
  }
  if (!entry) {
    if (g_indexed->size() == kMaxIndexedImages) g_indexed->erase(g_indexed->begin());
    entry = &g_indexed->emplace_back(IndexedImage{image, total, checksum, {}});
  }
  if (!entry->tables[kind]) entry->tables[kind] = kind == kByKey ? BuildKeyTable(image) : BuildItemTable(image);
  return entry->tables[kind];
}

}  // namespace

DWORD ImgLookupUiRecord(const DataImage* image, WORD itemId) {
  if (!image || !itemId) return 0;
  if (const DWORD slot = ImgSlotOffset(itemId)) return ImgU32(image, slot);
  // An id without a header slot is looked up in the list's index: the
  // settings steps ask this of every item of the table, most of which have
  // no record.
  return TableOf(image, kByItem)->Find(itemId);
}

DWORD ImgFindUiRecordByKey(const DataImage* image, WORD key) {
  if (!image) return 0;
  return TableOf(image, kByKey)->Find(key);
}

void ImgForgetQueryIndex(const DataImage* image) {
  std::lock_guard<std::mutex> lock(g_indexLock);
  if (!g_indexed) return;
  std::erase_if(*g_indexed, [image](const IndexedImage& e) { return e.image == image; });
  if (g_indexed->empty()) {
    delete g_indexed;
    g_indexed = nullptr;
  }
}

WORD ImgGetUiTypeRaw(const DataImage* image, WORD itemId) {
  const DWORD off = ImgLookupUiRecord(image, itemId);
  return off ? ImgRec<UiRecord>(image, off).type : 0;
}

WORD ImgGetUiType(const DataImage* image, WORD itemId) { return ImgGetUiTypeRaw(image, itemId) & kUiKindMask; }

DWORD ImgFindOption(const DataImage* image, DWORD uiRecord, WORD valueId) {
  if (!uiRecord) return 0;
  DWORD off = ImgRec<UiRecord>(image, uiRecord).options;
  for (DWORD n = ImgMaxListSteps(image); off && n; --n) {
    const OptionNode opt = ImgRec<OptionNode>(image, off);
    if (opt.valueId == valueId) return off;
    off = opt.next;
  }
  return 0;
}

LONG ImgGetDefaultValue(const DataImage* image, WORD itemId) {
  const DWORD off = ImgLookupUiRecord(image, itemId);
  if (!off) return 0;
  const UiRecord rec = ImgRec<UiRecord>(image, off);
  switch (rec.type & 0xFF) {
    case kUiPickOne: {
      if (rec.defaultPos < 0) return 0;
      DWORD opt = rec.options;
      for (int i = 0; opt && i < rec.defaultPos; ++i) opt = ImgRec<OptionNode>(image, opt).next;
      return opt ? ImgRec<OptionNode>(image, opt).valueId : 0;
    }
    case kUiBoolean:
      return ImgRec<BooleanBlock>(image, rec.options).defaultValue;
    case kUiNumeric:
      return ImgRec<NumericBlock>(image, rec.options).defaultValue;
    case kUiString:
      return ImgRec<StringBlock>(image, rec.options).defaultValue;
    default:
      return 0;
  }
}

DWORD ImgGetOptionList(const DataImage* image, WORD itemId, SHORT* defaultPos) {
  const DWORD off = ImgLookupUiRecord(image, itemId);
  if (!off) return 0;
  const UiRecord rec = ImgRec<UiRecord>(image, off);
  if (defaultPos && (rec.type & kUiPickOne)) *defaultPos = rec.defaultPos;
  return rec.options;
}

int ImgGetOptionCount(const DataImage* image, WORD itemId) {
  const DWORD off = ImgLookupUiRecord(image, itemId);
  if (!off) return -1;
  const UiRecord rec = ImgRec<UiRecord>(image, off);
  const WORD kind = rec.type & kUiKindMask;
  if (kind == kUiBoolean || kind == kUiNumeric || kind == kUiString) return 0;
  int count = 0;
  DWORD opt = rec.options;
  for (DWORD n = ImgMaxListSteps(image); opt && n; --n, ++count) opt = ImgRec<OptionNode>(image, opt).next;
  return count;
}

BOOL ImgGetUiResDllName(const DataImage* image, WCHAR* out, size_t cap) {
  if (out && cap) out[0] = 0;
  return ImgCopyWide(image, ImgU32(image, kHdrUiResDllName), out, cap) > 0;
}
