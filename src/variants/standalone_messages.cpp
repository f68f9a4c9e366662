// Library variant of the programs that are no deliverable: the non-window
// message boxes and string completion, in an object of their own so that a
// program linking the interface library's objects (which define the real
// forms) does not take them from the archive.
#include "variants/nonwindow_messages.h"
