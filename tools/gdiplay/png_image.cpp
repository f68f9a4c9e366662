// PNG images of the page script, read with libpng into the same bitmaps the
// script's raw images give (rows top first, palette for indexed depths), and
// the script-file reader that loads them from the script's folder.
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "gdiplay/gdiplay.h"

namespace gdiplay {
namespace {

// Largest image read: 2^28 pixels (well over an A4 page at 1200 dpi would
// need, and a cap on what a hostile header can make us allocate).
constexpr unsigned long long kMaxPixels = 1ull << 28;

// One decode. Everything that must survive libpng's error jump lives here,
// outside the frame that calls setjmp.
struct PngRead {
  png_structp png = nullptr;
  png_infop info = nullptr;
  char message[200] = "";
  png_uint_32 cx = 0, cy = 0;
  int depth = 0, color = 0;
  int out_depth = 0;  // sample bits after the transforms
  bool trns = false;
  std::vector<png_color> plte;
  std::vector<png_byte> plte_alpha;
  size_t rowbytes = 0;
  int channels = 0;
  std::vector<png_byte> data;
  std::vector<png_bytep> rows;
  ~PngRead() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

void OnError(png_structp png, png_const_charp msg) {
  auto* r = static_cast<PngRead*>(png_get_error_ptr(png));
  snprintf(r->message, sizeof r->message, "%s", msg ? msg : "unknown error");
  png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

// Reads the file's header and rows, with the transforms chosen from its
// colour type: indexed and plain grey images of 8 bits or fewer come as
// they are; grey with transparency as 8-bit grey + alpha; colour as 8-bit
// blue, green, red (, alpha).
bool Decode(FILE* f, PngRead* r) {
  r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, r, OnError, OnWarning);
  if (!r->png) return false;
  r->info = png_create_info_struct(r->png);
  if (!r->info) return false;
  if (setjmp(png_jmpbuf(r->png))) return false;
  png_init_io(r->png, f);
  png_set_sig_bytes(r->png, 8);
  png_set_user_limits(r->png, 65536, 65536);
  png_read_info(r->png, r->info);
  r->cx = png_get_image_width(r->png, r->info);
  r->cy = png_get_image_height(r->png, r->info);
  r->depth = png_get_bit_depth(r->png, r->info);
  r->color = png_get_color_type(r->png, r->info);
  if (static_cast<unsigned long long>(r->cx) * r->cy > kMaxPixels) png_error(r->png, "image too large");
  r->trns = png_get_valid(r->png, r->info, PNG_INFO_tRNS) != 0;
  if (r->color == PNG_COLOR_TYPE_PALETTE) {
    png_colorp pal = nullptr;
    int n = 0;
    if (!png_get_PLTE(r->png, r->info, &pal, &n) || n <= 0) png_error(r->png, "palette missing");
    r->plte.assign(pal, pal + n);
    r->plte_alpha.assign(static_cast<size_t>(n), 255);
    png_bytep alpha = nullptr;
    int na = 0;
    if (r->trns && png_get_tRNS(r->png, r->info, &alpha, &na, nullptr) && alpha)
      for (int i = 0; i < na && i < n; ++i) r->plte_alpha[static_cast<size_t>(i)] = alpha[i];
  } else if (r->color == PNG_COLOR_TYPE_GRAY && !r->trns) {
    if (r->depth == 16) png_set_scale_16(r->png);
  } else {
    png_set_expand(r->png);  // low grey depths to 8 bits, tRNS to an alpha channel
    png_set_scale_16(r->png);
    if (r->color & PNG_COLOR_MASK_COLOR) png_set_bgr(r->png);
  }
  png_set_interlace_handling(r->png);
  png_read_update_info(r->png, r->info);
  r->rowbytes = png_get_rowbytes(r->png, r->info);
  r->channels = png_get_channels(r->png, r->info);
  r->out_depth = png_get_bit_depth(r->png, r->info);
  r->data.resize(r->rowbytes * r->cy);
  r->rows.resize(r->cy);
  for (png_uint_32 y = 0; y < r->cy; ++y) r->rows[y] = r->data.data() + r->rowbytes * y;
  png_read_image(r->png, r->rows.data());
  png_read_end(r->png, nullptr);
  return true;
}

// A colour c under alpha a laid over white paper.
BYTE OverWhite(unsigned c, unsigned a) { return static_cast<BYTE>((c * a + 255 * (255 - a) + 127) / 255); }

std::vector<ULONG> GreyRamp(int levels) {
  std::vector<ULONG> out;
  for (int i = 0; i < levels; ++i) {
    const ULONG g = static_cast<ULONG>(i * 255 / (levels - 1));
    out.push_back(g << 16 | g << 8 | g);
  }
  return out;
}

// The indexed rows as the raw path holds them: 1, 4 and 8 bits kept, 2 bits
// widened to 4 (the driver has no 2-bit format).
void Indexed(const PngRead& r, PlayImage* im) {
  im->bpp = r.out_depth == 2 ? 4 : static_cast<ULONG>(r.out_depth);
  const size_t row = (static_cast<size_t>(r.cx) * im->bpp + 7) / 8;
  im->bits.assign(row * r.cy, 0);
  for (png_uint_32 y = 0; y < r.cy; ++y) {
    BYTE* out = &im->bits[row * y];
    if (r.out_depth != 2) {
      memcpy(out, r.rows[y], row);
      continue;
    }
    for (png_uint_32 x = 0; x < r.cx; ++x) {
      const BYTE v = (r.rows[y][x / 4] >> (6 - 2 * (x % 4))) & 3;
      out[x / 2] |= static_cast<BYTE>(x % 2 ? v : v << 4);
    }
  }
}

}  // namespace

bool PlayReadPng(const std::string& path, PlayImage* im, std::string* error) {
  std::string dummy;
  if (!error) error = &dummy;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) {
    *error = path + ": cannot read: " + strerror(errno);
    return false;
  }
  png_byte sig[8] = {};
  if (fread(sig, 1, 8, f) != 8 || png_sig_cmp(sig, 0, 8)) {
    fclose(f);
    *error = path + ": not a PNG file";
    return false;
  }
  PngRead r;
  const bool ok = Decode(f, &r);
  fclose(f);
  if (!ok) {
    *error = path + ": bad PNG file: " + (r.message[0] ? r.message : "cannot start the reader");
    return false;
  }
  im->cx = static_cast<LONG>(r.cx);
  im->cy = static_cast<LONG>(r.cy);
  im->bottom_up = false;
  im->palette.clear();
  if (r.color == PNG_COLOR_TYPE_PALETTE) {
    Indexed(r, im);
    for (size_t i = 0; i < r.plte.size(); ++i) {
      const unsigned a = r.plte_alpha[i];
      im->palette.push_back(ULONG{OverWhite(r.plte[i].red, a)} << 16 | ULONG{OverWhite(r.plte[i].green, a)} << 8 |
                            OverWhite(r.plte[i].blue, a));
    }
    // Indices past the file's palette draw black rather than reading past
    // the colour table.
    im->palette.resize(size_t{1} << im->bpp, 0);
  } else if (r.color == PNG_COLOR_TYPE_GRAY && !r.trns) {
    Indexed(r, im);
    im->palette = GreyRamp(1 << r.out_depth);
    im->palette.resize(size_t{1} << im->bpp, 0);
  } else if (r.channels == 2) {
    // Grey and alpha: 8-bit grey over white, with the grey ramp.
    im->bpp = 8;
    im->bits.resize(static_cast<size_t>(r.cx) * r.cy);
    for (png_uint_32 y = 0; y < r.cy; ++y)
      for (png_uint_32 x = 0; x < r.cx; ++x)
        im->bits[static_cast<size_t>(r.cx) * y + x] = OverWhite(r.rows[y][2 * x], r.rows[y][2 * x + 1]);
    im->palette = GreyRamp(256);
  } else {
    // Colour, with or without alpha: 24 bits blue, green, red.
    im->bpp = 24;
    const size_t row = (static_cast<size_t>(r.cx) * 24 + 7) / 8;
    im->bits.resize(row * r.cy);
    const int n = r.channels;
    for (png_uint_32 y = 0; y < r.cy; ++y)
      for (png_uint_32 x = 0; x < r.cx; ++x) {
        const png_byte* p = r.rows[y] + static_cast<size_t>(n) * x;
        const unsigned a = n == 4 ? p[3] : 255;
        for (int k = 0; k < 3; ++k) im->bits[row * y + 3 * x + static_cast<size_t>(k)] = OverWhite(p[k], a);
      }
  }
  return true;
}

bool PlayLoadImages(PlayScript* script, const std::string& folder, std::string* error) {
  std::string dummy;
  if (!error) error = &dummy;
  if (!script->icm_profile.empty()) {
    std::string path = script->icm_profile;
    if (path[0] != '/' && !folder.empty()) path = folder + "/" + path;
    std::ifstream in(path, std::ios::binary);
    script->icm_profile_bytes.assign(std::istreambuf_iterator<char>(in), {});
    if (!in.good() && !in.eof()) script->icm_profile_bytes.clear();
    if (script->icm_profile_bytes.empty()) {
      *error = script->icm_profile + ": the colour profile cannot be read";
      return false;
    }
  }
  for (PlayPage& page : script->pages)
    for (PlayCommand& c : page.commands) {
      if (c.op != PlayOp::kImage || c.image.png.empty()) continue;
      std::string path = c.image.png;
      if (path[0] != '/' && !folder.empty()) path = folder + "/" + path;
      std::string why;
      if (!PlayReadPng(path, &c.image, &why)) {
        *error = "line " + std::to_string(c.line) + ": " + why;
        return false;
      }
      c.rect.right = c.rect.left + c.image.cx;
      c.rect.bottom = c.rect.top + c.image.cy;
    }
  return true;
}

bool PlayLoadScript(const std::string& path, PlayScript* out, std::string* error) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read " + path + ": " + (errno ? strerror(errno) : "it cannot be opened");
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : slash == 0 ? "/" : path.substr(0, slash);
  if (!PlayParseScript(ss.str(), out, error) || !PlayLoadImages(out, folder, error)) {
    if (error) *error = path + ": " + *error;
    return false;
  }
  return true;
}

}  // namespace gdiplay
