// The output library and filter plug-in stand-ins: what lands in the spool
// file, the call log with offsets, and each fault switch.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/test_root.h"
#include "win/types.h"

namespace {
// Loads the shared libraries with dlopen, calls their exports through typed pointers, and compares
// return codes, byte counts, the spool file and the call log with literal expectations. Env sets
// the switches, Lib owns one loaded library, Port binds the port exports, and Put sends a string
// through the bound write call. A port job runs from start through writes and page ends to close,
// and the handle from start ties those calls together. Tests declare Env before the library
// object, so the variables are in place when it loads and are removed only after it is unloaded.
typedef HANDLE (*StartDocFn)(HANDLE, DWORD);
typedef BOOL (*WriteFn)(HANDLE, LPVOID, DWORD, DWORD*);
typedef BOOL (*NotifyFn)(HANDLE);

// Sets environment variables for one test and clears them afterwards.
class Env {
 public:
  ~Env() {
    // Variables are removed, not put back to a value they had before the test.
    for (auto& n : names_) unsetenv(n.c_str());
  }
  void Set(const std::string& name, const std::string& value) {
    setenv(name.c_str(), value.c_str(), 1);
    names_.push_back(name);
  }

 private:
  std::vector<std::string> names_;
};

class Lib {
 public:
  // RTLD_NOW resolves undefined symbols during the load, so a missing dependency shows up as a
  // null handle and not at the first call. The name "zemaport" becomes libzemaport.so in the
  // library directory.
  explicit Lib(const char* name) : h_(dlopen((zematest::LibDir() + "/lib" + name + ".so").c_str(), RTLD_NOW)) {}
  ~Lib() {
    if (h_) dlclose(h_);
  }
  bool ok() const { return h_ != nullptr; }
  // The cast is unchecked: F must match the export's real signature. An export the library lacks
  // gives a null pointer, which the variants test relies on. Check ok() first, since a lookup
  // through a null handle says nothing about this library.
  template <typename F>
  F Get(const char* sym) const {
    return reinterpret_cast<F>(dlsym(h_, sym));
  }

 private:
  void* h_;
};

struct Port {
  // Must stay the first member: the pointers below are initialised from it in declaration order,
  // and they are valid only while it is loaded.
  Lib lib{"zemaport"};
  StartDocFn start = lib.Get<StartDocFn>("DrvSplStartDocEx");
  WriteFn write = lib.Get<WriteFn>("DrvSplWritePrinter");
  NotifyFn start_page = lib.Get<NotifyFn>("DrvSplStartPage");
  NotifyFn end_page = lib.Get<NotifyFn>("DrvSplEndPage");
  NotifyFn end_doc = lib.Get<NotifyFn>("DrvSplEndDoc");
  NotifyFn close = lib.Get<NotifyFn>("DrvSplClose");
};

// The write export takes a non-const pointer, so the bytes go through a local copy that lives
// until the call returns.
BOOL Put(const Port& p, HANDLE h, const std::string& s, DWORD* written) {
  std::string copy = s;
  return p.write(h, copy.data(), static_cast<DWORD>(copy.size()), written);
}
}  // namespace

TEST(PortStandin, WritesTheJobUnderTheRootAndLogsOffsets) {
  Env env;
  const std::string log = zematest::Root() + "/port.log";
  env.Set("ZEMA_PORT_LOG", log);
  Port p;
  ASSERT_TRUE(p.lib.ok());
  HANDLE h = p.start(reinterpret_cast<HANDLE>(1), 7);
  ASSERT_NE(h, nullptr);
  DWORD w = 0;
  p.start_page(h);
  EXPECT_TRUE(Put(p, h, "hello ", &w));
  EXPECT_EQ(w, 6u);
  p.end_page(h);
  EXPECT_TRUE(Put(p, h, "world", &w));
  p.end_doc(h);
  EXPECT_TRUE(p.close(h));
  EXPECT_FALSE(p.close(h));  // the handle is gone
  // The count still holds 5 from the last good write, so the zero expected next shows that a
  // refused call resets it.
  EXPECT_FALSE(Put(p, h, "x", &w));
  EXPECT_EQ(w, 0u);
  EXPECT_EQ(zematest::ReadText(zematest::Root() + "/spooler/jobs/7.prn"), "hello world");
  // The whole log is compared, so the two calls on the closed handle must add no lines. In a write
  // line, "at" is the position before the call and "offset" the one after: 0 + 6 = 6, then 6 + 5 =
  // 11.
  EXPECT_EQ(zematest::ReadText(log),
            "DrvSplStartDocEx job=7 offset=0 handle=" + std::to_string(reinterpret_cast<uintptr_t>(h)) + "\n"
            "DrvSplStartPage job=7 offset=0\n"
            "DrvSplWritePrinter job=7 offset=6 at=0 count=6 written=6 result=1\n"
            "DrvSplEndPage job=7 offset=6\n"
            "DrvSplWritePrinter job=7 offset=11 at=6 count=5 written=5 result=1\n"
            "DrvSplEndDoc job=7 offset=11\n"
            "DrvSplClose job=7 offset=11\n");
}

