// Surfaces of the stand-in graphics engine (bitmaps with their bits, device
// surfaces without), the engine's device record that holds a driver's
// function table, palettes, and the engine's small services: local time,
// code pages, text conversion, resources, failure switches and the call log.
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "ddi/ddi_internal.h"
#include "internal/plat_internal.h"
#include "win/kernel.h"
#include "win/nls.h"

namespace ddi {

// The registry is built on first use, so code that runs during static initialisation elsewhere can
// still register a surface. It holds both bitmaps and device surfaces.
Registry& SurfaceRegistry() {
  static Registry r;
  return r;
}

// A surface handle is the address of its Surface. The registry is asked before the cast, so a
// null, deleted or foreign handle gives nullptr here and is not dereferenced.
Surface* SurfaceOf(HSURF h) {
  if (!SurfaceRegistry().Has(h)) return nullptr;
  return reinterpret_cast<Surface*>(h);
}

// Reads hsurf out of the SURFOBJ before anything is checked, so the pointer must be null or still
// point at readable memory. A SURFOBJ whose hsurf is not registered gives nullptr.
Surface* SurfaceOf(SURFOBJ* so) { return so ? SurfaceOf(so->hsurf) : nullptr; }

// Zero doubles as "not a format the engine can draw on": EngCreateBitmap refuses such a format and
// the path calls skip drawing. A format added here also needs its case in GetPixel and SetPixel.
ULONG FormatBits(ULONG iFormat) {
  switch (iFormat) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

namespace {
struct Device {
  std::map<ULONG, PFN> fns;
  DHPDEV pdev = nullptr;
};

std::mutex g_mu;  // guards everything below
std::map<HDEV, Device*> g_devices;
// Only indexed palettes have colours in their vector; the other modes keep an empty one, so that
// the handle can still be counted and deleted.
std::map<HPALETTE, std::vector<ULONG>> g_palettes;
ULONG g_next_palette = 0;
// Set to 3, it lets two calls through and fails the third; it is then 0, which switches the
// countdown off again.
ULONG g_fail_bitmap_at = 0;  // counts down; the call that reaches 1 fails
bool g_fail_associate = false;
USHORT g_ansi_cp = 0;  // 0: the machine's configured code page
USHORT g_oem_cp = 0;
// Keyed by module, type, name, in that order. EngFindResource takes the name before the type, so
// the two are easily swapped.
std::map<std::tuple<HANDLE, int, int>, std::vector<BYTE>> g_resources;
std::string g_call_log;
// Atomic because surfaces are numbered without taking g_mu. It is incremented before use, so the
// first surface gets 1.
std::atomic<ULONG> g_surface_uniq{0};

// The caller must already hold g_mu. Taking it here would deadlock, as the mutex is not recursive.
Device* DeviceOf(HDEV h) {
  auto it = g_devices.find(h);
  return it == g_devices.end() ? nullptr : it->second;
}
}  // namespace

// Takes g_mu itself, so it must not be called with that lock held. Each call ends its line with a
// newline, which keeps the log one call per line.
void LogCall(const std::string& line) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_call_log += line;
  g_call_log += '\n';
}

// Gives the raw pixel value, not a colour looked up in a palette. Out of range reads give 0, which
// can't be told from a pixel that is 0.
ULONG GetPixel(SURFOBJ* so, LONG x, LONG y) {
  if (!so || !so->pvScan0 || x < 0 || y < 0 || x >= so->sizlBitmap.cx || y >= so->sizlBitmap.cy)
    return 0;
  // lDelta is negative for a bottom-up bitmap, so the product must be signed and pointer-wide. Row
  // 0 is the top row either way.
  const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta;
  switch (so->iBitmapFormat) {
    // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 7 - 2 = 5.
    case BMF_1BPP: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case BMF_4BPP: return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    case BMF_8BPP: return row[x];
    case BMF_16BPP: return row[2 * x] | (row[2 * x + 1] << 8);
    case BMF_24BPP: return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
    // The fourth byte is left out, so a 32-bit pixel reads back as 24 bits; bytes 10 20 30 in hex
    // give 0x302010.
    case BMF_32BPP: return row[4 * x] | (row[4 * x + 1] << 8) | (row[4 * x + 2] << 16);
    default: return 0;
  }
}

// The counterpart of GetPixel, with the same bounds and byte order. Bits of v beyond the pixel's
// depth are dropped, so a neighbour sharing the byte keeps its value.
void SetPixel(SURFOBJ* so, LONG x, LONG y, ULONG v) {
  if (!so || !so->pvScan0 || x < 0 || y < 0 || x >= so->sizlBitmap.cx || y >= so->sizlBitmap.cy)
    return;
  BYTE* row = static_cast<BYTE*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta;
  switch (so->iBitmapFormat) {
    case BMF_1BPP: {
      BYTE m = static_cast<BYTE>(0x80 >> (x & 7));
      row[x >> 3] = (v & 1) ? (row[x >> 3] | m) : (row[x >> 3] & ~m);
      break;
    }
    case BMF_4BPP:
      // An odd x is the low half of the byte and an even x the high half; the other half is put
      // back unchanged.
      if (x & 1) row[x >> 1] = (row[x >> 1] & 0xF0) | (v & 0x0F);
      else row[x >> 1] = static_cast<BYTE>((row[x >> 1] & 0x0F) | ((v & 0x0F) << 4));
      break;
    case BMF_8BPP: row[x] = static_cast<BYTE>(v); break;
    case BMF_16BPP:
      row[2 * x] = static_cast<BYTE>(v);
      row[2 * x + 1] = static_cast<BYTE>(v >> 8);
      break;
    case BMF_24BPP:
      row[3 * x] = static_cast<BYTE>(v);
      row[3 * x + 1] = static_cast<BYTE>(v >> 8);
      row[3 * x + 2] = static_cast<BYTE>(v >> 16);
      break;
    case BMF_32BPP:
      row[4 * x] = static_cast<BYTE>(v);
      row[4 * x + 1] = static_cast<BYTE>(v >> 8);
      row[4 * x + 2] = static_cast<BYTE>(v >> 16);
      row[4 * x + 3] = 0;
      break;
    default: break;
  }
}

// Creates the surface and keeps it locked for the object's whole life. If creation fails neither
// member is assigned, and Row and the destructor test them before use.
Bitmap::Bitmap(LONG cx, LONG cy, ULONG format, FLONG fl) {
  HBITMAP h = EngCreateBitmap(SIZEL{cx, cy}, 0, format, fl, nullptr);
  if (!h) return;
  hsurf_ = reinterpret_cast<HSURF>(h);
  so_ = EngLockSurface(hsurf_);
}

// Unlocking comes first, because so_ points into the surface and EngUnlockSurface reads its handle
// from there; after the delete that memory is gone.
Bitmap::~Bitmap() {
  if (so_) EngUnlockSurface(so_);
  if (hsurf_) EngDeleteSurface(hsurf_);
}

BYTE* Bitmap::Row(LONG y) const {
  if (!so_ || y < 0 || y >= so_->sizlBitmap.cy) return nullptr;
  return static_cast<BYTE*>(so_->pvScan0) + static_cast<ptrdiff_t>(y) * so_->lDelta;
}

}  // namespace ddi

