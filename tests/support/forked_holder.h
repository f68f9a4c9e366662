// A process that takes a mutex and dies holding it: the tests of what the
// next waiter gets from a holder that never released.
#pragma once

#include <sys/types.h>

#include "win/types.h"

namespace zematest {

class ForkedMutexHolder {
 public:
  ForkedMutexHolder() = default;
  ForkedMutexHolder(const ForkedMutexHolder&) = delete;
  ForkedMutexHolder& operator=(const ForkedMutexHolder&) = delete;
  ~ForkedMutexHolder() { Kill(); }

  // Forks a child that makes the mutex with `open`, waits on it and holds it
  // until killed; returns once the child holds it (false when the child
  // could not take it or the fork failed).
  bool Start(HANDLE (*open)());
  // Kills the child and waits for it to be gone (nothing when none runs).
  void Kill();

 private:
  pid_t child_ = -1;
};

}  // namespace zematest
