// The reader of resource images and of the DIBs in them (see
// resource_image.h). Every read goes through a bounds check against the
// image; sizes are computed in 64 bits so that no product can wrap.
#include "resources/resource_image.h"

#include <algorithm>
#include <cstring>

namespace winsys {

namespace {

uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2;
constexpr size_t kInfoHeader = 40;

const char* TypeName(uint16_t type) {
  switch (type) {
    case kResCursor: return "cursor";
    case kResBitmap: return "bitmap";
    case kResIcon: return "icon";
    case kResMenu: return "menu";
    case kResDialog: return "dialog";
  }
  return "type";
}

// Walks an RLE4 or RLE8 stream, handing each pixel's palette index to
// put(at, index) with `at` its place in top-down rows; every pixel must land
// inside the picture.
template <typename Put>
bool WalkRle(const unsigned char* p, size_t n, bool four, int w, int h, Put put, std::string* error) {
  long x = 0, y = 0;  // y counts rows from the bottom
  size_t i = 0;
  // A run of `count` pixels from (x, y), pixel k of index valueOf(k): the
  // whole run must lie on the row, checked once for the run.
  auto placeRun = [&](int count, auto valueOf) {
    if (count == 0) return true;
    if (y >= h || x + count > w) return false;
    const size_t at = static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) + static_cast<size_t>(x);
    for (int k = 0; k < count; ++k) put(at + static_cast<size_t>(k), valueOf(k));
    x += count;
    return true;
  };
  while (true) {
    if (n - i < 2) {
      *error = "the RLE stream ends without its end mark";
      return false;
    }
    uint8_t count = p[i], value = p[i + 1];
    i += 2;
    if (count > 0) {
      const auto v = [&](int k) -> uint8_t { return four ? ((k & 1) ? (value & 0x0F) : (value >> 4)) : value; };
      if (!placeRun(count, v)) {
        *error = "an RLE run goes past the edge of the picture";
        return false;
      }
    } else if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of picture
      return true;
    } else if (value == 2) {  // move right and up
      if (n - i < 2) {
        *error = "an RLE move is cut short";
        return false;
      }
      x += p[i];
      y += p[i + 1];
      i += 2;
      if (x > w || y > h) {
        *error = "an RLE move goes past the edge of the picture";
        return false;
      }
    } else {  // a literal run of `value` pixels, padded to 16 bits
      size_t bytes = four ? (value + 1u) / 2u : value;
      size_t padded = (bytes + 1u) & ~size_t{1};
      if (n - i < padded) {
        *error = "an RLE literal run is cut short";
        return false;
      }
      const auto v = [&](int k) -> uint8_t {
        uint8_t b = p[i + (four ? static_cast<size_t>(k / 2) : static_cast<size_t>(k))];
        return four ? ((k & 1) ? (b & 0x0F) : (b >> 4)) : b;
      };
      if (!placeRun(value, v)) {
        *error = "an RLE run goes past the edge of the picture";
        return false;
      }
      i += padded;
    }
  }
}

// Hands each pixel's palette index of a row of a 1-, 4- or 8-bit picture
// to put(x, index), a loop of its own for each depth.
template <typename Put>
void ForEachIndex(const unsigned char* row, size_t w, uint16_t bpp, Put put) {
  if (bpp == 8) {
    for (size_t x = 0; x < w; ++x) put(x, row[x]);
  } else if (bpp == 4) {
    for (size_t x = 0; x + 1 < w; x += 2) {
      put(x, static_cast<uint8_t>(row[x / 2] >> 4));
      put(x + 1, static_cast<uint8_t>(row[x / 2] & 0x0F));
    }
    if (w & 1) put(w - 1, static_cast<uint8_t>(row[w / 2] >> 4));
  } else {
    for (size_t x = 0; x < w; ++x) put(x, static_cast<uint8_t>(row[x / 8] >> (7 - x % 8) & 1));
  }
}

