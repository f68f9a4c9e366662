// The chapter list block of a context: made once with the capacity the
// limits allow, zero-filled, and freed with the context's modules.
#include "settings/chapter_list.h"

#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/sys_memory.h"

namespace {

int Clamp(LONG value, int limit) { return value < 0 ? 0 : value > limit ? limit : static_cast<int>(value); }

}  // namespace

int ChapterListCapacity(DriverContext* ctx) {
  return Clamp(static_cast<LONG>(ItemGetById(ctx, ItemId::wdmChapterMax)), kChapterMaxLimit);
}

int ChapterListTrayMax(DriverContext* ctx) {
  return Clamp(static_cast<LONG>(ItemGetById(ctx, ItemId::wdmChapterTrayMax)), kChapterTrayLimit);
}

ChapterEntry* ChapterListEnsure(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr) return nullptr;
  if (wa->chapterList == nullptr) {
    // The capacity's entries and the zero entry after the last one in use;
    // a full list has its end in the extra entry.
    const int entries = ChapterListCapacity(ctx) + 1;
    wa->chapterList = SysAllocZeroed(static_cast<SIZE_T>(entries) * sizeof(ChapterEntry));
    wa->chapterListEntries = wa->chapterList != nullptr ? entries : 0;
  }
  return static_cast<ChapterEntry*>(wa->chapterList);
}

int ChapterListAllocated(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  return wa != nullptr && wa->chapterList != nullptr ? static_cast<int>(wa->chapterListEntries) : 0;
}

void ChapterListFree(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr) return;
  SysFree(wa->chapterList);
  wa->chapterList = nullptr;
  wa->chapterListEntries = 0;
}
