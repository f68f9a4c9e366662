// ImgLoad on a context: the printer's data file found through the spooler,
// loaded under the DriverMutex with the build's driver version, and shared
// by the next context of the process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/build_vocabulary.h"
#include "datafile/bcs_file.h"
#include "datafile/data_file_path.h"
#include "datafile/image_cache.h"
#include "datafile/image_compile.h"
#include "datafile/image_query.h"
#include "support/fixtures.h"
#include "rules/image_load.h"
#include "settings/build_constants.h"
#include "settings/context.h"
#include "settings/context_cache.h"
#include "settings/context_steps.h"
#include "support/context_fixture.h"
#include "support/test_printer.h"
#include "support/forked_holder.h"
#include "plat/load.h"
#include "plat/plat.h"
#include "settings/sys_mutex.h"
#include "win/kernel.h"
#include "win/winspool.h"

namespace {

const WCHAR kDriver[] = u"NORVA MODELA ZEMA";
const WCHAR kPrinter[] = u"Office Zema";

class ImageLoadContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CtxStepTable() = CtxStepDefaults();
    ImgSetCompileVocabulary(imgtest::BuildVocabulary());
    ImgFreeProcessCache();
    printer_ = AddPrinterWithDataFile(kPrinter, kDriver, u"ZEMA.ZPD");
    ASSERT_NE(printer_, nullptr) << GetLastError();
    WCHAR* path = DfGetDataFilePath(printer_);
    ASSERT_NE(path, nullptr);
    dataPath_ = path;
    GlobalFree(reinterpret_cast<HGLOBAL>(path));
    ASSERT_TRUE(imgtest::WriteWin(dataPath_.c_str(), imgtest::Fixture("model_small.zpd")));
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
    ImgFreeProcessCache();
    ImgSetCompileVocabulary(nullptr);
  }
  DriverContext* NewContext(HANDLE second) {
    return zematest::NewContext(0, printer_, second);
  }
  HANDLE printer_ = nullptr;
  std::u16string dataPath_;
};

}  // namespace

TEST_F(ImageLoadContextTest, ContextsOfOnePrinterShareOneImage) {
  DriverContext* a = NewContext(printer_);
  ASSERT_NE(a, nullptr);
  const DataImage* image = ImgLoad(a);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(ImgGetDefaultValue(image, 8), 9);
  // Written beside the data file, since its version is the driver's.
  DataImage* disk = ImgReadBcs(dataPath_.c_str(), nullptr);
  EXPECT_NE(disk, nullptr);
  ImgFree(disk);
  DriverContext* b = NewContext(printer_);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(ImgLoad(b), image);
  CtxReleaseEx(a, kReleaseDestroy);
  CtxReleaseEx(b, kReleaseDestroy);
  CtxCacheExpire(1);
}

TEST_F(ImageLoadContextTest, NoDataFileGivesNoImage) {
  DriverContext* ctx = NewContext(nullptr);  // no second printer handle
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ImgLoad(ctx), nullptr);
  EXPECT_EQ(ImgLoad(nullptr), nullptr);
  CtxReleaseEx(ctx, kReleaseDestroy);
  CtxCacheExpire(1);
}

TEST_F(ImageLoadContextTest, CompileWritesTheBcsFileOnlyForTheDriversVersion) {
  DriverContext* ctx = NewContext(printer_);
  ASSERT_NE(ctx, nullptr);
  ASSERT_TRUE(ImgDeleteBcs(dataPath_.c_str()));
  const WCHAR* own = ctx->model->driverVersionText;
  ctx->model->driverVersionText = u"8.00";  // another build's driver
  DataImage* image = ImgCompile(ctx, dataPath_.c_str(), TRUE);
  ASSERT_NE(image, nullptr);
  ImgFree(image);
  EXPECT_EQ(ImgReadBcs(dataPath_.c_str(), nullptr), nullptr);
  ctx->model->driverVersionText = own;  // "9.00", the data file's version
  ImgFree(ImgCompile(ctx, dataPath_.c_str(), TRUE));
  DataImage* disk = ImgReadBcs(dataPath_.c_str(), nullptr);
  EXPECT_NE(disk, nullptr);
  ImgFree(disk);
  CtxReleaseEx(ctx, kReleaseDestroy);
  CtxCacheExpire(1);
}

