// The rule compiler: the "Judge", "Item", "Action", "Transact",
// "AlertAction", "Alert" and "Exclusive" statements of a data file, compiled
// into the ParseState (JudgeCode for expressions, rows for the rest). The
// keyword table of parser.cpp routes these statements here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "datafile/parse_model.h"
#include "datafile/tokenizer.h"

// Statement handlers: 1 accepted, 0 refused.
int DfHandleJudge(ParseState* state, DfLineTokens* tokens);
int DfHandleItem(ParseState* state, DfLineTokens* tokens);
int DfHandleAction(ParseState* state, DfLineTokens* tokens);
int DfHandleTransact(ParseState* state, DfLineTokens* tokens);
int DfHandleAlertAction(ParseState* state, DfLineTokens* tokens);
int DfHandleAlert(ParseState* state, DfLineTokens* tokens);
int DfHandleExclusive(ParseState* state, DfLineTokens* tokens);

// Token kinds of RuleScanToken.
enum RuleTokenKind : int {
  RULE_TOKEN_OTHER = 0,     // any other character, or the end of the value
  RULE_TOKEN_NAME = 1,      // a run of keyword characters
  RULE_TOKEN_NUMBER = 2,    // digits not followed by a keyword character
  RULE_TOKEN_OPERATOR = 3,  // a run of = ! & | > <
  RULE_TOKEN_BRACKET = 4,   // one of ( ) { }
};

// Reads the next token of `value` from its cursor into `token` (a buffer of
// the caller at least as large as the value's capacity + 1). At the end of
// the value: RULE_TOKEN_OTHER with an empty token, every time.
RuleTokenKind RuleScanToken(DfTokenBuffer* value, char* token);

// Compiles the expression in `value` (from its cursor) into a new JudgeCode
// (DfFree it), or null when it does not compile, would exceed
// JUDGE_MAX_PAIRS, or memory runs out. `pairs` gets the number of pairs.
JudgePair* RuleCompileExpr(ParseState* state, DfTokenBuffer* value, uint32_t* pairs);

// The stored reference of a word in a field that expects a reference of
// `kind` (DfRuleKind of parse_index.h): the tagged number, the number of a
// name declared earlier, or 0 (an unresolved name is counted in the stats).
// `length`: the word's length in bytes (0 for a null word).
uint32_t RuleResolveRef(ParseState* state, const char* word, size_t length, int kind);

// The tagged number of a reference word (RULE_TAG_* | number), 0 for "NULL",
// RULE_TAG_NAME for a name.
uint32_t RuleParseRef(const char* word);

// Rule name tables of the parse (kind = DfRuleKind of parse_index.h).
int RuleNameAdd(ParseState* state, const char* name, uint32_t number, int kind);
uint32_t RuleNameLookup(const ParseState* state, const char* name, size_t length, int kind);
void RuleNamesClear(ParseState* state);

// The first Judge with `id` / with the number the Judge name table gives
// `name` (of `length` bytes); null when none.
JudgeEntry* RuleFindJudgeById(const ParseState* state, uint32_t id);
JudgeEntry* RuleFindJudgeByName(const ParseState* state, const char* name, size_t length);
