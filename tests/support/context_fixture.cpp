// The context fixtures of context_fixture.h.
#include "support/context_fixture.h"

#include "datafile/image_cache.h"
#include "rules/datafile_steps.h"
#include "settings/context_cache.h"
#include "storage/data_dirs.h"
#include "support/test_printer.h"
#include "win/winspool.h"

namespace zematest {

void ResetEngine() {
  CtxStepTable() = CtxStepDefaults();
  ModSetTable(nullptr, 0);
}

DriverContext* NewContext(WORD flags, HANDLE printer, HANDLE second) {
  return CtxCreateWithFlags(printer, second, 0, flags, kCtxKindUi, nullptr, nullptr);
}

void DestroyContext(DriverContext* ctx) {
  CtxReleaseEx(ctx, kReleaseDestroy);
  // Runs after the release, so a context that the release parked in the cache is destroyed too.
  CtxCacheExpire(1);
}

}  // namespace zematest

void EngineContextTest::SetUp() {
  zematest::ResetEngine();
  ctx_ = zematest::NewContext();
  ASSERT_NE(ctx_, nullptr);
}

void EngineContextTest::TearDown() {
  zematest::DestroyContext(ctx_);
  ctx_ = nullptr;
  zematest::ResetEngine();
}

void ContextTest::TearDown() {
  Use(nullptr);
  EngineContextTest::TearDown();
}

// Takes ownership of the image and frees the one held before, so the same image must not be passed
// twice in a row. The old rule stack goes first, while its image still exists; null leaves the
// context with neither.
void ContextTest::Use(DataImage* image) {
  RuleStackFree(ctx_);
  ctx_->image = nullptr;
  ImgFree(image_);
  image_ = image;
  if (image) {
    ctx_->image = image;
    ASSERT_EQ(RuleStackAlloc(ctx_), 0);
  }
}

void EngineTest::SetUp() {
  zematest::ResetEngine();
  // Counted before the base makes the context, so the context's own entries are not in the
  // baseline.
  handlesBefore_ = HandleTableCount();
  EngineContextTest::SetUp();
}

void EngineTest::TearDown() {
  EngineContextTest::TearDown();
  // Every font table a context owned is gone with it.
  EXPECT_EQ(HandleTableCount(), handlesBefore_);
}

ItemRecord* EngineTest::FirstOfType(unsigned type, unsigned region) {
  ItemTable* t = ctx_->items;
  for (int i = 0; i < t->count; ++i) {
    const ItemRecord& r = t->records[i];
    // Items in region 0 never match: a region argument of 0 accepts regions 1 and up.
    if (ItemDescType(r.desc) == type && ItemDescRegion(r.desc) != 0 &&
        (region == 0 || ItemDescRegion(r.desc) == region)) {
      return &t->records[i];
    }
  }
  return nullptr;
}

void PrinterContextTest::SetUp() {
  EngineTest::SetUp();
  printer_ = AddAndOpenPrinter(name_);
  ASSERT_NE(printer_, nullptr);
  ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
  // The base made this context on no printer; the handle is attached only afterwards, unlike in
  // Fresh().
  ctx_->printer = printer_;
}

void PrinterContextTest::TearDown() {
  // Detached before the handle closes, so the base destroys a context that holds no closed
  // printer.
  ctx_->printer = nullptr;
  ClosePrinter(printer_);
  EngineTest::TearDown();
}

// The caller must destroy the result before TearDown compares handle counts.
DriverContext* PrinterContextTest::Fresh() {
  DriverContext* c = CtxCreateBasic(printer_, nullptr, 0, kCtxKindUi);
  EXPECT_NE(c, nullptr);
  return c;
}

void ModelPrinterTest::SetUp() {
  zematest::ResetEngine();
  // The libraries' image step: the printer's data file, compiled and kept in
  // the process image cache.
  CtxStepTable().loadImage = ImgStepLoadImage;
  // Both steps are set after the reset, which would undo them, and before NewContext, which loads
  // the image.
  CtxStepTable().freeImageUse = ImgStepFreeImageUse;
  printer_ = AddTestPrinter(name_);
  ASSERT_NE(printer_, nullptr);
  ctx_ = zematest::NewContext(0, printer_, printer_);
  ASSERT_NE(ctx_, nullptr);
  ASSERT_NE(ctx_->image, nullptr);
}

void ModelPrinterTest::TearDown() {
  zematest::DestroyContext(ctx_);
  ctx_ = nullptr;
  ImgFreeProcessCache();  // the image belongs to the process cache
  CloseTestPrinter(printer_);
  printer_ = nullptr;
  zematest::ResetEngine();
}
