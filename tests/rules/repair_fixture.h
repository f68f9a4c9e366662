// Fixture of the repair and corruptor tests: a context of type 0 on the
// real catalogue with a small data image built by hand, because the model's
// data file has no list whose values its rules disable or caution
// unconditionally: item 89 a Numeric 25..400 (default 100), item 37 a preset
// list, item 404 (zdmCoverMediaType) a pick list 1..9 without a value map
// whose value 3 the rules disable and 4 they caution (default 6).
#pragma once

#include <gtest/gtest.h>

#include "datafile/image_compile.h"
#include "datafile/image_query.h"
#include "rules/image_query_ctx.h"
#include "rules/rule_eval.h"
#include "settings/context.h"
#include "settings/context_cache.h"
#include "settings/context_steps.h"
#include "settings/item_store.h"
#include "support/context_fixture.h"
#include "support/parse_builder.h"

namespace dmtest {

using imgtest::ParseBuilder;

// Data-file keys of the items the image describes (the catalogue's keys).
constexpr uint16_t kKeyPresetNo = 46;   // item 37
constexpr uint16_t kKeyScaleH = 99;     // item 89
constexpr uint16_t kKeyCoverMedia = 413;  // item 404

// Judges: 1 always holds.
constexpr uint32_t kJudgeTrue = 1;

class RepairTest : public ::ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    ParseBuilder b;
    b.Judge(kJudgeTrue, {{2, 1}});
    b.Numeric(b.Feature(kKeyScaleH, 89, kUiNumeric), 100, 25, 400);
    auto* preset = b.Feature(kKeyPresetNo, 37, kUiPickOne);
    b.Option(preset, 119);  // stored 0
    b.Option(preset, 120);  // stored 1
    // Item 404 as a pick list 1..9: 3 disabled, 4 cautioned; default 6.
    auto* media = b.Feature(kKeyCoverMedia, 404, kUiPickOne);
    for (uint16_t v = 1; v <= 9; ++v) b.Option(media, v);
    media->defaultIndex = 5;
    auto* rows = b.Entry(b.st->items, 1);
    b.AddRow(rows, DfItemRow{nullptr, 3, kJudgeTrue, 0, 0});
    b.AddRow(rows, DfItemRow{nullptr, 4, 0, kJudgeTrue, 0});
    b.Exclusive(kKeyCoverMedia, 0, 0, 1, 0, 0);
    DataImage* image = ImgSerialize(b.st);
    ASSERT_NE(image, nullptr);
    Use(image);
    // The model maps item 404's media codes to media names' shown ids; this
    // list speaks in stored values, so the context's copy of the item goes
    // without the map.
    ItemRecord* coverMedia = ItemFindById(ctx_, 404);
    ASSERT_NE(coverMedia, nullptr);
    ASSERT_NE(coverMedia->extra, nullptr);
    coverMedia->extra->valueMap = nullptr;
  }
  void SetMergeFlags(DWORD f) { ctx_->work->mergeFlags = f; }
};

}  // namespace dmtest
