// Contexts on the compiled built-in model: the model's data file compiled
// once per test and handed to every context the test creates, as a printer
// using that data file gets it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "datafile/image_cache.h"
#include "datafile/image_compile.h"
#include "rules/rule_eval.h"
#include "support/win_files.h"
#include "settings/context.h"
#include "settings/context_cache.h"
#include "settings/context_steps.h"
#include "support/context_fixture.h"
#include "support/test_root.h"

namespace dmtest {

inline const DataImage*& ModelImage() {
  static const DataImage* image = nullptr;
  return image;
}

inline BOOL ModelImageStep(DriverContext* ctx) {
  ctx->image = ModelImage();
  return ctx->image && RuleStackAlloc(ctx) == 0;
}
inline void ModelImageUse(DriverContext* ctx) { RuleStackFree(ctx); }

class ModelImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ImgSetCompileVocabulary(nullptr);
    CreateDirectoryW(u"C:\\drv", nullptr);
    const std::string text = zematest::ReadText(zematest::SourceDir() + "/data/model/ZEMAMODELA.ZPD");
    ASSERT_TRUE(imgtest::WriteWin(u"C:\\drv\\ZEMA.ZPD", text));
    ModelImage() = ImgCompileWithVersion(u"C:\\drv\\ZEMA.ZPD", FALSE, u"9.00");
    ASSERT_NE(ModelImage(), nullptr);
    CtxStepTable() = CtxStepDefaults();
    CtxStepTable().loadImage = ModelImageStep;
    CtxStepTable().freeImageUse = ModelImageUse;
  }
  void TearDown() override {
    CtxCacheExpire(1);
    CtxStepTable() = CtxStepDefaults();
    ImgFree(const_cast<DataImage*>(ModelImage()));
    ModelImage() = nullptr;
  }
  // A new context of that type on the model (no printer).
  DriverContext* Create(WORD type = 0) {
    return zematest::NewContext(type);
  }
};

}  // namespace dmtest
