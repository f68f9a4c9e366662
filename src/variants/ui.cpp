// Per-library answers of libzemaui.so: the services that have a window
// form and a non-window form get exactly one definition here or in the
// window objects linked into this library.
namespace {
[[maybe_unused]] constexpr int kVariant = 0;
}

// The message boxes and the completion of resource strings are zemaui's
// own (src/ui/messages.cpp, src/ui/res_text.cpp), and so is the page
// framework's hook (src/pages/page_hook.cpp) and the page hooks of the
// job-type, settings-lock, settings-summary, chapters, installed-options,
// font-substitution, stamps, colour and custom-paper modules
// (src/pages/*_page_hook.cpp); the other feature modules' page hooks
// answer like the other two libraries.
#include "variants/nonwindow_forms.h"
#include "variants/image_steps.h"
