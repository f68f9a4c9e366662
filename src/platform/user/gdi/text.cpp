// Text in windows: the one UI font (DejaVu Sans at a fixed pixel size, read
// from its Debian path and rasterised by FreeType with hinting, so advances
// are whole pixels and layout is the same on every run), drawn with its
// anti-aliased coverage blended over the surface; measurement and DrawTextW
// layout (alignment, lines, word breaks, end ellipsis, DT_CALCRECT). The
// glyphs the build rendered ahead (ui_glyph_table.h) are taken from its
// table while the machine has the font and FreeType they were made with;
// FreeType is opened only for a glyph the table lacks.
#include <ft2build.h>
#include <sys/stat.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "gdi/ui_glyph_table.h"
#include "internal/gdi_internal.h"
#include "internal/user_internal.h"
#include "plat/winsys.h"
#include "win/kernel.h"

namespace winsys {

namespace {

constexpr const char* kDefaultFontFile = kUiFontFile;
// The second font, for the characters the UI font has no glyph for (the
// full-width forms and ideographs of the double-byte language's texts).
// Without it such a character shows the UI font's box.
constexpr const char* kFallbackFontFile = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
constexpr int kPixelSize = kUiFontPixels;  // em size; a line is 13 pixels, as the dialog base units assume

struct Glyph {
  int left = 0, top = 0, width = 0, rows = 0, advance = 0;
  std::vector<unsigned char> coverage;
};

struct Font {
  std::string file = kDefaultFontFile;
  bool tried = false;
  // The build's glyphs, when they are what FreeType draws on this machine.
  const UiGlyphTable* table = nullptr;
  bool triedFace = false;
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  FT_Face fallback = nullptr;
  bool triedFallback = false;
  int ascent = 0, descent = 0;
  std::map<char32_t, Glyph> glyphs;
  // The glyphs of the first code points (nearly every character of the
  // UI's texts) by their code point, so that each is one look-up; they
  // point into `glyphs`, whose entries stay where they are until cleared.
  static constexpr char32_t kDirect = 256;
  std::array<const Glyph*, kDirect> direct{};
  std::string error;

