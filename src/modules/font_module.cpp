// Stand-in body of the font-substitution module until its page exists: no
// event is handled.
#include "modules/font_module.h"

LONG FontPageEvent(DriverContext*, LONG, void*, void*) { return 0; }
