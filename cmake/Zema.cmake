# Helpers shared by every CMakeLists of the tree.

# zema_glob(OUT DIR...) collects the .cpp files directly in each DIR.
function(zema_glob out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  list(SORT files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# zema_glob_recurse(OUT DIR...) collects the .cpp files in each DIR and its
# sub-folders.
function(zema_glob_recurse out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  list(SORT files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# zema_add_subdirs(DIR) adds every sub-folder of DIR that has a CMakeLists.txt,
# so an area of tests, benchmarks or fuzz targets owns its own build file.
function(zema_add_subdirs dir)
  file(GLOB children RELATIVE ${dir} CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
  list(SORT children)
  foreach(child IN LISTS children)
    get_filename_component(sub ${child} DIRECTORY)
    add_subdirectory(${dir}/${sub} ${CMAKE_CURRENT_BINARY_DIR}/${sub})
  endforeach()
endfunction()

# zema_no_undefined(TARGET) makes a shared library fail to link when a symbol
# is left unresolved. clang leaves the sanitizer runtime to the executable,
# so a sanitized shared library has undefined __asan_* symbols until then:
# there the check is skipped.
function(zema_no_undefined target)
  if(NOT (ZEMA_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# zema_add_test(NAME SOURCES... LIBS...) builds one GoogleTest program and
# registers it with CTest as ZEMA_TEST_SHARDS tests, NAME.0 onwards, each
# running its share of the cases (GoogleTest's own sharding) in one process.
# Starting a sanitized process costs far more than most cases, so one process
# per case would spend most of a test run starting programs. Every case still
# runs with its own temporary root folder and as the machine's own user (see
# tests/support); --gtest_filter picks cases when running a program by hand.
set(ZEMA_TEST_SHARDS 4 CACHE STRING "CTest tests each GoogleTest program is split into")
function(zema_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} zema_test_support GTest::gtest GTest::gmock)
  # GoogleTest and the standard headers every case file includes are parsed
  # once for all programs (see tests/CMakeLists.txt).
  target_precompile_headers(${name} REUSE_FROM zema_test_pch)
  # The build and source folders reach tests/support as compile definitions.
  math(EXPR last "${ZEMA_TEST_SHARDS} - 1")
  foreach(i RANGE ${last})
    add_test(NAME ${name}.${i} COMMAND ${name})
    set_tests_properties(${name}.${i} PROPERTIES ENVIRONMENT
      "GTEST_TOTAL_SHARDS=${ZEMA_TEST_SHARDS};GTEST_SHARD_INDEX=${i}")
  endforeach()
endfunction()

# zema_platform_link(TARGET) links a library of the stand-in OS (zemaplat,
# zemauser). Its own calls to the functions it exports are bound when it is
# linked (-Bsymbolic-functions): no program takes the place of a platform
# function, and the loader then looks up none of them at each start.
# internal/local_names.map keeps what the library must not export.
function(zema_platform_link target)
  set(map ${ZEMA_SRC}/platform/internal/local_names.map)
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic-functions -Wl,--version-script=${map})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()

# zema_deliverable(NAME MAP SOURCES... OBJECTS...) links one shared library
# with hidden visibility and a version script that exports only MAP's names.
# Its calls to its own entry points are bound when it is linked
# (-Bsymbolic-functions; its exports are functions only). -Bsymbolic would
# do the same and also mark the library symbolic, which makes the loader
# search the library itself before the program for each of its imports.
function(zema_deliverable name)
  cmake_parse_arguments(D "" "MAP" "SOURCES;OBJECTS" ${ARGN})
  add_library(${name} SHARED ${D_SOURCES})
  target_link_libraries(${name} PRIVATE ${D_OBJECTS} zemaplat)
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${D_MAP})
  target_link_options(${name} PRIVATE -Wl,--version-script=${D_MAP} -Wl,-Bsymbolic-functions ${ZEMA_SHIPPED_LINK_OPTIONS})
  zema_no_undefined(${name})
endfunction()

# zema_wide_hash_source(SOURCE) marks the compiled image's wide hash (the
# one source built for AVX2; the engine calls it only on a processor that
# has AVX2) in the calling folder, which compiles it.
function(zema_wide_hash_source src)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS -mavx2)
  endif()
endfunction()

