// Library variant of the programs that are no deliverable (tests,
// benchmarks, fuzz targets): the non-window forms of the services that
// have a window form, as in the graphics library.
#include "variants/nonwindow_forms.h"

#include "settings/context_steps.h"

// Tests and tools make contexts without printers: no image unless they set
// the steps (rules/datafile_steps.h has the libraries' ones).
BOOL CtxLibraryLoadImage(DriverContext*) { return TRUE; }
void CtxLibraryFreeImageUse(DriverContext*) {}