TEST(PortStandin, FaultSwitches) {
  struct Case {
    const char* name;
    const char* value;
    // Pieces, results and written run in parallel: entry i of each describes the same write call.
    std::vector<std::string> pieces;
    std::vector<BOOL> results;
    std::vector<DWORD> written;
    // With a limit of 10, the first piece takes 6 bytes, the second fits 4 of its 6 and fails, and
    // the third gets none. In the short write case the second call reports success with 2 of 3
    // bytes, so "f" is absent from the file.
    std::string file;
  } cases[] = {
      {"ZEMA_PORT_FAIL_AFTER", "10", {"123456", "789abc", "d"}, {TRUE, FALSE, FALSE}, {6, 4, 0}, "123456789a"},
      {"ZEMA_PORT_FAIL_AFTER", "0", {"1"}, {FALSE}, {0}, ""},
      {"ZEMA_PORT_SHORT_WRITE", "2", {"abc", "def", "ghi"}, {TRUE, TRUE, TRUE}, {3, 2, 3}, "abcdeghi"},
  };
  for (const Case& c : cases) {
    // A fresh Env for each case keeps one case's switch from reaching the next.
    Env env;
    env.Set(c.name, c.value);
    env.Set("ZEMA_SPOOL_FILE", zematest::Root() + "/out/job.prn");
    Port p;
    HANDLE h = p.start(nullptr, 3);
    ASSERT_NE(h, nullptr) << c.name;
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      // Starts at a value no case expects, so a call that leaves the count untouched is noticed.
      DWORD w = 99;
      EXPECT_EQ(Put(p, h, c.pieces[i], &w), c.results[i]) << c.name << " piece " << i;
      EXPECT_EQ(w, c.written[i]) << c.name << " piece " << i;
    }
    p.close(h);
    EXPECT_EQ(zematest::ReadText(zematest::Root() + "/out/job.prn"), c.file) << c.name;
  }
  Env env;
  env.Set("ZEMA_PORT_FAIL_START", "1");
  Port p;
  EXPECT_EQ(p.start(nullptr, 1), nullptr);
}

TEST(PortStandin, BufferedBytesReachTheFileAtEachPageEnd) {
  Env env;
  const std::string file = zematest::Root() + "/out/paged.prn";
  env.Set("ZEMA_SPOOL_FILE", file);
  Port p;
  HANDLE h = p.start(nullptr, 4);
  ASSERT_NE(h, nullptr);
  DWORD w = 0;
  EXPECT_TRUE(Put(p, h, "page one", &w));
  p.end_page(h);
  // Read while the job is still open, so only the end of page can have pushed these bytes out.
  EXPECT_EQ(zematest::ReadText(file), "page one");
  EXPECT_TRUE(Put(p, h, std::string(70000, 'x'), &w));  // more than the buffer holds
  EXPECT_TRUE(Put(p, h, "end", &w));
  p.end_doc(h);
  // Read before close: the end of the document must already have written out what was held back.
  EXPECT_EQ(zematest::ReadText(file), "page one" + std::string(70000, 'x') + "end");
  EXPECT_TRUE(p.close(h));
}

// A job written where a longer one was holds only its own bytes: the
// earlier job's file is written over in place and cut at this job's end.
TEST(PortStandin, AShorterJobOverALongerOneKeepsNothingOfIt) {
  Env env;
  const std::string file = zematest::Root() + "/out/again.prn";
  env.Set("ZEMA_SPOOL_FILE", file);
  // The order matters: 3145728 bytes, then 5, then none, each job going over the longer one before
  // it.
  for (const std::string& job : {std::string(3 << 20, 'L'), std::string("short"), std::string()}) {
    Port p;
    HANDLE h = p.start(nullptr, 6);
    ASSERT_NE(h, nullptr);
    DWORD w = 0;
    // The empty job makes no write call at all, so the cut has to come from ending or closing the
    // job.
    if (!job.empty()) {
      EXPECT_TRUE(Put(p, h, job, &w));
    }
    p.end_doc(h);
    EXPECT_TRUE(p.close(h));
    EXPECT_EQ(zematest::ReadText(file), job) << job.size() << " bytes";
  }
}

