// The reader of resource images and of the DIBs in them (see
// resource_image.h). Every read goes through a bounds check against the
// image; sizes are computed in 64 bits so that no product can wrap.
#include "resources/resource_image.h"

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

// The palette index of pixel x of a row of a 1-, 4- or 8-bit picture.
inline uint8_t IndexAt(const unsigned char* row, size_t x, uint16_t bpp) {
  if (bpp == 8) return row[x];
  if (bpp == 4) return (x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4);
  return (row[x / 8] >> (7 - x % 8)) & 1;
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
  // Decoding, the picture's pixels; palette pictures put their indices
  // first, turned into colours once all are known to be in the table.
  // Checking only, just whether an index names no colour (a pixel an RLE
  // stream leaves out keeps index 0, which every table has).
  DecodedDib dib;
  std::vector<uint8_t> idx;
  if (out) {
    dib.width = wide;
    dib.height = h;
    dib.pixels.assign(w * static_cast<size_t>(h), 0);
    if (bpp <= 8) idx.assign(w * static_cast<size_t>(h), 0);
  }
  bool badColour = false;
  auto putIndex = [&](size_t at, uint8_t v) {
    if (out) idx[at] = v;
    else badColour |= v >= colours;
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
    // Checking only, the indices of a palette picture are looked at, and
    // only when its table lacks a colour for some index its bits can hold.
    if (!out && bpp <= 8 && colours < (1u << bpp)) {
      for (int row = 0; !badColour && row < h; ++row) {
        const unsigned char* src = bits + static_cast<size_t>(stride) * static_cast<size_t>(row);
        for (size_t x = 0; x < w; ++x) badColour |= IndexAt(src, x, bpp) >= colours;
      }
    }
    for (int row = 0; out && row < h; ++row) {
      const unsigned char* src = bits + static_cast<size_t>(stride) * static_cast<size_t>(row);
      size_t outRow = static_cast<size_t>(topDown ? row : h - 1 - row) * w;
      if (bpp <= 8) {
        for (size_t x = 0; x < w; ++x) idx[outRow + x] = IndexAt(src, x, bpp);
      } else {
        const size_t step = bpp / 8;
        for (size_t x = 0; x < w; ++x) {
          const unsigned char* q = src + x * step;
          dib.pixels[outRow + x] = static_cast<uint32_t>(q[2]) << 16 | static_cast<uint32_t>(q[1]) << 8 | q[0];
        }
      }
    }
  }
  // The colour table as pixels, read once; an index past it names no colour.
  uint32_t palette[256] = {};
  if (!idx.empty())
    for (uint32_t c = 0; c < colours; ++c) {
      const unsigned char* q = table + size_t{c} * 4;
      palette[c] = static_cast<uint32_t>(q[2]) << 16 | static_cast<uint32_t>(q[1]) << 8 | q[0];
    }
  for (size_t k = 0; k < idx.size(); ++k) {
    if (idx[k] >= colours) {
      badColour = true;
      break;
    }
    dib.pixels[k] = palette[idx[k]];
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

bool ReadResourceImage(const unsigned char* data, size_t size, ResourceImage* out, std::string* error) {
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
      case kResDialog: {
        std::string_view text(reinterpret_cast<const char*>(entry.data), entry.size);
        std::vector<DialogTemplate> dialogs;
        ok = CompileDialogTemplates(text, &dialogs, &why);
        if (ok && (dialogs.size() != 1 || dialogs[0].id != entry.id)) {
          ok = false;
          why = "the text must hold exactly dialog " + std::to_string(entry.id);
        }
        if (ok) entry.dialog = std::move(dialogs[0]);
        break;
      }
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
