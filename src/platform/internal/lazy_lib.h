// A system library the stand-in OS uses only for some calls (FreeType for
// text, LittleCMS for colour matching), opened by its soname on first use
// instead of at start-up, so a program that never draws text or matches
// colours does not map it. The calls keep their own names and signatures:
// the shims (lazy_freetype.cpp, lazy_lcms.cpp) define them, find the real
// function once, and answer as the library does when it cannot do the work
// if the library is missing. The shims are kept inside the library that
// compiles them (see local_names.map), never exported.
#pragma once

#include <dlfcn.h>

#include <cstdio>

namespace plat_lazy {

// The opened library, or null after saying once on stderr why not: a
// missing package is an installation fault a person must see.
inline void* OpenLibrary(const char* soname, const char* purpose) {
  void* lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* why = dlerror();
    fprintf(stderr, "zema: %s could not be loaded (%s): %s cannot be done; install the system's %s\n", soname,
            why ? why : "not found", purpose, soname);
  }
  return lib;
}

// The real function of a shim, looked up once by its name; null when the
// library or the function is missing.
template <typename Fn>
Fn Find(void* lib, const char* name) {
  return lib ? reinterpret_cast<Fn>(dlsym(lib, name)) : nullptr;
}

}  // namespace plat_lazy

// Defines the shim NAME with its parameters PARAMS (types and names) that
// calls the real function with ARGS, or returns FAIL (which may be empty
// for a function that returns nothing) when it cannot be found. LIB() is
// the function that opens the library once.
#define PLAT_LAZY_CALL(LIB, RET, NAME, PARAMS, ARGS, FAIL)                                   \
  RET NAME PARAMS {                                                                          \
    static const auto real = plat_lazy::Find<decltype(&NAME)>(LIB(), #NAME);                 \
    if (!real) return FAIL;                                                                  \
    return real ARGS;                                                                        \
  }
