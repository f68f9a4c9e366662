// Stand-in body of the colour-matching module until its page exists: every
// command and event is left unhandled (0) and its rule items answer 0.
#include "modules/color_module.h"

LONG ColorPageCommand(DriverContext*, WORD, void*) { return 0; }
LONG ColorPageEvent(DriverContext*, LONG, void*, void*) { return 0; }

LONG ColorPageJudgeHook(DriverContext*, WORD) { return 0; }
