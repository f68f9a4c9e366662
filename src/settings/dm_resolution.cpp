// Look-ups in the static resolution table (see dm_resolution.h).
#include "settings/dm_resolution.h"

#include <cstddef>
#include <span>

namespace {

// The table's rows in order; lookups answer the first row that matches.
std::span<const ResolutionEntry> Resolutions() {
  const ResolutionEntry* first = TabGetResolutions();
  // The row with id 0 ends the table, so n counts the rows before it and the span leaves it out.
  size_t n = 0;
  while (first[n].id != 0) ++n;
  return {first, n};
}


}  // namespace

const ResolutionEntry* DmFindResolution(WORD id) {
  if (id == 0) return nullptr;
  // Iterates by reference, so the pointer returned refers to the table row itself, which
  // DmResolutionNextIdOfXDpi steps on from.
  for (const ResolutionEntry& r : Resolutions())
    if (r.id == id) return &r;
  return nullptr;
}

WORD DmResolutionIdOfDpi(WORD x, WORD y) {
  if (x == 0 || y == 0) return 0;
  for (const ResolutionEntry& r : Resolutions())
    if (r.id != 0 && r.xDpi == x && r.yDpi == y) return r.id;
  return 0;
}

WORD DmResolutionIdOfXDpi(WORD x) {
  if (x == 0) return 0;
  for (const ResolutionEntry& r : Resolutions())
    if (r.id != 0 && r.xDpi == x) return r.id;
  return 0;
}

WORD DmResolutionNextIdOfXDpi(WORD x, WORD id) {
  const ResolutionEntry* from = DmFindResolution(id);
  if (from == nullptr) return 0;
  // Walks the raw table rather than the span, so the id 0 row is what stops it, at once when id is
  // the last real row.
  for (const ResolutionEntry* r = from + 1; r->id != 0; ++r)
    if (r->xDpi == x) return r->id;
  return 0;
}
