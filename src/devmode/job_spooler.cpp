// Spooler questions of the job calls and the PJL header (see job_spooler.h).
#include "devmode/job_spooler.h"

#include <cstring>
#include <vector>

#include "win/kernel.h"
#include "win/wcrt.h"
#include "win/winspool.h"

namespace {

// The spooler's two-call contract: measure, then fill. What is measured can
// grow before the fill (another process changes the printer or its job);
// the fill then fails with ERROR_INSUFFICIENT_BUFFER and the new size, and
// is asked again with it, a bounded number of times. True with the bytes in
// block, at least minimum of them.
template <typename Call>
bool FetchTwoCall(std::vector<BYTE>& block, size_t minimum, Call call) {
  constexpr int kAttempts = 8;
  DWORD needed = 0;
  call(nullptr, 0, &needed);
  for (int attempt = 0; attempt < kAttempts && needed >= minimum; ++attempt) {
    block.assign(needed, 0);
    DWORD again = 0;
    if (call(block.data(), needed, &again)) return true;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || again <= needed) return false;
    needed = again;
  }
  return false;
}

}  // namespace

BOOL JobSpoolerDocumentName(HANDLE printer, DWORD jobId, WCHAR* out, size_t chars) {
  if (!out || chars == 0) return FALSE;
  out[0] = 0;
  std::vector<BYTE> block;
  if (!FetchTwoCall(block, sizeof(JOB_INFO_2W), [&](BYTE* b, DWORD size, DWORD* needed) {
        return GetJobW(printer, jobId, 2, b, size, needed);
      }))
    return FALSE;
  const WCHAR* doc = reinterpret_cast<const JOB_INFO_2W*>(block.data())->pDocument;
  return doc && doc[0] && WStrCopy(out, chars, doc);
}

BOOL JobPrinterHelpFile(HANDLE printer, WCHAR* out, size_t chars) {
  if (!out || chars == 0) return FALSE;
  out[0] = 0;
  std::vector<WCHAR> data(chars + 1, 0);
  DWORD type = 0;
  DWORD needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"HelpFileName"), &type,
                      reinterpret_cast<LPBYTE>(data.data()),
                      static_cast<DWORD>(chars * sizeof(WCHAR)), &needed) != ERROR_SUCCESS)
    return FALSE;
  data[chars - 1] = 0;
  return WStrCopy(out, chars, data.data());
}

namespace {

// The printer's DRIVER_INFO_2 in block; its driver path, or null when it
// cannot be had.
const WCHAR* FetchDriverPath(HANDLE printer, std::vector<BYTE>& block) {
  if (!FetchTwoCall(block, sizeof(DRIVER_INFO_2W), [&](BYTE* b, DWORD size, DWORD* needed) {
        return GetPrinterDriverW(printer, nullptr, 2, b, size, needed);
      }))
    return nullptr;
  return reinterpret_cast<const DRIVER_INFO_2W*>(block.data())->pDriverPath;
}

}  // namespace

BOOL JobDriverPath(HANDLE printer, WCHAR* out, size_t chars) {
  if (!out || chars == 0) return FALSE;
  out[0] = 0;
  std::vector<BYTE> block;
  const WCHAR* path = FetchDriverPath(printer, block);
  return path && WStrCopy(out, chars, path);
}
