// What the pages and the item store ask of the data image about a feature
// and its controls: the feature's UI record and its options, whether a
// command or an option is disabled, and the facts, lock, caution and
// disable answers and the change test that the settings core reaches
// through its step table (settings/context_steps.h). UI records, option
// nodes and rule rows are named by their offset in the context's image
// (0 = none); a context without an image answers "none" throughout.
#pragma once

#include "settings/context.h"
#include "settings/context_steps.h"
#include "settings/page_records.h"

// The UI record of a data-file key in the context's image, or 0.
DWORD CtxGetUiRecord(DriverContext* ctx, WORD key);

// The value id of an option node of a UI record: the node's value id for
// the list kinds (type low byte 1 or 2), the block's first field for a
// String feature (16), 0 for other kinds. When ruleRow is given it
// receives the ItemRow of that value in the feature's exclusive entry, or 0
// (also for value id 0 or a feature without rule rows).
WORD CtxGetOptionValue(DriverContext* ctx, DWORD uiRecord, DWORD option, DWORD* ruleRow);

// The option node after option for the list kinds, else 0.
DWORD CtxNextOption(DriverContext* ctx, DWORD uiRecord, DWORD option);

// The feature-wide disable judge of the feature with that key; 0 for key
// 0, an unknown key or a feature without an exclusive entry.
int CtxIsCommandDisabled(DriverContext* ctx, WORD key);

// 0 for no record; the feature-wide disable judge when it holds; else, for
// the list kinds, the disable judge of that value; else 0.
int CtxIsOptionDisabled(DriverContext* ctx, DWORD uiRecord, WORD valueId);

// The entries of the step table (see settings/context_steps.h).
BOOL RuleStepUiFacts(DriverContext* ctx, WORD key, ItemUiFacts* out);
BOOL RuleStepControlLockJudge(DriverContext* ctx, const ControlRecord* control, int* answer);
BOOL RuleStepControlCaution(DriverContext* ctx, const ControlRecord* control, int* answer);
int RuleStepJudgesUseChangedItem(DriverContext* ctx, const ControlRecord* control, int disable);
BOOL RuleStepOptionDisabled(DriverContext* ctx, const ControlRecord* control, int* answer);
