// Devmode size-version conversion (see dm_convert.h). No entry point here is
// told how long the incoming devmode really is, so every read is bounded by
// what the devmode's own header claims AND by the forms this driver knows:
// at most 220 public bytes, and a private part only behind a known public
// size and never longer than this driver's 1016 bytes. A devmode that lies
// about its sizes therefore costs at most those bytes, never an unbounded
// read at source + dmSize.
#include "settings/dm_convert.h"

#include <algorithm>
#include <cstring>

#include "settings/devmode_layout.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/winspool.h"

namespace {

// Offset of the region starts inside the private part (361 - 220): the
// private part keeps them at this distance from its start in every form, so
// a 188-byte devmode keeps them at 329, not at 361.
constexpr DWORD kPrivOffRegionStarts = kDmOffRegion1Start - kDmPublicSize;

bool IsKnownPublicSize(WORD size) {
  return size == kDmSize351 || size == kDmSize400 || size == kDmSize401;
}

// Public bytes of a source that may be read: its own dmSize, never more than
// the largest form.
DWORD SourcePublicBytes(const void* source) {
  return std::min<DWORD>(DmLoadU16(source, kDmOffSize), kDmPublicSize);
}

// Private bytes of a source that may be read: none behind an unknown public
// size (dmSize then says nothing trustworthy about where the private part
// begins), else dmDriverExtra capped at this driver's private size.
DWORD SourcePrivateBytes(const void* source) {
  if (!IsKnownPublicSize(DmLoadU16(source, kDmOffSize))) return 0;
  return std::min<DWORD>(DmLoadU16(source, kDmOffDriverExtra), kDmPrivateSize);
}

// Writes the three region starts into the private part that begins at
// privateStart (relative offsets as in the 220-byte form).
void WriteRegionStartsAt(BYTE* privateStart) {
  DmStoreU16(privateStart, kPrivOffRegionStarts + 0, static_cast<uint16_t>(kDmRegion1Start));
  DmStoreU16(privateStart, kPrivOffRegionStarts + 2, static_cast<uint16_t>(kDmRegion2Start));
  DmStoreU16(privateStart, kPrivOffRegionStarts + 4, static_cast<uint16_t>(kDmRegion3Start));
}

// First half of a cross-version copy: the smaller public part, with the
// target's own version, size and private size put back and its dmSpecVersion
// set from its size. The target must hold its header (dmSize >= 72).
DWORD CopyPublicPart(const void* source, void* target, DWORD sourceBytes) {
  const WORD tgtSpec = DmSpecVersionOfSize(target);
  const WORD tgtDriverVersion = DmLoadU16(target, kDmOffDriverVersion);
  const WORD tgtSize = DmLoadU16(target, kDmOffSize);
  const WORD tgtExtra = DmLoadU16(target, kDmOffDriverExtra);
  const DWORD n = std::min<DWORD>(sourceBytes, tgtSize);
  // memmove: a caller may hand the same devmode as source and target.
  std::memmove(target, source, n);
  DmStoreU16(target, kDmOffSpecVersion, tgtSpec);
  DmStoreU16(target, kDmOffDriverVersion, tgtDriverVersion);
  DmStoreU16(target, kDmOffSize, tgtSize);
  DmStoreU16(target, kDmOffDriverExtra, tgtExtra);
  return n;
}

// Second half: the smaller private part, and the region starts rewritten where
// the target's form keeps them when a whole private part arrived.
DWORD CopyPrivatePart(const void* source, void* target) {
  const DWORD srcExtra = SourcePrivateBytes(source);
  const WORD tgtSize = DmLoadU16(target, kDmOffSize);
  const DWORD n = std::min<DWORD>(srcExtra, DmLoadU16(target, kDmOffDriverExtra));
  if (n == 0) return 0;
  const BYTE* from = static_cast<const BYTE*>(source) + DmLoadU16(source, kDmOffSize);
  BYTE* to = static_cast<BYTE*>(target) + tgtSize;
  std::memmove(to, from, n);
  if (n == kDmPrivateSize) WriteRegionStartsAt(to);
  return n;
}

}  // namespace

WORD DmSpecVersionOfSize(const void* devmode) {
  if (!devmode) return 0;
  switch (DmLoadU16(devmode, kDmOffSize)) {
    case kDmSize351: return kDmSpec351;
    case kDmSize400: return kDmSpec400;
    case kDmSize401: return kDmSpec401;
    default: return DmLoadU16(devmode, kDmOffSpecVersion);
  }
}

int DmCrossVersionCopy(const void* source, void* target) {
  if (!source || !target) return -1;
  if (DmSpecVersionOfSize(source) == 0 || DmSpecVersionOfSize(target) == 0) return -1;
  // Only the 3.51 and the current form are taken. An unknown dmSize claiming
  // dmSpecVersion 0x320 is refused too: its private part would be looked for
  // at source + dmSize, wherever the devmode says that is.
  const WORD srcSize = DmLoadU16(source, kDmOffSize);
  if (srcSize != kDmSize351 && srcSize != kDmSize401) return -1;
  // The header fields are put back after the copy; a target too small to
  // hold them has no header of its own.
  if (DmLoadU16(target, kDmOffSize) < kDmHeaderBytes) return -1;
  const DWORD pub = CopyPublicPart(source, target, srcSize);
  const DWORD priv = CopyPrivatePart(source, target);
  return static_cast<int>(pub + priv);
}

