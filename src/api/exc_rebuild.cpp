// After a line: the settings written back as lines, the lines the change
// forced (the command change), the merged base, and the trials the value
// lists run.
#include "api/exc_handle.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devmode/caps_values.h"
#include "devmode/geometry.h"
#include "rules/judge_computed.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/item_store.h"
#include "settings/sys_memory.h"

namespace {

constexpr int32_t kStapleSlot = 63;
constexpr int32_t kPunchSlot = 62;
constexpr int32_t kBindingSlot = 94;
constexpr const char* kForceFeed = "FORCEFEED";
// The finisher's feed orientations (JudgeFinishPosClass).
constexpr LONG kFinishShortEdge = 1;
constexpr LONG kFinishLongEdge = 2;
constexpr LONG kFinishEither = 3;

// Whether the FORCEFEED step runs: staple or punch set and a FORCEFEED
// line in the base.
bool ForceFeedApplies(ExcHandle* h) {
  // The two slot flags are tested first, so the base is searched only when a staple or punch is
  // set. A null base counts as having no FORCEFEED line, because PjlFindLine answers false for it.
  if (!ExcSlotSet(h, kStapleSlot) && !ExcSlotSet(h, kPunchSlot)) return false;
  char value[kPjlTokenField];
  return PjlFindLine(h->base, kForceFeed, value);
}

// Class 1 or 3 gives SEF, class 2 gives LEF, and any other class gives ALL. Class 3 takes either
// edge, and SEF wins because it is tested first.
const char* FirstAllowedForceFeed(ExcHandle* h) {
  const LONG c = JudgeFinishPosClass(h->ctx);
  if (c == kFinishShortEdge || c == kFinishEither) return "SEF";
  if (c == kFinishLongEdge) return "LEF";
  return "ALL";
}

bool IsForceFeedLine(const PjlSetLine* line) { return line && strcmp(line->name, kForceFeed) == 0; }

// Relies on ForceFeedApplies having found the line in the base. If the applied line is itself
// FORCEFEED, the base's value goes in, and only when the two differ; after any other line the
// value comes from the finisher's position.
void AppendForceFeed(ExcHandle* h, const PjlSetLine* applied, PjlText* full) {
  char base[kPjlTokenField];
  PjlFindLine(h->base, kForceFeed, base);
  if (IsForceFeedLine(applied)) {
    if (strcmp(applied->value, base) != 0) full->AppendSetLine(kForceFeed, base);
  } else {
    full->AppendSetLine(kForceFeed, FirstAllowedForceFeed(h));
  }
}

// The base rewritten with the full text's values (see ExcRebuildCommands).
void MergeBase(ExcHandle* h, const char* full, const PjlSetLine* applied, PjlText* out) {
  PjlSetLine line;
  const char* p = h->base;
  // PjlParseLine returns the bytes it consumed, 0 at the end and -1 on a malformed line, so the
  // loop stops at either. The result keeps the base's line order, and a name found only in the
  // full text is not added.
  for (int n; (n = PjlParseLine(p, &line)) > 0; p += n) {
    char value[kPjlTokenField];
    if (PjlFindLine(full, line.name, value)) {
      out->AppendSetLine(line.name, value);
      continue;
    }
    const PjlVariable* var = ExcFindVariable(h, line.name, ~0u);
    if (!var) {
      // A line the model does not know is the caller's: it stays as given.
      out->AppendSetLine(line.name, line.value);
    } else if ((var->queryFlags & kPjlQueryCommand) && applied) {
      // A command variable the full text does not write keeps its base value unless the applied
      // line names it. Without an applied line it is dropped, as are known variables that are not
      // commands.
      const bool named = strcmp(applied->name, line.name) == 0;
      out->AppendSetLine(line.name, named ? applied->value : line.value);
    }
  }
}

// Replaces the handle's text with the built one (length with the NUL).
bool Take(PjlText* text, char** dst, DWORD* length) {
  // The size has to be read before Release, which resets it to 0.
  const DWORD n = static_cast<DWORD>(text->size()) + 1;
  char* block = text->Release();
  // Release gives null for a failed or never filled text; the old block then stays in place.
  if (!block) return false;
  free(*dst);
  *dst = block;
  *length = n;
  return true;
}

}  // namespace

