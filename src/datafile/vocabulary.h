// Name lookups of the data-file compiler. Every name in a data file becomes
// a number through these: feature names (and page, control, message and
// button symbols) through the feature-name table, value names through the
// value-name tables, alert messages through the message table, and page and
// control names through the template's page table. The compiler reaches them
// only through a DfVocabulary, so that tests can hand it a small vocabulary
// of their own and the page table can arrive later without touching the
// parser.
#pragma once

#include <cstdint>

// What a feature name gives.
struct DfFeatureName {
  uint16_t itemId;  // 0 for symbols that are not items
  uint16_t key;     // unique data-file key
};

// The lookups. Each answers 1 and fills its out argument when the name is
// known (first table entry with that exact name), 0 otherwise. Every
// function must be set; use DfVocabNo* for lookups that do not exist.
struct DfVocabulary {
  int (*findFeature)(const char* name, DfFeatureName* out);
  int (*findValue)(const char* name, int32_t* valueId);  // shown value id
  int (*findMessage)(const char* name, uint16_t* key);   // message key
  int (*findPage)(const char* name, uint16_t* pageId);
  // The dialog control id of the first control of that name in any page.
  int (*findControl)(const char* name, uint16_t* controlId);
};

// The vocabulary a parse uses when it is given none. This is the one seam
// of the compiler, by design defined outside this folder's compiler
// sources: in the engine by engine_vocabulary.cpp (the static name tables
// of the build and the template's page table; page and control names
// answer "not found" until the page table is part of the build), and in
// the fuzz targets, which build the compiler alone, by the test vocabulary
// of tests/datafile_parse.
const DfVocabulary* DfEngineVocabulary();

// "Not found" stand-ins for lookups a vocabulary does not have
// (vocabulary.cpp, which every build of the compiler takes).
int DfVocabNoPage(const char* name, uint16_t* pageId);
int DfVocabNoControl(const char* name, uint16_t* controlId);
