// Per-library answers of libzemaui.so: the services that have a window
// form and a non-window form get exactly one definition here or in the
// window objects linked into this library.
namespace {
[[maybe_unused]] constexpr int kVariant = 0;
}

// Until the sheets' window code exists, the interface library answers like
// the other two; the window forms in settings/win and pages/win replace
// this include.
#include "variants/nonwindow_forms.h"
#include "variants/image_steps.h"
