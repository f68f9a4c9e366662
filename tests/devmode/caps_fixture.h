// A context of type 0 (default creation steps, no printer) whose image is a
// data file compiled with the engine's own names: the built-in model's by
// default, or a small fixture of tests/fixtures/caps. Resource strings come
// from a strings file the test writes beside a stand-in language library.
#pragma once

#include <filesystem>
#include <string>

#include "datafile/image_cache.h"
#include "datafile/image_compile.h"
#include "support/context_fixture.h"
#include "support/win_files.h"
#include "plat/plat.h"
#include "settings/modules.h"
#include "settings/res_text.h"
#include "support/test_root.h"

class CapsTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    UseText(zematest::ReadText(zematest::SourceDir() + "/data/model/ZEMAMODELA.ZPD"));
  }
  void TearDown() override {
    ModSetTable(nullptr, 0);
    ContextTest::TearDown();
  }

  // Compiles data-file text and gives the image to the context.
  void UseText(const std::string& text) {
    ASSERT_FALSE(text.empty());
    ImgSetCompileVocabulary(nullptr);
    CreateDirectoryW(u"C:\\drv", nullptr);
    ASSERT_TRUE(imgtest::WriteWin(kDataFile, text));
    DataImage* image = ImgCompileWithVersion(kDataFile, FALSE, u"9.00");
    ASSERT_NE(image, nullptr);
    Use(image);
  }
  void UseFixture(const char* name) {
    UseText(zematest::ReadText(zematest::SourceDir() + "/tests/fixtures/caps/" + name));
  }

  // Resource strings "id<TAB>text" lines of the language library.
  void UseStrings(const std::string& lines) {
    char host[4096];
    ASSERT_TRUE(PlatMapPath(u"C:\\drivers\\zema", host, sizeof host));
    std::filesystem::create_directories(host);
    ASSERT_TRUE(zematest::WriteText(std::string(host) + "/zemaresgm.strings", lines));
    CtxStepTable().resourceDllPath = [](DriverContext*, WCHAR* path) {
      ResWideCopy(path, kPathChars, u"C:\\drivers\\zema\\zemaresgm.dll");
    };
  }

  // Replaces the context's feature modules by a table (null: the build's).
  void UseModules(const FeatureModule* table, LONG count) {
    ModUnloadAll(ctx_);
    ModSetTable(table, count);
    ModLoadAll(ctx_);
  }

  LONG Get(WORD id) { return static_cast<LONG>(ItemGetById(ctx_, id)); }
  void Set(WORD id, LONG v) { ItemSetById(ctx_, id, v); }

  static constexpr const char16_t* kDataFile = u"C:\\drv\\ZEMA.ZPD";
};
