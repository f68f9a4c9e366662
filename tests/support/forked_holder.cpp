// The mutex holder of forked_holder.h.
#include "support/forked_holder.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "win/synch.h"

namespace zematest {

bool ForkedMutexHolder::Start(HANDLE (*open)()) {
  int ready[2];
  if (pipe(ready) != 0) return false;
  child_ = fork();
  if (child_ == 0) {
    HANDLE m = open();
    if (!m || WaitForSingleObject(m, INFINITE) != WAIT_OBJECT_0) _exit(1);
    char one = 1;
    if (write(ready[1], &one, 1) != 1) _exit(1);
    for (;;) pause();
  }
  // The parent keeps only the read end: a child that exits without taking
  // the mutex ends the read instead of leaving it waiting.
  close(ready[1]);
  char got = 0;
  const bool holds = child_ > 0 && read(ready[0], &got, 1) == 1;
  close(ready[0]);
  return holds;
}

void ForkedMutexHolder::Kill() {
  if (child_ <= 0) return;
  kill(child_, SIGKILL);
  waitpid(child_, nullptr, 0);
  child_ = -1;
}

}  // namespace zematest
