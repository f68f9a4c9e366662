// Logical fonts: the font file of a LOGFONTW (fontconfig's best match for
// its face name, weight and italic flag), sized by its height and turned by
// its escapement through FreeType. Text is measured unturned with hinted
// whole-pixel advances, so extents are the same on every run; turned text
// steps along its baseline by those advances and is rasterised unhinted.
// While a DC records a path, the glyph outlines are flattened into it.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "internal/gdi_internal.h"
#include "win/kernel.h"

namespace winsys {

namespace {

// The faces opened so far, by the font they were matched for.
struct Faces {
  // The tried flags make a failed start final: neither library is started a second time, and later
  // calls fail at once.
  FT_Library lib = nullptr;
  bool triedLib = false;
  FcConfig* config = nullptr;
  bool triedConfig = false;
  struct Face {
    FT_Face face = nullptr;
    bool synthItalic = false;  // the matched file is upright: slant it
  };
  // Many logical fonts may lead to one file, so byFont only borrows its FT_Face and byFile owns
  // it. Closing faces through byFont would close some of them twice.
  std::map<std::tuple<std::u16string, bool, bool>, Face> byFont;
  std::map<std::pair<std::string, int>, FT_Face> byFile;
  ~Faces() {
    // Faces must go before the library they were opened from.
    for (auto& [key, face] : byFile) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
    if (config) FcConfigDestroy(config);
  }
};

Faces& Cache() {
  static Faces f;
  return f;
}

std::string Utf8(const std::u16string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    // A pair becomes one code point and the second unit is skipped: D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600. A surrogate without its partner passes on alone.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Glyphs are looked up by code point, so the result can be shorter than the UTF-16 text.
std::u32string Points(const std::u16string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    out.push_back(c);
  }
  return out;
}

// The face of a logical font, opened on first use; null when FreeType,
// fontconfig or the matched file cannot be had (ERROR_FILE_NOT_FOUND).
Faces::Face* FaceOf(const LOGFONTW& lf) {
  Faces& f = Cache();
  // The face name may fill the whole array without a terminator, hence the bound.
  std::u16string name;
  for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i) name.push_back(lf.lfFaceName[i]);
  // Weight is reduced to two classes, 599 being regular and 600 bold. Height and escapement stay
  // out of the key because SizeFor and MatrixOf apply them on each use, so fonts that differ only
  // in those share an entry.
  const bool bold = lf.lfWeight >= 600, italic = lf.lfItalic != 0;
  auto key = std::make_tuple(name, bold, italic);
  auto it = f.byFont.find(key);
  // Map entries do not move when others are added, so the pointer handed out stays good as long as
  // the cache lives.
  if (it != f.byFont.end()) return &it->second;
  if (!f.triedLib) {
    f.triedLib = true;
    if (FT_Init_FreeType(&f.lib) != 0) f.lib = nullptr;
  }
  if (!f.triedConfig) {
    f.triedConfig = true;
    f.config = FcInitLoadConfigAndFonts();
  }
  if (!f.lib || !f.config) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  FcPattern* want = FcPatternCreate();
  if (!want) return nullptr;
  if (!name.empty()) FcPatternAddString(want, FC_FAMILY, reinterpret_cast<const FcChar8*>(Utf8(name).c_str()));
  FcPatternAddInteger(want, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(want, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // Both substitutions have to run before the match: they apply the configuration's rules and fill
  // in what the pattern leaves open. An empty face name thus still finds a default font.
  FcConfigSubstitute(f.config, want, FcMatchPattern);
  FcDefaultSubstitute(want);
  FcResult result = FcResultNoMatch;
  FcPattern* got = FcFontMatch(f.config, want, &result);
  FcPatternDestroy(want);
  Faces::Face face;
  if (got) {
    FcChar8* file = nullptr;
    int index = 0, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(got, FC_INDEX, 0, &index);
    FcPatternGetInteger(got, FC_SLANT, 0, &slant);
    if (FcPatternGetString(got, FC_FILE, 0, &file) == FcResultMatch && file) {
      // One collection file can hold several faces, so the index is part of the key. The path is
      // copied because the original goes away with the matched pattern.
      auto fileKey = std::make_pair(std::string(reinterpret_cast<const char*>(file)), index);
      auto open = f.byFile.find(fileKey);
      if (open != f.byFile.end()) {
        face.face = open->second;
      } else {
        FT_Face ft = nullptr;
        // Bitmap-only files are turned down, since SizeFor asks for arbitrary pixel sizes and the
        // path code needs outlines.
        if (FT_New_Face(f.lib, fileKey.first.c_str(), index, &ft) == 0 && FT_IS_SCALABLE(ft)) {
          f.byFile.emplace(fileKey, ft);
          face.face = ft;
        } else if (ft) {
          FT_Done_Face(ft);
        }
      }
    }
    // Only an upright match is slanted; an oblique or italic file already leans.
    face.synthItalic = italic && slant == FC_SLANT_ROMAN;
    FcPatternDestroy(got);
  }
  // A failure is not stored in byFont, so the next request for the same font searches again.
  if (!face.face) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return &f.byFont.emplace(key, face).first->second;
}

// A face sized for the logical font, with its hinted ascent and descent.
struct Sized {
  Faces::Face* face = nullptr;
  int ascent = 0, descent = 0;
};

// The size is set on the shared FT_Face, not kept in Sized. Every use must therefore call this
// before loading glyphs, because another font of a different height may have used the same face in
// between.
bool SizeFor(const LOGFONTW& lf, Sized* out) {
  Faces::Face* face = FaceOf(lf);
  if (!face) return false;
  FT_Face ft = face->face;
  // A negative height is the character (em) height, a positive one the
  // cell height (ascent and descent), 0 the UI font's size. Ascent and
  // descent are the face's, scaled and rounded; a cell height is kept.
  const double units = ft->units_per_EM > 0 ? ft->units_per_EM : 2048;
  // The descender is negative below the baseline, so subtracting it adds its depth.
  const double cell = static_cast<double>(ft->ascender) - ft->descender;
  // With height 20, 2048 units, ascender 1854 and descender -434 the cell is 2288 units, so em is
  // 20 * 2048 / 2288 = 17.9. The ascent rounds to 16, the descent takes the remaining 4, and the
  // glyphs are set at 18 pixels.
  const bool byCell = lf.lfHeight > 0 && cell > 0;
  double em = kUiFontPixels;
  // The lower bound is tested before negating, so even the most negative LONG is never negated as
  // an integer.
  if (lf.lfHeight < 0) em = lf.lfHeight < -2048 ? 2048 : -static_cast<double>(lf.lfHeight);
  else if (lf.lfHeight > 0) em = byCell ? std::min<double>(lf.lfHeight, 4096) * units / cell : lf.lfHeight;
  em = std::clamp(em, 1.0, 2048.0);
  FT_Set_Transform(ft, nullptr, nullptr);
  if (FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(std::lround(em))) != 0) return false;
  out->face = face;
  out->ascent = static_cast<int>(std::lround(ft->ascender * em / units));
  // For a cell height the descent is the remainder rather than a rounding of its own, so that the
  // two add up to exactly the height asked for, up to the cap of 4096.
  out->descent = byCell ? static_cast<int>(std::min<LONG>(lf.lfHeight, 4096)) - out->ascent
                        : static_cast<int>(std::lround(-ft->descender * em / units));
  return true;
}

// The unturned hinted metrics of one character, in whole pixels.
struct Metrics {
  int advance = 0, a = 0, b = 0;
};

// A transform left on the face would turn the advance too, so it is cleared first. A glyph that
// fails to load measures as all zeros and takes up no width.
Metrics MetricsOf(FT_Face ft, char32_t c) {
  Metrics m;
  FT_Set_Transform(ft, nullptr, nullptr);
  if (FT_Load_Glyph(ft, FT_Get_Char_Index(ft, c), FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return m;
  const FT_Glyph_Metrics& g = ft->glyph->metrics;
  // FreeType counts in 64ths of a pixel; adding 32 rounds to the nearest, so 480 (7.5 pixels)
  // becomes 8.
  m.advance = static_cast<int>((ft->glyph->advance.x + 32) >> 6);
  // Left rounds down and right rounds up, so the box covers all the ink: a bearing of 40 and a
  // width of 300 reach from 0.6 to 5.3 pixels, giving a = 0 and b = 6.
  const long left = static_cast<long>(std::floor(g.horiBearingX / 64.0));
  const long right = static_cast<long>(std::ceil((g.horiBearingX + g.width) / 64.0));
  m.a = static_cast<int>(left);
  m.b = static_cast<int>(std::max(0L, right - left));
  return m;
}

// The turn of a logical font: counter-clockwise by the escapement, with
// the slant of a synthesised italic, as FreeType's y-up matrix.
FT_Matrix MatrixOf(const LOGFONTW& lf, bool slant, double* cosOut, double* sinOut) {
  // The escapement is in tenths of a degree, so 900 is a quarter turn with cosine 0 and sine 1.
  // The remainder keeps its sign, and negative angles turn clockwise.
  const double rad = static_cast<double>(lf.lfEscapement % 3600) * M_PI / 1800.0;
  const double c = std::cos(rad), s = std::sin(rad);
  *cosOut = c;
  *sinOut = s;
  const double shear = slant ? 0.2 : 0.0;
  // R x S with S = [1 shear; 0 1].
  FT_Matrix m;
  // Entries are 16.16 fixed point, with 65536 as 1. Unturned synthesised italic has xy = 13107,
  // which moves a point right by a fifth of its height.
  m.xx = static_cast<FT_Fixed>(std::lround(c * 65536.0));
  m.xy = static_cast<FT_Fixed>(std::lround((c * shear - s) * 65536.0));
  m.yx = static_cast<FT_Fixed>(std::lround(s * 65536.0));
  m.yy = static_cast<FT_Fixed>(std::lround((s * shear + c) * 65536.0));
  return m;
}

// Flattening of glyph outlines into path figures: device-independent,
// logical coordinates from the glyph's origin at (ox, oy).
struct Flattener {
  std::vector<PathFigure>* figures;
  double ox, oy;
  // The last point is kept in raw glyph units, before the origin is added, because the curve
  // callbacks are given only control and end points and must supply the start themselves.
  double lastX = 0, lastY = 0;
  void Add(double x, double y) {
    lastX = x;
    lastY = y;
    // Glyph units are 64ths of a pixel with y upwards, so y is subtracted: with oy at 50, a point
    // at y = 640 lands on 40.
    figures->back().xy.push_back(ox + x / 64.0);
    figures->back().xy.push_back(oy - y / 64.0);
  }
};

// FreeType begins each contour with this call, which opens the figure that Add then appends to.
// Returning 0 lets the decomposition go on; any other value would stop it.
int MoveTo(const FT_Vector* to, void* user) {
  auto* f = static_cast<Flattener*>(user);
  f->figures->push_back(PathFigure{{}, true});
  f->Add(static_cast<double>(to->x), static_cast<double>(to->y));
  return 0;
}
int LineTo(const FT_Vector* to, void* user) {
  static_cast<Flattener*>(user)->Add(static_cast<double>(to->x), static_cast<double>(to->y));
  return 0;
}
constexpr int kCurveSteps = 4;
int ConicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
  auto* f = static_cast<Flattener*>(user);
  // The start is copied out because each Add in the loop overwrites lastX and lastY.
  const double x0 = f->lastX, y0 = f->lastY;
  // Counting starts at 1 since the start point is already in the figure; the last step has t = 1
  // and lands exactly on the end point.
  for (int i = 1; i <= kCurveSteps; ++i) {
    const double t = static_cast<double>(i) / kCurveSteps, u = 1 - t;
    f->Add(u * u * x0 + 2 * u * t * static_cast<double>(c->x) + t * t * static_cast<double>(to->x),
           u * u * y0 + 2 * u * t * static_cast<double>(c->y) + t * t * static_cast<double>(to->y));
  }
  return 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* f = static_cast<Flattener*>(user);
  const double x0 = f->lastX, y0 = f->lastY;
  for (int i = 1; i <= kCurveSteps; ++i) {
    const double t = static_cast<double>(i) / kCurveSteps, u = 1 - t;
    f->Add(u * u * u * x0 + 3 * u * u * t * static_cast<double>(c1->x) + 3 * u * t * t * static_cast<double>(c2->x) +
               t * t * t * static_cast<double>(to->x),
           u * u * u * y0 + 3 * u * u * t * static_cast<double>(c1->y) + 3 * u * t * t * static_cast<double>(c2->y) +
               t * t * t * static_cast<double>(to->y));
  }
  return 0;
}

}  // namespace

// The width is the plain sum of whole-pixel advances, without kerning, and ignores the escapement.
// Empty text has width 0 but still the full cell height.
bool LogFontExtent(const LOGFONTW& lf, const std::u16string& text, SIZE* out) {
  Sized sized;
  if (!SizeFor(lf, &sized)) return false;
  LONG width = 0;
  for (char32_t c : Points(text)) width += MetricsOf(sized.face->face, c).advance;
  *out = SIZE{width, sized.ascent + sized.descent};
  return true;
}

// The array must have room for last - first + 1 entries. The third width is whatever the advance
// leaves after a and b, and is negative when ink reaches past the advance.
bool LogFontAbc(const LOGFONTW& lf, UINT first, UINT last, ABC* out) {
  Sized sized;
  if (!SizeFor(lf, &sized)) return false;
  for (UINT c = first; c <= last; ++c) {
    const Metrics m = MetricsOf(sized.face->face, c);
    out[c - first] = ABC{m.a, static_cast<UINT>(m.b), m.advance - m.a - m.b};
  }
  return true;
}

bool LogFontTextOut(HDC hdc, const LOGFONTW& lf, int x, int y, const std::u16string& text, const RECT* limit,
                    const INT* dx) {
  DcView v;
  if (!ViewOf(hdc, &v)) return false;
  Sized sized;
  if (!SizeFor(lf, &sized)) return false;
  FT_Face ft = sized.face->face;
  const std::u32string pts = Points(text);
  // All steps are measured before the drawing transform is set, because MetricsOf clears the
  // transform and reuses the face's one glyph slot.
  std::vector<int> steps;
  int total = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    steps.push_back(dx ? dx[i] : MetricsOf(ft, pts[i]).advance);
    total += steps.back();
  }
  double c = 1, s = 0;
  FT_Matrix m = MatrixOf(lf, sized.face->synthItalic, &c, &s);
  // A synthesised italic counts as turned even at escapement 0, since it too needs the matrix.
  const bool turned = lf.lfEscapement % 3600 != 0 || sized.face->synthItalic;
  // The baseline's start: the cell's top left moved down by the ascent,
  // turned with the text (device y grows downwards).
  const double bx = x + sized.ascent * s, by = y + sized.ascent * c;
  const FT_Int32 load = turned ? (FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) : (FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP);

