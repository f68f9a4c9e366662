// FreeType, opened on first use (see lazy_lib.h): the calls the engine's
// fonts (zemaplat) and the window system's text (zemauser) make. Each of
// those libraries compiles its own copy.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include "lazy_lib.h"

namespace {
void* FreeType() {
  static void* const lib = plat_lazy::OpenLibrary("libfreetype.so.6", "text");
  return lib;
}
// What a call answers when FreeType is missing: the error FreeType gives
// for a font it cannot open, so the caller's own failure path runs.
constexpr FT_Error kMissing = FT_Err_Cannot_Open_Resource;
}  // namespace

PLAT_LAZY_CALL(FreeType, FT_Error, FT_Init_FreeType, (FT_Library * library), (library), kMissing)
PLAT_LAZY_CALL(FreeType, FT_Error, FT_Done_FreeType, (FT_Library library), (library), kMissing)
PLAT_LAZY_CALL(FreeType, FT_Error, FT_New_Face,
               (FT_Library library, const char* path, FT_Long index, FT_Face* face), (library, path, index, face),
               kMissing)
PLAT_LAZY_CALL(FreeType, FT_Error, FT_Done_Face, (FT_Face face), (face), kMissing)
PLAT_LAZY_CALL(FreeType, FT_Error, FT_Set_Pixel_Sizes, (FT_Face face, FT_UInt width, FT_UInt height),
               (face, width, height), kMissing)
PLAT_LAZY_CALL(FreeType, void, FT_Set_Transform, (FT_Face face, FT_Matrix* matrix, FT_Vector* delta),
               (face, matrix, delta), )
PLAT_LAZY_CALL(FreeType, FT_UInt, FT_Get_Char_Index, (FT_Face face, FT_ULong code), (face, code), 0)
PLAT_LAZY_CALL(FreeType, FT_Error, FT_Load_Glyph, (FT_Face face, FT_UInt glyph, FT_Int32 flags),
               (face, glyph, flags), kMissing)
PLAT_LAZY_CALL(FreeType, FT_Error, FT_Render_Glyph, (FT_GlyphSlot slot, FT_Render_Mode mode), (slot, mode), kMissing)
PLAT_LAZY_CALL(FreeType, FT_Error, FT_Outline_Decompose,
               (FT_Outline * outline, const FT_Outline_Funcs* funcs, void* user), (outline, funcs, user), kMissing)
PLAT_LAZY_CALL(FreeType, void*, FT_Get_Sfnt_Table, (FT_Face face, FT_Sfnt_Tag tag), (face, tag), nullptr)
PLAT_LAZY_CALL(FreeType, FT_UShort, FT_Get_FSType_Flags, (FT_Face face), (face), 0)
