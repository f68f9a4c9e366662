// Feature and control answers from the data image (see control_rules.h).
#include "rules/control_rules.h"

#include <vector>

#include "datafile/image_format.h"
#include "datafile/image_query.h"
#include "rules/rule_eval.h"
#include "settings/context_services.h"

namespace {

const DataImage* ImageOf(DriverContext* ctx) { return ctx ? ctx->image : nullptr; }

// The kind of a record: the low byte of its type word.
unsigned KindOf(const UiRecord& rec) { return rec.type & 0xFFu; }
bool IsListKind(unsigned kind) { return kind == 1 || kind == 2; }

WORD KeyOf(const ControlRecord* control) { return control ? control->featureKey : 0; }

// Whether the JudgeCode behind a rule link names an item that carries the
// change mark. The pairs are copied out of the image (whose records are not
// aligned) up to the end pair and handed to the core's test; a code that
// runs past the image or past the longest code the compiler writes names
// nothing. A refresh asks this for every judge of every control: the end
// pair is found first, so that the copy is made in one allocation of its
// length rather than grown pair by pair.
int CodeUsesChangedItem(DriverContext* ctx, DWORD link) {
  const DataImage* image = ImageOf(ctx);
  if (!image || !link) return 0;
  const DWORD at = ImgRuleTarget(link);
  const DWORD total = ImgTotalSize(image);
  DWORD pairs = 0;
  for (;; ++pairs) {
    if (pairs == JUDGE_MAX_PAIRS || at < kImgHeaderSize || at + (pairs + 1) * kJudgePairSize > total) return 0;
    WORD kind, value;
    ImgJudgePair(image, at, pairs, &kind, &value);
    if (kind == kJudgeOperator && value == kJudgeOpEnd) break;
  }
  ++pairs;
  std::vector<WORD> code(2 * size_t{pairs});
  for (DWORD i = 0; i < pairs; ++i) ImgJudgePair(image, at, i, &code[2 * i], &code[2 * i + 1]);
  return RuleCodeUsesChangedItem(ctx, code.data());
}

}  // namespace

DWORD CtxGetUiRecord(DriverContext* ctx, WORD key) { return ImgFindUiRecordByKey(ImageOf(ctx), key); }

WORD CtxGetOptionValue(DriverContext* ctx, DWORD uiRecord, DWORD option, DWORD* ruleRow) {
  const DataImage* image = ImageOf(ctx);
  if (ruleRow) *ruleRow = 0;
  if (!image || !uiRecord || !option) return 0;
  const UiRecord rec = ImgRec<UiRecord>(image, uiRecord);
  WORD value = 0;
  if (IsListKind(KindOf(rec))) value = ImgRec<OptionNode>(image, option).valueId;
  else if (KindOf(rec) == kUiString) value = ImgRec<StringBlock>(image, option).defaultValue;
  if (ruleRow && value != 0) *ruleRow = ImgFindValueRule(image, rec.exclusive, value);
  return value;
}

DWORD CtxNextOption(DriverContext* ctx, DWORD uiRecord, DWORD option) {
  const DataImage* image = ImageOf(ctx);
  if (!image || !uiRecord || !option) return 0;
  if (!IsListKind(KindOf(ImgRec<UiRecord>(image, uiRecord)))) return 0;
  return ImgRec<OptionNode>(image, option).next;
}

int CtxIsCommandDisabled(DriverContext* ctx, WORD key) {
  if (key == 0) return 0;
  return RuleEvalDisableJudge(ImgFindExclusive(key, ctx), 0, ctx);
}

int CtxIsOptionDisabled(DriverContext* ctx, DWORD uiRecord, WORD valueId) {
  if (!uiRecord || !ImageOf(ctx)) return 0;
  if (const int whole = RuleIsValueDisabled(uiRecord, 0, ctx)) return whole;
  if (IsListKind(KindOf(ImgRec<UiRecord>(ImageOf(ctx), uiRecord)))) {
    return RuleIsValueDisabled(uiRecord, valueId, ctx);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Step-table entries.

BOOL RuleStepUiFacts(DriverContext* ctx, WORD key, ItemUiFacts* out) {
  const DWORD ui = CtxGetUiRecord(ctx, key);
  if (!ui || !out) return FALSE;
  const DataImage* image = ImageOf(ctx);
  const UiRecord rec = ImgRec<UiRecord>(image, ui);
  *out = ItemUiFacts{};
  out->type = KindOf(rec);
  if (out->type == kUiNumeric) {
    // The block's leading field is the string id of the unit text.
    const NumericBlock block = ImgRec<NumericBlock>(image, rec.options);
    out->unitStringId = block.lead;
    out->minimum = block.minimum;
    out->maximum = block.maximum;
  }
  return TRUE;
}

// A judge of the control's own value comes before the feature-wide one;
// without either (or without an exclusive entry) the lock-bit item decides.
BOOL RuleStepControlLockJudge(DriverContext* ctx, const ControlRecord* control, int* answer) {
  const DWORD ui = CtxGetUiRecord(ctx, KeyOf(control));
  if (!ui || !answer) return FALSE;
  const DataImage* image = ImageOf(ctx);
  const DWORD entry = ImgRec<UiRecord>(image, ui).exclusive;
  if (!entry) return FALSE;
  const DWORD row = ImgFindValueRule(image, entry, control->controlId);
  if (row && ImgRec<ItemRow>(image, row).lock) {
    *answer = RuleIsValueLocked(ui, control->controlId, ctx);
    return TRUE;
  }
  if (ImgRec<ExclusiveEntry>(image, entry).lock) {
    *answer = RuleIsValueLocked(ui, 0, ctx);
    return TRUE;
  }
  return FALSE;
}

BOOL RuleStepControlCaution(DriverContext* ctx, const ControlRecord* control, int* answer) {
  const DWORD ui = CtxGetUiRecord(ctx, KeyOf(control));
  if (!ui || !answer) return FALSE;
  int result = RuleIsValueCautioned(ui, 0, ctx);
  if (result == 0 && IsListKind(KindOf(ImgRec<UiRecord>(ImageOf(ctx), ui)))) {
    result = RuleIsValueCautioned(ui, control->controlId, ctx);
  }
  *answer = result;
  return TRUE;
}

// The feature-wide judge and the judge of every rule row of the control's
// feature: the caution judges, or the disable judges when disable is 1.
int RuleStepJudgesUseChangedItem(DriverContext* ctx, const ControlRecord* control, int disable) {
  const DWORD ui = CtxGetUiRecord(ctx, KeyOf(control));
  if (!ui) return 0;
  const DataImage* image = ImageOf(ctx);
  const DWORD entryOff = ImgRec<UiRecord>(image, ui).exclusive;
  if (!entryOff) return 0;
  const ExclusiveEntry entry = ImgRec<ExclusiveEntry>(image, entryOff);
  if (CodeUsesChangedItem(ctx, disable ? entry.disable : entry.caution)) return 1;
  DWORD link = entry.items;
  for (DWORD n = ImgMaxListSteps(image); link && n; --n) {
    const ItemRow row = ImgRec<ItemRow>(image, ImgRuleTarget(link));
    if (CodeUsesChangedItem(ctx, disable ? row.disable : row.caution)) return 1;
    link = row.next;
  }
  return 0;
}

BOOL RuleStepOptionDisabled(DriverContext* ctx, const ControlRecord* control, int* answer) {
  const DWORD ui = CtxGetUiRecord(ctx, KeyOf(control));
  if (!ui || !answer) return FALSE;
  *answer = CtxIsOptionDisabled(ctx, ui, control->controlId);
  return TRUE;
}
