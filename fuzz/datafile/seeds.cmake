# make_bcs_seeds: writes the seed corpus of fuzz_bcsfile_load (compiled images
# of this build's format). It is an ordinary program, built in every preset,
# so that the corpus can be regenerated without clang; the seed corpus test
# in tests/datafile tells when it must be run.
add_executable(make_bcs_seeds ${CMAKE_SOURCE_DIR}/fuzz/datafile/make_bcs_seeds.cpp
                              ${CMAKE_SOURCE_DIR}/tests/support/test_vocabulary.cpp)
target_include_directories(make_bcs_seeds PRIVATE ${ZEMA_SRC} ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(make_bcs_seeds PRIVATE engine_core zemaplat zema_standalone_variant)
target_compile_definitions(make_bcs_seeds PRIVATE ZEMA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
