// The indexes of the vocabulary's name tables: feature names and keys,
// value names and (item id, shown id) of the value names. They are built
// while the program is compiled, in vocabulary_tables.cpp beside the
// tables, where a process used to build them at its first look-up: hashing
// every name of the vocabulary cost the first compile of a data file more
// than the look-ups it served, and the index by key cost the first context
// of a process a walk of every feature and some 16 KB of new pages.
// item_names.cpp reads them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "settings/item_table.h"
#include "settings/name_hash.h"

// Slot arrays of the three indexes (see BuildIndex). The value indexes
// number the entries of both value tables, the first table's first.
std::span<const uint16_t> ItemFeatureNameIndex();
std::span<const uint16_t> ItemValueNameIndex();
std::span<const uint16_t> ItemValueShownIndex();
// The feature names by key: slot k holds the number plus one of the first
// entry of key k, 0 when no entry has it (BuildFeatureKeyIndex).
std::span<const uint16_t> ItemFeatureKeyIndex();

namespace vocabulary_index {

constexpr uint32_t HashOfName(std::string_view name) { return name_hash::HashName(name.data(), name.size()); }

constexpr uint64_t ShownKey(uint16_t itemId, int32_t shownId) {
  return (static_cast<uint64_t>(itemId) << 32) | static_cast<uint32_t>(shownId);
}
constexpr uint64_t ShownKeyOf(const ValueNameEntry& e) { return ShownKey(e.itemId, e.shownId); }

// Entry n of the two value tables, the first table's first.
constexpr const ValueNameEntry& ValueAt(std::span<const ValueNameEntry> first, std::span<const ValueNameEntry> second,
                                        size_t n) {
  return n < first.size() ? first[n] : second[n - first.size()];
}

// The indexes, from the tables and the name pool as the generated file
// defines them (sized arrays, which a constant expression may read).
template <size_t N, size_t P>
constexpr auto BuildFeatureNameIndex(const FeatureNameEntry (&features)[N], const char (&pool)[P]) {
  return BuildIndex<N>([&](size_t n) { return std::string_view(pool + features[n].nameAt); }, HashOfName);
}

// One past the largest key of the feature names.
template <size_t N>
constexpr size_t FeatureKeyLimit(const FeatureNameEntry (&features)[N]) {
  size_t limit = 1;
  for (const FeatureNameEntry& e : features)
    if (e.key >= limit) limit = e.key + size_t{1};
  return limit;
}

// The feature names by key, Limit slots (FeatureKeyLimit): keys are
// dense from 1 but for blocks held free, so the slot of a key is the key.
template <size_t Limit, size_t N>
constexpr std::array<uint16_t, Limit> BuildFeatureKeyIndex(const FeatureNameEntry (&features)[N]) {
  static_assert(N < 0xFFFF, "slots hold entry numbers in 16 bits");
  std::array<uint16_t, Limit> slots{};
  for (size_t n = 0; n < N; ++n)
    if (!slots[features[n].key]) slots[features[n].key] = static_cast<uint16_t>(n + 1);
  return slots;
}

template <size_t N1, size_t N2, size_t P>
constexpr auto BuildValueNameIndex(const ValueNameEntry (&first)[N1], const ValueNameEntry (&second)[N2],
                                   const char (&pool)[P]) {
  return BuildIndex<N1 + N2>(
      [&](size_t n) { return std::string_view(pool + ValueAt(first, second, n).nameAt); }, HashOfName);
}

template <size_t N1, size_t N2>
constexpr auto BuildValueShownIndex(const ValueNameEntry (&first)[N1], const ValueNameEntry (&second)[N2]) {
  return BuildIndex<N1 + N2>([&](size_t n) { return ShownKeyOf(ValueAt(first, second, n)); }, name_hash::HashNumber);
}

}  // namespace vocabulary_index
