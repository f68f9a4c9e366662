// Font selection of text output: which form the printer gets the text in
// (device text, outlines or glyph bitmaps), decided from the font's
// embedding rights, its names and the string, and the font-select records
// (80 and 86) that the device's font-select cache lets through once per font.
#include <cstdio>
#include <cstring>
#include <string>

#include "render/device/pdev.h"
#include "render/draw/text_glyph_cache.h"
#include "render/draw/text_math.h"
#include "render/draw/text_output.h"
#include "render/stream/display_list.h"
#include "win/kernel.h"
#include "win/nls.h"

namespace {

// Embedding rights of IFIMETRICS.fsType.
constexpr USHORT kReadOnlyEmbed = FM_READONLY_EMBED;
constexpr USHORT kEditableEmbed = FM_EDITABLE_EMBED;

// The full-width letters "ＤＦＧ" in code page 932: fonts of external characters.
constexpr char kDfgPrefix[] = "\x82\x63\x82\x65\x82\x66";
// The four resident faces in code page 932.
constexpr const char* kResidentFaces[] = {"\x96\xbe\x92\xa9", "\xba\xde\xbc\xaf\xb8", "@\x96\xbe\x92\xa9",
                                          "@\xba\xde\xbc\xaf\xb8"};

// A name of the metrics record: the UTF-16 text at its offset, at most 128 units.
struct Name {
  WCHAR text[kTextNameUnits + 1];
  size_t units;
};

Name ReadName(const IFIMETRICS* pifi, PTRDIFF offset) {
  Name n{};
  if (offset <= 0 || static_cast<ULONG>(offset) >= pifi->cjThis) return n;
  const BYTE* p = reinterpret_cast<const BYTE*>(pifi) + offset;
  const size_t room = (pifi->cjThis - static_cast<ULONG>(offset)) / sizeof(WCHAR);
  while (n.units < kTextNameUnits && n.units < room) {
    WCHAR c;
    memcpy(&c, p + n.units * sizeof(WCHAR), sizeof c);
    if (!c) break;
    n.text[n.units++] = c;
  }
  return n;
}

bool Contains(const Name& n, const char16_t* what) {
  const size_t k = std::char_traits<char16_t>::length(what);
  for (size_t i = 0; i + k <= n.units; ++i)
    if (memcmp(n.text + i, what, k * sizeof(WCHAR)) == 0) return true;
  return false;
}

bool AllDigits(const Name& n) {
  if (!n.units) return false;
  for (size_t i = 0; i < n.units; ++i)
    if (n.text[i] < u'0' || n.text[i] > u'9') return false;
  return true;
}

void Convert(char (&dst)[kTextNameBytes], const Name& n) {
  memset(dst, 0, sizeof dst);
  TextToMultiByte(dst, sizeof dst - 1, n.text, n.units * sizeof(WCHAR), SHIFTJIS_CHARSET);
}

bool IsEudc(const char* name) { return strcmp(name, "EUDC") == 0; }

bool IsResident(const char* name) {
  for (const char* f : kResidentFaces)
    if (strcmp(name, f) == 0) return true;
  return false;
}

// A lead byte of a two-byte character in code page 932.
bool IsLeadByte(BYTE b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Appends the external-character suffix to a name, shortening the name by
// whole characters when both would not fit its field with a terminating zero.
void AppendSuffix(char (&name)[kTextNameBytes], const char* suffix) {
  const size_t room = kTextNameBytes - 1 - strlen(suffix);
  size_t keep = 0;
  while (name[keep]) {
    const size_t step = IsLeadByte(static_cast<BYTE>(name[keep])) && name[keep + 1] ? 2 : 1;
    if (keep + step > room) break;
    keep += step;
  }
  memset(name + keep, 0, kTextNameBytes - keep);
  memcpy(name + keep, suffix, strlen(suffix));
}

bool Mirrored(const XFORML& m) {
  const LONG a = MathScale(m.eM11, 5000), d = MathScale(m.eM22, 5000);
  return (a < 0 && d > 0) || (a > 0 && d < 0);
}

// The flags of records 80 and 86.
WORD FontFlags(const FontSelect& sel) {
  WORD f = 0;
  if (sel.italic) f |= 0x0001;
  if (sel.bold) f |= 0x0002;
  if (sel.bold2) f |= 0x0020;
  if (sel.method == kTextMethodDevice) f |= 0x0008;
  if (sel.method == kTextMethodOutline) f |= 0x0200;
  if (sel.textType == kTextGlyphIndices) f |= 0x0010;
  if (sel.reserved) f |= 0x0040;
  if (sel.vertical) f |= 0x0080;
  if (sel.method != kTextMethodDevice) f |= 0x2000;
  return f;
}

// The fields both selections share: simulations, direction, weight, sizes,
// character set, pitch, default character and leading.
void FillCommon(STROBJ* pstro, FONTOBJ* pfo, IFIMETRICS* pifi, const TextMetrics& tm, FontSelect* sel) {
  sel->italic = (pfo->flFontType & FO_SIM_ITALIC) ? 1 : 0;
  sel->bold = (pfo->flFontType & FO_SIM_BOLD) ? 1 : 0;
  sel->bold2 = sel->bold;
  sel->reserved = 0;
  sel->vertical = (pstro->flAccel & SO_VERTICAL) ? 1 : 0;
  sel->weight = pifi->usWinWeight;
  sel->escapement = MathEscapement(tm.m.eM11, tm.m.eM12);
  sel->emWidth = static_cast<WORD>(tm.emWidth);
  sel->emHeight = static_cast<WORD>(tm.emHeight);
  sel->internalLeading = static_cast<WORD>(tm.internalLeading);
  sel->charSet = pifi->jWinCharSet;
  sel->pitchAndFamily = pifi->jWinPitchAndFamily;
  sel->defaultChar = pifi->wcDefaultChar;
  sel->textType = (pstro->flAccel & SO_GLYPHINDEX_TEXTOUT) ? kTextGlyphIndices : kTextChars;
}

// Sends the selection unless the printer holds this font for this text type.
BOOL SendSelect(Pdev* pdev, FONTOBJ* pfo, const FontSelect& sel, bool download) {
  FontSelectCache& c = pdev->fontSelect;
  if (c.valid && c.fontId == pfo->iUniq && c.kind == sel.textType) return TRUE;
  c.valid = 1;
  c.fontId = pfo->iUniq;
  c.kind = sel.textType;
  DlFontSelect r{};
  r.charSet = sel.charSet;
  r.pitchAndFamily = sel.pitchAndFamily;
  r.flags = FontFlags(sel);
  r.weight = sel.weight;
  r.escapement = sel.escapement;
  r.emWidth = sel.emWidth;
  r.emHeight = sel.emHeight;
  r.internalLeading = sel.internalLeading;
  r.defaultChar = sel.defaultChar;
  r.face = sel.face;
  r.faceCapacity = sizeof sel.face;
  BYTE* rec = download ? DlPutDownloadFontSelect(&pdev->stream, r) : DlPutFontSelect(&pdev->stream, r);
  if (!rec) {
    c.valid = 0;  // the printer did not get it
    return FALSE;
  }
  return TRUE;
}

// The name rules both names share: "EUDC", the full-width prefix and "外字".
BYTE NameRules(BYTE method, const char* mb, const Name& n, bool gaiji) {
  if (IsEudc(mb)) {
    if (gaiji) method = kTextMethodOutline;
    else if (method == kTextMethodOutline) method = kTextMethodDevice;
  }
  if (method != kTextMethodOutline && strncmp(mb, kDfgPrefix, sizeof kDfgPrefix - 1) == 0)
    method = kTextMethodOutline;
  if (gaiji && Contains(n, u"外字")) method = kTextMethodOutline;
  return method;
}

}  // namespace

DWORD TextToMultiByte(char* dst, size_t dstSize, const WCHAR* src, size_t srcBytes, BYTE charSet) {
  (void)charSet;  // every caller asks for Shift-JIS: the system's ANSI code page
  if (!dst || !src) return 0;
  DWORD out = 0;
  for (size_t i = 0; i < srcBytes / sizeof(WCHAR); ++i) {
    WCHAR c = src[i];
    if (c < 0x81) {
      if (out + 1 > dstSize) break;
      dst[out++] = static_cast<char>(c);
      continue;
    }
    CHAR buf[2];
    ULONG n = 0;
    EngUnicodeToMultiByteN(buf, sizeof buf, &n, &c, sizeof c);
    if (n == 0 || out + n > dstSize) break;
    memcpy(dst + out, buf, n);
    out += n;
  }
  return out;
}

BOOL TextSimpleOutput(const Pdev* pdev) {
  return pdev->printMethod == 5 || pdev->apiUse || pdev->previewReady;
}

BOOL TextSelectFont(Pdev* pdev, STROBJ* pstro, FONTOBJ* pfo, IFIMETRICS* pifi, const TextMetrics& tm,
                    FontSelect* sel) {
  memset(sel, 0, sizeof *sel);
  FillCommon(pstro, pfo, pifi, tm, sel);
  const bool gaiji = pdev->gaiji != 0;
  const bool vista = pdev->osVersion.dwMajorVersion >= 6;

  BYTE method = kTextMethodDevice;
  if (vista ? (pifi->fsType & kReadOnlyEmbed) : (pifi->fsType & (kReadOnlyEmbed | kEditableEmbed)))
    method = kTextMethodOutline;
  if (Mirrored(tm.m)) method = kTextMethodOutline;

  const Name family = ReadName(pifi, pifi->dpwszFamilyName);
  const Name face = ReadName(pifi, pifi->dpwszFaceName);
  Convert(sel->family, family);
  Convert(sel->face, face);

  method = NameRules(method, sel->family, family, gaiji);
  if (method != kTextMethodOutline) {
    const bool tmp = Contains(family, u".tmp") || Contains(family, u".TMP");
    if (tmp || (vista && (Contains(family, u"___") || AllDigits(family)))) method = kTextMethodOutline;
  }
  method = NameRules(method, sel->face, face, gaiji);
  if (TextSimpleOutput(pdev) && method != kTextMethodOutline &&
      (Contains(face, u".tmp") || Contains(face, u".TMP")))
    method = kTextMethodOutline;

  if (sel->textType == kTextGlyphIndices) method = kTextMethodOutline;

  if (gaiji) {
    bool external = IsEudc(sel->family) || IsEudc(sel->face);
    for (ULONG i = 0; !external && pstro->pwszOrg && i < pstro->cGlyphs; ++i)
      external = pstro->pwszOrg[i] >= 0xE000 && pstro->pwszOrg[i] <= 0xF8FF;
    if (external) {
      method = kTextMethodOutline;
      sel->external = 1;
    }
  }
  sel->method = method;

  if (sel->external && method == kTextMethodOutline) {
    // Each call of external characters names its own font: the printer must
    // not take the glyphs of another call for these.
    char suffix[16];
    snprintf(suffix, sizeof suffix, "_%x", pfo->iUniq);
    AppendSuffix(sel->family, suffix);
    AppendSuffix(sel->face, suffix);
    pdev->fontSelect.valid = 0;
    const BOOL ok = SendSelect(pdev, pfo, *sel, false);
    pdev->fontSelect.valid = 0;
    return ok;
  }
  return SendSelect(pdev, pfo, *sel, false);
}

BOOL TextSelectFontBitmap(Pdev* pdev, STROBJ* pstro, FONTOBJ* pfo, IFIMETRICS* pifi, const TextMetrics& tm,
                          FontSelect* sel) {
  memset(sel, 0, sizeof *sel);
  FillCommon(pstro, pfo, pifi, tm, sel);
  Convert(sel->family, ReadName(pifi, pifi->dpwszFamilyName));
  Convert(sel->face, ReadName(pifi, pifi->dpwszFaceName));
  sel->method = IsResident(sel->family) || IsResident(sel->face) ? kTextMethodDevice : kTextMethodBitmap;
  return SendSelect(pdev, pfo, *sel, sel->method == kTextMethodBitmap);
}
