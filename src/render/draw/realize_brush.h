// Pattern steps of DrvRealizeBrush.
#pragma once

#include "win/ddi.h"
#include "win/types.h"

struct Pdev;

// The colours of an 8 x 8 24-bit pattern when it has at most two: *first is
// the first pixel's, *second the other (0 when none), *count 1 or 2. FALSE
// for a third colour or any other pattern.
BOOL BrushTwoColors(SURFOBJ* pattern, ULONG* first, ULONG* second, ULONG* count);

// A pattern that is not 8 x 8 as 32 x 32 24-bit bytes: stretched to a
// 4, 8, 16 or 32-pixel cell by the engine and repeated; repeated unscaled
// when the cell cannot be made.
void BrushScalePattern(Pdev* pdev, SURFOBJ* pattern, XLATEOBJ* pxlo, BYTE* bits);
