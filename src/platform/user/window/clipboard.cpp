// The clipboard: one per process, holding at most one block per format.
// A block given to SetClipboardData belongs to the clipboard from then on
// (EmptyClipboard and the next block of its format free it). Only the
// window that opened the clipboard may change it; GetClipboardData answers
// while it is open. Text set as CF_UNICODETEXT is offered as CF_TEXT in the
// ANSI code page and the other way round, as the OS synthesises them.
#include <cstring>
#include <map>
#include <mutex>

#include "internal/user_internal.h"
#include "win/kernel.h"
#include "win/errors.h"
#include "win/nls.h"

namespace winsys {
namespace {

struct Clipboard {
  std::mutex mu;
  bool open = false;
  HWND owner = nullptr;
  std::map<UINT, HGLOBAL> blocks;
};
Clipboard& Board() {
  static Clipboard c;
  return c;
}

void FreeAll(Clipboard& c) {
  for (auto& [format, block] : c.blocks) GlobalFree(block);
  c.blocks.clear();
}

HGLOBAL CopyBytes(const void* data, SIZE_T size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  void* p = block ? GlobalLock(block) : nullptr;
  if (p == nullptr) {
    if (block) GlobalFree(block);
    return nullptr;
  }
  std::memcpy(p, data, size);
  GlobalUnlock(block);
  return block;
}

// The text of one text format converted into the other; null when the
// source is missing or cannot be read.
HGLOBAL Synthesise(Clipboard& c, UINT format) {
  const UINT from = format == CF_TEXT ? CF_UNICODETEXT : CF_TEXT;
  auto it = c.blocks.find(from);
  if (it == c.blocks.end()) return nullptr;
  const SIZE_T size = GlobalSize(it->second);
  const void* p = GlobalLock(it->second);
  if (p == nullptr) return nullptr;
  HGLOBAL out = nullptr;
  if (format == CF_TEXT) {
    const auto* w = static_cast<const WCHAR*>(p);
    int chars = 0;
    while (static_cast<SIZE_T>(chars) < size / sizeof(WCHAR) && w[chars] != 0) ++chars;
    const int bytes = WideCharToMultiByte(CP_ACP, 0, w, chars, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, w, chars, text.data(), bytes, nullptr, nullptr);
    out = CopyBytes(text.c_str(), text.size() + 1);
  } else {
    const auto* a = static_cast<const char*>(p);
    int bytes = 0;
    while (static_cast<SIZE_T>(bytes) < size && a[bytes] != 0) ++bytes;
    const int chars = MultiByteToWideChar(CP_ACP, 0, a, bytes, nullptr, 0);
    std::u16string text(static_cast<size_t>(chars), u'\0');
    MultiByteToWideChar(CP_ACP, 0, a, bytes, text.data(), chars);
    out = CopyBytes(text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  }
  GlobalUnlock(it->second);
  if (out != nullptr) c.blocks[format] = out;
  return out;
}

}  // namespace
}  // namespace winsys

using winsys::Board;

WINUSERAPI BOOL OpenClipboard(HWND owner) {
  auto& c = Board();
  std::lock_guard<std::mutex> lock(c.mu);
  if (c.open) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  c.open = true;
  c.owner = owner;
  return TRUE;
}

WINUSERAPI BOOL CloseClipboard() {
  auto& c = Board();
  std::lock_guard<std::mutex> lock(c.mu);
  if (!c.open) return FALSE;
  c.open = false;
  c.owner = nullptr;
  return TRUE;
}

WINUSERAPI BOOL EmptyClipboard() {
  auto& c = Board();
  std::lock_guard<std::mutex> lock(c.mu);
  if (!c.open) return FALSE;
  winsys::FreeAll(c);
  return TRUE;
}

WINUSERAPI HANDLE SetClipboardData(UINT format, HANDLE data) {
  auto& c = Board();
  std::lock_guard<std::mutex> lock(c.mu);
  if (!c.open || data == nullptr) return nullptr;
  auto it = c.blocks.find(format);
  if (it != c.blocks.end() && it->second != data) GlobalFree(it->second);
  // A text format given anew replaces the other one synthesised from the old.
  const UINT other = format == CF_TEXT ? CF_UNICODETEXT : format == CF_UNICODETEXT ? CF_TEXT : 0;
  if (other != 0) {
    auto o = c.blocks.find(other);
    if (o != c.blocks.end()) {
      GlobalFree(o->second);
      c.blocks.erase(o);
    }
  }
  c.blocks[format] = static_cast<HGLOBAL>(data);
  return data;
}

WINUSERAPI HANDLE GetClipboardData(UINT format) {
  auto& c = Board();
  std::lock_guard<std::mutex> lock(c.mu);
  if (!c.open) return nullptr;
  auto it = c.blocks.find(format);
  if (it != c.blocks.end()) return it->second;
  if (format == CF_TEXT || format == CF_UNICODETEXT) return winsys::Synthesise(c, format);
  return nullptr;
}

WINUSERAPI BOOL IsClipboardFormatAvailable(UINT format) {
  auto& c = Board();
  std::lock_guard<std::mutex> lock(c.mu);
  if (c.blocks.count(format) != 0) return TRUE;
  if (format == CF_TEXT) return c.blocks.count(CF_UNICODETEXT) != 0;
  if (format == CF_UNICODETEXT) return c.blocks.count(CF_TEXT) != 0;
  return FALSE;
}
