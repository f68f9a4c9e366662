// The PJL-line calls that need no handle: the printer's settings file name
// and the driver's default settings as an ANSI devmode.
#include <cstring>

#include "api/api_frame.h"
#include "api/zemaexc_pjl.h"
#include "devmode/dm_build.h"
#include "settings/context.h"
#include "settings/context_cache.h"
#include "settings/devmode_layout.h"
#include "settings/sys_version.h"
#include "storage/data_dirs.h"
#include "storage/item_storage.h"
#include "variants/export.h"
#include "win/nls.h"
#include "win/winspool.h"

namespace {

constexpr int kNameMax = 260;
// The ANSI devmode is the wide one less half of its two 32-unit names.
constexpr uint32_t kWideToAnsiShrink = 64;
constexpr size_t kDeviceNameBytes = 32;
constexpr size_t kFormNameBytes = 32;

static_assert(sizeof(DEVMODEW) == 220);
static_assert(DmTotalSize() - kWideToAnsiShrink == ZEMA_DEVMODEA_TOTAL);
static_assert(offsetof(ZemaDevmodeA, dmSpecVersion) == 32 && offsetof(ZemaDevmodeA, dmFormName) == 70 &&
              offsetof(ZemaDevmodeA, dmLogPixels) == 102);

// Opens the printer by its ANSI name; null on any failure.
HANDLE OpenByAnsiName(const char* printer, WCHAR wide[kNameMax + 1]) {
  if (!printer || !*printer) return nullptr;
  const size_t n = strnlen(printer, kNameMax + 1);
  if (n > kNameMax) return nullptr;
  const int w = MultiByteToWideChar(CP_ACP, 0, printer, static_cast<int>(n), wide, kNameMax);
  if (w <= 0) return nullptr;
  wide[w] = 0;
  HANDLE h = nullptr;
  return OpenPrinterW(wide, &h, nullptr) ? h : nullptr;
}

void ToAnsiDevmode(const BYTE* wide, const char* printer, BYTE* out) {
  const auto* dw = reinterpret_cast<const DEVMODEW*>(wide);
  auto* da = reinterpret_cast<ZemaDevmodeA*>(out);
  const uint32_t total = uint32_t{dw->dmSize} + dw->dmDriverExtra;
  memset(out, 0, ZEMA_DEVMODEA_TOTAL);
  memcpy(&da->dmSpecVersion, &dw->dmSpecVersion, offsetof(DEVMODEW, dmFormName) - offsetof(DEVMODEW, dmSpecVersion));
  da->dmSize = static_cast<uint16_t>(dw->dmSize - kWideToAnsiShrink);
  const size_t tail = offsetof(DEVMODEW, dmLogPixels);
  if (total > tail) {
    const size_t n = total - tail;
    const size_t room = ZEMA_DEVMODEA_TOTAL - offsetof(ZemaDevmodeA, dmLogPixels);
    memcpy(&da->dmLogPixels, wide + tail, n < room ? n : room);
  }
  WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(dw->dmFormName), -1,
                      reinterpret_cast<char*>(da->dmFormName), kFormNameBytes, nullptr, nullptr);
  da->dmFormName[kFormNameBytes - 1] = 0;
  const size_t name = strnlen(printer, kDeviceNameBytes - 1);
  memcpy(da->dmDeviceName, printer, name);
}

}  // namespace

ZEMA_EXPORT int32_t ExcGetIniFileName(const char* printer, uint32_t size, char* buf, uint32_t* len) {
  if (len) *len = 0;
  WCHAR wide[kNameMax + 1] = {};
  HANDLE h = OpenByAnsiName(printer, wide);
  if (!h) return -1;
  WCHAR path[kNameChars + 1] = {};
  const int perUser = SysIsTerminalServer(h);
  const int ok = PathGetPrinterIniFor(path, 0, perUser, h);
  ClosePrinter(h);
  if (!ok && !path[0]) return -1;
  char ansi[kNameMax + 1] = {};
  if (path[0] && WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, kNameMax, nullptr, nullptr) <= 0)
    return -1;
  const uint32_t n = ansi[0] ? static_cast<uint32_t>(strlen(ansi) + 1) : 0;
  if (len) *len = n;
  if (n == 0) return 0;
  if (!buf || size < n) return 1;
  memcpy(buf, ansi, n);
  return 0;
}

ZEMA_EXPORT int32_t ExcGetDriverDevmode(const char* printer, int32_t mode, uint32_t size, ZemaDevmodeA* out,
                                        uint32_t* len) {
  if (mode != 1) return -1;
  if (len) *len = ZEMA_DEVMODEA_TOTAL;
  if (!out || size < ZEMA_DEVMODEA_TOTAL) return 1;
  WCHAR wide[kNameMax + 1] = {};
  HANDLE h = OpenByAnsiName(printer, wide);
  if (!h) return -1;
  int32_t result = -1;
  DriverContext* ctx = CtxCreateBasic(h, h, 0, kCtxKindPjlApi);
  if (ctx) {
    // The defaults are read by the printer's name, as a status handle's are.
    if (WorkArea* work = CtxWork(ctx)) {
      memset(work->printerName, 0, sizeof(work->printerName));
      memcpy(work->printerName, wide, sizeof(WCHAR) * (kNameMax + 1));
    }
    // Mode 1 of the status interface's devmode request on this context:
    // it has no interface state, so the request keeps no last error.
    BYTE wideDevmode[kDmTotalSize];
    if (ApiGetDevmodeFor(ctx, 1, wideDevmode) == static_cast<int32_t>(kDmTotalSize)) {
      ToAnsiDevmode(wideDevmode, printer, reinterpret_cast<BYTE*>(out));
      result = 0;
    }
    CtxRelease(ctx);
    CtxCacheExpire(1);
  }
  ClosePrinter(h);
  return result;
}
