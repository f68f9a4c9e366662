// Stand-in body of the stamps module until its page exists: every command
// and event is left unhandled (0).
#include "modules/stamp_module.h"

LONG StampPageCommand(DriverContext*, WORD, void*) { return 0; }
LONG StampPageEvent(DriverContext*, LONG, void*, void*) { return 0; }
