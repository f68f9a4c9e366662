// The JudgeCode checker (see judge_code.h): run on every code the compiler
// writes and on every code read from a BcsFile, so the evaluator never meets
// an operator without its operands or a code without its end pair.
#include "datafile/judge_code.h"

uint32_t RuleCheckedCodeLength(const JudgePair* code, size_t maxPairs) {
  if (!code) return 0;
  int operands = 0;
  for (size_t i = 0; i < maxPairs; ++i) {
    const JudgePair& p = code[i];
    if (p.kind == JUDGE_KIND_ITEM || p.kind == JUDGE_KIND_LITERAL) {
      if (++operands > JUDGE_MAX_OPERANDS) return 0;
      continue;
    }
    if (p.kind != JUDGE_KIND_OP) return 0;
    if (p.value == JUDGE_OP_END) return operands == 1 ? static_cast<uint32_t>((i + 1) * sizeof(JudgePair)) : 0;
    if (p.value == JUDGE_OP_NOT) {
      if (operands < 1) return 0;
    } else if (p.value >= JUDGE_OP_EQ && p.value <= JUDGE_OP_LE) {
      if (operands < 2) return 0;
      --operands;
    } else {
      return 0;
    }
  }
  return 0;
}

int RuleCheckCode(const JudgePair* code, size_t maxPairs) { return RuleCheckedCodeLength(code, maxPairs) != 0; }