  void Close() {
    glyphs.clear();
    direct.fill(nullptr);
    if (fallback) FT_Done_Face(fallback);
    fallback = nullptr;
    triedFallback = false;
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
    face = nullptr;
    lib = nullptr;
    table = nullptr;
    triedFace = false;
    tried = false;
  }
  ~Font() { Close(); }
};

Font& F() {
  static Font f;
  return f;
}

bool SameFile(const char* path, const UiFileStamp& s) {
  struct stat st;
  return path[0] && stat(path, &st) == 0 && st.st_size == s.size && st.st_mtim.tv_sec == s.mtimeSec &&
         st.st_mtim.tv_nsec == s.mtimeNsec && static_cast<uint64_t>(st.st_dev) == s.device &&
         static_cast<uint64_t>(st.st_ino) == s.inode;
}

// True when the build's table is what FreeType would draw here: the same
// font file and the same FreeType library file, and no other
// libfreetype.so.6 on LD_LIBRARY_PATH (which dlopen would take first).
bool TableIsCurrent(const std::string& file) {
  const UiGlyphTable& t = kUiGlyphTable;
  if (t.count == 0 || t.pixels != kPixelSize || file != t.fontFile) return false;
  if (!SameFile(t.fontFile, t.font) || !SameFile(t.engineFile, t.engine)) return false;
  if (const char* paths = getenv("LD_LIBRARY_PATH")) {
    std::string all = paths;
    for (size_t start = 0; start <= all.size();) {
      size_t end = all.find(':', start);
      if (end == std::string::npos) end = all.size();
      std::string dir = all.substr(start, end - start);
      struct stat st;
      const std::string lib = (dir.empty() ? std::string(".") : dir) + "/libfreetype.so.6";
      if (stat(lib.c_str(), &st) == 0 && !SameFile(lib.c_str(), t.engine)) return false;
      start = end + 1;
    }
  }
  return true;
}

// Opens the font file with FreeType; false with the error set when it
// cannot be read.
bool OpenFace(Font& f) {
  f.triedFace = true;
  if (FT_Init_FreeType(&f.lib) != 0) {
    f.lib = nullptr;
    f.error = "the font engine could not start";
  } else if (FT_New_Face(f.lib, f.file.c_str(), 0, &f.face) != 0 || FT_Set_Pixel_Sizes(f.face, 0, kPixelSize) != 0) {
    if (f.face) FT_Done_Face(f.face);
    f.face = nullptr;
    f.error = "the UI font \"" + f.file + "\" cannot be read (install fonts-dejavu-core: scripts/setup.sh)";
  } else {
    f.ascent = static_cast<int>(f.face->size->metrics.ascender >> 6);
    f.descent = static_cast<int>(-(f.face->size->metrics.descender >> 6));
  }
  return f.face != nullptr;
}

// Opens the font on first use: the build's table when it is current,
// FreeType otherwise. A missing or unreadable font fails every text call
// with ERROR_FILE_NOT_FOUND and a message naming the file and the package
// that installs it; no other font is tried.
bool Open() {
  Font& f = F();
  if (f.face || f.table) return true;
  if (!f.tried) {
    f.tried = true;
    f.error.clear();
    if (TableIsCurrent(f.file)) {
      f.table = &kUiGlyphTable;
      f.ascent = f.table->ascent;
      f.descent = f.table->descent;
    } else {
      OpenFace(f);
    }
  }
  if (!f.face && !f.table) SetLastError(ERROR_FILE_NOT_FOUND);
  return f.face || f.table;
}

// The table's record of c; null when the table has none.
const UiGlyphRecord* TableGlyph(const UiGlyphTable& t, char32_t c) {
  const UiGlyphRecord* end = t.glyphs + t.count;
  const UiGlyphRecord* r =
      std::lower_bound(t.glyphs, end, c, [](const UiGlyphRecord& g, char32_t code) { return g.code < code; });
  return r != end && r->code == c ? r : nullptr;
}

const Glyph& LoadGlyph(char32_t c) {
  Font& f = F();
  auto it = f.glyphs.find(c);
  if (it != f.glyphs.end()) return it->second;
  Glyph g;
  if (f.table) {
    if (const UiGlyphRecord* r = TableGlyph(*f.table, c)) {
      g.advance = r->advance;
      g.left = r->left;
      g.top = r->top;
      g.width = r->width;
      g.rows = r->rows;
      const unsigned char* from = f.table->coverage + r->coverage;
      g.coverage.assign(from, from + static_cast<size_t>(r->width) * r->rows);
      return f.glyphs.emplace(c, std::move(g)).first->second;
    }
    // A character the table lacks: FreeType, opened now.
    if (!f.face && (f.triedFace || !OpenFace(f))) return f.glyphs.emplace(c, std::move(g)).first->second;
  }
  FT_Face face = f.face;
  FT_UInt index = FT_Get_Char_Index(face, c);
  if (index == 0 && c >= 0x20) {
    // Not in the UI font: the fallback font at the same pixel size, opened
    // on first need; a character neither has keeps the UI font's box.
    if (!f.triedFallback) {
      f.triedFallback = true;
      if (FT_New_Face(f.lib, kFallbackFontFile, 0, &f.fallback) != 0 ||
          FT_Set_Pixel_Sizes(f.fallback, 0, kPixelSize) != 0) {
        if (f.fallback) FT_Done_Face(f.fallback);
        f.fallback = nullptr;
      }
    }
    if (f.fallback) {
      if (FT_UInt other = FT_Get_Char_Index(f.fallback, c)) {
        face = f.fallback;
        index = other;
      }
    }
  }
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0 && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
    FT_GlyphSlot s = face->glyph;
    g.advance = static_cast<int>((s->advance.x + 32) >> 6);
    g.left = s->bitmap_left;
    g.top = s->bitmap_top;
    g.width = static_cast<int>(s->bitmap.width);
    g.rows = static_cast<int>(s->bitmap.rows);
    g.coverage.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.rows));
    for (int y = 0; y < g.rows; ++y)
      for (int x = 0; x < g.width; ++x)
        g.coverage[static_cast<size_t>(y * g.width + x)] = s->bitmap.buffer[y * s->bitmap.pitch + x];
  }
  return f.glyphs.emplace(c, std::move(g)).first->second;
}

const Glyph& GlyphOf(char32_t c) {
  if (c >= Font::kDirect) return LoadGlyph(c);
  const Glyph*& slot = F().direct[c];
  if (slot == nullptr) slot = &LoadGlyph(c);
  return *slot;
}

// The code points of UTF-16 text; a lone surrogate stands for itself.
std::u32string Points(const char16_t* s, size_t n) {
  std::u32string out;
  for (size_t i = 0; i < n; ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    out.push_back(c);
  }
  return out;
}

int Width(const std::u16string& s) {
  int w = 0;
  for (char32_t c : Points(s.data(), s.size())) w += GlyphOf(c).advance;
  return w;
}