using ddi::Surface;

// ---- Surfaces ---------------------------------------------------------------

WINBASEAPI HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
  // A size of zero is accepted here, unlike in EngCreateBitmap, since no rows have to be
  // allocated.
  if (sizl.cx < 0 || sizl.cy < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* s = new Surface;
  s->so.dhsurf = dhsurf;
  s->so.hsurf = reinterpret_cast<HSURF>(s);
  s->so.sizlBitmap = sizl;
  s->so.iBitmapFormat = iFormatCompat;
  s->so.iType = STYPE_DEVICE;
  s->so.iUniq = ++ddi::g_surface_uniq;
  ddi::SurfaceRegistry().Add(s);
  return s->so.hsurf;
}

WINBASEAPI HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
  {
    std::lock_guard<std::mutex> lock(ddi::g_mu);
    // The countdown runs before the parameters are checked, so a call with bad arguments uses up a
    // step too.
    if (ddi::g_fail_bitmap_at) {
      if (--ddi::g_fail_bitmap_at == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
    }
  }
  const ULONG bits = ddi::FormatBits(iFormat);
  if (!bits || sizl.cx <= 0 || sizl.cy <= 0 || lWidth < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Rows are whole 32-bit words; a caller's wider stride is kept (rounded up
  // to 4) so that its own memory is addressed the way it laid it out.
  const uint64_t need = (static_cast<uint64_t>(sizl.cx) * bits + 31) / 32 * 4;
  // For 10 pixels at 24 bits, need is (240 + 31) / 32 * 4 = 32 bytes; a caller's width of 33 is
  // kept as a stride of 36.
  uint64_t stride = lWidth ? (static_cast<uint64_t>(lWidth) + 3) / 4 * 4 : need;
  if (stride < need) stride = need;
  const uint64_t total = stride * static_cast<uint64_t>(sizl.cy);
  // 1 GB is far beyond any band or image a printer driver makes; refusing
  // it keeps a wrong size from exhausting the machine.
  if (total > (uint64_t{1} << 30)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* s = new Surface;
  BYTE* base = static_cast<BYTE*>(pvBits);
  // Memory passed in by the caller is used in place, neither copied nor cleared, and must outlive
  // the surface. Otherwise the surface owns its bits, zeroed even when BMF_NOZEROINIT is given.
  if (!base) {
    s->own.assign(total, 0);
    base = s->own.data();
  }
  s->so.hsurf = reinterpret_cast<HSURF>(s);
  s->so.sizlBitmap = sizl;
  s->so.cjBits = static_cast<ULONG>(total);
  s->so.pvBits = base;
  s->so.iBitmapFormat = iFormat;
  s->so.iType = STYPE_BITMAP;
  s->so.fjBitmap = static_cast<USHORT>(fl & (BMF_TOPDOWN | BMF_NOZEROINIT | BMF_DONTCACHE | BMF_USERMEM));
  s->so.iUniq = ++ddi::g_surface_uniq;
  if (fl & BMF_TOPDOWN) {
    s->so.pvScan0 = base;
    s->so.lDelta = static_cast<LONG>(stride);
  } else {
    // A bottom-up bitmap stores its top row last. Scan 0 therefore starts at the last stride, and
    // the negative lDelta walks back towards base.
    s->so.pvScan0 = base + stride * (sizl.cy - 1);
    s->so.lDelta = -static_cast<LONG>(stride);
  }
  ddi::SurfaceRegistry().Add(s);
  return reinterpret_cast<HBITMAP>(s);
}

WINBASEAPI BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
  Surface* s = ddi::SurfaceOf(hsurf);
  std::lock_guard<std::mutex> lock(ddi::g_mu);
  // The failure switch gives the same error as a bad handle and stays on until
  // EngPlatFailAssociate turns it off.
  if (!s || ddi::g_fail_associate) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  s->so.hdev = hdev;
  s->hooks = flHooks;
  // The driver's pdev is copied now, so a later EngPlatSetDevicePdev doesn't reach this surface. A
  // device that isn't registered leaves dhpdev as it was.
  if (ddi::Device* d = ddi::DeviceOf(hdev)) s->so.dhpdev = d->pdev;
  return TRUE;
}

WINBASEAPI BOOL EngMarkBandingSurface(HSURF hsurf) {
  Surface* s = ddi::SurfaceOf(hsurf);
  if (!s || s->so.iType != STYPE_BITMAP) return FALSE;
  s->banding = true;
  return TRUE;
}

WINBASEAPI BOOL EngDeleteSurface(HSURF hsurf) {
  Surface* s = ddi::SurfaceOf(hsurf);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Taken out of the registry before it is freed, so a lookup of the handle no longer finds it.
  // SURFOBJ pointers from EngLockSurface end here too.
  ddi::SurfaceRegistry().Remove(s);
  delete s;
  return TRUE;
}

WINBASEAPI SURFOBJ* EngLockSurface(HSURF hsurf) {
  Surface* s = ddi::SurfaceOf(hsurf);
  if (!s) return nullptr;
  ++s->locks;
  return &s->so;
}

WINBASEAPI void EngUnlockSurface(SURFOBJ* pso) {
  Surface* s = ddi::SurfaceOf(pso);
  // Stops at zero: an unlock too many would wrap the count round.
  if (s && s->locks) --s->locks;
}

// ---- Palettes ---------------------------------------------------------------

WINBASEAPI HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed,
                                     FLONG flGreen, FLONG flBlue) {
  if (iMode == PAL_INDEXED && (cColors == 0 || cColors > 65536 || !pulColors)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (iMode != PAL_INDEXED && iMode != PAL_BITFIELDS && iMode != PAL_RGB && iMode != PAL_BGR) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(ddi::g_mu);
  // Handles are small numbers, never addresses: a stale one is recognised.
  HPALETTE h = reinterpret_cast<HPALETTE>(static_cast<uintptr_t>(0x10000 + (++ddi::g_next_palette)));
  std::vector<ULONG> entries;
  if (iMode == PAL_INDEXED) entries.assign(pulColors, pulColors + cColors);
  ddi::g_palettes[h] = std::move(entries);
  return h;
}

WINBASEAPI BOOL EngDeletePalette(HPALETTE hpal) {
  std::lock_guard<std::mutex> lock(ddi::g_mu);
  return ddi::g_palettes.erase(hpal) ? TRUE : FALSE;
}

// ---- Engine device and switches ----------------------------------------------

WINBASEAPI HDEV EngPlatCreateDevice(const DRVENABLEDATA* ded) {
  if (!ded || (ded->c && !ded->pdrvfn)) return nullptr;
  auto* d = new ddi::Device;
  // Entries with an index of INDEX_LAST or above are skipped, and of two entries for one index the
  // later wins. An empty table needs no pointer.
  for (ULONG i = 0; i < ded->c; ++i)
    if (ded->pdrvfn[i].iFunc < INDEX_LAST) d->fns[ded->pdrvfn[i].iFunc] = ded->pdrvfn[i].pfn;
  std::lock_guard<std::mutex> lock(ddi::g_mu);
  HDEV h = reinterpret_cast<HDEV>(d);
  ddi::g_devices[h] = d;
  return h;
}

WINBASEAPI void EngPlatDeleteDevice(HDEV hdev) {
  std::lock_guard<std::mutex> lock(ddi::g_mu);
  auto it = ddi::g_devices.find(hdev);
  if (it == ddi::g_devices.end()) return;
  delete it->second;
  ddi::g_devices.erase(it);
}

WINBASEAPI void EngPlatSetDevicePdev(HDEV hdev, DHPDEV dhpdev) {
  std::lock_guard<std::mutex> lock(ddi::g_mu);
  if (ddi::Device* d = ddi::DeviceOf(hdev)) d->pdev = dhpdev;
}

WINBASEAPI PFN EngPlatDriverFunction(HDEV hdev, ULONG iFunc) {
  std::lock_guard<std::mutex> lock(ddi::g_mu);
  ddi::Device* d = ddi::DeviceOf(hdev);
  if (!d) return nullptr;
  auto it = d->fns.find(iFunc);
  return it == d->fns.end() ? nullptr : it->second;
}

WINBASEAPI FLONG EngPlatSurfaceHooks(HSURF hsurf) {
  Surface* s = ddi::SurfaceOf(hsurf);
  return s ? s->hooks : 0;
}

WINBASEAPI BOOL EngPlatIsBandingSurface(HSURF hsurf) {
  Surface* s = ddi::SurfaceOf(hsurf);
  return s && s->banding ? TRUE : FALSE;
}

// 1 fails the next EngCreateBitmap and 0 disarms the switch.
WINBASEAPI void EngPlatFailBitmapAt(ULONG n) {
  std::lock_guard<std::mutex> lock(ddi::g_mu);
  ddi::g_fail_bitmap_at = n;
}

WINBASEAPI void EngPlatFailAssociate(BOOL fail) {
  std::lock_guard<std::mutex> lock(ddi::g_mu);
  ddi::g_fail_associate = fail != FALSE;
}

// Each page is overridden on its own; passing 0 goes back to the machine's page for that one.
WINBASEAPI void EngPlatSetCodePage(USHORT ansi, USHORT oem) {
  std::lock_guard<std::mutex> lock(ddi::g_mu);
  ddi::g_ansi_cp = ansi;
  ddi::g_oem_cp = oem;
  plat::ProcessStateChanged();
}

WINBASEAPI BOOL EngPlatAddResource(HANDLE module, int iType, int iName, const void* bytes,
                                   ULONG size) {
  if (!bytes && size) return FALSE;
  std::lock_guard<std::mutex> lock(ddi::g_mu);
  // Adding the same key again replaces the bytes, which are copied, so the caller may free its
  // own. Pointers EngFindResource gave out for the old bytes must not be used after that.
  auto& v = ddi::g_resources[{module, iType, iName}];
  v.assign(static_cast<const BYTE*>(bytes), static_cast<const BYTE*>(bytes) + size);
  return TRUE;
}

WINBASEAPI BOOL EngPlatAddResourceFile(HANDLE module, const char* path) {
  std::string image;
  plat::ResourceIndex index;
  if (!path || !plat::ReadWholeFile(path, image) || !plat::ParseResourceImage(image, &index)) return FALSE;
  for (const auto& [key, span] : index)
    if (!EngPlatAddResource(module, key.first, key.second, image.data() + span.offset, span.size)) return FALSE;
  return TRUE;
}

WINBASEAPI void EngPlatClearResources() {
  std::lock_guard<std::mutex> lock(ddi::g_mu);
  ddi::g_resources.clear();
}

WINBASEAPI ULONG EngPlatLiveSurfaces() { return static_cast<ULONG>(ddi::SurfaceRegistry().Size()); }

WINBASEAPI ULONG EngPlatLivePalettes() {
  std::lock_guard<std::mutex> lock(ddi::g_mu);
  return static_cast<ULONG>(ddi::g_palettes.size());
}

WINBASEAPI const char* EngPlatCallLog() {
  // The string lives until the next clear; callers copy it at once.
  std::lock_guard<std::mutex> lock(ddi::g_mu);
  return ddi::g_call_log.c_str();
}

WINBASEAPI void EngPlatClearCallLog() {
  std::lock_guard<std::mutex> lock(ddi::g_mu);
  ddi::g_call_log.clear();
}

// ---- Small services ----------------------------------------------------------

WINBASEAPI void EngQueryLocalTime(ENG_TIME_FIELDS* ptf) {
  if (!ptf) return;
  SYSTEMTIME st{};
  GetLocalTime(&st);  // follows PlatSetLocalTime, so tests get fixed dates
  *ptf = ENG_TIME_FIELDS{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                         st.wSecond, st.wMilliseconds, st.wDayOfWeek};
}

WINBASEAPI void EngGetCurrentCodePage(USHORT* OemCodePage, USHORT* AnsiCodePage) {
  // The overrides are copied under the lock and the system is asked after it is released. Either
  // output pointer may be null.
  USHORT ansi, oem;
  {
    std::lock_guard<std::mutex> lock(ddi::g_mu);
    ansi = ddi::g_ansi_cp;
    oem = ddi::g_oem_cp;
  }
  // Without an override the engine reports the machine's configured pages.
  if (OemCodePage) *OemCodePage = oem ? oem : static_cast<USHORT>(GetOEMCP());
  if (AnsiCodePage) *AnsiCodePage = ansi ? ansi : static_cast<USHORT>(GetACP());
}

WINBASEAPI void EngUnicodeToMultiByteN(CHAR* MultiByteString, ULONG MaxBytesInMultiByteString,
                                       ULONG* BytesInMultiByteString, WCHAR* UnicodeString,
                                       ULONG BytesInUnicodeString) {
  ULONG out = 0;
  if (MultiByteString && UnicodeString) {
    USHORT cp = 1252;
    EngGetCurrentCodePage(nullptr, &cp);
    // The length is in bytes: 7 gives three characters, and the odd byte is ignored.
    const ULONG units = BytesInUnicodeString / 2;
    // One character at a time, so that a double-byte character that does
    // not fit whole is left out rather than cut.
    for (ULONG i = 0; i < units; ++i) {
      char buf[4];
      BOOL used_default = FALSE;
      int n = WideCharToMultiByte(cp, 0, &UnicodeString[i], 1, buf, sizeof buf, nullptr, &used_default);
      if (n <= 0 || n > 2) {
        buf[0] = '?';
        n = 1;
      }
      // With room for 3 bytes and two double-byte characters, the first fills 2 and the second
      // would need 4, so the result is 2 bytes. No terminator is written.
      if (out + static_cast<ULONG>(n) > MaxBytesInMultiByteString) break;
      memcpy(MultiByteString + out, buf, static_cast<size_t>(n));
      out += static_cast<ULONG>(n);
    }
  }
  if (BytesInMultiByteString) *BytesInMultiByteString = out;
}

WINBASEAPI PVOID EngFindResource(HANDLE h, int iName, int iType, ULONG* pulSize) {
  {
    std::lock_guard<std::mutex> lock(ddi::g_mu);
    auto it = ddi::g_resources.find({h, iType, iName});
    // A registered resource hides the library's own, even when it is empty: the caller then gets
    // nullptr and size 0, with no search of the module.
    if (it != ddi::g_resources.end()) {
      if (pulSize) *pulSize = static_cast<ULONG>(it->second.size());
      return it->second.empty() ? nullptr : it->second.data();
    }
  }
  // Not registered by a test: the library's own resources, from the
  // resource image the loader keeps beside it (asked without the engine's
  // lock, as the loader takes its own).
  DWORD size = 0;
  const BYTE* own = nullptr;
  // Types and names must be 1 to 65535, so that the casts to 16 bits can't turn one identifier
  // into another.
  if (iType > 0 && iType <= 0xFFFF && iName > 0 && iName <= 0xFFFF)
    own = plat::ModuleResource(reinterpret_cast<HMODULE>(h), static_cast<uint16_t>(iType),
                               static_cast<uint16_t>(iName), &size);
  if (pulSize) *pulSize = own ? size : 0;
  if (!own) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return const_cast<BYTE*>(own);
}
