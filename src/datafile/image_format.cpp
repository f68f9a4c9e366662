// Accessors of the image layout that do more than copy one record: wide
// strings (which may start at an odd offset) and command nodes (whose size
// depends on their kind).
#include "datafile/image_format.h"

#include <array>

namespace {

constexpr std::array<DWORD, 256> MakeCrcTable() {
  std::array<DWORD, 256> table{};
  for (DWORD i = 0; i < 256; ++i) {
    DWORD c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr std::array<DWORD, 256> kCrcTable = MakeCrcTable();

}  // namespace

DWORD ImgCrc32(const BYTE* bytes, size_t size) {
  DWORD c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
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
