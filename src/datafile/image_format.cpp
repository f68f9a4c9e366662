// Accessors of the image layout that do more than copy one record: wide
// strings (which may start at an odd offset) and command nodes (whose size
// depends on their kind).
#include "datafile/image_format.h"

#include "datafile/image_hash_wide.h"

// The hash is compiled in here rather than called in the shared xxhash
// library: a process's first BcsFile load is the library's first use, and
// binding its symbols and bringing in its code cost more than hashing the
// whole image. The portable code here and the wide variant give the same
// hash as the library's own variants.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
// The C library has already asked the processor what it offers: reading its
// answer spares every library that holds this code the compiler runtime's own
// start-up probe, a dozen CPUID instructions that a virtual machine traps.
// The header's inline readers are written for C, whose _Bool is C++'s bool.
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#endif

DWORD ImgHash32(const BYTE* bytes, size_t size) {
#if defined(__x86_64__)
  static const bool wide = CPU_FEATURE_ACTIVE(AVX2);
  if (wide) return ImgHash32Wide(bytes, size);
#endif
  return static_cast<DWORD>(XXH3_64bits(bytes, size));
}

void ImgSeal(BYTE* bytes, size_t size) {
  if (!bytes || size < kImgTrailerSize) return;
  const DWORD sum = ImgChecksumOf(bytes, size);
  std::memcpy(bytes + size - 4, &sum, sizeof sum);
}

size_t ImgCopyWide(const DataImage* image, DWORD off, WCHAR* out, size_t cap) {
  if (!out || !cap) return 0;
  out[0] = 0;
  const DWORD total = ImgTotalSize(image);
  if (!image || !off || off >= total) return 0;
  size_t n = 0;
  for (DWORD p = off; p + 2 <= total && n + 1 < cap; p += 2) {
    WCHAR c;
    std::memcpy(&c, ImgBytes(image) + p, sizeof c);
    if (!c) break;
    out[n++] = c;
  }
  out[n] = 0;
  return n;
}

CommandNode ImgCommandNode(const DataImage* image, DWORD off) {
  CommandNode node{};
  const DWORD total = ImgTotalSize(image);
  if (!image || !off || off > total || total - off < 8) return node;
  const BYTE* p = ImgBytes(image) + off;
  std::memcpy(&node.next, p, 4);
  std::memcpy(&node.kind, p + 4, 2);
  if (total - off < ImgCommandNodeSize(node.kind)) return CommandNode{};
  switch (node.kind) {
    case kCmdFeature:
      std::memcpy(&node.key, p + 6, 2);
      std::memcpy(&node.variant, p + 8, 2);
      break;
    case kCmdString:
      std::memcpy(&node.length, p + 8, 4);
      std::memcpy(&node.text, p + 12, 4);
      break;
    case kCmdNested:
      std::memcpy(&node.list, p + 8, 4);
      break;
    default:
      break;
  }
  return node;
}
