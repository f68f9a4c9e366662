// The build's FeatureModuleTable: the ten modules in dispatch order. Only
// the chapters module keeps private data (4 bytes per context).
#include "pages/module_table.h"

const FeatureModule kFeatureModuleTable[kFeatureModuleCount] = {
    {0, nullptr, ModIgnoreCommand, PresetPageHook, PresetPageEvent},                     // presets
    {0, nullptr, StampPageCommand, StampPageHook, StampPageEvent},                       // stamps
    {0, nullptr, ColorPageCommand, ColorPageHook, ColorPageEvent},                       // colour
    {0, nullptr, PaperPageCommand, PaperPageHook, PaperPageEvent},                       // custom paper
    {kChapterPrivateSize, nullptr, ChapterPageCommand, ChapterPageHook, ChapterPageEvent},  // chapters
    {0, nullptr, ModIgnoreCommand, OptionPageHook, ModIgnoreEvent},                      // options
    {0, nullptr, ModIgnoreCommand, FontPageHook, FontPageEvent},                         // font subst.
    {0, nullptr, ModIgnoreCommand, SummaryPageHook, ModIgnoreEvent},                     // summary
    {0, nullptr, LockPageCommand, LockPageHook, LockPageEvent},                          // settings lock
    {0, nullptr, JobPageCommand, JobPageHook, JobPageEvent},                             // job type
};

LONG ModIgnoreCommand(DriverContext*, WORD, void*) { return 0; }
LONG ModIgnoreEvent(DriverContext*, LONG, void*, void*) { return 0; }
