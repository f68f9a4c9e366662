// Text of the stand-in graphics engine: a font behind a FONTOBJ (a
// synthetic one with deterministic glyph bitmaps and outlines, or a real
// font file rasterised by FreeType), a laid-out run of
// glyphs behind a STROBJ, their services (FONTOBJ_*, STROBJ_*), and
// EngTextOut, which paints the glyph bitmaps into an engine bitmap.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <atomic>
#include <map>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include "ddi/ddi_internal.h"
#include "win/kernel.h"

namespace ddi {

namespace {
// Design metrics of the synthetic font, in units of 1/1000 em.
constexpr LONG kUnitsPerEm = 1000;
// Ascent and descent add up to kUnitsPerEm, so a synthetic cell is exactly one em high.
constexpr LONG kAscent = 800;
constexpr LONG kDescent = 200;
constexpr LONG kFixedAdvance = 600;

// A function static is built on first use, so a Font created during static initialisation
// elsewhere still finds a live registry. FontOf consults it before casting a FONTOBJ back to its
// Impl.
Registry& FontRegistry() {
  static Registry r;
  return r;
}
Registry& RunRegistry() {
  static Registry r;
  return r;
}

// Font ids are unique in the process, as the engine's are: a driver keys
// its caches by them.
ULONG NextUniq() {
  // Atomic, so two fonts changed on different threads cannot draw the same id. Counting starts at
  // 1.
  static std::atomic<ULONG> next{1};
  return next++;
}

// Converts 1/1000 em units to pixels, rounding to nearest for positive values: 600 units at em 16
// give (9600 + 500) / 1000 = 10. The product is taken in 64 bits so that a large em does not
// overflow LONG.
LONG Scale(LONG units, LONG em) { return static_cast<LONG>((static_cast<int64_t>(units) * em + kUnitsPerEm / 2) / kUnitsPerEm); }
// Advance width in design units. A proportional font derives it from the handle, from 400 to 1000
// in steps of 100, so widths differ yet repeat from run to run: handle 65 gives 65 % 7 = 2, hence
// 600.
LONG Units(HGLYPH hg, bool fixed) { return fixed ? kFixedAdvance : 400 + static_cast<LONG>(hg % 7) * 100; }
}  // namespace

// State behind a Font. Drivers hold a pointer to fo and FontOf casts it back to Impl, which works
// only while fo stays the first member.
struct Font::Impl {
  FONTOBJ fo{};  // first
  LONG em = 16;
  bool fixed = false;
  std::u16string face = u"TestSans";
  // Holds a raw byte block because the names trail the record. Replacing the vector invalidates
  // pointers that Ifi() gave out earlier.
  std::vector<BYTE> ifi;  // IFIMETRICS followed by the names
  Xform xform;
  struct Glyph {
    // Bitmap and outline are each built on the first request for that mode and then kept. def is
    // the record whose address FONTOBJ_cGetGlyphs hands out, so it has to live as long as the
    // cached glyph.
    std::vector<BYTE> bits;  // GLYPHBITS
    GLYPHDEF def{};
    std::unique_ptr<PathBuilder> path;
  };
  // Cache by handle. Map nodes do not move, so a Glyph pointer survives the insertion of other
  // glyphs and dies when the map is cleared.
  std::map<HGLYPH, Glyph> glyphs;
  // A real font file (FreeType), when set.
  FT_Library lib = nullptr;
  // Non-null selects the FreeType path in GlyphOf and Advance.
  FT_Face ft = nullptr;
  // In degrees, counter-clockwise on the page. Metrics and advances stay unturned; the turn is
  // applied to glyph shapes, the transform and run positions.
  LONG angle = 0;
  std::u16string family;  // empty: the face name
  // A resident device font (SetDeviceFont): characters -> glyph handles,
  // and each handle's advance in 28.4.
  bool resident = false;
  std::map<char16_t, HGLYPH> device_glyphs;
  std::map<HGLYPH, LONG> device_advances;

