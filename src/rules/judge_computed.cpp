// Dispatch of the computed rule items (see judge_computed.h). Each condition
// is a case of its own; an id without a case answers 0, so a judge over a
// condition this build does not compute never fires.
#include "rules/judge_computed.h"

LONG JudgeComputedItem(DriverContext* ctx, WORD itemId) {
  switch (itemId) {
    default:
      return 0;
  }
}
