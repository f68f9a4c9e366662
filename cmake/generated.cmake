# Tables generated at build time from data/: the setting-item catalogue, the
# data-file vocabulary (feature, value and message names, value maps) and the
# run-expanded lookup tables, and item_ids.h, the ids of the named items. Included
# by src/CMakeLists.txt after the engine's object libraries exist; the generated
# sources join engine_core.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

file(GLOB zema_vocab_inputs CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/data/vocabulary/*.tsv
  ${CMAKE_SOURCE_DIR}/data/tables/*.tsv)
set(zema_vocab_out ${ZEMA_GEN}/settings)
set(zema_vocab_sources
  ${zema_vocab_out}/item_catalogue.cpp
  ${zema_vocab_out}/vocabulary_tables.cpp
  ${zema_vocab_out}/table_runs.cpp)
add_custom_command(
  OUTPUT ${zema_vocab_sources} ${zema_vocab_out}/item_ids.h
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/gen/gen_vocabulary.py
          ${CMAKE_SOURCE_DIR}/data ${zema_vocab_out}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen/gen_vocabulary.py ${zema_vocab_inputs}
  COMMENT "Generating the item catalogue and vocabulary tables"
  VERBATIM)
target_sources(engine_core PRIVATE ${zema_vocab_sources})
# The vocabulary's name indexes are built while vocabulary_tables.cpp is
# compiled (settings/vocabulary_index.h): some million steps of constant
# evaluation, past clang's default bound (GCC's is far higher).
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set_source_files_properties(${zema_vocab_out}/vocabulary_tables.cpp PROPERTIES COMPILE_OPTIONS -fconstexpr-steps=16000000)
endif()
# Every engine file may include settings/item_ids.h: the object libraries wait
# for it (the deliverables and programs link engine_core, which makes it).
add_custom_target(zema_item_ids DEPENDS ${zema_vocab_out}/item_ids.h)
foreach(t engine_core modules_core ui_core zema_standalone_variant)
  add_dependencies(${t} zema_item_ids)
endforeach()
