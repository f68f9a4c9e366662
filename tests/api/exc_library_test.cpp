// libzemaexc.so as a program meets it: loaded by name through the platform
// loader (so DllMain runs) or by a plain dlopen (so it does not), handles
// opened and freed on a printer of the built-in model, and the library
// unloaded again. What the handle left
// for the process (parked contexts, data images, the context template, the
// handle table) must go with the library: once it is unloaded nothing can
// reach those blocks any more, and LeakSanitizer reports them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "api/zemaexc_api.h"
#include "api/zemaexc_pjl.h"
#include "support/test_printer.h"
#include "support/test_root.h"
#include "win/loader.h"
#include "win/winspool.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EXC_HAVE_LSAN 1
#endif
#endif
#if !defined(EXC_HAVE_LSAN) && defined(__SANITIZE_ADDRESS__)
#define EXC_HAVE_LSAN 1
#endif
#ifdef EXC_HAVE_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

TEST(ExcLibrary, UnloadFreesWhatAHandleLeftBehind) {
  setenv("ZEMA_LIB_PATH", zematest::LibDir().c_str(), 1);
  HANDLE printer = AddTestPrinter(u"Office");
  ASSERT_NE(printer, nullptr);
  ClosePrinter(printer);

  // Twice: a library attached again after a detach must build its process
  // state anew and give it back again.
  for (int round = 0; round < 2; ++round) {
    HMODULE lib = LoadLibraryW(u"zemaexc");
    ASSERT_NE(lib, nullptr) << "round " << round;
    auto getExclusive = reinterpret_cast<decltype(&ExcGetExclusive)>(GetProcAddress(lib, "ExcGetExclusive"));
    auto freeExclusive = reinterpret_cast<decltype(&ExcFreeExclusive)>(GetProcAddress(lib, "ExcFreeExclusive"));
    ASSERT_NE(getExclusive, nullptr);
    ASSERT_NE(freeExclusive, nullptr);
    ExcHandle* h = getExclusive("Office");
    ASSERT_NE(h, nullptr) << "round " << round;
    freeExclusive(h);
    EXPECT_TRUE(FreeLibrary(lib));
  }
#ifdef EXC_HAVE_LSAN
  // Checked here rather than only at exit, so the failure names this case.
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "unloading libzemaexc left blocks behind";
#endif
}

// One life of libzemaexc.so as a program that does not go through the
// platform loader lives it: dlopen, a status handle and a PJL handle opened
// and given back, and a plain dlclose, so the library's DllMain never runs.
// True when the library was really unloaded.
bool PlainLoadAndClose(const std::string& path) {
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    ADD_FAILURE() << dlerror();
    return false;
  }
  auto enable = reinterpret_cast<decltype(&ZEMADrvEnable)>(dlsym(lib, "ZEMADrvEnable"));
  auto init = reinterpret_cast<decltype(&ZEMADrvInit)>(dlsym(lib, "ZEMADrvInit"));
  auto getCaps = reinterpret_cast<decltype(&ZEMADrvGetCaps)>(dlsym(lib, "ZEMADrvGetCaps"));
  auto disable = reinterpret_cast<decltype(&ZEMADrvDisable)>(dlsym(lib, "ZEMADrvDisable"));
  auto getExclusive = reinterpret_cast<decltype(&ExcGetExclusive)>(dlsym(lib, "ExcGetExclusive"));
  auto freeExclusive = reinterpret_cast<decltype(&ExcFreeExclusive)>(dlsym(lib, "ExcFreeExclusive"));
  if (enable && init && getCaps && disable && getExclusive && freeExclusive) {
    ZemaApiHandle h = enable("Office");
    EXPECT_NE(h, nullptr);
    if (h != nullptr) {
      const ZemaApiInitRecord rec{0, 16};
      EXPECT_EQ(init(h, &rec), 1);
      EXPECT_GT(getCaps(h, ZEMA_CAPS_STATUS_BITMAP, nullptr), 0);
      EXPECT_EQ(disable(h), 1);
    }
    ExcHandle* pjl = getExclusive("Office");
    EXPECT_NE(pjl, nullptr);
    if (pjl != nullptr) freeExclusive(pjl);
  } else {
    ADD_FAILURE() << "an export is missing";
  }
  EXPECT_EQ(dlclose(lib), 0) << dlerror();
  // Still mapped means its unload never ran: the case would test nothing.
  void* again = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (again != nullptr) {
    dlclose(again);
    return false;
  }
  return true;
}

