// Library variant of the programs that are no deliverable: the non-window
// page hooks of the stamps and colour modules, in an object of their own so that a
// program linking the interface library's objects (which define the window
// form) does not take it from the archive.
#include "variants/nonwindow_stamp_color_hooks.h"
