// Per-library answers of libzemagr.so: the services that have a window
// form and a non-window form get exactly one definition here or in the
// window objects linked into this library.
namespace {
[[maybe_unused]] constexpr int kVariant = 0;
}

#include "variants/nonwindow_forms.h"
#include "variants/nonwindow_hook.h"
#include "variants/nonwindow_job_hook.h"
#include "variants/nonwindow_lock_hook.h"
#include "variants/nonwindow_summary_hook.h"
#include "variants/nonwindow_chapter_hook.h"
#include "variants/nonwindow_paper_hook.h"
#include "variants/nonwindow_stamp_preview.h"
#include "variants/nonwindow_option_hook.h"
#include "variants/nonwindow_stamp_color_hooks.h"
#include "variants/nonwindow_messages.h"
#include "variants/image_steps.h"