  ~Impl() { DropFile(); }
  // The face goes before its library, because FT_Done_FreeType also destroys the faces that belong
  // to it. Nulling both makes a second call harmless and switches the font off the FreeType path.
  void DropFile() {
    if (ft) FT_Done_Face(ft);
    if (lib) FT_Done_FreeType(lib);
    ft = nullptr;
    lib = nullptr;
  }
  IFIMETRICS* Ifi() { return reinterpret_cast<IFIMETRICS*>(ifi.data()); }
  void Rebuild();
  Glyph* GlyphOf(HGLYPH hg, ULONG mode);
  Glyph* FileGlyphOf(HGLYPH hg, ULONG mode);
  LONG FileAdvance(HGLYPH hg) const;
  void FileMetrics(IFIMETRICS* m) const;
  void SetTransform() const;
};

// Lays out the metrics record and its names: family, style, face, unique
// name, each a terminated UTF-16 string at its dpwsz offset.
void Font::Impl::Rebuild() {
  // Works on a copy of the old record, since the block it came from is replaced at the end.
  IFIMETRICS m{};
  if (ifi.size() >= sizeof(IFIMETRICS)) memcpy(&m, ifi.data(), sizeof m);  // keep settings made by tests
  const std::u16string fam = family.empty() ? face : family;
  const std::u16string names[4] = {fam, u"Regular", face, face + u" Regular"};
  // Rounds the record size up to a multiple of 4; the first name starts there.
  size_t at = (sizeof(IFIMETRICS) + 3) / 4 * 4;
  std::vector<BYTE> block(at);
  // Same order as names[], as the loop pairs them by index.
  PTRDIFF* slots[4] = {&m.dpwszFamilyName, &m.dpwszStyleName, &m.dpwszFaceName, &m.dpwszUniqueName};
  for (int i = 0; i < 4; ++i) {
    *slots[i] = static_cast<PTRDIFF>(block.size());
    // Counts the terminator, at two bytes per character: "Regular" takes (7 + 1) * 2 = 16 bytes.
    const size_t bytes = (names[i].size() + 1) * 2;
    block.resize(block.size() + bytes, 0);
    memcpy(block.data() + block.size() - bytes, names[i].c_str(), bytes);
  }
  m.cjThis = static_cast<ULONG>(block.size());
  // A zero em size marks a record not filled in yet. Records from a font file or a driver, or ones
  // already set up, have a nonzero value and keep their own numbers.
  if (!m.fwdUnitsPerEm) {
    m.fwdUnitsPerEm = kUnitsPerEm;
    m.fwdWinAscender = kAscent;
    m.fwdWinDescender = kDescent;
    m.fwdAveCharWidth = kFixedAdvance;
    m.fwdMaxCharInc = 1000;
    m.fwdUnderscoreSize = 50;
    m.fwdUnderscorePosition = -100;
    m.fwdStrikeoutSize = 50;
    m.fwdStrikeoutPosition = 300;
    m.usWinWeight = 400;
    m.wcFirstChar = 0x20;
    m.wcLastChar = 0xFFFD;
    m.wcDefaultChar = '?';
    m.wcBreakChar = ' ';
    m.chFirstChar = 0x20;
    m.chLastChar = 0xFF;
    m.chDefaultChar = '?';
    m.chBreakChar = ' ';
    m.rclFontBox = RECTL{0, kAscent, 1000, -kDescent};
  }
  // Keeps the family in the high nibble and rewrites the pitch in the low bits: 1 for fixed, 2 for
  // variable.
  m.jWinPitchAndFamily = static_cast<BYTE>((m.jWinPitchAndFamily & 0xF0) | (fixed ? 1 : 2));
  // Copied in last, once the name offsets and cjThis are final.
  memcpy(block.data(), &m, sizeof m);
  ifi = std::move(block);
  fo.cxMax = static_cast<ULONG>(Scale(1000, em));
  glyphs.clear();  // sizes changed
}

// Returns the cached glyph, building the requested form if it is missing. The synthetic bitmap is
// a one-pixel frame around the cell with the handle's bits along the middle row, so different
// characters can be told apart in the output. The mode must be FO_GLYPHBITS or FO_PATHOBJ, which
// FONTOBJ_cGetGlyphs checks first.
Font::Impl::Glyph* Font::Impl::GlyphOf(HGLYPH hg, ULONG mode) {
  if (ft) return FileGlyphOf(hg, mode);
  Glyph& g = glyphs[hg];
  // At least one pixel each way, so that a tiny em still gives a bitmap and the frame loops stay
  // inside it.
  const LONG w = std::max<LONG>(1, Scale(Units(hg, fixed), em));
  const LONG h = std::max<LONG>(1, em);
  const LONG ascent = Scale(kAscent, em);
  if (mode == FO_GLYPHBITS && g.bits.empty()) {
    // Rows are padded to whole bytes, not to words: a width of 10 takes 2 bytes.
    const LONG row = (w + 7) / 8;
    g.bits.assign(offsetof(GLYPHBITS, aj) + static_cast<size_t>(row) * h, 0);
    auto* gb = reinterpret_cast<GLYPHBITS*>(g.bits.data());
    // The origin is the offset from the pen position to the top left pixel, with y growing
    // downwards. At em 16 the ascent is 13, so the rows run from -13 to 2 around the baseline.
    gb->ptlOrigin = POINTL{0, -ascent};
    gb->sizlBitmap = SIZEL{w, h};
    BYTE* aj = g.bits.data() + offsetof(GLYPHBITS, aj);
    // The leftmost pixel is the high bit: x = 10 sets mask 0x20 in byte 1 of the row.
    auto set = [&](LONG x, LONG y) { aj[y * row + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8)); };
    for (LONG x = 0; x < w; ++x) set(x, 0), set(x, h - 1);
    for (LONG y = 0; y < h; ++y) set(0, y), set(w - 1, y);
    // Column x shows bit (x - 1) % 16 of the handle, leaving out the frame columns. Handle 65
    // (binary 1000001) at width 10 sets columns 1 and 7.
    for (LONG x = 1; x + 1 < w; ++x)
      if (hg >> ((x - 1) % 16) & 1) set(x, h / 2);
  }
  if (mode == FO_PATHOBJ && !g.path) {
    g.path = std::make_unique<PathBuilder>();
    // The outline is the same cell as the bitmap, as a plain rectangle without the pattern.
    g.path->MoveTo(Pt(0, -ascent)).LineTo(Pt(w, -ascent)).LineTo(Pt(w, h - ascent)).LineTo(Pt(0, h - ascent)).Close();
  }
  // Set again on each call, because the previous request for this glyph may have been for the
  // other form.
  if (mode == FO_GLYPHBITS) g.def.pgb = reinterpret_cast<GLYPHBITS*>(g.bits.data());
  else g.def.ppo = g.path->Get();
  return &g;
}

