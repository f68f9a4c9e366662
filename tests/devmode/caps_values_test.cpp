// Available values of a capability from the model's PJL variable table: the
// condition-list walk (plain and through the installed-option mirrors),
// finding a variable, the values left by conditions, the tray lock and the
// N-up lock rule, and collation that asks for them.
#include "devmode/caps_values.h"

#include <gtest/gtest.h>

#include <vector>

#include "caps_fixture.h"
#include "plat/plat.h"
#include "settings/context_steps.h"
#include "devmode/geometry.h"

namespace {

constexpr WORD kItemDuplexUnit = 10014;   // installed option, mirrored by devmode item 244
constexpr WORD kItemDuplexMirror = 244;
constexpr WORD kItemMemory = 10012;       // printer memory in MB
constexpr WORD kItemHardDisk = 10070;
constexpr WORD kItemOneStepUnit = 10023, kItemOneStepCount = 10110;
constexpr WORD kItemTrayLock = 10419, kItemTrayLockValue = 1202;
constexpr WORD kItemNupLock = 10421, kItemNupAllLock = 10422, kItemNupLockValue = 1204;

// Chains rows given in order through their next pointers.
std::vector<PjlCondition> Chain(std::vector<PjlCondition> rows) {
  for (size_t i = 0; i + 1 < rows.size(); ++i) rows[i].next = &rows[i + 1];
  return rows;
}

}  // namespace

class CapsValuesTest : public CapsTest {
 protected:
  std::vector<LONG> Available(WORD item, BOOL leaveOut = FALSE) {
    DWORD n = 0;
    const int counted = CapsListAvailableValues(ctx_, item, 0, nullptr, &n, leaveOut);
    EXPECT_EQ(counted, n != 0 ? kCapsValuesMore : kCapsValuesDone);
    std::vector<LONG> v(n);
    DWORD got = 0;
    if (n != 0) {
      EXPECT_EQ(CapsListAvailableValues(ctx_, item, n, v.data(), &got, leaveOut), kCapsValuesDone);
    }
    EXPECT_EQ(got, n);
    return v;
  }
  int Eval(std::initializer_list<PjlCondition> rows, bool mapped = false) {
    std::vector<PjlCondition> list = Chain(rows);
    const PjlCondition* head = list.empty() ? nullptr : list.data();
    return mapped ? CapsEvalMappedConditions(ctx_, head) : CapsEvalConditions(ctx_, head);
  }
};

TEST_F(CapsValuesTest, ConditionListShapes) {
  Set(58, 1);
  Set(61, 0);
  Set(kItemMemory, 224);
  struct Case {
    const char* what;
    std::vector<PjlCondition> rows;
    int expected;
  } cases[] = {
      {"empty", {}, 1},
      {"single row holds", {{nullptr, 0, 58, 1}}, 1},
      {"single row fails", {{nullptr, 0, 58, 0}}, 0},
      {"alternatives, the third holds",
       {{nullptr, 0, kItemHardDisk, 1}, {nullptr, 0, kItemMemory, 160}, {nullptr, 0, kItemMemory, 224},
        {nullptr, 0, kItemMemory, 352}},
       1},
      {"alternatives, none holds",
       {{nullptr, 0, kItemHardDisk, 1}, {nullptr, 0, kItemMemory, 160}, {nullptr, 0, kItemMemory, 352}},
       0},
      {"pair, both hold", {{nullptr, 1, 58, 1}, {nullptr, 0, kItemMemory, 224}}, 1},
      {"pair, the first fails", {{nullptr, 1, 58, 0}, {nullptr, 0, kItemMemory, 224}}, 0},
      {"pair, the second fails", {{nullptr, 1, 58, 1}, {nullptr, 0, kItemMemory, 160}}, 0},
      {"an alternative holds, then a pair must hold",
       {{nullptr, 0, 61, 0}, {nullptr, 0, 61, 1}, {nullptr, 1, 58, 1}, {nullptr, 0, kItemMemory, 160}},
       0},
      // The walk past the alternatives lands on the row that must hold and
      // reads it: stepping over it as well would let the list hold on its
      // last row alone.
      {"an alternative holds, then a pair whose first row fails",
       {{nullptr, 0, 61, 0}, {nullptr, 0, 61, 1}, {nullptr, 1, 58, 0}, {nullptr, 0, kItemMemory, 224}},
       0},
      {"an alternative holds, then a pair that holds",
       {{nullptr, 0, 61, 0}, {nullptr, 0, 61, 1}, {nullptr, 1, 58, 1}, {nullptr, 0, kItemMemory, 224}},
       1},
      // Rows with flag 2 continue an alternative: (58 = 0 and memory 224) or 61 = 0.
      {"a continued alternative fails, the next holds",
       {{nullptr, 2, 58, 0}, {nullptr, 0, kItemMemory, 224}, {nullptr, 0, 61, 0}},
       1},
      {"a continued alternative holds on both rows",
       {{nullptr, 2, 58, 1}, {nullptr, 0, kItemMemory, 224}, {nullptr, 0, 61, 1}},
       1},
      {"a continued alternative holds on its first row only",
       {{nullptr, 2, 58, 1}, {nullptr, 0, kItemMemory, 160}, {nullptr, 0, 61, 1}},
       0},
  };
  for (const Case& c : cases) {
    std::vector<PjlCondition> list = Chain(c.rows);
    EXPECT_EQ(CapsEvalConditions(ctx_, list.empty() ? nullptr : list.data()), c.expected) << c.what;
  }
}

