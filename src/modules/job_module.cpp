// Stand-in body of the job-type module until its page exists: commands are
// left unhandled and its rule items answer 0. It gives the two answers the
// engine relies on now, unconditionally: event 54 (the small standard
// paper) and event 30 (list only the enabled resolutions).
#include "modules/job_module.h"

LONG JobPageCommand(DriverContext*, WORD, void*) { return 0; }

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

LONG JobPageJudgeHook(DriverContext*, WORD) { return 0; }
