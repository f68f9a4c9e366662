// The resource image a resource module carries, and its reader.
//
// A resource module is a shared library that exports
//   extern "C" const unsigned char* ZemaResourceImage(size_t* size);
// giving one image, little-endian throughout:
//   0   "ZRES"                 magic
//   4   u32 version            1
//   8   u32 count              entries that follow
//   12  count x { u16 type; u16 id; u32 offset; u32 size; }
//   the entries' bytes, at their offsets from the start of the image.
// Types: 1 cursor (u16 hot-spot x, u16 hot-spot y, then a DIB), 2 bitmap
// (a DIB: BITMAPINFOHEADER, colour table, bits), 3 icon (a DIB), 4 menu
// (menu text, UTF-8, see menu_template.h), 5 dialog (dialog-template text,
// UTF-8, one dialog of the entry's id). Its strings are the loader's
// "<lib>.strings" beside the library.
//
// The reader checks the whole image before anything uses it: every entry
// inside the image, no (type, id) twice, every DIB whole (header, colour
// table, bits or RLE stream read within the image and the picture, every
// pixel's colour in the table),
// every menu and dialog compiled. A fault refuses the whole module with a
// message naming the entry; nothing is read outside the image.
//
// A module may also export
//   extern "C" const int ZemaResourceDialogsOnDemand;
// (the resource compiler's modules do): its dialog texts are then compiled
// when a program first asks for each dialog, not when the image is read. A
// sheet shows a handful of a language library's many dialogs, and their
// compile was most of the image's check. A dialog that does not compile is
// refused alone, with a message naming it; the rest of the image is checked
// as above.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dialog/dialog_template.h"
#include "resources/menu_template.h"

namespace winsys {

constexpr uint16_t kResCursor = 1;
constexpr uint16_t kResBitmap = 2;
constexpr uint16_t kResIcon = 3;
constexpr uint16_t kResMenu = 4;
constexpr uint16_t kResDialog = 5;

// Limits that keep a bad image from asking for unbounded memory.
constexpr uint32_t kMaxResourceEntries = 4096;
constexpr int32_t kMaxDibSide = 4096;
// All pictures of one image together: an RLE stream of a few bytes can
// stand for a whole 4096 x 4096 picture, so the sum is bounded as well.
constexpr uint64_t kMaxImagePixels = uint64_t{1} << 24;

// A picture decoded from a DIB: rows top-down, 0x00RRGGBB.
struct DecodedDib {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// One entry: where its bytes are in the image, and what was compiled from
// them (a dialog, a menu, a picture's size and, for a cursor, its hot
// spot). A picture's pixels are decoded when a program asks for them
// (DecodeEntryPicture): most pictures of a module are never shown.
struct ResourceEntry {
  uint16_t type = 0;
  uint16_t id = 0;
  const unsigned char* data = nullptr;
  uint32_t size = 0;
  DialogTemplate dialog;  // compiled when dialogReady; its header alone when headerReady
  bool dialogReady = false;
  bool headerReady = false;
  MenuTemplate menu;
  int width = 0, height = 0;
  int hotX = 0, hotY = 0;
};

struct ResourceImage {
  std::map<std::pair<uint16_t, uint16_t>, ResourceEntry> entries;  // by (type, id)
};

// Decodes a DIB of `size` bytes; false with `error` set on any fault.
bool DecodeDib(const unsigned char* data, size_t size, DecodedDib* out, std::string* error);

// Checks a DIB as DecodeDib does, without decoding its pixels; its size in
// width and height.
bool CheckDib(const unsigned char* data, size_t size, int* width, int* height, std::string* error);

// The pixels of a cursor, bitmap or icon entry of an image ReadResourceImage
// accepted; false for an entry of another type.
bool DecodeEntryPicture(const ResourceEntry& entry, DecodedDib* out);

// Reads and checks a whole image; false with `error` set ("entry N (type
// id): what") and `out` untouched on any fault. The entries point into
// `data`, which must outlive `out`. With dialogsOnDemand the dialog entries
// are left for CompileEntryDialog.
bool ReadResourceImage(const unsigned char* data, size_t size, ResourceImage* out, std::string* error,
                       bool dialogsOnDemand = false);

// Compiles a dialog entry's text into entry->dialog once (dialogReady);
// false with `error` set when the text is faulty or holds another dialog.
bool CompileEntryDialog(ResourceEntry* entry, std::string* error);

// The dialog entry's header (id, style, caption and size; no controls),
// read once up to the body's "{": all a caller that only sizes a window
// for the dialog needs. The compiled dialog when it is compiled already.
// Null with `error` set when those lines are faulty or name another dialog.
const DialogTemplate* EntryDialogHeader(ResourceEntry* entry, std::string* error);

}  // namespace winsys
