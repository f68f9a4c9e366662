// zemaexc's feature-module table and its reduced callbacks. Each reduced
// callback keeps the codes a settings interface needs and hands them to
// the module's own code; what needs a page, a dialog or a message box
// answers 0 here.
#include "api/exc_modules.h"

#include "modules/chapter_module.h"
#include "modules/color_module.h"
#include "modules/font_module.h"
#include "modules/job_module.h"
#include "modules/lock_module.h"
#include "modules/paper_module.h"
#include "modules/stamp_module.h"

namespace {

constexpr WORD kColorAddEntry = 111;
constexpr WORD kColorDeleteEntry = 112;
constexpr WORD kColorAddAndSelect = 123;
constexpr WORD kColorLast = 124;
constexpr WORD kChapterSyncFirst = 303;
constexpr WORD kChapterSyncLast = 307;
constexpr WORD kJobSyncCycle = 901;
constexpr LONG kChapterEventsHandled[] = {4, 5, 6, 8, 9, 10, 12, 13, 18, 23, 24};
}  // namespace

const FeatureModule kExcModuleTable[kFeatureModuleCount] = {
    {0, nullptr, ModIgnoreCommand, ModStubPageHook, ModStubEvent},                  // presets
    {0, nullptr, StampPageCommand, ModStubPageHook, ModStubEvent},                  // stamps
    {0, nullptr, ExcColorPageCommand, ModStubPageHook, ColorPageEvent},             // colour
    {0, nullptr, ExcPaperPageCommand, ModStubPageHook, PaperPageEvent},             // custom paper
    {kChapterPrivateSize, nullptr, ExcChapterPageCommand, ModStubPageHook, ExcChapterPageEvent},  // chapters
    {0, nullptr, ModIgnoreCommand, ModStubPageHook, ModIgnoreEvent},                // options
    {0, nullptr, ModIgnoreCommand, ModStubPageHook, FontPageEvent},                 // font subst.
    {0, nullptr, ModIgnoreCommand, ModStubPageHook, ModIgnoreEvent},                // summary
    {0, nullptr, ExcLockPageCommand, ModStubPageHook, ExcLockPageEvent},            // settings lock
    {0, nullptr, ExcJobPageCommand, ModStubPageHook, ExcJobPageEvent},              // job type
};

void ExcUseModuleTable() { ModSetTable(kExcModuleTable, kFeatureModuleCount); }

LONG ModStubPageHook(DriverContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) { return 0; }
LONG ModStubEvent(DriverContext*, LONG, void*, void*) { return 0; }

// Codes 111-124 only. A full profile list takes no new entry and shows no
// warning; selecting an entry in the (absent) combo box is left out.
LONG ExcColorPageCommand(DriverContext* ctx, WORD command, void* priv) {
  if (command < kColorAddEntry || command > kColorLast) return 0;
  switch (command) {
    case kColorAddEntry:
      if (ColorPageGetProfileCount(ctx) < ColorPageGetProfileMax(ctx)) ColorPageCommand(ctx, command, priv);
      return 1;
    case kColorDeleteEntry:
      ColorPageDeleteProfileEntry(ctx, ColorPageSelectedProfile(ctx));
      ColorPageBackupMatching(ctx);
      ModBroadcast(ctx, kModEvSettingsChanged, nullptr);
      return 1;
    case kColorAddAndSelect:
      ModSendCommand(ctx, kColorAddEntry);
      return 1;
    default:
      return ColorPageCommand(ctx, command, priv);
  }
}

// Custom paper sizes are edited on their page only.
LONG ExcPaperPageCommand(DriverContext*, WORD, void*) { return 0; }

// The media-type synchronisation only: parsing the page's text, deleting
// and clearing with a confirmation are the sheet's.
LONG ExcChapterPageCommand(DriverContext* ctx, WORD command, void* priv) {
  if (command < kChapterSyncFirst || command > kChapterSyncLast) return 0;
  return ChapterPageCommand(ctx, command, priv);
}

// The list's events as the sheets have them, but no private copy of the
// list (events 1-3 and 25 on answer 0); the check of the entries (event
// 11) runs each entry's kind through the rules as well.
LONG ExcChapterPageEvent(DriverContext* ctx, LONG event, void* args, void* priv) {
  if (event == kModEvCheckChapterTrays) {
    ChapterPageValidateEntries(ctx, true);
    return 1;
  }
  for (LONG handled : kChapterEventsHandled)
    if (handled == event) return ChapterPageEvent(ctx, event, args, priv);
  return 0;
}

// Remembering the locked values (312) and re-applying one locked default
// (10000-11976); the built-in stamps' locked copies are the sheet's.
LONG ExcLockPageCommand(DriverContext* ctx, WORD command, void* priv) {
  if (command == kLockCmdRemember || (command >= kLockCmdItemFirst && command <= kLockCmdItemLast))
    return LockPageCommand(ctx, command, priv);
  return 0;
}

// The locks applied to the presets (59) and the quality sets (60).
LONG ExcLockPageEvent(DriverContext* ctx, LONG event, void* args, void* priv) {
  if (event != kModEvLockPresets && event != kModEvLockQualitySets) return 0;
  return LockPageEvent(ctx, event, args, priv);
}

LONG ExcJobPageCommand(DriverContext* ctx, WORD command, void* priv) {
  return command == kJobSyncCycle ? JobPageCommand(ctx, command, priv) : 0;
}

// As the sheets, except the hidden-functions dialog (event 14).
LONG ExcJobPageEvent(DriverContext* ctx, LONG event, void* args, void* priv) {
  if (event == kModEvControlHiddenClick) return 0;
  return JobPageEvent(ctx, event, args, priv);
}