// The largest palette index in a row of a 1-, 4- or 8-bit picture: one
// plain pass over the row's bytes (the bits of a 1-bit row are read whole
// bytes at a time, only those of its pixels counted).
uint8_t MaxIndex(const unsigned char* row, size_t w, uint16_t bpp) {
  // Byte-wide maxima, each of one kind of value (a 4-bit row's high and
  // low halves apart), which the compiler takes many bytes a step.
  uint8_t most = 0;
  if (bpp == 8) {
    for (size_t x = 0; x < w; ++x) most = std::max(most, row[x]);
  } else if (bpp == 4) {
    uint8_t high = 0, low = 0;
    for (size_t b = 0; b < w / 2; ++b) {
      high = std::max(high, static_cast<uint8_t>(row[b] >> 4));
      low = std::max(low, static_cast<uint8_t>(row[b] & 0x0F));
    }
    most = std::max(high, low);
    if (w & 1) most = std::max(most, static_cast<uint8_t>(row[w / 2] >> 4));
  } else {
    uint8_t any = 0;
    for (size_t b = 0; b < w / 8; ++b) any |= row[b];
    most = any != 0;
    if (w % 8) most |= (row[w / 8] >> (8 - w % 8)) != 0;
  }
  return most;
}

// Reads a DIB: checks it whole and, when `out` is given, decodes its
// pixels into it. Without `out` nothing is allocated: a resource image is
// checked this way when it is loaded, and a picture is decoded only when a
// program asks for it. `width` and `height` get the picture's size.
bool ReadDibBlock(const unsigned char* data, size_t size, DecodedDib* out, int* width, int* height,
                  std::string* error) {
  if (size < kInfoHeader) {
    *error = "shorter than a bitmap header";
    return false;
  }
  uint32_t headerSize = U32(data);
  auto wide = static_cast<int32_t>(U32(data + 4));
  auto high = static_cast<int32_t>(U32(data + 8));
  uint16_t planes = U16(data + 12), bpp = U16(data + 14);
  uint32_t compression = U32(data + 16), imageSize = U32(data + 20), used = U32(data + 32);
  if (headerSize != kInfoHeader) {
    *error = "the bitmap header is not 40 bytes";
    return false;
  }
  bool topDown = high < 0;
  if (wide <= 0 || wide > kMaxDibSide || high == 0 || high < -kMaxDibSide || high > kMaxDibSide) {
    *error = "the picture's size is out of range";
    return false;
  }
  int h = topDown ? -high : high;
  if (planes != 1 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)) {
    *error = "unsupported planes or bits per pixel";
    return false;
  }
  bool rle = compression == kBiRle4 || compression == kBiRle8;
  if (!(compression == kBiRgb || (compression == kBiRle4 && bpp == 4) || (compression == kBiRle8 && bpp == 8)) ||
      (rle && topDown)) {
    *error = "unsupported compression";
    return false;
  }
  uint32_t colours = 0;
  if (bpp <= 8) {
    uint32_t most = 1u << bpp;
    colours = used ? used : most;
    if (colours > most) {
      *error = "more colours than the bits can index";
      return false;
    }
  } else if (used != 0) {
    *error = "a colour table on a true-colour picture";
    return false;
  }
  uint64_t tableEnd = kInfoHeader + uint64_t{colours} * 4;
  if (tableEnd > size) {
    *error = "the colour table runs past the end";
    return false;
  }
  const unsigned char* table = data + kInfoHeader;
  const unsigned char* bits = data + tableEnd;
  size_t left = size - static_cast<size_t>(tableEnd);
  auto w = static_cast<size_t>(wide);
  // The colour table as pixels; the entries past it stay 0, so that an
  // index that names no colour can be looked up before it is refused.
  uint32_t palette[256] = {};
  for (uint32_t c = 0; c < colours; ++c) {
    const unsigned char* q = table + size_t{c} * 4;
    palette[c] = static_cast<uint32_t>(q[2]) << 16 | static_cast<uint32_t>(q[1]) << 8 | q[0];
  }
  // Decoding, the picture's pixels, each palette index turned into its
  // colour as it is read (a pixel an RLE stream leaves out keeps index 0,
  // which every table has). Every index is checked against the table.
  DecodedDib dib;
  if (out) {
    dib.width = wide;
    dib.height = h;
    dib.pixels.assign(w * static_cast<size_t>(h), palette[0]);
  }
  bool badColour = false;
  auto putIndex = [&](size_t at, uint8_t v) {
    badColour |= v >= colours;
    if (out) dib.pixels[at] = palette[v];
  };
  if (rle) {
    if (imageSize == 0 || imageSize > left) {
      *error = "the RLE stream's size is missing or runs past the end";
      return false;
    }
    if (!WalkRle(bits, imageSize, compression == kBiRle4, wide, h, putIndex, error)) return false;
  } else {
    uint64_t stride = (uint64_t{w} * bpp + 31) / 32 * 4;
    if (stride * static_cast<uint64_t>(h) > left) {
      *error = "the pixel rows run past the end";
      return false;
    }
    // The indices of a palette picture are checked only when its table
    // lacks a colour for some index its bits can hold; checking only, the
    // rows are read for nothing else.
    const bool checkIndices = bpp <= 8 && colours < (1u << bpp);
    for (int row = 0; (out || checkIndices) && row < h; ++row) {
      const unsigned char* src = bits + static_cast<size_t>(stride) * static_cast<size_t>(row);
      const size_t outRow = static_cast<size_t>(topDown ? row : h - 1 - row) * w;
      if (bpp <= 8) {
        if (checkIndices) badColour |= MaxIndex(src, w, bpp) >= colours;
        uint32_t* to = out ? dib.pixels.data() + outRow : nullptr;
        if (to) ForEachIndex(src, w, bpp, [&](size_t x, uint8_t v) { to[x] = palette[v]; });
      } else {
        const size_t step = bpp / 8;
        for (size_t x = 0; x < w; ++x) {
          const unsigned char* q = src + x * step;
          dib.pixels[outRow + x] = static_cast<uint32_t>(q[2]) << 16 | static_cast<uint32_t>(q[1]) << 8 | q[0];
        }
      }
    }
  }
  if (badColour) {
    *error = "a pixel names a colour the table does not have";
    return false;
  }
  *width = wide;
  *height = h;
  if (out) *out = std::move(dib);
  return true;
}

}  // namespace

