// Document and page calls of the DDI table, not built yet: each tests the
// device like every graphics call, then fails with ERROR_CALL_NOT_IMPLEMENTED.
// The job lifecycle replaces this file; what it must do at each call is kept
// in the comments below because the device and banding code rely on it.
#include "render/ddi_entry.h"
#include "render/pdev.h"
#include "win/kernel.h"

namespace {

BOOL NotBuilt(SURFOBJ* pso) {
  if (!PdevFromSurface(pso)) return FALSE;
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return FALSE;
}

}  // namespace

// Binds the output (flags 0x4), opens the spool job, keeps the job name.
BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) { return NotBuilt(pso); }

// Sets pageStarted, counts the page, writes the job and page headers and
// record 96, and calls GsInvalidateCaches so every state is sent again.
BOOL DrvStartPage(SURFOBJ* pso) { return NotBuilt(pso); }

// Writes record 97, flushes the display list and writes the page end.
BOOL DrvSendPage(SURFOBJ* pso) { return NotBuilt(pso); }

// Closes the spool job and unloads the output library.
BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl) { return NotBuilt(pso); }