// Draws text with its top-left at (x, y) (logical), within `limit` when
// given (logical), using the DC's colours and background mode. The font is
// open.
void Draw(HDC hdc, int x, int y, const std::u16string& text, const RECT* limit, const INT* dx) {
  DcView v;
  if (!ViewOf(hdc, &v)) return;
  DibTouch touch(v.target, true);
  RECT clip = v.clip;
  if (limit) {
    clip.left = std::max(clip.left, limit->left + v.origin.x);
    clip.top = std::max(clip.top, limit->top + v.origin.y);
    clip.right = std::min(clip.right, limit->right + v.origin.x);
    clip.bottom = std::min(clip.bottom, limit->bottom + v.origin.y);
  }
  v.target->Changing(clip);
  Font& f = F();
  std::u32string pts = Points(text.data(), text.size());
  int total = 0;
  for (size_t i = 0; i < pts.size(); ++i) total += dx ? dx[i] : GlyphOf(pts[i]).advance;
  uint32_t fg = Pixel(v.text), bk = Pixel(v.back);
  int ox = x + v.origin.x, oy = y + v.origin.y;
  uint32_t* const pixels = v.target->pixels.data();
  const ptrdiff_t width = v.target->width;
  auto at = [&](int px, int py) -> uint32_t& { return pixels[static_cast<ptrdiff_t>(py) * width + px]; };
  // Each area is cut to the clip once, rather than each pixel tested.
  if (v.bkMode == OPAQUE) {
    const int left = std::max<int>(ox, clip.left), right = std::min<int>(ox + total, clip.right);
    const int bottom = std::min<int>(oy + f.ascent + f.descent, clip.bottom);
    for (int py = std::max<int>(oy, clip.top); py < bottom && left < right; ++py)
      std::fill(&at(left, py), &at(left, py) + (right - left), bk);
  }
  int pen = ox, baseline = oy + f.ascent;
  for (size_t i = 0; i < pts.size(); ++i) {
    const Glyph& g = GlyphOf(pts[i]);
    // The glyph's top left on the surface, and its rows and columns that
    // fall within the clip.
    const int x0 = pen + g.left, y0 = baseline - g.top;
    const int gxStart = std::max<int>(0, clip.left - x0), gxEnd = std::min<int>(g.width, clip.right - x0);
    const int gyEnd = std::min<int>(g.rows, clip.bottom - y0);
    for (int gy = std::max<int>(0, clip.top - y0); gy < gyEnd; ++gy) {
      // The glyph's row and where its column 0 falls on the surface's row.
      const unsigned char* cover = g.coverage.data() + static_cast<size_t>(gy) * static_cast<size_t>(g.width);
      const ptrdiff_t at0 = static_cast<ptrdiff_t>(y0 + gy) * width + x0;
      for (int gx = gxStart; gx < gxEnd; ++gx)
        if (const unsigned a = cover[gx]) pixels[at0 + gx] = BlendPixel(fg, pixels[at0 + gx], a);
    }
    pen += dx ? dx[i] : g.advance;
  }
}

// The text without its '&' prefixes ("&&" is a plain '&').
std::u16string StripPrefixes(const std::u16string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'&' && i + 1 < s.size()) ++i;
    else if (s[i] == u'&') continue;
    out.push_back(s[i]);
  }
  return out;
}

// Breaks a paragraph into lines no wider than `width` at spaces; a word
// wider than the line stands alone on its line.
void WrapInto(const std::u16string& para, int width, std::vector<std::u16string>& lines) {
  size_t start = 0;
  while (true) {
    size_t end = start, lastFit = std::u16string::npos;
    while (end <= para.size()) {
      size_t next = para.find(u' ', end);
      if (next == std::u16string::npos) next = para.size();
      if (Width(para.substr(start, next - start)) > width && lastFit != std::u16string::npos) break;
      lastFit = next;
      if (next == para.size()) break;
      end = next + 1;
    }
    lines.push_back(para.substr(start, lastFit - start));
    if (lastFit >= para.size()) return;
    start = lastFit;
    while (start < para.size() && para[start] == u' ') ++start;
    if (start >= para.size()) return;
  }
}

// The longest start of `line` that fits `width` with "..." after it.
std::u16string Ellipsis(const std::u16string& line, int width) {
  if (Width(line) <= width) return line;
  std::u16string cut = line;
  while (!cut.empty() && Width(cut + u"...") > width) cut.pop_back();
  if (!cut.empty() && cut.back() >= 0xD800 && cut.back() < 0xDC00) cut.pop_back();  // not half a pair
  return cut + u"...";
}

}  // namespace

int LineHeight() { return Open() ? F().ascent + F().descent : 0; }

int DrawText16(HDC hdc, const std::u16string& text, RECT rc, UINT format) {
  return DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &rc, format);
}

}  // namespace winsys

using namespace winsys;

WINUSERAPI void PlatUserSetUiFontFile(const char* path) {
  F().Close();
  F().file = path ? path : kDefaultFontFile;
}

WINUSERAPI const char* PlatUserGdiError() {
  Open();
  return F().error.c_str();
}

WINUSERAPI BOOL PlatUserUiGlyphsFromTable() { return Open() && F().table ? TRUE : FALSE; }