// A file that cannot be cut at the job's end would pass for a longer job
// with an earlier job's bytes after this one's: it leaves no file. A
// device cannot be cut and needs not be: its job stands.
TEST(PortStandin, AFileThatCannotBeCutLeavesNoJob) {
  const std::string file = zematest::Root() + "/out/uncut.prn";
  {
    Env env;
    env.Set("ZEMA_SPOOL_FILE", file);
    Port p;
    HANDLE h = p.start(nullptr, 8);
    ASSERT_NE(h, nullptr);
    DWORD w = 0;
    EXPECT_TRUE(Put(p, h, std::string(10000, 'L'), &w));
    EXPECT_TRUE(p.close(h));
    // Without a longer job in place the file case below would have nothing to cut, so the test
    // stops here.
    ASSERT_EQ(zematest::ReadText(file).size(), 10000u);
  }
  struct Case {
    const char* name;
    std::string path;
    bool left;
  } cases[] = {{"a file", file, false}, {"a device", "/dev/null", true}};
  for (const Case& c : cases) {
    Env env;
    env.Set("ZEMA_SPOOL_FILE", c.path);
    env.Set("ZEMA_PORT_FAIL_CUT", "1");
    Port p;
    HANDLE h = p.start(nullptr, 9);
    ASSERT_NE(h, nullptr) << c.name;
    DWORD w = 0;
    EXPECT_TRUE(Put(p, h, "short", &w)) << c.name;
    p.end_doc(h);
    // Close reports success even when the file is removed, so the caller learns of the failed cut
    // only from the missing file.
    EXPECT_TRUE(p.close(h)) << c.name;
    EXPECT_EQ(access(c.path.c_str(), F_OK) == 0, c.left) << c.name;
  }
}

// A file that stops growing: the write call that meets the failure fails,
// and so does every later one; bytes lost after the last write call (no
// caller heard of it) leave no file behind. The file may hold 4 bytes.
TEST(PortStandin, AFileThatCannotGrowFailsTheJob) {
  struct sigaction ignore {}, old {};
  // By default SIGXFSZ ends the process. Ignored, it lets the write over the limit return an error
  // that the library can handle.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  struct Case { const char* name; size_t first; bool firstOk; bool fileLeft; } cases[] = {
      {"more than the buffer holds", 70000, false, true},
      {"a short piece ends a write and goes out at once", 6, false, true},
      {"a full piece waits; the failure meets only the close", 4096, true, false},
  };
  for (const Case& c : cases) {
    Env env;
    const std::string file = zematest::Root() + "/out/full.prn";
    env.Set("ZEMA_SPOOL_FILE", file);
    Port p;
    HANDLE h = p.start(nullptr, 5);
    ASSERT_NE(h, nullptr) << c.name;
    rlimit small = before;
    // Only the soft limit is lowered, because a process may raise it again up to the unchanged
    // hard limit. It covers the whole test process, so it stays low only around the calls under
    // test.
    small.rlim_cur = 4;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    DWORD w = 99;
    EXPECT_EQ(Put(p, h, std::string(c.first, 'y'), &w), c.firstOk ? TRUE : FALSE) << c.name;
    // A failed first write reports 0 bytes, even though the file has room for 4.
    EXPECT_EQ(w, c.firstOk ? c.first : 0u) << c.name;
    // Skipped for the 4096 byte piece, whose failure has to be met by close and not by another
    // write.
    if (!c.firstOk) {
      EXPECT_FALSE(Put(p, h, "z", &w)) << c.name;
    }
    // Must run before the limit is restored, or the waiting bytes would go out normally and the
    // last case would find a file.
    p.close(h);
    setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_EQ(access(file.c_str(), F_OK) == 0, c.fileLeft) << c.name;
    // Removes what a failed write left, so the next case starts without a file and its existence
    // check speaks for that case alone.
    unlink(file.c_str());
  }
  sigaction(SIGXFSZ, &old, nullptr);
}

TEST(PortStandin, VariantsLackTheirExports) {
  struct Case {
    const char* lib;
    std::vector<const char*> missing;
    std::vector<const char*> present;
  } cases[] = {
      {"zemaport", {}, {"DrvSplStartDocEx", "DrvSplStartDoc", "DrvSplWritePrinter", "DrvSplStartPage", "DrvSplEndPage", "DrvSplEndDoc", "DrvSplClose"}},
      {"zemaport_nowrite", {"DrvSplWritePrinter"}, {"DrvSplStartDocEx", "DrvSplClose"}},
      {"zemaport_nodoc", {"DrvSplStartDocEx", "DrvSplStartDoc"}, {"DrvSplWritePrinter", "DrvSplClose"}},
      {"zemaport_noex", {"DrvSplStartDocEx"}, {"DrvSplStartDoc"}},
      {"zemaport_nopage", {"DrvSplStartPage", "DrvSplEndPage"}, {"DrvSplEndDoc"}},
  };
  for (const Case& c : cases) {
    Lib lib(c.lib);
    ASSERT_TRUE(lib.ok()) << c.lib;
    // The exports are only compared with null and not called, so a plain void pointer serves for
    // every signature.
    for (const char* s : c.missing) EXPECT_EQ(lib.Get<void*>(s), nullptr) << c.lib << " " << s;
    for (const char* s : c.present) EXPECT_NE(lib.Get<void*>(s), nullptr) << c.lib << " " << s;
  }
}

