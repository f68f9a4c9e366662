// Shared fixture of the engine tests: a context of type 0 built from the
// template with the default creation steps (no printer, no image), and
// helpers that pick items of the catalogue by type.
#pragma once

#include <gtest/gtest.h>

#include "settings/context.h"
#include "settings/context_cache.h"
#include "settings/context_steps.h"
#include "settings/handle_table.h"
#include "settings/item_store.h"
#include "settings/modules.h"

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CtxStepTable() = CtxStepDefaults();
    ModSetTable(nullptr, 0);
    handlesBefore_ = HandleTableCount();
    ctx_ = CtxCreateWithFlags(nullptr, nullptr, 0, 0, kCtxKindUi, nullptr, nullptr);
    ASSERT_NE(ctx_, nullptr);
  }
  void TearDown() override {
    CtxReleaseEx(ctx_, kReleaseDestroy);
    CtxCacheExpire(1);
    CtxStepTable() = CtxStepDefaults();
    ModSetTable(nullptr, 0);
    // Every font table a context owned is gone with it.
    EXPECT_EQ(HandleTableCount(), handlesBefore_);
  }

  // The first catalogue item of a value type in a region (0 = any region).
  ItemRecord* FirstOfType(unsigned type, unsigned region = 0) {
    ItemTable* t = ctx_->items;
    for (int i = 0; i < t->count; ++i) {
      const ItemRecord& r = t->records[i];
      if (ItemDescType(r.desc) == type && ItemDescRegion(r.desc) != 0 &&
          (region == 0 || ItemDescRegion(r.desc) == region)) {
        return &t->records[i];
      }
    }
    return nullptr;
  }

  DriverContext* ctx_ = nullptr;
  DWORD handlesBefore_ = 0;
};
