// Tests of the compiler's name tables: names are told apart by every one of
// their bytes, whatever their length.
#include <gtest/gtest.h>

#include <string>

#include "datafile/df_alloc.h"
#include "datafile/name_map.h"

namespace {

// Names of every length up to five words, each with one byte changed at
// every place: each one is its own entry. Names are hashed and compared as
// a few words read at places that depend on the length (one short word,
// three overlapping words, or words and a tail), so a byte that those reads
// missed would make two names one.
TEST(DfNameMap, EveryByteOfEveryLengthTellsNamesApart) {
  for (size_t length = 1; length <= 40; ++length) {
    SCOPED_TRACE(testing::Message() << "length " << length);
    DfNameMap map{};
    const std::string base(length, 'k');
    ASSERT_EQ(DfNameMapAdd(&map, base.c_str(), base.size(), -1, 0), 1);
    for (size_t at = 0; at < length; ++at) {
      std::string other = base;
      other[at] = 'q';
      int32_t value = 0;
      EXPECT_EQ(DfNameMapFind(&map, other.c_str(), other.size(), &value, nullptr), 0) << "changed at " << at;
      ASSERT_EQ(DfNameMapAdd(&map, other.c_str(), other.size(), static_cast<int32_t>(at), 0), 1);
    }
    // Each name, and a longer and a shorter one, finds what it should.
    for (size_t at = 0; at < length; ++at) {
      std::string other = base;
      other[at] = 'q';
      int32_t value = -2;
      EXPECT_EQ(DfNameMapFind(&map, other.c_str(), other.size(), &value, nullptr), 1);
      EXPECT_EQ(value, static_cast<int32_t>(at));
    }
    int32_t value = 0;
    EXPECT_EQ(DfNameMapFind(&map, base.c_str(), base.size(), &value, nullptr), 1);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(DfNameMapFind(&map, (base + "k").c_str(), length + 1, &value, nullptr), 0);
    EXPECT_EQ(DfNameMapFind(&map, base.substr(1).c_str(), length - 1, &value, nullptr), 0);
    EXPECT_EQ(map.count, length + 1);
    DfNameMapFree(&map);
  }
}

// A kept look-up asks once per name and answers from the map after that,
// with what the caller last stored in the slot; a map that cannot take the
// name (memory out) still gives the asked answer and stays unchanged.
TEST(DfNameMap, KeptAnswersAreAskedOnceAndStandWithoutMemory) {
  int asked = 0;
  const auto ask = [&asked](int32_t* value, int32_t* extra) {
    ++asked;
    *value = 7;
    *extra = 9;
  };
  DfNameMap map{};
  int32_t value = 0, extra = 0;
  DfNameSlot* slot = DfNameMapKept(&map, "ZPD_KeptName", 12, &value, &extra, ask);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(extra, 9);
  slot->value = 8;
  EXPECT_EQ(DfNameMapKept(&map, "ZPD_KeptName", 12, &value, &extra, ask), slot);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(value, 8);
  EXPECT_EQ(extra, 9);
  DfNameMapFree(&map);

  DfNameMap empty{};
  value = extra = 0;
  DfAllocFailAfter(0);
  EXPECT_EQ(DfNameMapKept(&empty, "ZPD_KeptName", 12, &value, &extra, ask), nullptr);
  DfAllocFailAfter(-1);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(extra, 9);
  EXPECT_EQ(empty.count, 0u);
  EXPECT_EQ(DfNameMapFind(&empty, "ZPD_KeptName", 12, nullptr, nullptr), 0);
  DfNameMapFree(&empty);
}

// Room made for more names moves the names already there, each with its
// value; adding names up to that room then leaves the table as it is (the
// first entry of a name still wins); room that cannot be had leaves the
// map as it was, every name still found.
TEST(DfNameMap, ReservedRoomKeepsItsNamesAndTakesTheNamesItWasMadeFor) {
  constexpr int kFirst = 100, kAll = 5000;
  const auto name = [](int i) { return "ZPD_Name" + std::to_string(i); };
  const auto findsAll = [&name](const DfNameMap& map, int count) {
    for (int i = 0; i < count; ++i) {
      int32_t value = -1;
      if (!DfNameMapFind(&map, name(i).c_str(), name(i).size(), &value, nullptr) || value != i) return false;
    }
    return true;
  };
  DfNameMap map{};
  for (int i = 0; i < kFirst; ++i) ASSERT_EQ(DfNameMapAdd(&map, name(i).c_str(), name(i).size(), i, 0), 1);
  const uint32_t grown = map.capacity;

  DfAllocFailAfter(0);
  EXPECT_EQ(DfNameMapReserve(&map, kAll), 0);
  DfAllocFailAfter(-1);
  EXPECT_EQ(map.capacity, grown);
  EXPECT_TRUE(findsAll(map, kFirst));

  ASSERT_EQ(DfNameMapReserve(&map, kAll), 1);
  const uint32_t reserved = map.capacity;
  EXPECT_GT(reserved, grown);
  EXPECT_TRUE(findsAll(map, kFirst));
  for (int i = kFirst; i < kAll; ++i) ASSERT_EQ(DfNameMapAdd(&map, name(i).c_str(), name(i).size(), i, 0), 1);
  ASSERT_EQ(DfNameMapAdd(&map, name(0).c_str(), name(0).size(), -5, 0), 1);
  EXPECT_EQ(map.capacity, reserved);
  EXPECT_EQ(map.count, uint32_t{kAll});
  EXPECT_TRUE(findsAll(map, kAll));
  DfNameMapFree(&map);
}

}  // namespace
