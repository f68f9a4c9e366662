// Stand-in body of the settings-lock module until its page exists: every
// command and event is left unhandled (0).
#include "modules/lock_module.h"

LONG LockPageCommand(DriverContext*, WORD, void*) { return 0; }
LONG LockPageEvent(DriverContext*, LONG, void*, void*) { return 0; }
