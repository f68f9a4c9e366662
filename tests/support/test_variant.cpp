// The library variant the engine tests link: the non-window forms of the
// services that have a window form, as in the graphics library.
#include "variants/nonwindow_forms.h"