int DmCopyInDevmode(const void* source, void* target) {
  if (!source || !target) return -1;
  if (DmLoadU16(source, kDmOffSize) == kDmSize351) return DmCrossVersionCopy(source, target);
  if (DmLoadU16(target, kDmOffSize) < kDmHeaderBytes) return -1;
  const DWORD pub = CopyPublicPart(source, target, SourcePublicBytes(source));
  // Another version's or another driver's private part is not ours to read;
  // the public part stays copied. SourcePrivateBytes also refuses a private
  // part behind an unknown public size, whatever dmDriverExtra says.
  if (DmLoadU16(source, kDmOffDriverExtra) != kDmPrivateSize ||
      DmLoadU16(source, kDmOffDriverVersion) != DmLoadU16(target, kDmOffDriverVersion) ||
      SourcePrivateBytes(source) == 0) {
    return -1;
  }
  const DWORD priv = CopyPrivatePart(source, target);
  return static_cast<int>(pub + priv);
}

int DmCopyOutDevmode(const void* ctxDevmode, const void* callerTemplate, void* output,
                     DriverContext* ctx, DWORD outputBytes) {
  if (!ctxDevmode || !output) return -1;
  const WORD ctxSize = DmLoadU16(ctxDevmode, kDmOffSize);
  const WORD ctxExtra = DmLoadU16(ctxDevmode, kDmOffDriverExtra);
  if (!callerTemplate) {
    std::memmove(output, ctxDevmode, static_cast<size_t>(ctxSize) + ctxExtra);
    return 1;
  }
  const WORD tplSize = DmLoadU16(callerTemplate, kDmOffSize);
  const WORD tplExtra = DmLoadU16(callerTemplate, kDmOffDriverExtra);
  const WORD outSize = tplSize < ctxSize ? tplSize : ctxSize;
  if (tplSize < ctxSize) {
    DmStoreU16(output, kDmOffSpecVersion, DmLoadU16(callerTemplate, kDmOffSpecVersion));
    DmStoreU16(output, kDmOffSize, tplSize);
  } else {
    DmStoreU16(output, kDmOffSpecVersion, DmLoadU16(ctxDevmode, kDmOffSpecVersion));
    DmStoreU16(output, kDmOffSize, ctxSize);
  }
  if (tplExtra >= ctxExtra) {
    DmStoreU16(output, kDmOffDriverVersion, DmLoadU16(ctxDevmode, kDmOffDriverVersion));
    DmStoreU16(output, kDmOffDriverExtra, ctxExtra);
  } else if (tplExtra == 0 && ItemGetById(ctx, ItemId::zdmHidden3Func0) != 0) {
    // The caller asked for the driver's identity though its devmode holds
    // no private part: the private part goes out whole when the caller's
    // buffer holds it, and otherwise not at all, never beyond the buffer.
    const bool holdsPrivate = outputBytes >= static_cast<DWORD>(outSize) + ctxExtra;
    DmStoreU16(output, kDmOffDriverVersion, DmLoadU16(ctxDevmode, kDmOffDriverVersion));
    DmStoreU16(output, kDmOffDriverExtra, holdsPrivate ? ctxExtra : 0);
  } else {
    DmStoreU16(output, kDmOffDriverVersion, DmLoadU16(callerTemplate, kDmOffDriverVersion));
    DmStoreU16(output, kDmOffDriverExtra, tplExtra);
  }
  return DmCrossVersionCopy(ctxDevmode, output) > 0 ? 1 : 0;
}

int DmConvertDevModeCore(const WCHAR* printerName, const void* source, void* target,
                         DWORD* size, DWORD mode) {
  (void)printerName;  // the conversion needs no printer; kept for the caller's contract
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  switch (mode) {
    case CDM_CONVERT: {
      // The target's header says which form is wanted; it can be read only
      // when the buffer holds it.
      if (target && *size >= kDmHeaderBytes) {
        const DWORD need = static_cast<DWORD>(DmLoadU16(target, kDmOffSize)) +
                           DmLoadU16(target, kDmOffDriverExtra);
        if (*size >= need && DmCrossVersionCopy(source, target) >= 0) {
          *size = need;
          return 1;
        }
      }
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    case CDM_CONVERT351: {
      if (!target || *size < kDmConvert351Size) {
        *size = kDmConvert351Size;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      DmStoreU16(target, kDmOffSpecVersion, kDmSpec351);
      DmStoreU16(target, kDmOffSize, kDmSize351);
      DmStoreU16(target, kDmOffDriverVersion, kDmDriverVersion351);
      DmStoreU16(target, kDmOffDriverExtra, static_cast<WORD>(kDmPrivateSize));
      if (DmCrossVersionCopy(source, target) < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      *size = kDmConvert351Size;
      return 1;
    }
    case CDM_DRIVER_DEFAULT:
      if (!target || *size < kDmDriverDefaultSize) {
        *size = kDmDriverDefaultSize;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      *size = kDmDriverDefaultSize;
      return 2;
    default:
      return 2;
  }
}
