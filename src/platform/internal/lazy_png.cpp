// libpng, opened on first use (see lazy_lib.h): the calls the window
// system's pictures (zemauser, writing) and the page player's images
// (tools/gdiplay, reading) make. Each of those compiles its own copy. A
// missing library makes no read or write structure, which both callers
// already report as a failed picture or image.
#include <png.h>

#include <cstdlib>

#include "lazy_lib.h"

namespace {
// Gives the one libpng handle that the wrappers below share. It is a function rather than a global
// so that the library is opened by the first call that needs it, not at program start.
void* LibPng() {
  // The first call runs OpenLibrary and the language makes other threads wait for that one result.
  // Whatever comes back is kept for the life of the process, so a failed open is not tried again,
  // even if the library is installed meanwhile.
  static void* const lib = plat_lazy::OpenLibrary("libpng16.so.16", "pictures");
  return lib;
}

// The real function of a call that never returns. Such a call is only made
// with a structure the library itself made, so the library is there.
template <typename Fn>
Fn MustFind(const char* name) {
  // The look-up goes by text alone: the compiler cannot check that name and Fn belong together, so
  // a caller must take Fn from the declaration of the same function, as the two uses below do with
  // decltype.
  const auto real = plat_lazy::Find<Fn>(LibPng(), name);
  // The callers have no failure value to hand back: they are declared never to return, so going on
  // without the function would run code that counts on the jump having happened. Ending the
  // process is the only way left to keep that promise.
  if (!real) abort();
  return real;
}
}  // namespace

// Making and freeing the structures.
PLAT_LAZY_CALL(LibPng, png_structp, png_create_read_struct,
               (png_const_charp ver, png_voidp error_ptr, png_error_ptr error_fn, png_error_ptr warn_fn),
               (ver, error_ptr, error_fn, warn_fn), nullptr)
PLAT_LAZY_CALL(LibPng, png_structp, png_create_write_struct,
               (png_const_charp ver, png_voidp error_ptr, png_error_ptr error_fn, png_error_ptr warn_fn),
               (ver, error_ptr, error_fn, warn_fn), nullptr)
PLAT_LAZY_CALL(LibPng, png_infop, png_create_info_struct, (png_const_structrp png), (png), nullptr)
PLAT_LAZY_CALL(LibPng, void, png_destroy_read_struct, (png_structpp png, png_infopp info, png_infopp end),
               (png, info, end), )
PLAT_LAZY_CALL(LibPng, void, png_destroy_write_struct, (png_structpp png, png_infopp info), (png, info), )

// Errors: the jump buffer, the caller's error pointer and the jumps, which
// never return.
PLAT_LAZY_CALL(LibPng, jmp_buf*, png_set_longjmp_fn, (png_structrp png, png_longjmp_ptr fn, size_t size),
               (png, fn, size), nullptr)
PLAT_LAZY_CALL(LibPng, png_voidp, png_get_error_ptr, (png_const_structrp png), (png), nullptr)
void png_longjmp(png_const_structrp png, int val) {
  // Looked up on the first call and kept. The type comes from the declaration in png.h, so the
  // pointer follows the header's signature. The static is fully set before the jump below; a jump
  // out of its initialisation would leave it unfinished.
  static const auto real = MustFind<decltype(&png_longjmp)>("png_longjmp");
  // Control leaves here for the place where the caller's jump buffer was set, with val as the
  // result seen there (a val of 0 arrives as 1). The frames between are dropped without running
  // destructors, so keep no local here that owns something.
  real(png, val);
  // Not reached while the real function jumps. It stays because png.h declares the function as not
  // returning, and running off its end would be undefined behaviour.
  abort();
}
// Hands the message to the error function given when the structure was made. If that function
// returns, libpng falls back to its default handling, which prints the message and jumps, so
// control does not come back to the caller either way.
void png_error(png_const_structrp png, png_const_charp message) {
  // Has its own static, apart from the one in png_longjmp: each is looked up only when first
  // called.
  static const auto real = MustFind<decltype(&png_error)>("png_error");
  // As in png_longjmp, this call is left by a jump, so nothing here may need cleaning up
  // afterwards. The message is passed on as the caller's own pointer and must stay valid while the
  // error function runs.
  real(png, message);
  // Keeps the promise not to return, as in png_longjmp.
  abort();
}

