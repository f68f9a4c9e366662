// What the rest of the window system asks of resource modules. Not a
// public header.
#pragma once

#include "dialog/dialog_template.h"
#include "resources/resource_image.h"

namespace winsys {

// The checked image of a module; null (last error set) for a module with
// no image or a refused one.
const ResourceImage* ImageOf(HMODULE module);
// The dialog `id` of a module's image, or null; *refused is set when the
// module's image is malformed.
const DialogTemplate* FindModuleDialog(HINSTANCE inst, WORD id, bool* refused);
// FindModuleDialog for a caller that needs the dialog's header alone (its
// size, style and caption): a dialog compiled on demand is read only up to
// its body, which is compiled when the dialog is made.
const DialogTemplate* FindModuleDialogHeader(HINSTANCE inst, WORD id, bool* refused);
// The id a resource name stands for (MAKEINTRESOURCEW or "#<id>"); false
// for any other name.
bool ResourceId(LPCWSTR name, WORD* id);
// Forgets shared cursors and icons and the cursor state (PlatUserReset).
void ResetResources();

}  // namespace winsys
