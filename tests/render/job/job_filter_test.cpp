// A filter catalogue in which no record names an install path: the output
// library is not mistaken for a filter plug-in; the job prints directly to
// it. Runs on the graphics tests' map-backed settings (render_test_fakes).
#include <filesystem>
#include <string>

#include "device_fixture.h"
#include "plat/plat.h"
#include "render/job/filter_ops.h"
#include "support/test_root.h"
#include "win/loader.h"

namespace {

// Puts the output library stand-in into the fake driver's folder, where
// the graphics library loads it by its full path.
void InstallOutputLibrary() {
  char host[4096];
  ASSERT_TRUE(PlatMapPath(u"C:\\Zema\\Drivers", host, sizeof host));
  std::error_code ec;
  std::filesystem::create_directories(host, ec);
  std::filesystem::copy_file(zematest::LibDir() + "/libzemaport.so", std::string(host) + "/libzemaport.so",
                             std::filesystem::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec) << ec.message();
}

TEST_F(DeviceTest, CatalogueWithoutInstallPathsPrintsDirectly) {
  InstallOutputLibrary();
  int catalogue = 0;
  Fake().filterCatalogue = &catalogue;
  ASSERT_TRUE(Enable());
  ASSERT_EQ(pdev_->filterPresent, 1u);
  ASSERT_NE(Surface(), nullptr);
  ASSERT_TRUE(DrvStartDoc(so_, const_cast<LPWSTR>(u"Doc"), 4));
  EXPECT_EQ(pdev_->filterPresent, 0u) << "the library alone is no filter";
  EXPECT_EQ(pdev_->filterOps, nullptr);
  ASSERT_NE(pdev_->stream.module, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(pdev_->stream.splWrite),
            reinterpret_cast<void*>(GetProcAddress(pdev_->stream.module, "DrvSplWritePrinter")));
  EXPECT_TRUE(DrvEndDoc(so_, 0));
  EXPECT_EQ(pdev_->stream.module, nullptr) << "unloaded at the end of the document";
  Fake().filterCatalogue = nullptr;
}

// The argument list: install paths in catalogue order, the library, null.
TEST(FilterArgs, OnlyTheLibraryWhenNoRecordHasAPath) {
  FilterArgs* args = FilterBuildArgs(nullptr, "C:\\Zema\\zemaport.dll");
  ASSERT_NE(args, nullptr);
  EXPECT_EQ(args->count, 2u);
  EXPECT_STREQ(args->args[0], "C:\\Zema\\zemaport.dll");
  EXPECT_EQ(args->args[1], nullptr);
  FilterFreeArgs(args);
}

}  // namespace