// The FreeType transform of the font's size and angle (y up, 16.16).
void Font::Impl::SetTransform() const {
  // FreeType keeps the matrix in the face and applies it in later FT_Load_Glyph calls, so this has
  // to run before the load. At 90 degrees the matrix is {0, -65536, 65536, 0}.
  const double a = angle * M_PI / 180.0;
  FT_Matrix mx{static_cast<FT_Fixed>(std::lround(std::cos(a) * 65536)),
               static_cast<FT_Fixed>(std::lround(-std::sin(a) * 65536)),
               static_cast<FT_Fixed>(std::lround(std::sin(a) * 65536)),
               static_cast<FT_Fixed>(std::lround(std::cos(a) * 65536))};
  FT_Set_Transform(ft, &mx, nullptr);
}

// The metrics record from the file's tables, in its design units.
void Font::Impl::FileMetrics(IFIMETRICS* m) const {
  *m = IFIMETRICS{};
  // Null when the file has no OS/2 table; the fields below then fall back to the face's general
  // values.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
  m->fwdUnitsPerEm = static_cast<FWORD>(ft->units_per_EM);
  m->fwdWinAscender = static_cast<FWORD>(os2 ? os2->usWinAscent : ft->ascender);
  // FreeType's descender is negative below the baseline while the Win descender is a positive
  // distance, hence the sign change. The Mac field below keeps the sign.
  m->fwdWinDescender = static_cast<FWORD>(os2 ? os2->usWinDescent : -ft->descender);
  m->fwdMacAscender = static_cast<FWORD>(ft->ascender);
  m->fwdMacDescender = static_cast<FWORD>(ft->descender);
  m->fwdAveCharWidth = static_cast<FWORD>(os2 ? os2->xAvgCharWidth : ft->max_advance_width / 2);
  m->fwdMaxCharInc = static_cast<FWORD>(ft->max_advance_width);
  m->fwdUnderscoreSize = static_cast<FWORD>(ft->underline_thickness);
  m->fwdUnderscorePosition = static_cast<FWORD>(ft->underline_position);
  m->fwdStrikeoutSize = static_cast<FWORD>(os2 ? os2->yStrikeoutSize : ft->underline_thickness);
  m->fwdStrikeoutPosition = static_cast<FWORD>(os2 ? os2->yStrikeoutPosition : ft->ascender / 3);
  m->usWinWeight = static_cast<USHORT>(os2 ? os2->usWeightClass : 400);
  m->fsType = FT_Get_FSType_Flags(ft);
  m->wcFirstChar = 0x20;
  m->wcLastChar = 0xFFFD;
  m->wcDefaultChar = '?';
  m->wcBreakChar = ' ';
  m->chFirstChar = 0x20;
  m->chLastChar = 0xFF;
  m->chDefaultChar = '?';
  m->chBreakChar = ' ';
  // Top takes yMax and bottom yMin, as design units have y growing upwards.
  m->rclFontBox = RECTL{static_cast<LONG>(ft->bbox.xMin), static_cast<LONG>(ft->bbox.yMax),
                        static_cast<LONG>(ft->bbox.xMax), static_cast<LONG>(ft->bbox.yMin)};
}

// Advance in whole pixels along the unturned baseline. The character code serves as the glyph
// handle for a font file. A glyph that fails to load counts as 0, so the next one lands on the
// same spot.
LONG Font::Impl::FileAdvance(HGLYPH hg) const {
  // Drops the turn, which would otherwise leave only part of the advance in x (nothing at 90
  // degrees). The face stays without a transform afterwards, so FileGlyphOf sets it again.
  FT_Set_Transform(ft, nullptr, nullptr);
  const FT_UInt index = FT_Get_Char_Index(ft, static_cast<FT_ULong>(hg));
  if (FT_Load_Glyph(ft, index, FT_LOAD_DEFAULT) != 0) return 0;
  // 26.6 rounded to whole pixels: 620 (about 9.7) gives 652 >> 6 = 10.
  return static_cast<LONG>((ft->glyph->advance.x + 32) >> 6);
}

