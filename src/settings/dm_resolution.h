// Look-ups in the static resolution table (ResolutionEntry rows: resolution
// value id, x and y dpi; lookup_tables.h), shared by the devmode merge, the
// capability answers and the stored resolution lock.
#pragma once

#include "settings/lookup_tables.h"
#include "win/types.h"

// The first row with that id; null for id 0 or an id not in the table.
const ResolutionEntry* DmFindResolution(WORD id);
// Id of the first row with both dpi values; 0 when either is 0 or no row.
WORD DmResolutionIdOfDpi(WORD x, WORD y);
// Id of the first row with that x dpi; 0 for 0 or no match.
WORD DmResolutionIdOfXDpi(WORD x);
// Id of the first row after the row of id whose x dpi is x; 0 when none or
// when id is not in the table.
WORD DmResolutionNextIdOfXDpi(WORD x, WORD id);