// Collects the lines whose value the caller does not expect yet; names missing from the base are
// skipped. With X = 1 in the base and X = 2 applied, a full text saying X = 2 adds nothing, X = 3
// adds X = 3, and X = 1 adds X = 1.
void ExcDiffLines(ExcHandle* h, const char* full, const PjlSetLine* applied, PjlText* out) {
  PjlSetLine line;
  for (int n; (n = PjlParseLine(full, &line)) > 0; full += n) {
    char base[kPjlTokenField];
    if (!PjlFindLine(h->base, line.name, base)) continue;
    const bool namesIt = applied && strcmp(applied->name, line.name) == 0;
    if (strcmp(line.value, base) != 0) {
      if (namesIt && strcmp(applied->value, line.value) == 0) continue;
      out->AppendSetLine(line.name, line.value);
    } else if (namesIt && strcmp(applied->value, line.value) != 0) {
      // The request did not stick: the value that stands is reported.
      out->AppendSetLine(line.name, line.value);
    }
  }
}

// Returns 1 when a new change text was stored, 0 when nothing changed (the handle's previous
// change text is then left alone) and -1 on failure.
int ExcRebuildCommands(ExcHandle* h, const PjlSetLine* applied, int kind) {
  if (kind != 2) {
    GeoRecomputeAll(h->ctx);
    ExcCaptureSlots(h);
    if (ExcSlotSet(h, kBindingSlot) && ExcSlotSet(h, kExcSlotBooklet)) {
      // The booklet slot follows the binding slot here, before the lines are written from the
      // slots. A negative result leaves it as captured.
      const LONG booklet = ExcDeriveBooklet(h->slotValues[kBindingSlot]);
      if (booklet >= 0) h->slotValues[kExcSlotBooklet] = booklet;
    }
  }
  PjlText full;
  ExcWriteAllLines(h, &full);
  const bool forceFeed = ForceFeedApplies(h);
  // Added to the full text so that the comparison and the merge treat it like any other line.
  if (forceFeed) AppendForceFeed(h, applied, &full);
  PjlText change;
  ExcDiffLines(h, full.data(), applied, &change);
  if (forceFeed && IsForceFeedLine(applied)) {
    char base[kPjlTokenField];
    PjlFindLine(h->base, kForceFeed, base);
    if (strcmp(applied->value, base) != 0) change.AppendSetLine(kForceFeed, base);
  }
  // Checked before either of the handle's texts is replaced, so running out of memory up to here
  // leaves both as they were.
  if (full.failed() || change.failed()) return -1;
  int result = 0;
  if (change.size() > 0) {
    if (!Take(&change, &h->change, &h->changeLength)) return -1;
    result = 1;
  }
  // A FORCEFEED line handled by this step leaves the base unchanged.
  if (!(forceFeed && IsForceFeedLine(applied)) && h->base) {
    PjlText merged;
    MergeBase(h, full.data(), applied, &merged);
    if (merged.failed()) return -1;
    if (merged.size() > 0) {
      if (!Take(&merged, &h->base, &h->baseLength)) return -1;
    } else {
      // An empty merge owns no block, so Take would report it as a failure; the base becomes null
      // instead.
      free(h->base);
      h->base = nullptr;
      h->baseLength = 0;
    }
  }
  return result;
}

bool ExcIsValueAvailable(ExcHandle* h, const PjlVariable* var, const PjlValue* row) {
  // These variables are tested by writing the value into the live devmode, recomputing and reading
  // it back. The others only have their conditions evaluated.
  if (var->type != kPjlTypeForceFeed && (var->type & kPjlTypeTrial)) {
    BYTE* dm = CtxGetDevmode(h->ctx);
    if (!dm) return false;
    BYTE* saved = static_cast<BYTE*>(SysAllocZeroed(DmTotalSize()));
    if (!saved) return false;
    memcpy(saved, dm, DmTotalSize());
    bool ok = true;
    // An "off" row writes only its actions. The range check also keeps the id valid for the cast
    // to WORD.
    if (var->itemId > 0 && var->itemId <= static_cast<int32_t>(kExcItemSlots) && !(row->flags & kPjlValueOff))
      ItemSetById(h->ctx, static_cast<WORD>(var->itemId), row->value);
    for (const PjlAction* a = row->actions; a; a = a->next)
      if (a->itemId > 0 && a->itemId <= static_cast<int32_t>(kExcItemSlots)) ItemSetById(h->ctx, static_cast<WORD>(a->itemId), a->value);
    // Must run between writing and reading back, since the recomputation may replace a value just
    // written. If 5 was written and 3 is read, the row is not available.
    GeoRecomputeAll(h->ctx);
    if (var->itemId > 0 && var->itemId <= static_cast<int32_t>(kExcItemSlots) && !(row->flags & kPjlValueOff))
      ok = static_cast<LONG>(ItemGetById(h->ctx, static_cast<WORD>(var->itemId))) == row->value;
    for (const PjlAction* a = row->actions; ok && a; a = a->next)
      if (a->itemId > 0 && a->itemId <= static_cast<int32_t>(kExcItemSlots))
        ok = static_cast<LONG>(ItemGetById(h->ctx, static_cast<WORD>(a->itemId))) == a->value;
    // Put back whatever the outcome, because the trial ran on the context's own devmode.
    memcpy(dm, saved, DmTotalSize());
    SysFree(saved);
    return ok;
  }
  if (row->flags & kPjlValueNeverOffered) return false;
  if ((row->flags & kPjlValueAlias) && !row->conditions) return false;
  if (var->queryFlags & kPjlQueryOption) return CapsEvalMappedConditions(h->ctx, row->conditions) != 0;
  return CapsEvalConditions(h->ctx, row->conditions) != 0;
}

