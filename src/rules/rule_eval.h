// The rule engine: runs JudgeCode against a context's settings and answers
// the questions the pages and the devmode code ask of every option (is it
// disabled, cautioned, locked), finds the alert a change raises, applies the
// Transact lists that keep dependent settings consistent, and carries out
// the answer given to an alert box.
//
// Rule records are named by their offset in the context's image (0 = none)
// and JudgeCodes by the rule link stored in the image ((offset << 4) | 1).
// A missing entry, row or judge always answers 0.
#pragma once

#include "datafile/image_format.h"
#include "win/types.h"

struct DriverContext;

// 256 signed 32-bit entries shared by all nested evaluations on a context;
// one expression needs at most 127.
constexpr int kRuleStackEntries = 256;
constexpr DWORD kRuleStackBytes = kRuleStackEntries * 4;

// Allocates the context's rule stack (after its image is loaded), in one
// zeroed block with what the engine keeps per context beside it (the value
// table of the feature last asked about, and the last answers of judges of
// several stored operands with the values those operands read): 0, or -1
// when memory runs out. RuleStackFree releases it; both accept a context
// without a WorkArea.
int RuleStackAlloc(DriverContext* ctx);
void RuleStackFree(DriverContext* ctx);

// Runs the JudgeCode behind a rule link on the context: its result, 0 for no
// code. A code whose operands are all stored items may answer from its
// last evaluation, once each operand has been read again and reads as it
// did then. An operand item that does not exist ends the evaluation with 0. The
// stack depth is left as it was found, also when the code would push beyond
// the 256 entries or pop below its own frame (both end with 0).
LONG RuleEvaluate(DWORD code, DriverContext* ctx);

// The core rule item wdmJudgeHookCore00: 1 when a preview can be printed
// (see the .cpp); 0 for the core's other hook items, up to
// wdmJudgeHookCore031.
LONG JudgePreviewReady(DriverContext* ctx, WORD itemId);

// The first ExclusiveEntry with a feature key, 0 when none.
DWORD ImgFindExclusive(WORD key, DriverContext* ctx);
// The first ItemRow of an entry's Item list with a value id, 0 when none.
DWORD ImgFindValueRule(const DataImage* image, DWORD entry, WORD valueId);

// Is a value of a feature record disabled, cautioned, locked? Value id 0
// asks about the feature as a whole (the entry's own judge). 0 when the
// record has no ExclusiveEntry. A cautioned value stays a valid setting.
int RuleIsValueDisabled(DWORD uiRecord, WORD valueId, DriverContext* ctx);
int RuleIsValueCautioned(DWORD uiRecord, WORD valueId, DriverContext* ctx);
int RuleIsValueLocked(DWORD uiRecord, WORD valueId, DriverContext* ctx);

// The disabled and cautioned answers for one value at once, for a caller
// that asks both (a refresh of a list's options): kRuleValueDisabled when
// RuleIsValueDisabled would answer non-zero, kRuleValueCautioned when
// RuleIsValueCautioned would, the disabling judge evaluated first. One
// look-up of the value's row serves both.
constexpr int kRuleValueDisabled = 1;
constexpr int kRuleValueCautioned = 2;
int RuleGetValueState(DWORD uiRecord, WORD valueId, DriverContext* ctx);

// The disabling and cautioning answers for an ExclusiveEntry directly.
int RuleEvalDisableJudge(DWORD entry, WORD valueId, DriverContext* ctx);
int RuleEvalCautionJudge(DWORD entry, WORD valueId, DriverContext* ctx);

// Message key of the first AlertRow of the record's entry whose judge holds;
// 0 when none fires.
WORD RuleGetAlertMessage(DWORD uiRecord, DriverContext* ctx);
// That AlertRow itself (offset), starting from a rule link to a first row.
DWORD RuleFindActiveAlert(DWORD firstAlert, DriverContext* ctx);

// Applies the first Transact list of the record's entry (or of the entry
// found by key): the page id of a page action, which ends the Transact at
// once, or 0.
WORD RuleApplyTransact(DWORD uiRecord, DriverContext* ctx);
WORD RuleApplyTransactByKey(WORD key, DriverContext* ctx);
// The common part: a Transact list from a rule link to its first row.
WORD RuleApplyTransactRows(DWORD firstRow, DriverContext* ctx);

// Carries out the answer to an alert box: the first AlertActionRow of the
// alert row's list with that button (IDOK 1 .. IDHELP 9) has its Transact
// list applied; its result, 0 when no row names the button.
WORD RuleRunAlertAction(DWORD alertRow, DriverContext* ctx, int button);
