// Fixture of the repair and corruptor tests: a context of type 0 with a
// small data image built by hand: item 89 a Numeric 25..400 (default 100),
// item 37 a preset list, item 399 a pick list 1..9 whose value 3 the rules
// disable and 4 they caution (default 6).
#pragma once

#include <gtest/gtest.h>

#include "datafile/image_compile.h"
#include "datafile/image_query.h"
#include "rules/image_query_ctx.h"
#include "rules/rule_eval.h"
#include "parse_builder.h"
#include "settings/context.h"
#include "settings/context_cache.h"
#include "settings/context_steps.h"
#include "settings/item_store.h"

namespace dmtest {

using imgtest::ParseBuilder;

// Data-file keys of the items the image describes (the catalogue's keys).
constexpr uint16_t kKeyPresetNo = 46;   // item 37
constexpr uint16_t kKeyScaleH = 99;     // item 89
constexpr uint16_t kKeyGammaC = 408;    // item 399

// Judges: 1 always holds.
constexpr uint32_t kJudgeTrue = 1;

class RepairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CtxStepTable() = CtxStepDefaults();
    ctx_ = CtxCreateWithFlags(nullptr, nullptr, 0, 0, kCtxKindUi, nullptr, nullptr);
    ASSERT_NE(ctx_, nullptr);
    ParseBuilder b;
    b.Judge(kJudgeTrue, {{2, 1}});
    b.Numeric(b.Feature(kKeyScaleH, 89, kUiNumeric), 100, 25, 400);
    auto* preset = b.Feature(kKeyPresetNo, 37, kUiPickOne);
    b.Option(preset, 119);  // stored 0
    b.Option(preset, 120);  // stored 1
    // Item 399 as a pick list 1..9: 3 disabled, 4 cautioned; default 6.
    auto* gamma = b.Feature(kKeyGammaC, 399, kUiPickOne);
    for (uint16_t v = 1; v <= 9; ++v) b.Option(gamma, v);
    gamma->defaultIndex = 5;
    auto* rows = b.Entry(b.st->items, 1);
    b.AddRow(rows, DfItemRow{nullptr, 3, kJudgeTrue, 0, 0});
    b.AddRow(rows, DfItemRow{nullptr, 4, 0, kJudgeTrue, 0});
    b.Exclusive(kKeyGammaC, 0, 0, 1, 0, 0);
    image_ = ImgSerialize(b.st);
    ASSERT_NE(image_, nullptr);
    ctx_->image = image_;
    ASSERT_EQ(RuleStackAlloc(ctx_), 0);
  }
  void TearDown() override {
    RuleStackFree(ctx_);
    ctx_->image = nullptr;
    ImgFree(image_);
    CtxReleaseEx(ctx_, kReleaseDestroy);
    CtxCacheExpire(1);
    CtxStepTable() = CtxStepDefaults();
  }
  LONG Get(WORD id) { return static_cast<LONG>(ItemGetById(ctx_, id)); }
  void SetMergeFlags(DWORD f) { ctx_->work->mergeFlags = f; }

  DriverContext* ctx_ = nullptr;
  DataImage* image_ = nullptr;
};

}  // namespace dmtest
