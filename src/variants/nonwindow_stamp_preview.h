// Non-window form of the stamp and copy-guard previews (they draw
// nothing). The interface library has the window form
// (src/ui/stamp_preview.cpp).
#pragma once

#include "modules/stamp_module.h"

void StampDrawPreviews(DriverContext*, const ModEvDrawValueImageArgs*) {}
