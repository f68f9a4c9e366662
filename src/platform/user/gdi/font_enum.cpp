// EnumFontFamiliesW of the window system (win/fonts.h): the machine's font
// families as fontconfig lists them, one callback per family.
#include <fontconfig/fontconfig.h>

#include <map>
#include <string>

#include "win/fonts.h"

namespace {

// One family: its name and its font type.
struct Family {
  std::u16string name;
  DWORD type = 0;
};

// UTF-8 to UTF-16 (the names fontconfig gives); a malformed byte becomes '?'.
std::u16string Utf16(const char* s) {
  // Each pass of the outer loop takes one lead byte and its continuation bytes, and the
  // terminating zero ends it.
  std::u16string out;
  for (const auto* p = reinterpret_cast<const unsigned char*>(s); *p;) {
    char32_t c = *p;
    // The lead byte tells how many continuation bytes follow, and the mask keeps its payload: C3
    // A9 gives extra 1 and 0xC3 & 0x1F = 3, then 3 << 6 | 0x29 = 0xE9.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (c >= 0x80 && extra == 0) c = u'?', extra = 0;
    else if (extra) c &= 0x3F >> extra;
    ++p;
    for (int i = 0; i < extra; ++i, ++p) {
      // The offending byte is not consumed, so it is read again as the start of the next
      // character. A string cut short stops here as well, because its final zero is no
      // continuation byte, and p never passes the end.
      if ((*p & 0xC0) != 0x80) {
        c = u'?';
        break;
      }
      c = (c << 6) | (*p & 0x3F);
    }
    // Beyond 16 bits a surrogate pair is needed: 0x1F600 less 0x10000 is 0xF600, which splits into
    // D83D and DE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

// Only A to Z are folded, other letters must match exactly. The map keys and the caller's filter
// both go through here, so they must keep using the same folding.
std::u16string Folded(const std::u16string& s) {
  std::u16string f = s;
  for (char16_t& c : f)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return f;
}

// The families of the machine by folded name; a family with a TrueType
// file is a TrueType family.
std::map<std::u16string, Family> ListFamilies() {
  std::map<std::u16string, Family> families;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return families;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetCreate();
  if (pattern != nullptr && objects != nullptr && FcObjectSetAdd(objects, FC_FAMILY) &&
      FcObjectSetAdd(objects, FC_FONTFORMAT) && FcObjectSetAdd(objects, FC_OUTLINE)) {
    // A list entry stands for a distinct mix of family, format and outline flag, so one family can
    // turn up several times and is merged below.
    if (FcFontSet* set = FcFontList(config, pattern, objects)) {
      for (int i = 0; i < set->nfont; ++i) {
        // The strings fetched here belong to the font set, so they are copied before it is
        // destroyed.
        FcChar8* name = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &name) != FcResultMatch || name == nullptr) continue;
        FcChar8* format = nullptr;
        FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format);
        FcBool outline = FcFalse;
        FcPatternGetBool(set->fonts[i], FC_OUTLINE, 0, &outline);
        const std::u16string wide = Utf16(reinterpret_cast<const char*>(name));
        // A face name holds 31 characters, as LOGFONTW's does.
        if (wide.empty() || wide.size() >= LF_FACESIZE) continue;
        // The first spelling met is the one reported, while the type bits gather over all entries
        // of the family. An outline font of another format adds no bit, so its type can stay 0.
        Family& f = families[Folded(wide)];
        if (f.name.empty()) f.name = wide;
        const std::string fmt = format ? reinterpret_cast<const char*>(format) : "";
        if (fmt == "TrueType") f.type |= TRUETYPE_FONTTYPE;
        else if (!outline) f.type |= RASTER_FONTTYPE;
      }
      FcFontSetDestroy(set);
    }
  }
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return families;
}

}  // namespace

WINUSERAPI int EnumFontFamiliesW(HDC, LPCWSTR family, FONTENUMPROCW proc, LPARAM data) {
  if (proc == nullptr) return 0;
  const std::map<std::u16string, Family> families = ListFamilies();
  // Stays 1 when no family matches; otherwise it is what the last callback returned, and a 0 from
  // the callback ends the listing.
  int result = 1;
  for (const auto& [key, f] : families) {
    if (family != nullptr && key != Folded(family)) continue;
    LOGFONTW font{};
    font.lfWeight = 400;
    font.lfCharSet = 1;  // DEFAULT_CHARSET
    // The structure starts zeroed and listed names are shorter than LF_FACESIZE, so a terminator
    // always remains after the copy.
    for (size_t i = 0; i < f.name.size(); ++i) font.lfFaceName[i] = f.name[i];
    TEXTMETRICW metrics{};
    metrics.tmWeight = 400;
    metrics.tmCharSet = 1;
    result = proc(&font, &metrics, f.type, data);
    if (result == 0) break;
  }
  return result;
}
