// The JOBNAME and NOTIFICATION lines of the job header (see job_name.h).
#include "render/job/job_name.h"

#include <cstdio>
#include <cstring>

#include "devmode/pjl_header.h"
#include "win/nls.h"

namespace {
constexpr char kJobNamePrefix[] = "@PJL SET JOBNAME = \"";
constexpr char kJobNameSuffix[] = "\"\r\n";
static_assert(sizeof(kJobNamePrefix) - 1 == 20 && sizeof(kJobNameSuffix) - 1 == 3);
static_assert(20 + kJobNameMaxCopied + 3 == kJobNamePayloadMax);
}  // namespace

size_t JobFormatNameRecord(const char* name, size_t length, char out[kJobNamePayloadMax]) {
  size_t at = 0;
  memcpy(out, kJobNamePrefix, 20);
  at = 20;
  const size_t limit = length < kJobNameMaxCopied ? length : kJobNameMaxCopied;
  for (size_t i = 0; i < limit; ++i) {
    const BYTE c = static_cast<BYTE>(name[i]);
    if (IsDBCSLeadByte(c)) {
      // A lead byte without its trail byte inside the cut would leave half
      // a character: it is dropped.
      if (i + 1 >= limit) break;
      // So is one whose next byte cannot be a trail byte (a control byte or
      // a quote): that byte is then taken on its own.
      if (static_cast<BYTE>(name[i + 1]) >= 0x40) {
        out[at++] = static_cast<char>(c);
        out[at++] = name[++i];
      }
      continue;
    }
    out[at++] = PjlTextByte(c);
  }
  memcpy(out + at, kJobNameSuffix, 3);
  return at + 3;
}

size_t JobFormatNotification(DWORD value, char* out, size_t size) {
  const int n = snprintf(out, size, "@PJL COMMENT NOTIFICATION = \"0x%02x\" \r\n", value);
  return n < 0 ? 0 : static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size - 1;
}
