// Library variant of the programs that are no deliverable: the non-window
// stamp and copy-guard previews, in an object of their own so that a
// program linking the interface library's objects (which define the window
// form) does not take them from the archive.
#include "variants/nonwindow_stamp_preview.h"
