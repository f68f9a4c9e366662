// Accessors of the image layout that do more than copy one record: wide
// strings (which may start at an odd offset) and command nodes (whose size
// depends on their kind).
#include "datafile/image_format.h"

#include <xxhash.h>
#if defined(__x86_64__)
#include <xxh_x86dispatch.h>
#endif

#include <cstring>

DWORD ImgHash32(const BYTE* bytes, size_t size) {
  // Every BcsFile load hashes the whole image. The library's dispatching
  // entry takes the widest vector unit the processor has (the plain entry
  // keeps to SSE2); both give the same hash.
#if defined(__x86_64__)
  return static_cast<DWORD>(XXH3_64bits_dispatch(bytes, size));
#else
  return static_cast<DWORD>(XXH3_64bits(bytes, size));
#endif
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