namespace {
// FreeType outline points (26.6, y up) as engine points (28.4, y down).
POINTFIX FromFt(const FT_Vector* v) {
  // One pixel is 64 units in 26.6 and 16 in 28.4, hence the division by 4.
  return POINTFIX{static_cast<FIX>(v->x / 4), static_cast<FIX>(-v->y / 4)};
}
// State passed through FT_Outline_Decompose to the callbacks. last is the current point, which
// FreeType does not pass along but the conic conversion needs; open tells whether a contour awaits
// its Close.
struct OutlineSink {
  PathBuilder* path;
  POINTFIX last{};
  bool open = false;
};
int FtMoveTo(const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  // FreeType reports no end of contour, so the start of the next one closes the previous.
  // FileGlyphOf closes the final one.
  if (s->open) s->path->Close();
  s->last = FromFt(to);
  s->path->MoveTo(s->last);
  s->open = true;
  // Zero lets the decomposition go on; a nonzero result would stop it.
  return 0;
}
int FtLineTo(const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  s->last = FromFt(to);
  s->path->LineTo(s->last);
  return 0;
}
int FtConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  // A quadratic segment as the cubic of the same curve.
  auto* s = static_cast<OutlineSink*>(user);
  const POINTFIX c = FromFt(control), e = FromFt(to);
  // Each cubic control point lies two thirds of the way from an end point to the quadratic control
  // point. From (0,0) over (30,60) to (60,0) this gives (20,40) and (40,40).
  const POINTFIX c1{s->last.x + 2 * (c.x - s->last.x) / 3, s->last.y + 2 * (c.y - s->last.y) / 3};
  const POINTFIX c2{e.x + 2 * (c.x - e.x) / 3, e.y + 2 * (c.y - e.y) / 3};
  s->path->BezierTo(c1, c2, e);
  s->last = e;
  return 0;
}
int FtCubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  s->last = FromFt(to);
  s->path->BezierTo(FromFt(c1), FromFt(c2), s->last);
  return 0;
}
}  // namespace