// The filter's table under the driver's name for it, so that its exports
// are called through their exact types.
struct FilterOps {
  // The order of the members is the binary layout shared with the plug-in: each call goes through
  // the slot at its position, so moving or dropping one, even this unused slot, would call the
  // wrong function.
  void* reserved;
  BOOL (*open)(HANDLE*, char**);
  BOOL (*close)(HANDLE);
  BOOL (*start_doc)(HANDLE, HANDLE, DWORD);
  BOOL (*end_doc)(HANDLE);
  BOOL (*start_page)(HANDLE);
  BOOL (*end_page)(HANDLE);
  BOOL (*write)(HANDLE, const void*, DWORD, DWORD*);
};
namespace {
typedef BOOL (*GetInterfaceFn)(DWORD, FilterOps**);
typedef void (*DisposeFn)(FilterOps*);
}  // namespace

TEST(FilterStandin, VersionTableAndJob) {
  Env env;
  const std::string log = zematest::Root() + "/filter.log";
  env.Set("ZEMA_FILTER_LOG", log);
  env.Set("ZEMA_FILTER_FAIL_ENDPAGE", "2");
  Lib lib("zemafilter");
  ASSERT_TRUE(lib.ok());
  auto get = lib.Get<GetInterfaceFn>("IZEMAGetInterface");
  auto dispose = lib.Get<DisposeFn>("IZEMADisposeInterface");
  ASSERT_TRUE(get && dispose);
  // Starts as a non-null dummy so that the refused request for 255 must itself clear the pointer.
  // The same request with 256 succeeds.
  FilterOps* ops = reinterpret_cast<FilterOps*>(1);
  EXPECT_FALSE(get(255, &ops));
  EXPECT_EQ(ops, nullptr);
  ASSERT_TRUE(get(256, &ops));
  EXPECT_EQ(ops->reserved, nullptr);
  char a0[] = "C:\\filters\\one.dll", a1[] = "C:\\drivers\\zemaport.dll";
  // The list ends with a null pointer. The log shows both entries joined by a comma.
  char* args[] = {a0, a1, nullptr};
  HANDLE h = nullptr;
  ASSERT_TRUE(ops->open(&h, args));
  // The job number arrives here and names the spool file 12.prn. The open call came earlier, so
  // its log line carries job=0.
  ASSERT_TRUE(ops->start_doc(h, nullptr, 12));
  DWORD w = 0;
  EXPECT_TRUE(ops->write(h, "abc", 3, &w));
  EXPECT_TRUE(ops->end_page(h));
  EXPECT_FALSE(ops->end_page(h));  // the second end of page fails
  // The value 5 did not come from open, and the write must refuse it. The spool file is later
  // expected to hold only "abc".
  EXPECT_FALSE(ops->write(reinterpret_cast<HANDLE>(5), "x", 1, &w));
  ops->end_doc(h);
  EXPECT_TRUE(ops->close(h));
  dispose(ops);
  dispose(ops);  // a table given back twice is ignored
  EXPECT_EQ(zematest::ReadText(zematest::Root() + "/spooler/jobs/12.prn"), "abc");
  std::string text = zematest::ReadText(log);
  EXPECT_NE(text.find("FilterOpen job=0 offset=0 args=C:\\filters\\one.dll,C:\\drivers\\zemaport.dll result=1"),
            std::string::npos) << text;
  EXPECT_NE(text.find("FilterWrite job=12 offset=3 at=0 count=3 written=3 result=1"), std::string::npos);
  EXPECT_NE(text.find("FilterEndPage job=12 offset=3 result=0"), std::string::npos);
}

TEST(FilterStandin, OpenAndInterfaceFailOnDemand) {
  Env env;
  env.Set("ZEMA_FILTER_FAIL_OPEN", "1");
  Lib lib("zemafilter");
  auto get = lib.Get<GetInterfaceFn>("IZEMAGetInterface");
  FilterOps* ops = nullptr;
  ASSERT_TRUE(get(256, &ops));
  HANDLE h = nullptr;
  // The switch affects open alone: the table was still handed out just above.
  EXPECT_FALSE(ops->open(&h, nullptr));
  EXPECT_EQ(h, nullptr);
  lib.Get<DisposeFn>("IZEMADisposeInterface")(ops);
  // Set after the library was loaded and had already handed out a table, so this also shows that
  // the switch is honoured at the time of the call.
  env.Set("ZEMA_FILTER_FAIL_INTERFACE", "1");
  EXPECT_FALSE(get(256, &ops));
}
