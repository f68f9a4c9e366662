// GetFontFamilyTypeW (win/font_family.h): one family's font type from the
// fontconfig list, for libraries that do not link the window system.
#include "win/font_family.h"

#include <fontconfig/fontconfig.h>

#include <string>

namespace {

// UTF-16 folded to lower-case ASCII letters and encoded as UTF-8, the form
// fontconfig's names are compared in.
std::string FoldedUtf8(const char16_t* s) {
  std::string out;
  for (; *s; ++s) {
    char32_t c = *s;
    if (c >= 0xD800 && c < 0xDC00 && s[1] >= 0xDC00 && s[1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[1] - 0xDC00);
      ++s;
    }
    if (c >= u'A' && c <= u'Z') c = c - u'A' + u'a';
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

std::string FoldedAscii(const char* s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

WINBASEAPI LONG GetFontFamilyTypeW(LPCWSTR family) {
  if (family == nullptr || family[0] == 0) return -1;
  const std::string want = FoldedUtf8(family);
  LONG type = -1;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return -1;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetCreate();
  if (pattern != nullptr && objects != nullptr && FcObjectSetAdd(objects, FC_FAMILY) &&
      FcObjectSetAdd(objects, FC_FONTFORMAT) && FcObjectSetAdd(objects, FC_OUTLINE)) {
    if (FcFontSet* set = FcFontList(config, pattern, objects)) {
      for (int i = 0; i < set->nfont; ++i) {
        FcChar8* name = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &name) != FcResultMatch || name == nullptr) continue;
        if (FoldedAscii(reinterpret_cast<const char*>(name)) != want) continue;
        if (type < 0) type = 0;
        FcChar8* format = nullptr;
        FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format);
        FcBool outline = FcFalse;
        FcPatternGetBool(set->fonts[i], FC_OUTLINE, 0, &outline);
        const std::string fmt = format ? reinterpret_cast<const char*>(format) : "";
        if (fmt == "TrueType") type |= 0x4;
        else if (!outline) type |= 0x1;
      }
      FcFontSetDestroy(set);
    }
  }
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return type;
}