TEST_F(CapsValuesTest, MappedConditionsReadTheMirrorBitsAndSkipOtherIds) {
  // The installed option says no, its devmode mirror says yes.
  Set(kItemDuplexUnit, 0);
  Set(kItemDuplexMirror, 1);
  EXPECT_EQ(Eval({{nullptr, 0, kItemDuplexUnit, 1}}, false), 0);
  EXPECT_EQ(Eval({{nullptr, 0, kItemDuplexUnit, 1}}, true), 1);
  // Range ends: 10045 is the last id mirrored by 244-275, 10046 the first of 276-307.
  Set(275, 1);
  Set(276, 0);
  EXPECT_EQ(Eval({{nullptr, 0, 10045, 1}}, true), 1);
  EXPECT_EQ(Eval({{nullptr, 0, 10046, 1}}, true), 0);
  EXPECT_EQ(Eval({{nullptr, 0, 10322 + 31, 0}}, true), 1);  // 510, last of the last range
  // Ids in no range are passed over: a failing row there changes nothing.
  EXPECT_EQ(Eval({{nullptr, 0, 58, 7}}, true), 1);
  EXPECT_EQ(Eval({{nullptr, 0, kItemOneStepCount, 7}}, true), 1);  // 10110, past 10078-10109
  EXPECT_EQ(Eval({{nullptr, 1, kItemDuplexUnit, 1}, {nullptr, 0, 58, 7}}, true), 1);
  EXPECT_EQ(Eval({{nullptr, 1, kItemDuplexUnit, 0}, {nullptr, 0, 58, 7}}, true), 0);
}

TEST_F(CapsValuesTest, FindingAVariable) {
  const PjlVariable* collate = CapsFindPjlVariable(ctx_, 119, kPjlQueryCommand);
  ASSERT_NE(collate, nullptr);
  EXPECT_STREQ(collate->name, "COLLATE");
  EXPECT_EQ(CapsFindPjlVariable(ctx_, 119, kPjlQueryValue), nullptr);
  EXPECT_EQ(CapsFindPjlVariable(ctx_, kItemMemory, kPjlQueryCommand), nullptr);  // a printer value
  EXPECT_NE(CapsFindPjlVariable(ctx_, kItemMemory, kPjlQueryValue), nullptr);
  EXPECT_EQ(CapsFindPjlVariable(ctx_, 121, kPjlQueryCommand), nullptr);  // no variable
}

TEST_F(CapsValuesTest, ValuesLeftByTheirConditions) {
  DWORD n = 7;
  LONG out[4] = {-5, -5, -5, -5};
  // No variable: done, nothing counted.
  EXPECT_EQ(CapsGetAvailableValues(ctx_, 121, 4, out, &n), kCapsValuesDone);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(out[0], -5);

  // Sorting needs the hard disk or one of three memory sizes; "off" is
  // always there, unless left out.
  EXPECT_EQ(Available(119), (std::vector<LONG>{0}));
  EXPECT_EQ(CapsHasAvailableValue(ctx_, 119), 0);
  EXPECT_EQ(DmCollateAvailable(ctx_), 0);
  Set(kItemMemory, 160);
  EXPECT_EQ(Available(119), (std::vector<LONG>{1, 0}));
  EXPECT_EQ(Available(119, TRUE), (std::vector<LONG>{1}));
  EXPECT_EQ(CapsHasAvailableValue(ctx_, 119), 1);
  EXPECT_EQ(DmCollateAvailable(ctx_), 1);

  // Too small a buffer: the count, nothing written.
  EXPECT_EQ(CapsGetAvailableValues(ctx_, 119, 1, out, &n), kCapsValuesMore);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(out[0], -5);

  // Trays: the third and fourth feed through the one-step unit.
  EXPECT_EQ(Available(13), (std::vector<LONG>{7, 1, 4}));
  Set(kItemOneStepUnit, 1);
  Set(kItemOneStepCount, 2);
  EXPECT_EQ(Available(13), (std::vector<LONG>{7, 1, 3, 2, 4}));
}

