// Reads the files a page script and the zema program take from the user
// (see file_read.h): a FIFO or a device where a file is expected is refused
// without waiting on it, and no file is read past the size that makes sense
// for what it holds.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "gdiplay/file_read.h"

namespace gdiplay {

int PlayOpenRegular(const std::string& path, std::string* why) {
  std::string dummy;
  if (!why) why = &dummy;
  // O_NONBLOCK: opening a FIFO for reading waits for a writer otherwise.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *why = strerror(errno);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *why = S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file";
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool PlayReadFile(const std::string& path, size_t limit, std::string* out, std::string* why) {
  std::string dummy;
  if (!why) why = &dummy;
  out->clear();
  const int fd = PlayOpenRegular(path, why);
  if (fd < 0) return false;
  // One byte past the limit tells a file that is too long from one that
  // just fits, without reading the rest of it.
  out->resize(limit + 1);
  size_t got = 0;
  while (got < out->size()) {
    const ssize_t r = read(fd, out->data() + got, out->size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      *why = strerror(errno);
      close(fd);
      out->clear();
      return false;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  close(fd);
  if (got > limit) {
    *why = "larger than " + std::to_string(limit) + " bytes, more than such a file holds";
    out->clear();
    return false;
  }
  out->resize(got);
  return true;
}

}  // namespace gdiplay
