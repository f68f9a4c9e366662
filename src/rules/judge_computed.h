// The computed rule items (the ids between zdmBidiFunc and wdmFreeSizeName):
// conditions over several settings that a JudgeCode reads as if they were
// items (same paper in two trays, finisher fitted, resolution possible for
// the page, ...). The rule evaluator asks for them by id.
#pragma once

#include "win/types.h"

struct DriverContext;

// The value of computed item id on the context; 0 for an id without a case.
LONG JudgeComputedItem(DriverContext* ctx, WORD itemId);

// What computed items of one judge share: the finisher's feed class
// (JudgeFinishPosClass, -1 until found), which both feed-orientation items
// read. A judge's evaluation holds one while nothing it reads can write a
// setting, so "feed port || feed land" finds the class once.
struct ComputedShared {
  LONG feedClass = -1;
};
// JudgeComputedItem with the findings the evaluation shares so far.
LONG JudgeComputedItemShared(DriverContext* ctx, WORD itemId, ComputedShared* shared);

// Whether computed item id is found by reading settings alone: evaluating
// it writes no setting, no change mark and no refresh flag (the resolution
// check, for one, first puts the page items in step with the paper), so a
// judge whose answer no longer depends on it may pass it by unread.
bool JudgeComputedReadsOnly(WORD itemId);

// The feed orientation the chosen finishing needs: 1 orientation 0, 2
// orientation 1, 3 either, 0 when the finisher cannot finish the paper (or
// none is installed). The first installed family decides.
LONG JudgeFinishPosClass(DriverContext* ctx);
