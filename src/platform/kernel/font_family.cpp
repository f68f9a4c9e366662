// GetFontFamilyTypeW (win/font_family.h): one family's font type from the
// fontconfig list, for libraries that do not link the window system.
#include "win/font_family.h"

#include <fontconfig/fontconfig.h>

#include <string>

#include "internal/plat_internal.h"

namespace {

// A UTF-8 name with its ASCII letters in lower case, the form names are
// compared in.
std::string FoldedAscii(std::string out) {
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

WINBASEAPI LONG GetFontFamilyTypeW(LPCWSTR family) {
  if (family == nullptr || family[0] == 0) return -1;
  const std::string want = FoldedAscii(plat::ToUtf8(family));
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