// Plays a line through without keeping it: a row is set through the slots, while a null row means
// the text is applied as a line, so text must then be non-null. The value passes if no line would
// change beyond the one requested.
bool ExcTryValue(ExcHandle* h, const PjlVariable* var, const PjlValue* row, const char* text) {
  if (!h->base) return false;
  if (row && !ExcIsValueAvailable(h, var, row)) return false;
  BYTE* dm = CtxGetDevmode(h->ctx);
  if (!dm) return false;
  const size_t slotBytes = (kExcSlotCount + 1) * sizeof(LONG);
  // One block holds the devmode, then the slot flags, then the slot values; the restore below uses
  // the same offsets.
  BYTE* saved = static_cast<BYTE*>(SysAllocZeroed(DmTotalSize() + kExcSlotCount + 1 + slotBytes));
  if (!saved) return false;
  memcpy(saved, dm, DmTotalSize());
  memcpy(saved + DmTotalSize(), h->slotFlags, kExcSlotCount + 1);
  memcpy(saved + DmTotalSize() + kExcSlotCount + 1, h->slotValues, slotBytes);

  if (row) {
    if (!(row->flags & kPjlValueOff)) ExcSetSlot(h, var->itemId, row->value, false);
    for (const PjlAction* a = var->actions; a; a = a->next) ExcSetSlot(h, a->itemId, a->value, false);
    for (const PjlAction* a = row->actions; a; a = a->next) ExcSetSlot(h, a->itemId, a->value, false);
    if (var->type == kPjlTypeBooklet && ExcSlotSet(h, kBindingSlot))
      ExcSetSlot(h, kBindingSlot, ExcMapBindingValue(row->value, h->slotValues[kBindingSlot]), false);
  } else {
    ExcApplyLine(h, var, text, false);
  }
  // Naming the tried value keeps its own line out of the difference, so only side effects or a
  // refused value remain.
  PjlSetLine tried{};
  snprintf(tried.name, sizeof(tried.name), "%s", var->name ? var->name : "");
  snprintf(tried.value, sizeof(tried.value), "%s", row ? (row->name ? row->name : "") : text);
  GeoRecomputeAll(h->ctx);
  ExcCaptureSlots(h);
  PjlText full;
  ExcWriteAllLines(h, &full);
  PjlText change;
  ExcDiffLines(h, full.data(), &tried, &change);
  // A text that ran out of memory counts as a refusal, not as an empty difference.
  const bool pass = !full.failed() && !change.failed() && change.size() == 0;

  memcpy(dm, saved, DmTotalSize());
  memcpy(h->slotFlags, saved + DmTotalSize(), kExcSlotCount + 1);
  memcpy(h->slotValues, saved + DmTotalSize() + kExcSlotCount + 1, slotBytes);
  SysFree(saved);
  return pass;
}

// The needed length is reported even when the buffer is missing or too small. For length 12 and
// size 10, len becomes 12, the result is 1 and buf is untouched; the caller can retry with 12
// bytes.
int32_t ExcCopyOut(const char* text, uint32_t length, uint32_t size, char* buf, uint32_t* len) {
  if (len) *len = length;
  if (length == 0) return 0;
  if (!buf || size < length) return 1;
  memcpy(buf, text, length);
  return 0;
}