// Within the cache window a later load through the same handle touches
// neither the spooler, the file nor the DriverMutex (here held by another
// process all along); a data file that process changed meanwhile is
// compiled by the first load after the window.
TEST_F(ImageLoadContextTest, AChangeByAnotherProcessIsSeenAfterTheCacheWindow) {
  PlatSetTickCount(5000);
  DriverContext* a = NewContext(printer_);
  ASSERT_NE(a, nullptr);
  const DataImage* before = ImgLoad(a);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(ImgGetDefaultValue(before, 7), 2026);

  std::string text = imgtest::Fixture("model_small.zpd");
  const size_t at = text.find("*DefaultZPD_dmOrientation: ZDMORIENT_PORTRAIT");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 45, "*DefaultZPD_dmOrientation: ZDMORIENT_LANDSCAPE");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(imgtest::WriteWin(dataPath_.c_str(), text) ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  DriverContext* b = NewContext(printer_);  // made before the mutex is taken: it loads stored settings
  ASSERT_NE(b, nullptr);
  {
    zematest::ForkedMutexHolder holder;
    ASSERT_TRUE(holder.Start(SysCreateGlobalMutex));
    PlatSetTickCount(5000 + kCtxCacheLifetimeMs);
    EXPECT_EQ(ImgLoad(b), before);
  }
  CtxReleaseEx(b, kReleaseDestroy);
  PlatSetTickCount(5000 + kCtxCacheLifetimeMs + 1);
  DriverContext* c = NewContext(printer_);
  ASSERT_NE(c, nullptr);
  const DataImage* after = ImgLoad(c);
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before);
  EXPECT_EQ(ImgGetDefaultValue(after, 7), 2027);
  // Another printer handle of the same printer has no recent load: it
  // checks at once.
  HANDLE other = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &other, nullptr));
  PlatSetTickCount(5000);
  DriverContext* d = zematest::NewContext(0, printer_, other);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(ImgLoad(d), after);
  CtxReleaseEx(a, kReleaseDestroy);
  CtxReleaseEx(c, kReleaseDestroy);
  CtxReleaseEx(d, kReleaseDestroy);
  ClosePrinter(other);
  CtxCacheExpire(1);
  PlatClearTickCount();
}

// After the window a load whose store nobody changed is answered from the
// handle's last load, however late (a print manager asking every few
// seconds), with no spooler, file or DriverMutex asked (the mutex held by
// another process all along); the first load after another process changed
// the data file compiles it.
TEST_F(ImageLoadContextTest, AfterTheWindowAnUnchangedStoreAnswersAndAChangeIsSeen) {
  PlatSetTickCount(5000);
  DriverContext* a = NewContext(printer_);
  ASSERT_NE(a, nullptr);
  const DataImage* before = ImgLoad(a);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(ImgGetDefaultValue(before, 7), 2026);
  {
    zematest::ForkedMutexHolder holder;
    ASSERT_TRUE(holder.Start(SysCreateGlobalMutex));
    for (DWORD late : {kCtxCacheLifetimeMs + 1, 3000u, 60000u}) {
      PlatSetTickCount(5000 + late);
      EXPECT_EQ(ImgLoad(a), before) << late;
    }
  }

  std::string text = imgtest::Fixture("model_small.zpd");
  const size_t at = text.find("*DefaultZPD_dmOrientation: ZDMORIENT_PORTRAIT");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 45, "*DefaultZPD_dmOrientation: ZDMORIENT_LANDSCAPE");
  const std::string root = PlatRoot();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child maps the machine's state afresh, as another program would.
  if (child == 0) _exit(PlatInit(root.c_str()) && imgtest::WriteWin(dataPath_.c_str(), text) ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  PlatSetTickCount(5000 + 60000 + kCtxCacheLifetimeMs + 1);
  const DataImage* after = ImgLoad(a);
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before);
  EXPECT_EQ(ImgGetDefaultValue(after, 7), 2027);
  CtxReleaseEx(a, kReleaseDestroy);
  CtxCacheExpire(1);
  PlatClearTickCount();
}