// Input and output.
PLAT_LAZY_CALL(LibPng, void, png_init_io, (png_structrp png, png_FILE_p fp), (png, fp), )
PLAT_LAZY_CALL(LibPng, int, png_sig_cmp, (png_const_bytep sig, size_t start, size_t count), (sig, start, count), -1)
PLAT_LAZY_CALL(LibPng, void, png_set_sig_bytes, (png_structrp png, int count), (png, count), )
PLAT_LAZY_CALL(LibPng, void, png_set_user_limits, (png_structrp png, png_uint_32 width, png_uint_32 height),
               (png, width, height), )

// Reading.
PLAT_LAZY_CALL(LibPng, void, png_read_info, (png_structrp png, png_inforp info), (png, info), )
PLAT_LAZY_CALL(LibPng, png_uint_32, png_get_image_width, (png_const_structrp png, png_const_inforp info),
               (png, info), 0)
PLAT_LAZY_CALL(LibPng, png_uint_32, png_get_image_height, (png_const_structrp png, png_const_inforp info),
               (png, info), 0)
PLAT_LAZY_CALL(LibPng, png_byte, png_get_bit_depth, (png_const_structrp png, png_const_inforp info), (png, info), 0)
PLAT_LAZY_CALL(LibPng, png_byte, png_get_color_type, (png_const_structrp png, png_const_inforp info), (png, info),
               0)
PLAT_LAZY_CALL(LibPng, png_uint_32, png_get_valid, (png_const_structrp png, png_const_inforp info, png_uint_32 flag),
               (png, info, flag), 0)
PLAT_LAZY_CALL(LibPng, png_uint_32, png_get_PLTE,
               (png_const_structrp png, png_inforp info, png_colorp* palette, int* count), (png, info, palette, count),
               0)
PLAT_LAZY_CALL(LibPng, png_uint_32, png_get_tRNS,
               (png_const_structrp png, png_inforp info, png_bytep* alpha, int* count, png_color_16p* colour),
               (png, info, alpha, count, colour), 0)
PLAT_LAZY_CALL(LibPng, void, png_set_scale_16, (png_structrp png), (png), )
PLAT_LAZY_CALL(LibPng, void, png_set_expand, (png_structrp png), (png), )
PLAT_LAZY_CALL(LibPng, void, png_set_bgr, (png_structrp png), (png), )
PLAT_LAZY_CALL(LibPng, int, png_set_interlace_handling, (png_structrp png), (png), 0)
PLAT_LAZY_CALL(LibPng, void, png_read_update_info, (png_structrp png, png_inforp info), (png, info), )
PLAT_LAZY_CALL(LibPng, size_t, png_get_rowbytes, (png_const_structrp png, png_const_inforp info), (png, info), 0)
PLAT_LAZY_CALL(LibPng, png_byte, png_get_channels, (png_const_structrp png, png_const_inforp info), (png, info), 0)
PLAT_LAZY_CALL(LibPng, void, png_read_image, (png_structrp png, png_bytepp rows), (png, rows), )
PLAT_LAZY_CALL(LibPng, void, png_read_end, (png_structrp png, png_inforp info), (png, info), )

// Writing.
PLAT_LAZY_CALL(LibPng, void, png_set_IHDR,
               (png_const_structrp png, png_inforp info, png_uint_32 width, png_uint_32 height, int depth, int colour,
                int interlace, int compression, int filter),
               (png, info, width, height, depth, colour, interlace, compression, filter), )
PLAT_LAZY_CALL(LibPng, void, png_set_PLTE,
               (png_structrp png, png_inforp info, png_const_colorp palette, int count), (png, info, palette, count), )
PLAT_LAZY_CALL(LibPng, void, png_set_compression_level, (png_structrp png, int level), (png, level), )
PLAT_LAZY_CALL(LibPng, void, png_set_compression_mem_level, (png_structrp png, int level), (png, level), )
PLAT_LAZY_CALL(LibPng, void, png_set_compression_strategy, (png_structrp png, int strategy), (png, strategy), )
PLAT_LAZY_CALL(LibPng, void, png_set_filter, (png_structrp png, int method, int filters), (png, method, filters), )
PLAT_LAZY_CALL(LibPng, void, png_set_check_for_invalid_index, (png_structrp png, int allowed), (png, allowed), )
PLAT_LAZY_CALL(LibPng, void, png_write_info, (png_structrp png, png_const_inforp info), (png, info), )
PLAT_LAZY_CALL(LibPng, void, png_write_row, (png_structrp png, png_const_bytep row), (png, row), )
PLAT_LAZY_CALL(LibPng, void, png_write_end, (png_structrp png, png_inforp info), (png, info), )
