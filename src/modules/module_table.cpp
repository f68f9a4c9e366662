// The build's FeatureModuleTable: the ten modules in dispatch order, each
// with the events its callback acts on (stated beside the callback in its
// header) and the control messages its page hook acts on. The chapters
// module keeps private data (4 bytes per context), and so does the colour
// module (its picture's adjustment items).
#include "modules/module_table.h"

#include "modules/chapter_module.h"
#include "modules/color_module.h"
#include "modules/font_module.h"
#include "modules/job_module.h"
#include "modules/lock_module.h"
#include "modules/paper_module.h"
#include "modules/preset_module.h"
#include "modules/stamp_module.h"
#include "settings/item_ids.h"

const FeatureModule kFeatureModuleTable[kFeatureModuleCount] = {
    // presets
    {0, nullptr, ModIgnoreCommand, PresetPageHook, PresetPageEvent, kPresetEvents, &kPresetPageMessages},
    // stamps
    {0, nullptr, StampPageCommand, StampPageHook, StampPageEvent, kStampEvents, &kStampPageMessages},
    // colour
    {kColorPrivateSize, nullptr, ColorPageCommand, ColorPageHook, ColorPageEvent, kColorEvents, &kColorPageMessages},
    // custom paper
    {0, nullptr, PaperPageCommand, PaperPageHook, PaperPageEvent, kPaperEvents, &kPaperPageMessages},
    // chapters
    {kChapterPrivateSize, nullptr, ChapterPageCommand, ChapterPageHook, ChapterPageEvent, kChapterEvents,
     &kChapterPageMessages},
    // installed options
    {0, nullptr, ModIgnoreCommand, OptionPageHook, ModIgnoreEvent, kIgnoredEvents, &kOptionPageMessages},
    // font substitution
    {0, nullptr, ModIgnoreCommand, FontPageHook, FontPageEvent, kFontEvents, &kFontPageMessages},
    // settings summary
    {0, nullptr, ModIgnoreCommand, SummaryPageHook, ModIgnoreEvent, kIgnoredEvents, &kSummaryPageMessages},
    // settings lock
    {0, nullptr, LockPageCommand, LockPageHook, LockPageEvent, kLockEvents, &kLockPageMessages},
    // job type
    {0, nullptr, JobPageCommand, JobPageHook, JobPageEvent, kJobEvents, &kJobPageMessages},
};

namespace {

// The rule items each module computes: the colour module's 1292-1307 and
// the job-type module's 1404-1419.
constexpr WORD kColorJudgeFirst = ItemId::wdmJudgeHookUcf20;
constexpr WORD kColorJudgeLast = ItemId::wdmJudgeHookUcf215;
constexpr WORD kJobJudgeFirst = ItemId::wdmJudgeHookUcf90;
constexpr WORD kJobJudgeLast = ItemId::wdmJudgeHookUcf915;

LONG ModuleJudgeItem(DriverContext* ctx, WORD id) {
  if (id >= kColorJudgeFirst && id <= kColorJudgeLast) return ColorPageJudgeHook(ctx, id);
  if (id >= kJobJudgeFirst && id <= kJobJudgeLast) return JobPageJudgeHook(ctx, id);
  return 0;
}

}  // namespace

const ModuleServices kModuleServices = {
    .table = kFeatureModuleTable,
    .count = kFeatureModuleCount,
    .judgeItem = ModuleJudgeItem,
    .controlLimits = PaperPageGetControlLimits,
};

LONG ModIgnoreCommand(DriverContext*, WORD, void*) { return 0; }
LONG ModIgnoreEvent(DriverContext*, LONG, void*, void*) { return 0; }