WINUSERAPI BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCWSTR text, UINT count,
                            const INT* dx) {
  DcView v;
  if (!ViewOf(hdc, &v)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!text && count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LOGFONTW lf;
  if (DcLogFont(hdc, &lf)) {
    // A font made from a logical font: its own face, size and turn.
    if (rc && (options & ETO_OPAQUE)) {
      HBRUSH b = CreateSolidBrush(v.back);
      FillRect(hdc, rc, b);
      DeleteObject(b);
    }
    return LogFontTextOut(hdc, lf, x, y, std::u16string(text ? text : u"", count),
                          rc && (options & ETO_CLIPPED) ? rc : nullptr, dx)
               ? TRUE
               : FALSE;
  }
  if (!Open()) return FALSE;
  if (rc && (options & ETO_OPAQUE)) {
    HBRUSH b = CreateSolidBrush(v.back);
    RECT fill = *rc;
    FillRect(hdc, &fill, b);
    DeleteObject(b);
  }
  Draw(hdc, x, y, std::u16string(text ? text : u"", count), rc && (options & ETO_CLIPPED) ? rc : nullptr, dx);
  return TRUE;
}

WINUSERAPI BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) {
  if (count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return ExtTextOutW(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

WINUSERAPI BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* out) {
  DcView v;
  if (!ViewOf(hdc, &v)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!out || count < 0 || (!text && count)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LOGFONTW lf;
  if (DcLogFont(hdc, &lf))
    return LogFontExtent(lf, std::u16string(text ? text : u"", static_cast<size_t>(count)), out) ? TRUE : FALSE;
  if (!Open()) return FALSE;
  *out = SIZE{Width(std::u16string(text ? text : u"", static_cast<size_t>(count))), F().ascent + F().descent};
  return TRUE;
}

// Returns the height of the drawn text measured from the rectangle's top
// (so with DT_VCENTER or DT_BOTTOM it includes the offset), 0 on failure.
WINUSERAPI int DrawTextW(HDC hdc, LPCWSTR text, int count, RECT* rc, UINT format) {
  DcView v;
  if (!ViewOf(hdc, &v)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!text || !rc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!Open()) return 0;
  std::u16string all(text, count < 0 ? std::char_traits<char16_t>::length(text) : static_cast<size_t>(count));
  std::u16string shown = (format & DT_NOPREFIX) ? all : StripPrefixes(all);
  int width = rc->right - rc->left, lineH = F().ascent + F().descent;

  std::vector<std::u16string> lines;
  if (format & DT_SINGLELINE) {
    std::u16string one;
    for (char16_t c : shown)
      if (c != u'\r' && c != u'\n') one.push_back(c);
    lines.push_back(one);
  } else {
    size_t start = 0;
    while (true) {
      size_t nl = shown.find(u'\n', start);
      std::u16string para = shown.substr(start, nl == std::u16string::npos ? std::u16string::npos : nl - start);
      if (!para.empty() && para.back() == u'\r') para.pop_back();
      if (format & DT_WORDBREAK) WrapInto(para, width, lines);
      else lines.push_back(para);
      if (nl == std::u16string::npos) break;
      start = nl + 1;
    }
  }

  if (format & DT_CALCRECT) {
    int widest = 0;
    for (auto& l : lines) widest = std::max(widest, Width(l));
    // A single line keeps its rectangle when it fits; otherwise the
    // rectangle grows to the text, as callers size controls by it.
    rc->right = rc->left + widest;
    rc->bottom = rc->top + lineH * static_cast<int>(lines.size());
    return lineH * static_cast<int>(lines.size());
  }

  if (format & DT_END_ELLIPSIS)
    for (auto& l : lines) l = Ellipsis(l, width);
  if ((format & DT_MODIFYSTRING) && (format & DT_END_ELLIPSIS) && (format & DT_SINGLELINE) && count < 0 &&
      lines[0] != shown) {
    // The caller's buffer holds the text plus four characters.
    auto* out = const_cast<char16_t*>(text);
    std::copy(lines[0].begin(), lines[0].end(), out);
    out[lines[0].size()] = 0;
  }

  int height = lineH * static_cast<int>(lines.size());
  int y = rc->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = rc->top + (rc->bottom - rc->top - lineH) / 2;
    else if (format & DT_BOTTOM) y = rc->bottom - lineH;
  }
  for (auto& l : lines) {
    int w = Width(l), x = rc->left;
    if (format & DT_CENTER) x = rc->left + (width - w) / 2;
    else if (format & DT_RIGHT) x = rc->right - w;
    Draw(hdc, x, y, l, (format & DT_NOCLIP) ? nullptr : rc, nullptr);
    y += lineH;
  }
  return (y - lineH * static_cast<int>(lines.size()) - rc->top) + height;
}
