// DrvEscape: the escapes the graphics library answers. Applications use the
// standard ones (copy count, pass-through, technology, device units); the
// printer interface library and the job-control service hand the job's
// strings over through the private ones (111-126), and escape 122 carries the
// document strings. Every input is read only within cjIn and every output is
// written only within cjOut: an escape whose buffer is too small fails
// without changing anything.
#include <cstring>

#include "render/device/ddi_functions.h"
#include "devmode/doc_strings.h"
#include "settings/item_ids.h"
#include "render/device/gr_services.h"
#include "render/device/pdev.h"
#include "win/kernel.h"

namespace {

enum : ULONG {
  kEscQuerySupport = 8,
  kEscSetCopyCount = 17,
  kEscPassThrough = 19,
  kEscGetTechnology = 20,
  kEscGetDeviceUnits = 42,
  kEscUserCode = 111,
  kEscOwnerName = 112,
  kEscJobPassword = 113,
  kEscUserId = 114,
  kEscDocumentName = 115,
  kEscTelNo = 116,
  kEscTelLine = 117,
  kEscStoredPassword = 118,
  kEscDefaultSource = 119,
  kEscPrnMethod = 120,
  kEscIniPath = 121,
  kEscDocStrings = 122,
  kEscAuthUserName = 123,
  kEscAuthNetworkKey = 124,
  kEscAuthPassword = 125,
  kEscApiUse = 126,
  kEscVersion = 140,
  kEscOutputLibrary = 141,
};

// The copy count the printer takes at most; also QUERYESCSUPPORT's answer for it.
constexpr LONG kMaxCopies = 999;
constexpr ULONG kEscFailed = 0xFFFFFFFF;  // -1

constexpr char kTechnology[] = "ZEMA";
// The rendering core's version banner.
constexpr char kVersionBanner[] = "ZEMARender MASTER 1.66.07";
// Multibyte conversion of the output library name (code page mode 128).
constexpr size_t kNameBytesMax = 2 * MAX_PATH + 2;

bool Supported(const Pdev* pdev, ULONG esc) {
  switch (esc) {
    case kEscQuerySupport:
    case kEscSetCopyCount:
    case kEscGetTechnology:
    case kEscGetDeviceUnits:
    case kEscVersion:
    case kEscOutputLibrary:
      return true;
    case kEscPassThrough:
      return pdev->passThrough != 0;
    default:
      return esc >= kEscUserCode && esc <= kEscApiUse;
  }
}

// The item of a text escape, or 0.
WORD TextItem(ULONG esc) {
  switch (esc) {
    case kEscUserCode: return ItemId::zdmUserCode;
    case kEscOwnerName: return ItemId::zdmOwnerName;
    case kEscJobPassword: return ItemId::zdmJOBPassword;
    case kEscUserId: return ItemId::zdmUserID;
    case kEscDocumentName: return ItemId::zdmDocumentName;
    case kEscTelNo: return ItemId::zdmTelNo;
    case kEscStoredPassword: return ItemId::zdmStoredPassword;
    case kEscAuthUserName: return ItemId::wdmAuthenticationUserName;
    case kEscAuthNetworkKey: return ItemId::wdmAuthenticationNetworkKey;
    case kEscAuthPassword: return ItemId::wdmAuthenticationPassword;
    default: return 0;
  }
}

// The item of an escape that answers a 16-bit value, or 0.
WORD ValueItem(ULONG esc) {
  switch (esc) {
    case kEscDefaultSource: return ItemId::dmDefaultSource;
    case kEscPrnMethod: return ItemId::zdmPrnMethod;
    case kEscApiUse: return ItemId::zdmAPIUseFlag;
    default: return 0;
  }
}

// An output the escape can fill: present and at least need bytes. A present
// but short buffer sets ERROR_INSUFFICIENT_BUFFER.
bool OutputFits(PVOID pvOut, ULONG cjOut, size_t need) {
  if (!pvOut) return false;
  if (cjOut < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  return true;
}

// atoi over at most n bytes: blanks, a sign, then digits; saturated.
LONG ParseDecimal(const char* s, size_t n) {
  size_t i = 0;
  while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < n && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int64_t v = 0;
  for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    if (v > 0x80000000LL) v = 0x80000000LL;
  }
  if (negative) v = -v;
  if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
  return static_cast<LONG>(v);
}

ULONG SetCopyCount(Pdev* pdev, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  if (!pvIn || cjIn < sizeof(SHORT)) return kEscFailed;
  if (pvOut && !OutputFits(pvOut, cjOut, sizeof(LONG))) return 0;
  SHORT requested;
  memcpy(&requested, pvIn, sizeof(requested));
  LONG copies = requested;
  if (copies > kMaxCopies) copies = kMaxCopies;
  if (copies < 1) copies = 1;
  pdev->copies = static_cast<SHORT>(copies);
  GrItemSet(pdev->context, ItemId::dmCopies, copies);
  if (pvOut) memcpy(pvOut, &copies, sizeof(copies));
  return 1;
}

ULONG PassThrough(Pdev* pdev, ULONG cjIn, PVOID pvIn) {
  WORD count = 0;
  if (!pvIn || cjIn < sizeof(count)) return kEscFailed;
  memcpy(&count, pvIn, sizeof(count));
  // The count is the caller's; the bytes must lie within what it gave.
  if (ULONG{count} > cjIn - sizeof(count)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return kEscFailed;
  }
  if (!StreamFlush(&pdev->stream) ||
      !StreamWrite(&pdev->stream, static_cast<const BYTE*>(pvIn) + sizeof(count), count)) {
    PdevOutputFailed(pdev);
    return kEscFailed;
  }
  return count;
}

ULONG GetDeviceUnits(Pdev* pdev, ULONG cjOut, PVOID pvOut) {
  if (!OutputFits(pvOut, cjOut, 4 * sizeof(FLOATL))) return 0;
  const bool pageOpen = (pdev->flags & kPdevPageOpen) != 0;
  const FLOATL units[4] = {static_cast<FLOATL>(pdev->printableWidthDots),
                           static_cast<FLOATL>(pdev->printableLengthDots),
                           pageOpen ? static_cast<FLOATL>(pdev->offsetX) : 0.0f,
                           pageOpen ? static_cast<FLOATL>(pdev->offsetY) : 0.0f};
  memcpy(pvOut, units, sizeof(units));
  return 1;
}

// Escape 121: the caller's wide text replaces the per-printer INI path. The
// text ends at its terminator or at cjIn; one that does not fit the path
// buffer with its terminator is refused and the path stays.
ULONG SetIniPath(Pdev* pdev, ULONG cjIn, PVOID pvIn) {
  if (!pvIn || cjIn < sizeof(WCHAR)) return 0;
  DWORD capacity = 0;
  WCHAR* path = GrContextIniPath(pdev->context, &capacity);
  if (!path || capacity == 0) return 0;
  const size_t units = cjIn / sizeof(WCHAR);
  const auto* in = static_cast<const BYTE*>(pvIn);
  size_t length = 0;
  for (; length < units; ++length) {
    WCHAR c;
    memcpy(&c, in + length * sizeof(WCHAR), sizeof(c));
    if (c == 0) break;
  }
  if (length >= capacity) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  memcpy(path, in, length * sizeof(WCHAR));
  path[length] = 0;
  return 1;
}

ULONG OutputLibraryName(Pdev* pdev, ULONG cjOut, PVOID pvOut) {
  if (!pvOut) return 0;
  const WCHAR* name = pdev->outputLibraryName;
  size_t units = 0;
  while (name && name[units] && units < MAX_PATH) ++units;
  char bytes[kNameBytesMax] = {};
  ULONG written = 0;
  if (units > 0) {
    EngUnicodeToMultiByteN(bytes, sizeof(bytes) - 1, &written, const_cast<WCHAR*>(name),
                           static_cast<ULONG>(units * sizeof(WCHAR)));
  }
  if (written >= sizeof(bytes)) written = sizeof(bytes) - 1;
  bytes[written] = '\0';
  if (!OutputFits(pvOut, cjOut, written + 1)) return 0;
  memcpy(pvOut, bytes, written + 1);
  return 1;
}

}  // namespace

ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  Pdev* pdev = PdevFromSurface(pso);
  if (!pdev) return 0;
  if (!Supported(pdev, iEsc)) return 0;

  if (const WORD item = TextItem(iEsc)) {
    if (!pvIn || cjIn == 0) return 0;
    return GrItemSetText(pdev->context, item, pvIn, cjIn) ? 1 : 0;
  }
  if (const WORD item = ValueItem(iEsc)) {
    if (!OutputFits(pvOut, cjOut, sizeof(SHORT))) return 0;
    const SHORT value = static_cast<SHORT>(GrItemGet(pdev->context, item));
    memcpy(pvOut, &value, sizeof(value));
    return 1;
  }

  switch (iEsc) {
    case kEscQuerySupport: {
      WORD asked;
      if (!pvIn || cjIn < sizeof(asked)) return 0;
      memcpy(&asked, pvIn, sizeof(asked));
      if (asked == kEscSetCopyCount) return kMaxCopies;
      return Supported(pdev, asked) ? 1 : 0;
    }
    case kEscSetCopyCount:
      return SetCopyCount(pdev, cjIn, pvIn, cjOut, pvOut);
    case kEscPassThrough:
      return PassThrough(pdev, cjIn, pvIn);
    case kEscGetTechnology:
      if (!OutputFits(pvOut, cjOut, sizeof(kTechnology))) return 0;
      memcpy(pvOut, kTechnology, sizeof(kTechnology));
      return 1;
    case kEscGetDeviceUnits:
      return GetDeviceUnits(pdev, cjOut, pvOut);
    case kEscTelLine: {
      if (!pvIn || cjIn == 0) return 0;
      const LONG line = ParseDecimal(static_cast<const char*>(pvIn), cjIn);
      return GrItemSet(pdev->context, ItemId::zdmTelLine, line) ? 1 : 0;
    }
    case kEscIniPath:
      return SetIniPath(pdev, cjIn, pvIn);
    case kEscDocStrings:
      PjlStoreDocStrings(pvIn, pvIn ? cjIn : 0);
      return 1;
    case kEscVersion:
      if (!OutputFits(pvOut, cjOut, sizeof(kVersionBanner))) return 0;
      memcpy(pvOut, kVersionBanner, sizeof(kVersionBanner));
      return 1;
    case kEscOutputLibrary:
      return OutputLibraryName(pdev, cjOut, pvOut);
    default:
      return 0;
  }
}
