// The image queries on a context (see image_query_ctx.h): the forms of
// datafile/image_query.h that read the context's image, and the free-size
// record choice.
#include "rules/image_query_ctx.h"

#include "datafile/image_query.h"
#include "rules/rule_eval.h"
#include "settings/context.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"

namespace {

// A null context and a context without an image both become a null image here, so the forwarding
// functions below need no test of their own.
const DataImage* ImageOf(DriverContext* ctx) { return ctx ? ctx->image : nullptr; }

LONG Get(DriverContext* ctx, WORD id) { return static_cast<LONG>(ItemGetById(ctx, id)); }

}  // namespace

// ---------------------------------------------------------------------------
// Feature records

DWORD ImgLookupUiRecord(WORD itemId, DriverContext* ctx) { return ImgLookupUiRecord(ImageOf(ctx), itemId); }
DWORD ImgFindUiRecordByKey(WORD key, DriverContext* ctx) { return ImgFindUiRecordByKey(ImageOf(ctx), key); }
DWORD ImgGetUiRecordByKey(WORD key, DriverContext* ctx) { return ImgFindUiRecordByKey(ImageOf(ctx), key); }
WORD ImgGetUiType(WORD itemId, DriverContext* ctx) { return ImgGetUiType(ImageOf(ctx), itemId); }
WORD ImgGetUiTypeRaw(WORD itemId, DriverContext* ctx) { return ImgGetUiTypeRaw(ImageOf(ctx), itemId); }
LONG ImgGetDefaultValue(WORD itemId, DriverContext* ctx) { return ImgGetDefaultValue(ImageOf(ctx), itemId); }
DWORD ImgGetOptionList(WORD itemId, DriverContext* ctx, SHORT* defaultPos) {
  return ImgGetOptionList(ImageOf(ctx), itemId, defaultPos);
}
int ImgGetOptionCount(WORD itemId, DriverContext* ctx) { return ImgGetOptionCount(ImageOf(ctx), itemId); }
BOOL ImgGetUiResDllName(DriverContext* ctx, WCHAR* out, size_t cap) {
  return ImgGetUiResDllName(ImageOf(ctx), out, cap);
}

DWORD ImgGetUiRecord(WORD itemId, DriverContext* ctx) {
  const DataImage* image = ImageOf(ctx);
  if (itemId != ItemId::zdmPaperFreeSizeWidth && itemId != ItemId::zdmPaperFreeSizeLength)
    return ImgLookupUiRecord(image, itemId);
  // Leaves before the setting is touched, so there is nothing to put back.
  if (!image) return 0;
  // Several records carry the free-size items; their feature judges tell
  // which one is in force for an input free size of type 1.
  const LONG saved = Get(ctx, ItemId::wdmInputFreeSizeType);
  // The judges read the context's items, so this must come before the first RuleIsValueDisabled
  // call, and every path from here on must reach the restore below.
  ItemSetById(ctx, ItemId::wdmInputFreeSizeType, 1);
  DWORD found = 0;
  const DWORD slot = ImgLookupUiRecord(image, itemId);
  if (slot && !RuleIsValueDisabled(slot, 0, ctx)) {
    found = slot;
  } else {
    DWORD off = ImgU32(image, kHdrFeatureHead);
    // The count bounds the walk if the next offsets form a loop: an image with room for 10 records
    // allows at most 11 steps. An offset of 0 ends the chain earlier.
    for (DWORD n = ImgTotalSize(image) / sizeof(UiRecord) + 1; off && n; --n) {
      const UiRecord rec = ImgRec<UiRecord>(image, off);
      if (rec.itemId == itemId && rec.variant == 0 && !RuleIsValueDisabled(off, 0, ctx)) {
        found = off;
        // Leaves the loop rather than the function, so that the saved type is still written back.
        break;
      }
      off = rec.next;
    }
  }
  ItemSetById(ctx, ItemId::wdmInputFreeSizeType, saved);
  // Still 0 when every candidate is disabled; ItemPrecheck in dm_repair.cpp then answers
  // kDmItemNoFeature.
  return found;
}

DWORD ImgGetUiRecordByItemIndex(DriverContext* ctx, int n) {
  // With a count of 5, n may be 0 to 4; anything else answers 0 like a missing feature.
  if (!ctx || !ctx->items || n < 0 || n >= ctx->items->count) return 0;
  return ImgGetUiRecord(ctx->items->records[n].id, ctx);
}
