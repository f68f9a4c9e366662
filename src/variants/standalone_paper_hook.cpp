// Library variant of the programs that are no deliverable: the non-window
// page hook of the custom-paper module, in an object of its own so that a
// program linking the interface library's objects (which define the window
// form) does not take it from the archive.
#include "variants/nonwindow_paper_hook.h"
