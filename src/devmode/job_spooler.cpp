// Spooler questions of the job calls and the PJL header (see job_spooler.h).
#include "devmode/job_spooler.h"

#include <cstring>
#include <vector>

#include "win/wcrt.h"
#include "win/winspool.h"

BOOL JobSpoolerDocumentName(HANDLE printer, DWORD jobId, WCHAR* out, size_t chars) {
  if (!out || chars == 0) return FALSE;
  out[0] = 0;
  DWORD needed = 0;
  GetJobW(printer, jobId, 2, nullptr, 0, &needed);
  if (needed < sizeof(JOB_INFO_2W)) return FALSE;
  std::vector<BYTE> block(needed);
  if (!GetJobW(printer, jobId, 2, block.data(), needed, &needed)) return FALSE;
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
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W)) return nullptr;
  block.assign(needed, 0);
  if (!GetPrinterDriverW(printer, nullptr, 2, block.data(), needed, &needed)) return nullptr;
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