Font::Impl::Glyph* Font::Impl::FileGlyphOf(HGLYPH hg, ULONG mode) {
  Glyph& g = glyphs[hg];
  // Needed on each call, because FileAdvance clears the transform of the shared face.
  SetTransform();
  const FT_UInt index = FT_Get_Char_Index(ft, static_cast<FT_ULong>(hg));
  if (mode == FO_GLYPHBITS && g.bits.empty()) {
    // Renders at one bit per pixel, the high bit leftmost, which is the layout GLYPHBITS needs, so
    // rows can be copied as they are.
    if (FT_Load_Glyph(ft, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) return nullptr;
    const FT_Bitmap& bm = ft->glyph->bitmap;
    const LONG w = static_cast<LONG>(bm.width), h = static_cast<LONG>(bm.rows);
    const LONG row = (w + 7) / 8;
    // A blank glyph such as a space has no rows; it still gets a valid record, with at least one
    // data byte.
    g.bits.assign(offsetof(GLYPHBITS, aj) + static_cast<size_t>(std::max<LONG>(row * h, 1)), 0);
    auto* gb = reinterpret_cast<GLYPHBITS*>(g.bits.data());
    // bitmap_top is measured upwards from the baseline, so it is negated for the engine's downward
    // y.
    gb->ptlOrigin = POINTL{ft->glyph->bitmap_left, -ft->glyph->bitmap_top};
    gb->sizlBitmap = SIZEL{w, h};
    BYTE* aj = g.bits.data() + offsetof(GLYPHBITS, aj);
    // Copied row by row, since FreeType's pitch may include padding and is signed, while the
    // engine's rows are packed to bytes.
    for (LONG y = 0; y < h; ++y) memcpy(aj + y * row, bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch, static_cast<size_t>(row));
  }
  if (mode == FO_PATHOBJ && !g.path) {
    // Asks for the outline even if the file has an embedded bitmap, and without hinting, so the
    // points keep their designed shape.
    if (FT_Load_Glyph(ft, index, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) return nullptr;
    g.path = std::make_unique<PathBuilder>();
    OutlineSink sink{g.path.get()};
    const FT_Outline_Funcs funcs{FtMoveTo, FtLineTo, FtConicTo, FtCubicTo, 0, 0};
    FT_Outline_Decompose(&ft->glyph->outline, &funcs, &sink);
    if (sink.open) g.path->Close();
  }
  if (mode == FO_GLYPHBITS) g.def.pgb = reinterpret_cast<GLYPHBITS*>(g.bits.data());
  else g.def.ppo = g.path->Get();
  return &g;
}

Font::Font() : impl_(new Impl) {
  impl_->fo.flFontType = FO_TYPE_TRUETYPE;
  impl_->fo.iUniq = NextUniq();
  impl_->fo.sizLogResPpi = SIZE{600, 600};
  impl_->Rebuild();
  // Maps design units to pixels: at em 16 the scale is 0.016.
  impl_->xform.Set(XFORML{impl_->em / 1000.0f, 0, 0, impl_->em / 1000.0f, 0, 0});
  FontRegistry().Add(impl_);
}

Font::~Font() {
  // Unregistered before the delete, so that FontOf no longer accepts the address once the memory
  // is gone.
  FontRegistry().Remove(impl_);
  delete impl_;
}

void Font::Set(const std::u16string& face, LONG em_pixels, bool fixed_pitch) {
  if (impl_->ft || impl_->resident) {  // back to the synthetic font: the file's or driver's metrics go
    impl_->DropFile();
    // With the record emptied, Rebuild sees a zero em size and fills in the synthetic metrics
    // again.
    impl_->ifi.clear();
    impl_->family.clear();
  }
  impl_->resident = false;
  impl_->angle = 0;
  impl_->face = face;
  impl_->em = std::max<LONG>(1, em_pixels);
  impl_->fixed = fixed_pitch;
  impl_->fo.ulStyleSize = static_cast<ULONG>(impl_->em);
  // A new id, because drivers that cached glyphs under the old one would go on using the old
  // shapes.
  impl_->fo.iUniq = NextUniq();
  impl_->Rebuild();
  impl_->xform.Set(XFORML{impl_->em / 1000.0f, 0, 0, impl_->em / 1000.0f, 0, 0});
}

// Switches to a font file at the given size and angle. The file is opened and sized through local
// handles first, so a failure returns FALSE and leaves the current font as it was.
BOOL Font::SetFile(const std::string& path, LONG em_pixels, LONG angle) {
  FT_Library lib = nullptr;
  FT_Face ft = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return FALSE;
  // Face index 0 is the first font in the file. A pixel width of 0 means the same as the height.
  if (FT_New_Face(lib, path.c_str(), 0, &ft) != 0 || FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(std::max<LONG>(1, em_pixels))) != 0) {
    if (ft) FT_Done_Face(ft);
    FT_Done_FreeType(lib);
    return FALSE;
  }
  Impl& f = *impl_;
  f.DropFile();
  f.resident = false;
  f.lib = lib;
  f.ft = ft;
  f.em = std::max<LONG>(1, em_pixels);
  f.angle = angle;
  f.fixed = FT_IS_FIXED_WIDTH(ft);
  f.face.assign(ft->family_name, ft->family_name + strlen(ft->family_name));
  f.family.clear();
  IFIMETRICS m;
  f.FileMetrics(&m);
  // Placed in ifi before Rebuild, which keeps these numbers because their em size is nonzero, and
  // appends the names.
  f.ifi.assign(sizeof m, 0);
  memcpy(f.ifi.data(), &m, sizeof m);
  f.fo.ulStyleSize = static_cast<ULONG>(f.em);
  f.fo.iUniq = NextUniq();
  f.Rebuild();
  // Scale from the file's own design units: em 16 with 2048 units per em gives 0.0078125. The sine
  // signs turn the baseline up the page, matching the positions TextRun::Set computes.
  const double a = angle * M_PI / 180.0, s = static_cast<double>(f.em) / ft->units_per_EM;
  f.xform.Set(XFORML{static_cast<FLOATL>(s * std::cos(a)), static_cast<FLOATL>(-s * std::sin(a)),
                     static_cast<FLOATL>(s * std::sin(a)), static_cast<FLOATL>(s * std::cos(a)), 0, 0});
  return TRUE;
}

// An empty argument leaves that name unchanged. Rebuild then lays out the block anew, which also
// drops the cached glyphs and moves the metrics record.
void Font::SetNames(const std::u16string& family, const std::u16string& face) {
  if (!family.empty()) impl_->family = family;
  if (!face.empty()) impl_->face = face;
  impl_->Rebuild();
}

LONG Font::Angle() const { return impl_->angle; }
bool Font::FixedPitch() const { return impl_->fixed; }

// Marks the font as the printer's own; from then on FONTOBJ_cGetGlyphs gives out no glyphs for it.
void Font::SetDevice(ULONG iFace) {
  impl_->fo.iFace = iFace;
  impl_->fo.flFontType = (impl_->fo.flFontType & ~(FO_TYPE_TRUETYPE | FO_TYPE_RASTER)) | FO_TYPE_DEVICE;
}

// Takes over a driver's metrics without Rebuild, so the glyph cache, the id and cxMax are handled
// here. Character mappings are cleared too, so SetDeviceGlyph calls must come after this one.
void Font::SetDeviceFont(ULONG iFace, const IFIMETRICS& metrics, LONG em_pixels, LONG angle) {
  Impl& f = *impl_;
  f.DropFile();
  f.glyphs.clear();
  f.device_glyphs.clear();
  f.device_advances.clear();
  f.resident = true;
  f.em = std::max<LONG>(1, em_pixels);
  f.angle = angle;
  f.fixed = (metrics.jWinPitchAndFamily & 3) == 1;
  // Copies the whole block, names included, so that the dpwsz offsets still hold. The caller's
  // record must really be followed by cjThis bytes in all; a smaller cjThis is raised to the size
  // of the structure.
  const size_t bytes = std::max<size_t>(metrics.cjThis, sizeof(IFIMETRICS));
  f.ifi.assign(bytes, 0);
  memcpy(f.ifi.data(), &metrics, bytes);
  f.fo.ulStyleSize = static_cast<ULONG>(f.em);
  f.fo.iUniq = NextUniq();
  f.fo.cxMax = static_cast<ULONG>(Scale(metrics.fwdMaxCharInc, f.em));
  SetDevice(iFace);
  const double a = angle * M_PI / 180.0;
  const double s = static_cast<double>(f.em) / (metrics.fwdUnitsPerEm > 0 ? metrics.fwdUnitsPerEm : kUnitsPerEm);
  f.xform.Set(XFORML{static_cast<FLOATL>(s * std::cos(a)), static_cast<FLOATL>(-s * std::sin(a)),
                     static_cast<FLOATL>(s * std::sin(a)), static_cast<FLOATL>(s * std::cos(a)), 0, 0});
}

// Several characters may share a handle, but a handle has one advance, so the last call for it
// wins.
void Font::SetDeviceGlyph(char16_t c, HGLYPH hg, LONG advance_fix) {
  impl_->device_glyphs[c] = hg;
  impl_->device_advances[hg] = advance_fix;
}

// A character without a device mapping is its own handle, which is how the synthetic and file
// fonts address their glyphs.
HGLYPH Font::GlyphOf(char16_t c) const {
  auto it = impl_->device_glyphs.find(c);
  return it == impl_->device_glyphs.end() ? c : it->second;
}

void Font::SetFlags(FLONG fl) { impl_->fo.flFontType |= fl; }
void Font::SetXform(const XFORML& m) { impl_->xform.Set(m); }

IFIMETRICS& Font::Metrics() { return *impl_->Ifi(); }
FONTOBJ* Font::Get() { return &impl_->fo; }
LONG Font::Advance(HGLYPH hg) const {
  if (impl_->resident) {
    auto it = impl_->device_advances.find(hg);
    // 28.4 rounded to whole pixels: 168 (10.5) gives 176 >> 4 = 11.
    if (it != impl_->device_advances.end()) return (it->second + 8) >> 4;
    return Scale(reinterpret_cast<const IFIMETRICS*>(impl_->ifi.data())->fwdAveCharWidth, impl_->em);
  }
  if (impl_->ft) return impl_->FileAdvance(hg);
  return Scale(Units(hg, impl_->fixed), impl_->em);
}
LONG Font::Em() const { return impl_->em; }

// State behind a TextRun, with so first for the same cast in RunOf. next is the enumeration cursor
// that STROBJ_vEnumStart resets; batch limits how many positions one STROBJ_bEnum call returns
// when pgp is null.
struct TextRun::Impl {
  STROBJ so{};  // first
  std::u16string text;
  std::vector<GLYPHPOS> pos;
  size_t next = 0;
  ULONG batch = 16;
};

TextRun::TextRun() : impl_(new Impl) { RunRegistry().Add(impl_); }

TextRun::~TextRun() {
  RunRegistry().Remove(impl_);
  delete impl_;
}

// Places each glyph from origin, then derives the flags, the fixed advance and the background box.
// The font is read here and not kept, so a later change to it does not move the glyphs until Set
// is called again.
void TextRun::Set(Font& font, const std::u16string& text, POINTL origin, FLONG accel, bool give_pgp, ULONG batch) {
  Impl& r = *impl_;
  r.text = text;
  r.pos.assign(text.size(), GLYPHPOS{});
  // A batch of 0 would make the enumeration stop with nothing delivered.
  r.batch = batch ? batch : 1;
  r.next = 0;
  const LONG angle = font.Angle();
  // A turned run follows its angle instead, so the vertical layout applies only at angle 0.
  const bool vertical = (accel & SO_VERTICAL) != 0 && angle == 0;
  const bool reversed = (accel & SO_REVERSED) != 0;
  const double ca = std::cos(angle * M_PI / 180.0), sa = std::sin(angle * M_PI / 180.0);
  LONG along = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const HGLYPH hg = font.GlyphOf(text[i]);
    const LONG adv = font.Advance(hg);
    // A reversed run steps back before placing, so the first glyph ends at the origin. Two
    // advances of 10 give offsets -10 and -20.
    if (reversed) along -= adv;
    r.pos[i].hg = hg;
    r.pos[i].pgdf = nullptr;
    if (angle) {  // along the turned baseline (y grows downwards)
      r.pos[i].ptl = POINTL{origin.x + static_cast<LONG>(std::lround(along * ca)),
                            origin.y - static_cast<LONG>(std::lround(along * sa))};
    } else {
      r.pos[i].ptl = vertical ? POINTL{origin.x, origin.y + along} : POINTL{origin.x + along, origin.y};
    }
    if (!reversed) along += adv;
  }
  const IFIMETRICS& m = font.Metrics();
  const LONG upem = m.fwdUnitsPerEm ? m.fwdUnitsPerEm : kUnitsPerEm;
  const LONG ascent = static_cast<LONG>(int64_t{m.fwdWinAscender} * font.Em() / upem);
  const LONG descent = static_cast<LONG>(int64_t{m.fwdWinDescender} * font.Em() / upem);
  // A reversed run ends at a negative offset, so the extent is ordered here to keep the box's left
  // below its right.
  const LONG lo = std::min<LONG>(0, along), hi = std::max<LONG>(0, along);
  r.so.cGlyphs = static_cast<ULONG>(text.size());
  // A turned run is neither horizontal nor vertical, so both flags are removed; otherwise a run
  // that is not vertical is marked horizontal.
  r.so.flAccel = (angle ? accel & ~(SO_VERTICAL | SO_HORIZONTAL) : accel | (vertical ? 0 : SO_HORIZONTAL)) |
                 ((accel & SO_GLYPHINDEX_TEXTOUT) ? 0 : SO_FLAG_DEFAULT_PLACEMENT);
  // A fixed advance only when every glyph has it (a fixed-pitch file may
  // still have half- and full-width glyphs).
  r.so.ulCharInc = 0;
  if (!angle && !text.empty() && font.FixedPitch()) {
    const LONG first = font.Advance(font.GlyphOf(text[0]));
    bool same = true;
    // Compares each advance with the first one, so a single differing glyph leaves ulCharInc at 0.
    for (char16_t c : text) same = same && font.Advance(font.GlyphOf(c)) == first;
    if (same) r.so.ulCharInc = static_cast<ULONG>(first);
  }
  if (angle) {
    // The box of the turned run: the corners of its unturned box, turned.
    LONG l = origin.x, t = origin.y, rr = origin.x, b = origin.y;
    // Along the baseline the box spans lo to hi, across it from the ascent above to the descent
    // below. The origin lies inside, so it can seed the minimum and maximum.
    const LONG xs[2] = {lo, hi}, ys[2] = {-ascent, descent};
    for (LONG u : xs)
      for (LONG v : ys) {
        // At 90 degrees the corner u = 20, v = -12 lands at (origin.x - 12, origin.y - 20): the
        // run climbs the page and its ascent points left.
        const LONG x = origin.x + static_cast<LONG>(std::lround(u * ca + v * sa));
        const LONG y = origin.y + static_cast<LONG>(std::lround(-u * sa + v * ca));
        l = std::min(l, x), rr = std::max(rr, x), t = std::min(t, y), b = std::max(b, y);
      }
    r.so.rclBkGround = RECTL{l, t, rr, b};
  } else {
    // A vertical run is centred on its line, half an em to each side.
    r.so.rclBkGround = vertical ? RECTL{origin.x - font.Em() / 2, origin.y + lo, origin.x + font.Em() / 2, origin.y + hi}
                                : RECTL{origin.x + lo, origin.y - ascent, origin.x + hi, origin.y + descent};
  }
  // These point into the run's own vectors, so they hold until the next Set or the destructor.
  // With give_pgp false the driver has to enumerate the positions in batches.
  r.so.pgp = give_pgp && !r.pos.empty() ? r.pos.data() : nullptr;
  r.so.pwszOrg = r.text.data();
}