// The values are gathered in a block of the heap. Refusing the call's
// allocations one after another: each refused call answers "no memory"
// with nothing counted or written and no block left behind, the capability
// step turns that answer into -1, the collation test into "not available",
// and once the call gets its block it lists the trays.
TEST_F(CapsValuesTest, OutOfMemoryIsAnsweredAndLeavesNothing) {
  const CtxSteps steps = CtxStepDefaults();
  LONG refusals = 0;
  for (LONG n = 0;; ++n) {
    ASSERT_LT(n, 20) << "the call never got its memory";
    SCOPED_TRACE(testing::Message() << "allocation " << n << " refused");
    DWORD count = 7;
    LONG out[4] = {-5, -5, -5, -5};
    const LONG live = PlatGlobalBlocks();
    const LONG refused = PlatGlobalAllocRefused();
    PlatFailGlobalAllocAfter(n);
    const int r = CapsGetAvailableValues(ctx_, 13, 4, out, &count);
    PlatFailGlobalAllocAfter(-1);
    EXPECT_EQ(PlatGlobalBlocks(), live);
    if (PlatGlobalAllocRefused() == refused) {
      EXPECT_EQ(r, kCapsValuesDone);
      EXPECT_EQ(std::vector<LONG>(out, out + count), (std::vector<LONG>{7, 1, 4}));
      break;
    }
    ++refusals;
    EXPECT_EQ(r, kCapsValuesNoMemory);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(out[0], -5);
  }
  EXPECT_EQ(refusals, 1);

  // The callers of the count: the capability step and collation.
  Set(kItemMemory, 160);  // sorting is offered
  ASSERT_EQ(CapsHasAvailableValue(ctx_, 119), 1);
  ASSERT_EQ(steps.availableValues(ctx_, 119, nullptr, 0), 2);
  const LONG live = PlatGlobalBlocks();
  PlatFailGlobalAllocAfter(0);
  EXPECT_EQ(steps.availableValues(ctx_, 119, nullptr, 0), -1);
  PlatFailGlobalAllocAfter(0);
  EXPECT_EQ(CapsHasAvailableValue(ctx_, 119), 0);
  PlatFailGlobalAllocAfter(-1);
  EXPECT_EQ(PlatGlobalBlocks(), live);
}

TEST_F(CapsValuesTest, TrayLockLeavesTheLockedTrayOnly) {
  Set(kItemTrayLock, 1);
  Set(kItemTrayLockValue, 4);
  EXPECT_EQ(Available(13), (std::vector<LONG>{4}));
  // The locked value's conditions are not asked: tray 2 without its unit.
  Set(kItemTrayLockValue, 3);
  EXPECT_EQ(Available(13), (std::vector<LONG>{3}));
  // A locked value the variable does not have: the lock is passed over.
  Set(kItemTrayLockValue, 99);
  EXPECT_EQ(Available(13), (std::vector<LONG>{7, 1, 4}));
  Set(kItemTrayLock, 0);
  Set(kItemTrayLockValue, 4);
  EXPECT_EQ(Available(13), (std::vector<LONG>{7, 1, 4}));
}

TEST_F(CapsValuesTest, NupLockRule) {
  const std::vector<LONG> all = {1, 2, 3, 33, 37, 34, 38, 65, 69, 66, 70, 97, 101, 98, 102, 0};
  EXPECT_EQ(Available(92), all);
  struct Case {
    LONG nupLock, allKinds, lockedKind;
    std::vector<LONG> expected;
  } cases[] = {
      {1, 0, 2, {33, 37, 34, 38}},  // values whose first action sets that kind (4 pages)
      {1, 0, 1, {1, 2, 3}},
      {1, 0, 9, {}},
      {1, 1, 2, {1, 2, 3, 33, 37, 34, 38, 65, 69, 66, 70, 97, 101, 98, 102}},  // every kind but off
      {0, 1, 2, all},               // without the N-up lock bit the rule does not apply
  };
  for (const Case& c : cases) {
    Set(kItemNupLock, c.nupLock);
    Set(kItemNupAllLock, c.allKinds);
    Set(kItemNupLockValue, c.lockedKind);
    EXPECT_EQ(Available(92), c.expected) << c.nupLock << c.allKinds << " kind " << c.lockedKind;
  }
  // Other variables are never limited by it.
  Set(kItemNupLock, 1);
  const PjlVariable* collate = CapsFindPjlVariable(ctx_, 119, kPjlQueryCommand);
  ASSERT_NE(collate, nullptr);
  EXPECT_EQ(CapsNupLockRule(ctx_, collate, &collate->values->rows[1]), 1);
  EXPECT_EQ(CapsIsPjlValueAvailable(ctx_, nullptr, &collate->values->rows[1]), 0);
}
