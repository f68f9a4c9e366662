// The JudgeCode checker (see judge_code.h): run on every code the compiler
// writes and on every code read from a BcsFile, so the evaluator never meets
// an operator without its operands or a code without its end pair.
#include "datafile/judge_code.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The pairs from `i` on, one at a time: the operand count after each pair
// of a sound code lies between 1 and JUDGE_MAX_OPERANDS.
uint32_t CheckPairs(const JudgePair* code, size_t i, size_t maxPairs, int operands) {
  for (; i < maxPairs; ++i) {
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

}  // namespace

uint32_t RuleCheckedCodeLength(const JudgePair* code, size_t maxPairs) {
  if (!code) return 0;
  int operands = 0;
  size_t i = 0;
#if defined(__SSE2__)
  // Eight pairs at a time, each as one 16-bit lane of kinds and one of
  // values (a kind or value above 0x7FFF saturates to 0x7FFF, which is no
  // kind or operator either): an operand adds one to the count, a binary
  // operator takes one, NOT and the end pair none; a running sum of the
  // eight gives the count after each pair. Up to the end pair, every pair
  // must be one of those and every count between 1 and JUDGE_MAX_OPERANDS,
  // as the pair-by-pair walk asks of each pair in turn; pairs after the end
  // pair are not looked at. Eight pairs then take one jump where the walk
  // takes several a pair, on kinds that follow no order a jump could learn.
  // Each lane's bits in a byte mask are taken at its low byte.
  static_assert(std::endian::native == std::endian::little, "a pair's kind is its lane's low half");
  const __m128i kindMask = _mm_set1_epi32(0xFFFF);
  const __m128i one = _mm_set1_epi16(1);
  const __m128i item = _mm_set1_epi16(JUDGE_KIND_ITEM);
  const __m128i literal = _mm_set1_epi16(JUDGE_KIND_LITERAL);
  const __m128i op = _mm_set1_epi16(JUDGE_KIND_OP);
  const __m128i endOp = _mm_set1_epi16(JUDGE_OP_END);
  const __m128i notOp = _mm_set1_epi16(JUDGE_OP_NOT);
  const __m128i belowFirstBinary = _mm_set1_epi16(JUDGE_OP_EQ - 1);
  const __m128i pastLastBinary = _mm_set1_epi16(JUDGE_OP_LE + 1);
  const __m128i mostOperands = _mm_set1_epi16(JUDGE_MAX_OPERANDS);
  constexpr unsigned kLaneBits = 0x5555;
  static_assert(JUDGE_OP_NOT > JUDGE_OP_EQ && JUDGE_OP_NOT < JUDGE_OP_LE && JUDGE_OP_END > JUDGE_OP_LE,
                "NOT lies inside the binary operators' range, the end pair after it");
  static_assert(JUDGE_MAX_OPERANDS + 8 < 0x7FFF, "a count stays inside a 16-bit lane");
  for (; i + 8 <= maxPairs; i += 8) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(code + i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(code + i + 4));
    const __m128i kind = _mm_packs_epi32(_mm_and_si128(low, kindMask), _mm_and_si128(high, kindMask));
    const __m128i value = _mm_packs_epi32(_mm_srli_epi32(low, 16), _mm_srli_epi32(high, 16));
    const __m128i operand = _mm_or_si128(_mm_cmpeq_epi16(kind, item), _mm_cmpeq_epi16(kind, literal));
    const __m128i isOp = _mm_cmpeq_epi16(kind, op);
    const __m128i isNot = _mm_and_si128(isOp, _mm_cmpeq_epi16(value, notOp));
    const __m128i binary = _mm_andnot_si128(
        isNot, _mm_and_si128(isOp, _mm_and_si128(_mm_cmpgt_epi16(value, belowFirstBinary),
                                                 _mm_cmplt_epi16(value, pastLastBinary))));
    const unsigned ends = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(isOp, _mm_cmpeq_epi16(value, endOp)))) & kLaneBits;
    // The lanes that count: those before the first end pair.
    const unsigned before = ends ? (1u << std::countr_zero(ends)) - 1 : 0xFFFF;
    const unsigned known =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(operand, _mm_or_si128(isNot, binary))));
    // A lane's step: +1 for an operand, -1 for a binary operator (the masks
    // are -1 where true), summed with the lanes before it.
    __m128i count = _mm_sub_epi16(binary, operand);
    count = _mm_add_epi16(count, _mm_slli_si128(count, 2));
    count = _mm_add_epi16(count, _mm_slli_si128(count, 4));
    count = _mm_add_epi16(count, _mm_slli_si128(count, 8));
    count = _mm_add_epi16(count, _mm_set1_epi16(static_cast<short>(operands)));
    const __m128i outside = _mm_or_si128(_mm_cmplt_epi16(count, one), _mm_cmpgt_epi16(count, mostOperands));
    const unsigned bad = (~known | static_cast<unsigned>(_mm_movemask_epi8(outside))) & before & kLaneBits;
    if (bad) return 0;
    if (ends) {
      const int at = std::countr_zero(ends) / 2;
      alignas(16) short counts[8];
      _mm_store_si128(reinterpret_cast<__m128i*>(counts), count);
      const int left = at ? counts[at - 1] : operands;
      return left == 1 ? static_cast<uint32_t>((i + at + 1) * sizeof(JudgePair)) : 0;
    }
    operands = static_cast<short>(_mm_extract_epi16(count, 7));
  }
#endif
  return CheckPairs(code, i, maxPairs, operands);
}

int RuleCheckCode(const JudgePair* code, size_t maxPairs) { return RuleCheckedCodeLength(code, maxPairs) != 0; }
