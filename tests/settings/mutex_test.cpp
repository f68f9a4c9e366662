// The DriverMutex: recursive for its owning thread, exclusive for other
// threads and processes, taken over from a holder that died, and never
// touched by a context created with flag 0x100.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/context_fixture.h"
#include "support/forked_holder.h"
#include "settings/sys_locks.h"
#include "settings/sys_mutex.h"
#include "win/files.h"
#include "win/synch.h"

namespace {

// Whether another thread could take the mutex right now.
bool FreeForAnotherThread() {
  bool free = false;
  std::thread t([&] {
    HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, ZEMA_DRIVER_MUTEX_NAME);
    if (m == nullptr) {
      free = true;  // nobody has made it yet
      return;
    }
    DWORD r = WaitForSingleObject(m, 0);
    free = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
    if (free) ReleaseMutex(m);
    CloseHandle(m);
  });
  t.join();
  return free;
}

class MutexTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    SysInitLocks();
  }
  void TearDown() override {
    SysFreeLocks();
    EngineTest::TearDown();
  }
};

}  // namespace

TEST_F(MutexTest, RecursiveForItsThreadExclusiveForOthers) {
  SysWaitMutex(nullptr);
  SysWaitMutex(ctx_);  // re-entry on the same thread does not block
  EXPECT_FALSE(FreeForAnotherThread());
  SysReleaseMutex(ctx_);
  EXPECT_FALSE(FreeForAnotherThread());  // one wait still to pair
  SysReleaseMutex(nullptr);
  EXPECT_TRUE(FreeForAnotherThread());
}

TEST_F(MutexTest, ContextWithoutMutexUseNeverTouchesIt) {
  DriverContext* c = zematest::NewContext(0x0104);
  ASSERT_NE(c, nullptr);
  SysWaitMutex(c);
  EXPECT_TRUE(FreeForAnotherThread());
  SysReleaseMutex(c);
  CtxReleaseEx(c, kReleaseDestroy);
}

TEST_F(MutexTest, ExcludesAnotherProcess) {
  SysWaitMutex(nullptr);
  pid_t kid = fork();
  ASSERT_GE(kid, 0);
  if (kid == 0) {
    HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, ZEMA_DRIVER_MUTEX_NAME);
    _exit(m != nullptr && WaitForSingleObject(m, 50) == WAIT_TIMEOUT ? 0 : 1);
  }
  int status = 0;
  waitpid(kid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  SysReleaseMutex(nullptr);
  kid = fork();
  ASSERT_GE(kid, 0);
  if (kid == 0) {
    HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, ZEMA_DRIVER_MUTEX_NAME);
    DWORD r = m ? WaitForSingleObject(m, 5000) : WAIT_FAILED;
    _exit(r == WAIT_OBJECT_0 && ReleaseMutex(m) ? 0 : 1);
  }
  waitpid(kid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(MutexTest, AHolderThatDiedLeavesItToTheNextWaiter) {
  zematest::ForkedMutexHolder holder;
  ASSERT_TRUE(holder.Start(SysCreateGlobalMutex));
  EXPECT_FALSE(FreeForAnotherThread());
  holder.Kill();
  SysWaitMutex(nullptr);  // abandoned: taken all the same
  EXPECT_FALSE(FreeForAnotherThread());
  SysReleaseMutex(nullptr);
  EXPECT_TRUE(FreeForAnotherThread());
}

TEST_F(MutexTest, ThreadsRacingForTheFirstUseShareOneHandle) {
  // No handle yet: every thread asks at once. The handle is made once, and
  // the threads take turns on the one mutex.
  SysFreeLocks();
  SysInitLocks();
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20; ++i) {
        SysWaitMutex(nullptr);
        if (inside.fetch_add(1) != 0) ++overlaps;
        inside.fetch_sub(1);
        SysReleaseMutex(nullptr);
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_TRUE(FreeForAnotherThread());
}
