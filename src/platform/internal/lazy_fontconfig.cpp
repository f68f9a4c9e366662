// fontconfig, opened on first use (see lazy_lib.h): the font list of the
// window system's font enumeration (zemauser only).
#include <fontconfig/fontconfig.h>

#include "lazy_lib.h"

namespace {
// Every shim below passes this function to the macro as LIB, so they share one handle. It is
// called inside the initialiser of each shim's own static pointer, so the library is opened by
// whichever shim runs first.
void* Fontconfig() {
  // The static keeps a null result too: after a failed open there is no second attempt and no
  // second message for the life of the process. The handle is not closed here, because the
  // function pointers the shims hold point into the library.
  static void* const lib = plat_lazy::OpenLibrary("libfontconfig.so.1", "font enumeration");
  return lib;
}
}  // namespace

// The last argument is the answer without the library: here null, as if no configuration could be
// loaded. FcPatternGetString then gives FcResultNoMatch and leaves *s unwritten, so callers must
// check the result before reading it.
PLAT_LAZY_CALL(Fontconfig, FcConfig*, FcInitLoadConfigAndFonts, (), (), nullptr)
PLAT_LAZY_CALL(Fontconfig, void, FcConfigDestroy, (FcConfig * config), (config), )
PLAT_LAZY_CALL(Fontconfig, FcPattern*, FcPatternCreate, (), (), nullptr)
PLAT_LAZY_CALL(Fontconfig, void, FcPatternDestroy, (FcPattern * p), (p), )
PLAT_LAZY_CALL(Fontconfig, FcObjectSet*, FcObjectSetCreate, (), (), nullptr)
PLAT_LAZY_CALL(Fontconfig, FcBool, FcObjectSetAdd, (FcObjectSet * os, const char* object), (os, object), FcFalse)
PLAT_LAZY_CALL(Fontconfig, void, FcObjectSetDestroy, (FcObjectSet * os), (os), )
PLAT_LAZY_CALL(Fontconfig, FcFontSet*, FcFontList, (FcConfig * config, FcPattern* p, FcObjectSet* os),
               (config, p, os), nullptr)
PLAT_LAZY_CALL(Fontconfig, void, FcFontSetDestroy, (FcFontSet * s), (s), )
PLAT_LAZY_CALL(Fontconfig, FcResult, FcPatternGetString, (const FcPattern* p, const char* object, int n, FcChar8** s),
               (p, object, n, s), FcResultNoMatch)
PLAT_LAZY_CALL(Fontconfig, FcResult, FcPatternGetBool, (const FcPattern* p, const char* object, int n, FcBool* b),
               (p, object, n, b), FcResultNoMatch)
// The font of a logical font (the window system's CreateFontIndirectW).
PLAT_LAZY_CALL(Fontconfig, FcBool, FcPatternAddString, (FcPattern * p, const char* object, const FcChar8* s),
               (p, object, s), FcFalse)
PLAT_LAZY_CALL(Fontconfig, FcBool, FcPatternAddInteger, (FcPattern * p, const char* object, int i), (p, object, i),
               FcFalse)
PLAT_LAZY_CALL(Fontconfig, FcResult, FcPatternGetInteger, (const FcPattern* p, const char* object, int n, int* i),
               (p, object, n, i), FcResultNoMatch)
PLAT_LAZY_CALL(Fontconfig, FcBool, FcConfigSubstitute, (FcConfig * config, FcPattern* p, FcMatchKind kind),
               (config, p, kind), FcFalse)
PLAT_LAZY_CALL(Fontconfig, void, FcDefaultSubstitute, (FcPattern * p), (p), )
PLAT_LAZY_CALL(Fontconfig, FcPattern*, FcFontMatch, (FcConfig * config, FcPattern* p, FcResult* result),
               (config, p, result), nullptr)
