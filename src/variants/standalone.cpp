// Library variant of the programs that are no deliverable (tests,
// benchmarks, fuzz targets): the non-window forms of the services that
// have a window form, as in the graphics library.
#include "variants/nonwindow_forms.h"
