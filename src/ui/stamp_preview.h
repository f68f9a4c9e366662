// The stamp and copy-guard previews over the page pictures: the stamp text
// or picture, and the copy-guard pattern with its text rows, drawn into a
// private bitmap and merged into the picture composition in progress
// (ResBeginOffscreen). Both read the settings only and make and free every
// drawing object within one call.
#pragma once

#include "settings/context.h"
#include "settings/modules.h"

// The stamp over a preview box of width x height (50 x 69 portrait, 68 x 50
// landscape) centred on rect, in the composition's coordinates. Nothing
// when the stamp function is off, the control has no kind-8 block or no
// composition is in progress. The DC argument is not read.
void UiDrawStampPreview(DriverContext* ctx, ControlRecord* control, LONG width, LONG height, HDC unused,
                        const RECT* rect);
// The copy-guard pattern (controls 2931 and 2943 only), on the same terms.
void UiDrawCopyGuardPreview(DriverContext* ctx, ControlRecord* control, LONG width, LONG height, HDC unused,
                            const RECT* rect);
