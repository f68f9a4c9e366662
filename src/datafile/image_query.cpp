// Feature-record queries on an image (see image_query.h). The image has
// passed ImgCheck, so every list ends and every record lies inside it; the
// step bounds (ImgMaxListSteps) are a second line of defence that costs one
// compare.
#include "datafile/image_query.h"

#include <cstddef>
#include <cstring>

DWORD ImgLookupUiRecord(const DataImage* image, WORD itemId) {
  if (!image || !itemId) return 0;
  if (const DWORD slot = ImgSlotOffset(itemId)) return ImgU32(image, slot);
  // An id without a header slot walks the list, and the settings steps ask
  // this of every item of the table (most of them have no record, so the
  // walk runs to the end): each record is read for its two fields only. A
  // record outside the image ends the walk, as its zeroed copy would.
  const DWORD total = ImgTotalSize(image);
  const BYTE* bytes = ImgBytes(image);
  DWORD off = ImgU32(image, kHdrFeatureHead);
  for (DWORD n = ImgMaxListSteps(image); off && n; --n) {
    if (uint64_t{off} + sizeof(UiRecord) > total) return 0;
    WORD id;
    std::memcpy(&id, bytes + off + offsetof(UiRecord, itemId), sizeof id);
    if (id == itemId) return off;
    std::memcpy(&off, bytes + off + offsetof(UiRecord, next), sizeof off);
  }
  return 0;
}

DWORD ImgFindUiRecordByKey(const DataImage* image, WORD key) {
  if (!image) return 0;
  DWORD off = ImgU32(image, kHdrFeatureHead);
  for (DWORD n = ImgMaxListSteps(image); off && n; --n) {
    const UiRecord rec = ImgRec<UiRecord>(image, off);
    if (rec.key == key) return off;
    off = rec.next;
  }
  return 0;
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

int ImgIndexEntryTable(const DataImage* image, DWORD entry, ValueRuleTable* out) {
  *out = ValueRuleTable{};
  const DWORD total = ImgTotalSize(image);
  if (!entry || total < kImgTrailerSize) return 0;
  const BYTE* bytes = ImgBytes(image);
  const auto load = [bytes](uint64_t at) {
    DWORD v;
    std::memcpy(&v, bytes + at, sizeof v);
    return v;
  };
  // The same checks as ImgIndexValueSlotAt's, in the same order.
  const DWORD index = load(total - kImgTrailerSize + kImgTrailerIndexAt);
  if (!index || uint64_t{index} + kImgIndexHeadSize > total) return 0;
  const DWORD count = load(index);
  if (!count) return 0;
  const uint64_t end = uint64_t{index} + load(uint64_t{index} + 4);
  if ((count & (count - 1)) != 0 || end > total ||
      uint64_t{index} + kImgIndexHeadSize + uint64_t{count} * sizeof(EntryRuleSlot) > end)
    return -1;
  const BYTE* slots = bytes + index + kImgIndexHeadSize;
  const DWORD mask = count - 1;
  DWORD at = ImgEntryRuleHash(entry) & mask;
  for (DWORD n = count; n; --n, at = (at + 1) & mask) {
    EntryRuleSlot slot;
    std::memcpy(&slot, slots + uint64_t{at} * sizeof(EntryRuleSlot), sizeof slot);
    if (!slot.entry) return 0;
    if (slot.entry != entry) continue;
    if (uint64_t{slot.table} + (uint64_t{slot.mask} + 1) * sizeof(ValueRuleSlot) > end) return -1;
    *out = ValueRuleTable{slot.table, slot.mask};
    return 1;
  }
  return 0;
}
