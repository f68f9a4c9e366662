// The hash and comparison of short names (the data-file vocabulary's, the
// compiler's rule names) and the open-addressing indexes over the
// vocabulary's generated tables. Everything here also runs while the
// program is compiled: the vocabulary's indexes are built then, with the
// tables (vocabulary_tables.cpp), and the lookups at run time hash the
// name they are asked for with the same function.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

static_assert(std::endian::native == std::endian::little, "names are read as little-endian words");

namespace name_hash {

// `n` (at most eight) bytes from `p` as one little-endian word: one load at
// run time, byte by byte while compiling (where no load of a word exists).
template <size_t N>
constexpr uint64_t Load(const char* p) {
  static_assert(N == 4 || N == 8);
  if (std::is_constant_evaluated()) {
    uint64_t word = 0;
    for (size_t i = 0; i < N; ++i) word |= uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    return word;
  }
  if constexpr (N == 4) {
    uint32_t word;
    std::memcpy(&word, p, 4);
    return word;
  } else {
    uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
  }
}

// Up to eight bytes of a name that has `length` (0 to 8) bytes left from
// `p`, as one word, with fixed-size loads only: a name of four bytes or
// more gives two four-byte loads that may overlap, a shorter one its first,
// middle and last bytes. Two tails that are equal give the same word.
constexpr uint64_t TailWord(const char* p, size_t length) {
  if (length >= 4) return Load<4>(p) | Load<4>(p + length - 4) << 32;
  if (!length) return 0;
  const auto byte = [p](size_t i) { return uint64_t{static_cast<unsigned char>(p[i])}; };
  return byte(0) | byte(length / 2) << 8 | byte(length - 1) << 16;
}

// Names of nine to kLongName bytes, most of a data file's, are read as
// three words: the first eight bytes, the middle eight and the last eight,
// which together cover every byte. Their hash and comparison then take the
// same steps whatever the length, where a loop over the words ended at a
// different count for each name and its end was mispredicted.
inline constexpr size_t kLongName = 24;

struct NameWords {
  uint64_t first, middle, last;
};
constexpr NameWords WordsOf(const char* name, size_t length) {
  return {Load<8>(name), Load<8>(name + length / 2 - 4), Load<8>(name + length - 8)};
}

// A word at a time, each word mixed in with a multiply: names are short,
// and a byte-at-a-time hash cost more than the probe it serves. A name of
// at most eight bytes is one word (see TailWord); the length is in the
// seed, so names that share their words still hash apart.
[[gnu::always_inline]] constexpr uint32_t HashName(const char* name, size_t length) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ length;
  const auto mix = [&h](uint64_t word, uint64_t k) {
    h = (h ^ word) * k;
    h ^= h >> 32;
  };
  if (length <= 8) {
    mix(TailWord(name, length), 0xC4CEB9FE1A85EC53ull);
  } else if (length <= kLongName) {
    const NameWords w = WordsOf(name, length);
    mix(w.first, 0xFF51AFD7ED558CCDull);
    mix(w.middle, 0xC4CEB9FE1A85EC53ull);
    mix(w.last, 0xFF51AFD7ED558CCDull);
  } else {
    size_t i = 0;
    for (; i + 8 < length; i += 8) mix(Load<8>(name + i), 0xFF51AFD7ED558CCDull);
    mix(TailWord(name + i, length - i), 0xC4CEB9FE1A85EC53ull);
  }
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return static_cast<uint32_t>(h ^ (h >> 32));
}

// Whether two names of `length` bytes are equal: a word at a time, inline,
// where a call to memcmp cost more than the comparison of a short name,
// with the same words as the hash (which cover every byte).
constexpr bool SameName(const char* a, const char* b, size_t length) {
  if (length <= 8) return TailWord(a, length) == TailWord(b, length);
  if (length <= kLongName) {
    const NameWords x = WordsOf(a, length), y = WordsOf(b, length);
    return ((x.first ^ y.first) | (x.middle ^ y.middle) | (x.last ^ y.last)) == 0;
  }
  size_t i = 0;
  for (; i + 8 < length; i += 8)
    if (Load<8>(a + i) != Load<8>(b + i)) return false;
  return TailWord(a + i, length - i) == TailWord(b + i, length - i);
}

// A number key (an item id and a value id in one) spread over the bits.
constexpr uint32_t HashNumber(uint64_t key) {
  key ^= key >> 29;
  key *= 0xBF58476D1CE4E5B9ull;
  return static_cast<uint32_t>(key ^ (key >> 32));
}

}  // namespace name_hash

// An index over a table of `count` entries: open addressing over a
// power-of-two array at most half full, each slot the number of an entry
// plus one (0 for an empty slot). keyAt(n) gives entry n's key, hash(key)
// its hash. An entry whose key is already there is not added, so a look-up
// finds the first entry of a key, which is the entry a scan would find.
// Built while the program is compiled (see vocabulary_tables.cpp).
template <size_t Count>
inline constexpr size_t kIndexSlots = std::bit_ceil(Count * 2 < 16 ? size_t{16} : Count * 2);

template <size_t Count, class KeyAt, class Hash>
constexpr std::array<uint16_t, kIndexSlots<Count>> BuildIndex(KeyAt keyAt, Hash hash) {
  static_assert(Count < 0xFFFF, "slots hold entry numbers in 16 bits");
  constexpr size_t mask = kIndexSlots<Count> - 1;
  std::array<uint16_t, kIndexSlots<Count>> slots{};
  // Each entry's hash is taken once: a probe compares the hashes and reads
  // the keys only when they agree, which keeps the build within the steps
  // a compiler allows a constant expression.
  std::array<uint32_t, Count> hashes{};
  for (size_t n = 0; n < Count; ++n) {
    const auto key = keyAt(n);
    hashes[n] = hash(key);
    for (size_t i = hashes[n] & mask;; i = (i + 1) & mask) {
      if (!slots[i]) {
        slots[i] = static_cast<uint16_t>(n + 1);
        break;
      }
      const size_t other = slots[i] - 1u;
      if (hashes[other] == hashes[n] && keyAt(other) == key) break;
    }
  }
  return slots;
}

// The number of the entry with `key` in an index BuildIndex made, or -1.
template <class Key, class KeyAt>
inline long FindInIndex(std::span<const uint16_t> slots, const Key& key, uint32_t hash, KeyAt keyAt) {
  const size_t mask = slots.size() - 1;
  for (size_t i = hash & mask; slots[i]; i = (i + 1) & mask)
    if (keyAt(slots[i] - 1u) == key) return slots[i] - 1;
  return -1;
}