bool DecodeDib(const unsigned char* data, size_t size, DecodedDib* out, std::string* error) {
  int width = 0, height = 0;
  return ReadDibBlock(data, size, out, &width, &height, error);
}

bool CheckDib(const unsigned char* data, size_t size, int* width, int* height, std::string* error) {
  return ReadDibBlock(data, size, nullptr, width, height, error);
}

bool DecodeEntryPicture(const ResourceEntry& entry, DecodedDib* out) {
  std::string why;
  if (entry.type == kResCursor) return entry.size >= 4 && DecodeDib(entry.data + 4, entry.size - 4, out, &why);
  return (entry.type == kResBitmap || entry.type == kResIcon) && DecodeDib(entry.data, entry.size, out, &why);
}

namespace {

// The entry's dialog text compiled whole, or up to its body's "{" when
// headerOnly, into *out; the text must hold the entry's own dialog.
bool CompileEntryText(const ResourceEntry& entry, bool headerOnly, DialogTemplate* out, std::string* error) {
  std::string_view text(reinterpret_cast<const char*>(entry.data), entry.size);
  std::vector<DialogTemplate> dialogs;
  if (!(headerOnly ? CompileDialogHeader(text, &dialogs, error) : CompileDialogTemplates(text, &dialogs, error)))
    return false;
  if (dialogs.size() != 1 || dialogs[0].id != entry.id) {
    *error = "the text must hold exactly dialog " + std::to_string(entry.id);
    return false;
  }
  *out = std::move(dialogs[0]);
  return true;
}

}  // namespace

