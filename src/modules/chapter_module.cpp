// Stand-in body of the chapters module until its page exists: commands are
// left unhandled and the chapter list is empty. Its one answer is the veto
// of the INI-mode item loads and saves (events 4 and 5), without which an
// INI-mode save would rewrite every item of the context as an INI item
// under its name.
#include "modules/chapter_module.h"

#include "settings/item_ids.h"

namespace {

// The chapter list's items, 996-1009.
constexpr WORD kChapterItemsFirst = ItemId::wdmChapterNum;
constexpr WORD kChapterItemsLast = ItemId::wdmChapterUseTray8;

}  // namespace

LONG ChapterPageCommand(DriverContext*, WORD, void*) { return 0; }

LONG ChapterPageEvent(DriverContext*, LONG event, void* args, void*) {
  // INI-mode loads and saves are the chapter list's: every item outside
  // 996-1009 is left to the normal stores.
  if (event != kModEvVetoItemSave && event != kModEvVetoItemLoad) return 0;
  auto* a = static_cast<ModEvVetoItemArgs*>(args);
  if (a == nullptr || a->item == nullptr) return 0;
  if (a->item->id >= kChapterItemsFirst && a->item->id <= kChapterItemsLast) return 0;
  a->skip = 1;
  return 1;
}

const ChapterEntry* ChapterPageGetEntry(DriverContext*, int) { return nullptr; }
