// Named mutex of the stand-in OS: recursion for the owner, exclusion across
// threads and processes, release by a dying holder, and the name rules.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "support/forked_holder.h"
#include "support/test_root.h"
#include "win/kernel.h"
#include "win/security.h"
#include "win/synch.h"

namespace {
const WCHAR kName[] = u"Global\\ZemaMutexTest";

// Adds one to a counter file by read, pause, write: without exclusion two
// writers lose increments.
void BumpCounter(const std::string& path) {
  int n = 0;
  if (FILE* f = fopen(path.c_str(), "r")) {
    if (fscanf(f, "%d", &n) != 1) n = 0;
    fclose(f);
  }
  usleep(200);
  if (FILE* f = fopen(path.c_str(), "w")) {
    fprintf(f, "%d", n + 1);
    fclose(f);
  }
}
}  // namespace

TEST(Mutex, RecursiveForTheOwningThread) {
  HANDLE m = CreateMutexW(nullptr, FALSE, kName);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
  // Another thread cannot have it until both waits are released.
  auto other_try = [&] {
    DWORD r = 0;
    std::thread t([&] {
      r = WaitForSingleObject(m, 30);
      if (r == WAIT_OBJECT_0) ReleaseMutex(m);
    });
    t.join();
    return r;
  };
  EXPECT_EQ(other_try(), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(other_try(), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(other_try(), WAIT_OBJECT_0);
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  EXPECT_TRUE(CloseHandle(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Mutex, NonOwnerCannotRelease) {
  HANDLE m = CreateMutexW(nullptr, TRUE, kName);  // owned by this thread from the start
  ASSERT_NE(m, nullptr);
  BOOL released = TRUE;
  DWORD error = 0;
  std::thread t([&] {
    released = ReleaseMutex(m);
    error = GetLastError();
  });
  t.join();
  EXPECT_FALSE(released);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_OWNER));
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(m);
}

TEST(Mutex, NamesShareOneNamespaceAndReportExistence) {
  // A NULL DACL descriptor, as the driver builds it.
  SECURITY_DESCRIPTOR sd;
  ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE));
  SECURITY_ATTRIBUTES sa{sizeof sa, &sd, FALSE};
  HANDLE a = CreateMutexW(&sa, FALSE, u"Global\\Shared");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE b = CreateMutexW(nullptr, FALSE, u"Local\\Shared");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  HANDLE c = OpenMutexW(SYNCHRONIZE, FALSE, u"Shared");
  ASSERT_NE(c, nullptr);
  // One mutex behind all three handles: owning through one excludes the rest.
  ASSERT_EQ(WaitForSingleObject(a, INFINITE), WAIT_OBJECT_0);
  DWORD r = 0;
  std::thread t([&] { r = WaitForSingleObject(c, 20); });
  t.join();
  EXPECT_EQ(r, static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(ReleaseMutex(b));  // same owner thread, any handle
  // Names are case-sensitive; unknown names are not found.
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"SHARED"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"Global\\bad\\name"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
  int junk[16] = {7};
  SECURITY_ATTRIBUTES bad{sizeof bad, junk, FALSE};
  EXPECT_EQ(CreateMutexW(&bad, FALSE, u"Other"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_SECURITY_DESCR));
  CloseHandle(a);
  CloseHandle(b);
  CloseHandle(c);
}

TEST(Mutex, ExcludesAcrossProcesses) {
  const std::string counter = zematest::Root() + "/counter";
  constexpr int kRounds = 150;
  HANDLE m = CreateMutexW(nullptr, FALSE, kName);  // inherited by the children through fork
  ASSERT_NE(m, nullptr);
  pid_t kids[2];
  for (pid_t& kid : kids) {
    kid = fork();
    ASSERT_GE(kid, 0);
    if (kid == 0) {
      bool ok = true;
      for (int i = 0; i < kRounds; ++i) {
        DWORD r = WaitForSingleObject(m, INFINITE);
        ok = ok && (r == WAIT_OBJECT_0);
        BumpCounter(counter);
        ok = ReleaseMutex(m) && ok;
      }
      _exit(ok ? 0 : 1);
    }
  }
  for (int i = 0; i < kRounds; ++i) {
    ASSERT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
    BumpCounter(counter);
    ASSERT_TRUE(ReleaseMutex(m));
  }
  for (pid_t kid : kids) {
    int status = 0;
    waitpid(kid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(zematest::ReadText(counter), std::to_string(3 * kRounds));
  CloseHandle(m);
}

TEST(Mutex, KilledHolderReleasesIt) {
  zematest::ForkedMutexHolder holder;
  ASSERT_TRUE(holder.Start([] { return CreateMutexW(nullptr, FALSE, kName); }));
  HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, kName);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 20), static_cast<DWORD>(WAIT_TIMEOUT));
  holder.Kill();
  EXPECT_EQ(WaitForSingleObject(m, 5000), WAIT_ABANDONED);  // owned now, and told why
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // a clean release is not abandoned
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(m);
}

TEST(Mutex, ThreadThatEndsHoldingItAbandonsIt) {
  HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);  // unnamed: this process only
  ASSERT_NE(m, nullptr);
  std::thread t([&] { WaitForSingleObject(m, INFINITE); });
  t.join();
  EXPECT_EQ(WaitForSingleObject(m, 5000), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(m);
}
