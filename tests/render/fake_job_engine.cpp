// The job calls' engine needs (render/job_engine.h) and the PJL generators
// for map-backed contexts: no feature is offered, no preview, no printer
// name, a zero devmode of the full size, no filter records, and empty PJL
// groups, so a job on a fake device writes only the fixed records.
#include <cstring>

#include "render/job/job_engine.h"
#include "render/device/gr_services.h"
#include "devmode/pjl_header.h"
#include "render/stream/spool_format.h"

bool JobItemShown(DriverContext*, WORD) { return false; }
LONG JobPreviewReady(DriverContext*) { return 0; }
BOOL JobStoredPrintMethod(DriverContext*, LONG*) { return FALSE; }
// Map-backed contexts have no item catalogue: no devmode is taken over.
BOOL JobMergePageDevmode(const DEVMODEW*, DEVMODEW*) { return FALSE; }
// The refresh on a map-backed context is the plain merge; such contexts
// have no stores, no paper fits and no job-control service.
BOOL JobRefreshSettings(DriverContext* ctx, const DEVMODEW* dm, DWORD dmBytes, DWORD flags, HANDLE, DWORD) {
  GrMergeDevmode(ctx, dm, dmBytes, flags);
  return TRUE;
}
void JobUnfitOutputPaper(DriverContext*) {}
void JobUnfitStandardSize(DriverContext*) {}
void JobFitOutputPaper(DriverContext*) {}
void JobFitStandardSize(DriverContext*) {}
BOOL JobFitSavedA(DriverContext*) { return FALSE; }
BOOL JobFitSavedB(DriverContext*) { return FALSE; }
void JobSetFitSavedA(DriverContext*, BOOL) {}
void JobSetFitSavedB(DriverContext*, BOOL) {}
const BYTE* JobSettingsBuffer(DriverContext*, DWORD* bytes) {
  static BYTE zero[kDevmodeFullSize];
  if (bytes) *bytes = sizeof(zero);
  return zero;
}
BOOL JobFilterInstallPath(void*, DWORD, const char** path) {
  if (path) *path = nullptr;
  return FALSE;
}

namespace {
INT Empty(DWORD* length) {
  if (!length) return kPjlFailed;
  *length = 0;
  return 0;
}
}  // namespace

INT PjlGenJobStart(DriverContext*, DWORD, BYTE*, DWORD* length) { return Empty(length); }
INT PjlGenPageStart(DriverContext*, DWORD, BYTE*, DWORD* length) { return Empty(length); }
INT PjlGenPageEnd(DriverContext*, DWORD, BYTE*, DWORD* length) { return Empty(length); }