STROBJ* TextRun::Get() { return &impl_->so; }

}  // namespace ddi

namespace {
// Compares the address with the registry before the cast, so a FONTOBJ that was not made by Font
// yields null and is not read as an Impl.
ddi::Font::Impl* FontOf(FONTOBJ* pfo) {
  return ddi::FontRegistry().Has(pfo) ? reinterpret_cast<ddi::Font::Impl*>(pfo) : nullptr;
}
ddi::TextRun::Impl* RunOf(STROBJ* pstro) {
  return ddi::RunRegistry().Has(pstro) ? reinterpret_cast<ddi::TextRun::Impl*>(pstro) : nullptr;
}
}  // namespace

WINBASEAPI void STROBJ_vEnumStart(STROBJ* pstro) {
  // A foreign run has no cursor here and is left alone.
  if (ddi::TextRun::Impl* r = RunOf(pstro)) r->next = 0;
}

// TRUE means that more positions follow, so the last batch comes with FALSE and a nonzero count.
// Callers must use the batch before testing the result. With 40 glyphs and a batch of 16, the
// calls give 16 and TRUE, 16 and TRUE, 8 and FALSE.
WINBASEAPI BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos) {
  if (pc) *pc = 0;
  if (ppgpos) *ppgpos = nullptr;
  if (!pstro || !pc || !ppgpos) return FALSE;
  ddi::TextRun::Impl* r = RunOf(pstro);
  if (!r) {  // a foreign run: all at once when it carries its positions
    if (!pstro->pgp) return FALSE;
    *pc = pstro->cGlyphs;
    *ppgpos = pstro->pgp;
    return FALSE;
  }
  const size_t left = r->pos.size() - std::min(r->next, r->pos.size());
  // A run that exposes pgp delivers all that is left in one call; otherwise the batch size
  // applies.
  const size_t n = r->so.pgp ? left : std::min<size_t>(left, r->batch);
  if (n == 0) return FALSE;
  *pc = static_cast<ULONG>(n);
  *ppgpos = &r->pos[r->next];
  // Advanced after the pointer is taken, so the result below tells whether anything remains.
  r->next += n;
  return r->next < r->pos.size() ? TRUE : FALSE;
}

