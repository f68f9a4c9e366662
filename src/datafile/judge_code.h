// JudgeCode: the compiled form of a rule expression. The rule compiler
// (rule_compiler.cpp) writes it, the compiled image stores it pair for pair
// and the rule evaluator runs it. A code is a postfix program of 4-byte pairs
// ended by the end pair; it is self-contained (judges used by name are
// copied in), so evaluation never follows references between judges.
#pragma once

#include <cstddef>
#include <cstdint>

// One step of a JudgeCode: {kind; value}, both unsigned 16-bit, stored
// little-endian in the image (4 bytes, no padding).
struct JudgePair {
  uint16_t kind;
  uint16_t value;
};
static_assert(sizeof(JudgePair) == 4, "a JudgeCode pair is 2 + 2 bytes");

// Pair kinds.
constexpr uint16_t JUDGE_KIND_ITEM = 1;     // push the shown value of item `value`
constexpr uint16_t JUDGE_KIND_LITERAL = 2;  // push `value` (value id or number)
constexpr uint16_t JUDGE_KIND_OP = 3;       // operator `value` (JUDGE_OP_*)

// Operators (kind 3). JUDGE_OP_END closes every stored code.
constexpr uint16_t JUDGE_OP_EQ = 1;   // ==
constexpr uint16_t JUDGE_OP_NE = 2;   // !=
constexpr uint16_t JUDGE_OP_AND = 3;  // &&
constexpr uint16_t JUDGE_OP_OR = 4;   // ||
constexpr uint16_t JUDGE_OP_NOT = 5;  // ! (prefix, one operand)
constexpr uint16_t JUDGE_OP_GT = 6;   // >
constexpr uint16_t JUDGE_OP_LT = 7;   // <
constexpr uint16_t JUDGE_OP_GE = 8;   // >=
constexpr uint16_t JUDGE_OP_LE = 9;   // <=
constexpr uint16_t JUDGE_OP_END = 10;  // end: the result is the top of stack

// At most this many operands may be on the stack at once; a code that would
// hold 128 is invalid (the evaluator's stack is sized from this).
constexpr int JUDGE_MAX_OPERANDS = 127;

// Longest JudgeCode the compiler produces, end pair included. Judges used by
// name are copied into their users, so a chain of judges that each use the
// previous one twice doubles at every level; the cap keeps such a file from
// growing a code without bound. 16,384 pairs (64 KB) is far above any real
// expression and keeps every code offset well inside a 32-bit image.
constexpr size_t JUDGE_MAX_PAIRS = 16384;

// 1 when `code` (at most `maxPairs` pairs readable) is a valid JudgeCode:
// every operator finds its operands, never more than JUDGE_MAX_OPERANDS are
// stacked, and the end pair leaves exactly one. Rejects kind 0, kinds above 3,
// operator values outside 1-10 and a code with no end pair within maxPairs.
// A null code is invalid. Used on compiled codes and on codes read from disk.
int RuleCheckCode(const JudgePair* code, size_t maxPairs);

// RuleCheckCode in one pass that also measures: the bytes of a valid `code`
// through its end pair (4 per pair), or 0 when it is not valid.
uint32_t RuleCheckedCodeLength(const JudgePair* code, size_t maxPairs);
