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
