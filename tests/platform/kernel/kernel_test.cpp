// Kernel services of the stand-in OS: last error, the global heap, the tick
// clock and MulDiv.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "plat/plat.h"
#include "support/test_root.h"
#include "win/kernel.h"

// Checks the kernel calls against values known in advance: the host's own process and thread ids,
// block counts read before the test, or worked results. Two tests also steer the platform through
// Plat hooks, which make a chosen allocation fail or fix the tick clock. Those settings outlast
// the call that makes them, so each test switches its own off before it ends.
TEST(Kernel, LastErrorIsPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  DWORD other = 1;
  std::thread t([&] { other = GetLastError(); });
  t.join();
  EXPECT_EQ(other, 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// The ids are kept once known: a forked child, and a thread of its own,
// must still get theirs, not the ones the parent's thread had kept.
TEST(Kernel, ProcessAndThreadIdsFollowForksAndThreads) {
  // These checks also make the parent's ids known before the fork, so the child starts with any
  // kept values already in its memory.
  ASSERT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
  ASSERT_EQ(GetCurrentThreadId(), static_cast<DWORD>(syscall(SYS_gettid)));
  DWORD other_thread = 0;
  std::thread([&] { other_thread = GetCurrentThreadId(); }).join();
  EXPECT_NE(other_thread, GetCurrentThreadId());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool own = GetCurrentProcessId() == static_cast<DWORD>(getpid()) &&
                     GetCurrentThreadId() == static_cast<DWORD>(syscall(SYS_gettid));
    // A failed expectation in the child would be recorded only in the child's copy of memory, so
    // the result travels as the exit status. _exit also skips the exit handlers inherited from the
    // parent.
    _exit(own ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child was given the parent's ids";
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
}

TEST(Kernel, GlobalAllocIsZeroFilledAndSized) {
  HGLOBAL h = GlobalAlloc(GMEM_FIXED, 10080);
  ASSERT_NE(h, nullptr);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  for (int i = 0; i < 10080; ++i) ASSERT_EQ(p[i], 0) << i;
  EXPECT_EQ(GlobalSize(h), 10080u);
  EXPECT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(Kernel, InjectedAllocationFailureHitsOneCallOnly) {
  // Counts are compared with these starting values, so blocks still held from elsewhere do not
  // matter.
  const LONG live = PlatGlobalBlocks();
  const LONG refused = PlatGlobalAllocRefused();
  // With 1, the first allocation passes, the second is refused and the third passes again.
  // GlobalAlloc and LocalAlloc share the countdown.
  PlatFailGlobalAllocAfter(1);
  HGLOBAL first = GlobalAlloc(GMEM_FIXED, 16);
  SetLastError(0);
  HLOCAL second = LocalAlloc(LMEM_FIXED, 16);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  HGLOBAL third = GlobalAlloc(GMEM_FIXED, 16);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  EXPECT_EQ(PlatGlobalAllocRefused(), refused + 1);
  EXPECT_EQ(PlatGlobalBlocks(), live + 2);
  GlobalFree(first);
  GlobalFree(third);
  EXPECT_EQ(PlatGlobalBlocks(), live);
  // Off: nothing is refused.
  PlatFailGlobalAllocAfter(0);
  PlatFailGlobalAllocAfter(-1);
  HGLOBAL h = GlobalAlloc(GMEM_FIXED, 16);
  EXPECT_NE(h, nullptr);
  GlobalFree(h);
}

TEST(Kernel, TickCountCanBeFixedAndWraps) {
  PlatSetTickCount(0xFFFFFFF0u);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
  PlatSetTickCount(5);
  // Modulo 2^32 this is 5 + 16 = 21, as 0xFFFFFFF0 lies 16 below the wrap.
  EXPECT_EQ(GetTickCount() - 0xFFFFFFF0u, 21u);  // unsigned difference survives the wrap
  PlatClearTickCount();
}

TEST(Kernel, MulDivRoundsAndRejectsZero) {
  // 30/4 = 7.5 gives 8 and -7.5 gives -8, so halves round away from zero. A zero divisor gives -1,
  // as does 2^33, which overflows an int.
  struct Case { int n, num, den, want; } cases[] = {
      {10, 3, 4, 8}, {-10, 3, 4, -8}, {7, 1, 2, 4}, {5, 1, 0, -1}, {1 << 30, 8, 1, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(MulDiv(c.n, c.num, c.den), c.want) << c.n << "*" << c.num << "/" << c.den;
}

TEST(Kernel, RootSkeletonExists) {
  ASSERT_FALSE(zematest::Root().empty());
  EXPECT_EQ(std::string(PlatRoot()), zematest::Root());
}
