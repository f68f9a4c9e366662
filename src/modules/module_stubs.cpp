// Stand-in bodies of the feature modules until their pages exist: every
// command and event is left unhandled (0), except the answers the engine
// relies on now and that the job-type module gives unconditionally:
// event 54 (the small standard paper) and event 30 (list only the enabled
// resolutions), and the chapter module's veto of events 4 and 5, without
// which an INI-mode save would rewrite every item of the context as an INI
// item under its name. The module code proper replaces this file.
#include "modules/module_table.h"

LONG StampPageCommand(DriverContext*, WORD, void*) { return 0; }
LONG ColorPageCommand(DriverContext*, WORD, void*) { return 0; }
LONG PaperPageCommand(DriverContext*, WORD, void*) { return 0; }
LONG ChapterPageCommand(DriverContext*, WORD, void*) { return 0; }
LONG LockPageCommand(DriverContext*, WORD, void*) { return 0; }
LONG JobPageCommand(DriverContext*, WORD, void*) { return 0; }

LONG PresetPageEvent(DriverContext*, LONG, void*, void*) { return 0; }
LONG StampPageEvent(DriverContext*, LONG, void*, void*) { return 0; }
LONG ColorPageEvent(DriverContext*, LONG, void*, void*) { return 0; }
LONG PaperPageEvent(DriverContext*, LONG, void*, void*) { return 0; }
LONG ChapterPageEvent(DriverContext*, LONG event, void* args, void*) {
  // INI-mode loads and saves are the chapter list's: every item outside
  // 996-1009 is left to the normal stores.
  if (event != kModEvVetoItemSave && event != kModEvVetoItemLoad) return 0;
  auto* a = static_cast<ModEvVetoItemArgs*>(args);
  if (a == nullptr || a->item == nullptr) return 0;
  if (a->item->id >= 996 && a->item->id <= 1009) return 0;
  a->skip = 1;
  return 1;
}
LONG FontPageEvent(DriverContext*, LONG, void*, void*) { return 0; }
LONG LockPageEvent(DriverContext*, LONG, void*, void*) { return 0; }

LONG JobPageEvent(DriverContext*, LONG event, void* args, void*) {
  switch (event) {
    case kModEvStandardPaperSmall:
      if (args) static_cast<ModEvStandardPaperSmallArgs*>(args)->answer = 1;
      return 1;
    case kModEvResolutionList:
      if (args) static_cast<ModEvListAllArgs*>(args)->answer = 0;
      return 1;
    default:
      return 0;
  }
}

LONG ColorPageJudgeHook(DriverContext*, WORD) { return 0; }
LONG JobPageJudgeHook(DriverContext*, WORD) { return 0; }

int PaperPageGetControlLimits(DriverContext*, const ControlRecord*, LONG*, LONG*) { return 0; }

int PresetAppendEntry(DriverContext*, const WCHAR*, const WCHAR*, const WCHAR*) { return 0; }
int PresetClearList(DriverContext*) { return 0; }

const ChapterEntry* ChapterPageGetEntry(DriverContext*, int) { return nullptr; }
