// Library variant of the programs that are no deliverable: the non-window
// page hooks of the installed-options and font-substitution modules, in an object of its own so
// that a program linking the interface library's objects (which define the
// window form) does not take it from the archive.
#include "variants/nonwindow_option_hook.h"
