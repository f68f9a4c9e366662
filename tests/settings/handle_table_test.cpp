// The per-process handle table of pointer-valued items.
#include <gtest/gtest.h>

#include "settings/handle_table.h"

TEST(HandleTable, RoundTripAndRelease) {
  int a = 1, b = 2;
  DWORD before = HandleTableCount();
  DWORD ha = HandleTableAdd(&a);
  DWORD hb = HandleTableAdd(&b);
  ASSERT_NE(ha, 0u);
  ASSERT_NE(hb, 0u);
  EXPECT_NE(ha, hb);
  EXPECT_EQ(HandleTableGet(ha), &a);
  EXPECT_EQ(HandleTableGet(hb), &b);
  EXPECT_EQ(HandleTableCount(), before + 2);
  EXPECT_EQ(HandleTableRemove(ha), &a);
  EXPECT_EQ(HandleTableRemove(hb), &b);
  EXPECT_EQ(HandleTableCount(), before);
}

TEST(HandleTable, NullAndDeadHandlesResolveToNothing) {
  EXPECT_EQ(HandleTableAdd(nullptr), 0u);
  EXPECT_EQ(HandleTableGet(0), nullptr);
  EXPECT_EQ(HandleTableGet(0x00FFFFFF), nullptr);
  int a = 1;
  DWORD h = HandleTableAdd(&a);
  HandleTableRemove(h);
  EXPECT_EQ(HandleTableGet(h), nullptr);
  EXPECT_EQ(HandleTableRemove(h), nullptr);
}

TEST(HandleTable, StaleHandleDoesNotNameTheSlotsNextOwner) {
  int a = 1, b = 2;
  DWORD old = HandleTableAdd(&a);
  HandleTableRemove(old);
  DWORD reused = HandleTableAdd(&b);  // takes the freed slot
  EXPECT_NE(reused, old);
  EXPECT_EQ(HandleTableGet(old), nullptr);
  EXPECT_EQ(HandleTableGet(reused), &b);
  HandleTableRemove(reused);
}

// A slot reused again and again never gives a stale handle back to a new
// owner: its generation would come round after 255 reuses, so the slot is
// retired instead.
TEST(HandleTable, StaleHandleStaysDeadThroughEveryReuse) {
  int a = 1, b = 2;
  const DWORD before = HandleTableCount();
  const DWORD first = HandleTableAdd(&a);
  ASSERT_NE(first, 0u);
  HandleTableRemove(first);
  bool slotLeft = false;
  for (int i = 0; i < 600; ++i) {
    const DWORD h = HandleTableAdd(&b);  // the freed slot first, while it lasts
    ASSERT_NE(h, 0u);
    ASSERT_NE(h, first) << "reuse " << i;
    ASSERT_EQ(HandleTableGet(first), nullptr) << "reuse " << i;
    if ((h & 0x00FFFFFF) != (first & 0x00FFFFFF)) slotLeft = true;
    EXPECT_EQ(HandleTableRemove(h), &b);
  }
  EXPECT_TRUE(slotLeft);  // the slot was retired and a new one taken
  EXPECT_EQ(HandleTableCount(), before);
}
