// A context of type 0 from the template (default creation steps, no printer)
// with a test image put in place of a loaded one and its rule stack
// allocated, as the constructor does after a load.
#pragma once

#include <gtest/gtest.h>

#include "datafile/image_compile.h"
#include "rules/rule_eval.h"
#include "settings/context.h"
#include "settings/context_cache.h"
#include "settings/context_steps.h"
#include "settings/item_store.h"
#include "settings/item_values.h"

class ContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CtxStepTable() = CtxStepDefaults();
    ctx_ = CtxCreateWithFlags(nullptr, nullptr, 0, 0, kCtxKindUi, nullptr, nullptr);
    ASSERT_NE(ctx_, nullptr);
  }
  void TearDown() override {
    Use(nullptr);
    CtxReleaseEx(ctx_, kReleaseDestroy);
    CtxCacheExpire(1);
    CtxStepTable() = CtxStepDefaults();
  }
  // Gives the context an image (owned by the test) and a fresh rule stack.
  void Use(DataImage* image) {
    RuleStackFree(ctx_);
    ctx_->image = nullptr;
    ImgFree(image_);
    image_ = image;
    if (image) {
      ctx_->image = image;
      ASSERT_EQ(RuleStackAlloc(ctx_), 0);
    }
  }
  DWORD Shown(WORD id) { return static_cast<DWORD>(ItemGetShownById(ctx_, id)); }

  DriverContext* ctx_ = nullptr;
  DataImage* image_ = nullptr;
};