bool CompileEntryDialog(ResourceEntry* entry, std::string* error) {
  if (entry->dialogReady) return true;
  if (!CompileEntryText(*entry, false, &entry->dialog, error)) return false;
  entry->dialogReady = true;
  return true;
}

const DialogTemplate* EntryDialogHeader(ResourceEntry* entry, std::string* error) {
  if (!entry->dialogReady && !entry->headerReady) {
    if (!CompileEntryText(*entry, true, &entry->dialog, error)) return nullptr;
    entry->headerReady = true;
  }
  return &entry->dialog;
}

bool ReadResourceImage(const unsigned char* data, size_t size, ResourceImage* out, std::string* error,
                       bool dialogsOnDemand) {
  if (!data || size < 12 || std::memcmp(data, "ZRES", 4) != 0) {
    *error = "not a resource image (no \"ZRES\" header)";
    return false;
  }
  if (U32(data + 4) != 1) {
    *error = "resource image version " + std::to_string(U32(data + 4)) + " is not 1";
    return false;
  }
  uint32_t count = U32(data + 8);
  if (count > kMaxResourceEntries || 12 + uint64_t{count} * 12 > size) {
    *error = "the entry table runs past the end of the image";
    return false;
  }
  ResourceImage image;
  uint64_t pixels = 0;
  for (uint32_t k = 0; k < count; ++k) {
    const unsigned char* e = data + 12 + size_t{k} * 12;
    ResourceEntry entry;
    entry.type = U16(e);
    entry.id = U16(e + 2);
    uint32_t offset = U32(e + 4);
    entry.size = U32(e + 8);
    // Named only for a message: most images have hundreds of entries.
    auto where = [&] {
      return "entry " + std::to_string(k) + " (" + TypeName(entry.type) + " " + std::to_string(entry.id) + "): ";
    };
    if (entry.type < kResCursor || entry.type > kResDialog) {
      *error = where() + "unknown type " + std::to_string(entry.type);
      return false;
    }
    if (uint64_t{offset} + entry.size > size) {
      *error = where() + "its bytes run past the end of the image";
      return false;
    }
    entry.data = data + offset;
    std::string why;
    bool ok = true;
    switch (entry.type) {
      case kResCursor:
        if (entry.size < 4) {
          ok = false;
          why = "no hot spot";
          break;
        }
        entry.hotX = U16(entry.data);
        entry.hotY = U16(entry.data + 2);
        ok = CheckDib(entry.data + 4, entry.size - 4, &entry.width, &entry.height, &why);
        if (ok && (entry.hotX >= entry.width || entry.hotY >= entry.height)) {
          ok = false;
          why = "the hot spot lies outside the picture";
        }
        break;
      case kResBitmap:
      case kResIcon: ok = CheckDib(entry.data, entry.size, &entry.width, &entry.height, &why); break;
      case kResMenu: {
        std::string_view text(reinterpret_cast<const char*>(entry.data), entry.size);
        ok = CompileMenuTemplate(text, &entry.menu, &why);
        if (ok && entry.menu.id != entry.id) {
          ok = false;
          why = "the text is menu " + std::to_string(entry.menu.id);
        }
        break;
      }
      case kResDialog:
        if (!dialogsOnDemand) ok = CompileEntryDialog(&entry, &why);
        break;
    }
    pixels += uint64_t(entry.width) * uint64_t(entry.height);
    if (ok && pixels > kMaxImagePixels) {
      ok = false;
      why = "the pictures hold more than 16M pixels together";
    }
    if (!ok) {
      *error = where() + why;
      return false;
    }
    auto key = std::make_pair(entry.type, entry.id);
    if (image.entries.count(key)) {
      *error = where() + "the id is there twice";
      return false;
    }
    image.entries.emplace(key, std::move(entry));
  }
  *out = std::move(image);
  return true;
}

}  // namespace winsys