  DcPath* path = PathOf(hdc);
  // Recording draws nothing: the figures stay in logical coordinates, without the DC's origin or
  // clip, and the background mode and the limit play no part.
  if (path && path->recording) {
    FT_Set_Transform(ft, &m, nullptr);
    double pen = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
      if (FT_Load_Glyph(ft, FT_Get_Char_Index(ft, pts[i]), load) == 0 &&
          ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        Flattener fl{&path->figures, bx + pen * c, by - pen * s};
        // The two zeros are shift and delta, which leave the coordinates in the 64ths that
        // Flattener::Add divides by.
        const FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
        FT_Outline_Decompose(&ft->glyph->outline, &funcs, &fl);
      }
      // The pen moves on even when a glyph gave no outline, so the later ones keep their places.
      pen += steps[i];
    }
    // The face is shared through the cache, so no matrix may be left on it.
    FT_Set_Transform(ft, nullptr, nullptr);
    return true;
  }

  // Lives to the end of the function, so it spans both the background fill and the glyph blending.
  DibTouch touch(v.target, true);
  RECT clip = v.clip;
  if (limit) {
    // The limit is in logical coordinates and the clip in device ones, hence the origin. It can
    // only shrink the clip; if the two do not meet, the clip is empty and no glyph pixel passes
    // the test below.
    clip.left = std::max(clip.left, limit->left + v.origin.x);
    clip.top = std::max(clip.top, limit->top + v.origin.y);
    clip.right = std::min(clip.right, limit->right + v.origin.x);
    clip.bottom = std::min(clip.bottom, limit->bottom + v.origin.y);
  }
  if (v.bkMode == OPAQUE) {
    // The cell, turned with the text.
    const double h = sized.ascent + sized.descent;
    PathFigure cell;
    cell.closed = true;
    const double corners[4][2] = {{0, 0}, {static_cast<double>(total), 0}, {static_cast<double>(total), h}, {0, h}};
    for (const auto& p : corners) {
      // The same turn as the baseline's: at escapement 900 the corner (total, 0) comes out at x, y
      // - total, straight above the start.
      cell.xy.push_back(v.origin.x + x + p[0] * c + p[1] * s);
      cell.xy.push_back(v.origin.y + y - p[0] * s + p[1] * c);
    }
    // A copy carries the narrowed clip, so the background is held to the limit just as the glyphs
    // are.
    DcView bounded = v;
    bounded.clip = clip;
    FillFiguresDevice(bounded, {cell}, Pixel(v.back));
  }
  const uint32_t fg = Pixel(v.text);
  v.target->Changing(clip);
  FT_Set_Transform(ft, turned ? &m : nullptr, nullptr);
  double pen = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const double gx = bx + pen * c, gy = by - pen * s;
    // Stepped before the load can fail, so a missing glyph leaves a gap instead of pulling the
    // rest of the text back.
    pen += steps[i];
    if (FT_Load_Glyph(ft, FT_Get_Char_Index(ft, pts[i]), load) != 0) continue;
    if (FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
    const FT_Bitmap& b = ft->glyph->bitmap;
    // Each glyph's position is rounded from the exact pen place, so rounding errors do not add up
    // along turned text. bitmap_top counts upwards from the baseline and is therefore subtracted.
    const int left = static_cast<int>(std::lround(gx)) + v.origin.x + ft->glyph->bitmap_left;
    const int top = static_cast<int>(std::lround(gy)) + v.origin.y - ft->glyph->bitmap_top;
    for (unsigned row = 0; row < b.rows; ++row)
      for (unsigned col = 0; col < b.width; ++col) {
        // Rows are pitch bytes apart, which may be more than the width. The value is the coverage
        // from 0 to 255 and becomes the blending weight.
        const unsigned a = b.buffer[static_cast<long>(row) * b.pitch + col];
        const int px = left + static_cast<int>(col), py = top + static_cast<int>(row);
        // This test is also what keeps the index below within the surface, so it relies on the
        // view's clip lying inside the target.
        if (!a || px < clip.left || px >= clip.right || py < clip.top || py >= clip.bottom) continue;
        uint32_t& p = v.target->pixels[static_cast<size_t>(py) * static_cast<size_t>(v.target->width) +
                                       static_cast<size_t>(px)];
        p = BlendPixel(fg, p, a);
      }
  }
  FT_Set_Transform(ft, nullptr, nullptr);
  return true;
}

}  // namespace winsys

using namespace winsys;

WINUSERAPI BOOL GetCharABCWidthsW(HDC hdc, UINT first, UINT last, ABC* out) {
  LOGFONTW lf;
  // The span check limits one call to 65536 characters, and comparing last with first beforehand
  // keeps the unsigned difference from wrapping.
  if (!IsDc(hdc) || !out || last < first || last - first > 0xFFFF) {
    SetLastError(IsDc(hdc) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!DcLogFont(hdc, &lf)) FontLogOf(GetCurrentObject(hdc, OBJ_FONT), &lf);
  return LogFontAbc(lf, first, last, out) ? TRUE : FALSE;
}