// Returns 1 and the address of the cached GLYPHDEF, or 0 on refusal. The font owns the data, which
// stays valid until its glyphs are cleared, so the caller must not free it.
WINBASEAPI ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
  if (ppvGlyph) *ppvGlyph = nullptr;
  ddi::Font::Impl* f = FontOf(pfo);
  // One glyph per call, as the engine hands them out.
  if (!f || !phg || !ppvGlyph || cGlyph != 1 || (iMode != FO_GLYPHBITS && iMode != FO_PATHOBJ)) return 0;
  if (f->fo.flFontType & FO_TYPE_DEVICE) return 0;  // the printer draws device fonts
  ddi::Font::Impl::Glyph* g = f->GlyphOf(phg[0], iMode);
  *ppvGlyph = &g->def;
  return 1;
}

// Points into the font's live block; calls that change the font or its names replace that block.
WINBASEAPI IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo) {
  ddi::Font::Impl* f = FontOf(pfo);
  return f ? f->Ifi() : nullptr;
}

WINBASEAPI XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
  ddi::Font::Impl* f = FontOf(pfo);
  return f ? f->xform.Get() : nullptr;
}

// Fills the opaque rectangle first, then paints the glyphs over it, so the order matters.
// Positions come through STROBJ_bEnum and bitmaps through FONTOBJ_cGetGlyphs, the same services a
// driver uses.
WINBASEAPI BOOL EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                           RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  if (!pso || !pstro) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ddi::LogCall("EngTextOut glyphs=" + std::to_string(pstro->cGlyphs));
  // A surface without directly reachable pixels in a known format reports success with nothing
  // painted.
  if (pso->iType != STYPE_BITMAP || !pso->pvScan0 || !ddi::FormatBits(pso->iBitmapFormat)) return TRUE;
  const RECTL bounds{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
  if (prclOpaque && pboOpaque) {
    // Normalised first, as the caller's corners may be swapped, then cut to the surface so that
    // SetPixel stays within the bitmap.
    ddi::ForEachClipRect(pco, ddi::Intersect(ddi::Normalize(*prclOpaque), bounds), [&](const RECTL& r) {
      for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
          ddi::SetPixel(pso, x, y, ddi::BrushPixel(pboOpaque, pptlOrg, x, y, pso->iBitmapFormat));
    });
  }
  // Each glyph's set bits take the foreground brush.
  STROBJ_vEnumStart(pstro);
  // Bounds the number of batches, so that a run which keeps reporting more cannot loop forever.
  for (int guard = 0; guard < 1 << 20; ++guard) {
    ULONG c = 0;
    GLYPHPOS* gp = nullptr;
    BOOL more = STROBJ_bEnum(pstro, &c, &gp);
    for (ULONG i = 0; i < c; ++i) {
      void* pv = nullptr;
      HGLYPH hg = gp[i].hg;
      // A refused glyph, such as one from a device font, is skipped and the rest of the run goes
      // on.
      if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, &pv) != 1) continue;
      const GLYPHBITS* gb = static_cast<GLYPHDEF*>(pv)->pgb;
      const LONG row = (gb->sizlBitmap.cx + 7) / 8;
      const BYTE* aj = reinterpret_cast<const BYTE*>(gb) + offsetof(GLYPHBITS, aj);
      // Adds the bitmap's offset to the pen position: y = 100 with an origin of -13 puts the top
      // row at 87.
      const LONG x0 = gp[i].ptl.x + gb->ptlOrigin.x, y0 = gp[i].ptl.y + gb->ptlOrigin.y;
      const RECTL cell{x0, y0, x0 + gb->sizlBitmap.cx, y0 + gb->sizlBitmap.cy};
      // Bits are addressed relative to the cell's corner and not to the clipped rectangle, so a
      // glyph cut at an edge keeps its shape: with x0 = -3, surface column 0 reads bitmap column
      // 3.
      ddi::ForEachClipRect(pco, ddi::Intersect(cell, bounds), [&](const RECTL& r) {
        for (LONG y = r.top; y < r.bottom; ++y)
          for (LONG x = r.left; x < r.right; ++x)
            if (aj[(y - y0) * row + (x - x0) / 8] & (0x80 >> ((x - x0) % 8)))
              ddi::SetPixel(pso, x, y, ddi::BrushPixel(pboFore, pptlOrg, x, y, pso->iBitmapFormat));
      });
    }
    // Tested after painting, because the final batch arrives together with FALSE.
    if (!more) break;
  }
  return TRUE;
}