// A library unloaded with a plain dlclose gives back the process state its
// handles left (parked contexts, data images, the context template, the
// handle table, the locks) from its unload, as DllMain's detach would:
// under LeakSanitizer the blocks left behind are leaks the moment the
// library is gone. Twice, so that an unload after a fresh load of the same
// file is checked as well.
TEST(ExcLibrary, PlainDlcloseFreesWhatAHandleLeftBehind) {
  setenv("ZEMA_LIB_PATH", zematest::LibDir().c_str(), 1);
  HANDLE printer = AddTestPrinter(u"Office");
  ASSERT_NE(printer, nullptr);
  ClosePrinter(printer);
  const std::string path = zematest::LibDir() + "/libzemaexc.so";
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(PlainLoadAndClose(path)) << "dlclose did not unload the library, round " << round;
#ifdef EXC_HAVE_LSAN
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "a plain dlclose of libzemaexc left blocks behind, round "
                                                     << round;
#endif
  }
}

// A devmode handed to the status interface's merge keeps its own settings
// even when it carries a common settings block asking for the defaults:
// this library does not apply the block.
TEST(ExcLibrary, TheMergeTakesNoCommonSettingsBlock) {
  setenv("ZEMA_LIB_PATH", zematest::LibDir().c_str(), 1);
  HANDLE printer = AddTestPrinter(u"Office");
  ASSERT_NE(printer, nullptr);
  ClosePrinter(printer);
  HMODULE lib = LoadLibraryW(u"zemaexc");
  ASSERT_NE(lib, nullptr);
  auto enable = reinterpret_cast<decltype(&ZEMADrvEnable)>(GetProcAddress(lib, "ZEMADrvEnable"));
  auto getDevmode = reinterpret_cast<decltype(&ZEMADrvGetDevmode)>(GetProcAddress(lib, "ZEMADrvGetDevmode"));
  auto getDevmodeEx = reinterpret_cast<decltype(&ZEMADrvGetDevmodeEx)>(GetProcAddress(lib, "ZEMADrvGetDevmodeEx"));
  auto disable = reinterpret_cast<decltype(&ZEMADrvDisable)>(GetProcAddress(lib, "ZEMADrvDisable"));
  ASSERT_TRUE(enable && getDevmode && getDevmodeEx && disable);
  ZemaApiHandle h = enable("Office");
  ASSERT_NE(h, nullptr);
  std::vector<uint8_t> in(ZEMA_DEVMODEW_TOTAL), out(ZEMA_DEVMODEW_TOTAL);
  auto* dm = reinterpret_cast<ZemaDevmodeW*>(in.data());
  ASSERT_EQ(getDevmode(h, ZEMA_DEVMODE_CURRENT, dm), static_cast<int32_t>(ZEMA_DEVMODEW_TOTAL));
  ASSERT_EQ(dm->dmOrientation, 1);
  dm->dmOrientation = 2;
  // The common block lies at byte 285 of the devmode: its mode byte (2:
  // take the defaults), then its present byte.
  constexpr size_t kCommonBlock = 285;
  in[kCommonBlock] = 2;
  in[kCommonBlock + 1] = 1;
  EXPECT_EQ(getDevmodeEx(h, ZEMA_DEVMODE_MERGE, reinterpret_cast<ZemaDevmodeW*>(out.data()), dm, 0),
            static_cast<int32_t>(ZEMA_DEVMODEW_TOTAL));
  EXPECT_EQ(reinterpret_cast<const ZemaDevmodeW*>(out.data())->dmOrientation, 2);
  disable(h);
  EXPECT_TRUE(FreeLibrary(lib));
}

}  // namespace
