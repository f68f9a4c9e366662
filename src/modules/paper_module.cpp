// Stand-in body of the custom-paper module until its pages exist: every
// command and event is left unhandled (0) and no control is limited.
#include "modules/paper_module.h"

LONG PaperPageCommand(DriverContext*, WORD, void*) { return 0; }
LONG PaperPageEvent(DriverContext*, LONG, void*, void*) { return 0; }

int PaperPageGetControlLimits(DriverContext*, const ControlRecord*, LONG*, LONG*) { return 0; }
