// Helpers shared by the data-file compiler tests: parse a text or a fixture
// with the test vocabulary, and walk the parse model.
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "datafile/parse_model.h"
#include "datafile/parser.h"
#include "support/test_vocabulary.h"

namespace dftest {

struct StateDeleter {
  void operator()(ParseState* s) const { DfParseStateFree(s); }
};
using StatePtr = std::unique_ptr<ParseState, StateDeleter>;

inline StatePtr Parse(const std::string& text, const DfVocabulary* vocab = Vocabulary()) {
  return StatePtr(DfParseBuffer(text.data(), text.size(), vocab));
}

// The text of a fixture under tests/fixtures/datafile.
inline std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(DF_FIXTURE_DIR) + "/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The value ids of a record's options, in order.
inline std::vector<int> OptionIds(const DfUiRecord* r) {
  std::vector<int> ids;
  if (r && r->options)
    for (const DfOptionNode* o = r->options->first; o; o = o->next) ids.push_back(o->valueId);
  return ids;
}

inline std::string Str(const char* s) { return s ? s : "<null>"; }

inline int CountFeatures(const ParseState* s) {
  int n = 0;
  for (const DfUiRecord* r = s->header->firstFeature; r; r = r->next) ++n;
  return n;
}

// A summary of everything a parse built, to compare two parses.
inline std::string Fingerprint(const ParseState* s) {
  std::ostringstream os;
  for (const DfUiRecord* r = s->header->firstFeature; r; r = r->next) {
    os << "F" << r->key << "/" << r->variant << "/" << r->type << "/" << r->defaultIndex << ":";
    for (int id : OptionIds(r)) os << id << ",";
    if (r->options)
      os << (r->options->boolean != nullptr) << (r->options->numeric != nullptr) << (r->options->string != nullptr);
    if (r->commands) os << "C" << Str(r->commands->prefix) << Str(r->commands->suffix);
    os << ";";
  }
  int n = 0;
  for (const CommandStringEntry* e = s->commandStrings.first; e; e = e->next) ++n;
  os << "S" << n;
  n = 0;
  for (const JudgeEntry* e = s->judges.first; e; e = e->next) n += static_cast<int>(e->codeLength);
  os << "J" << n;
  n = 0;
  for (auto* e = s->items.first; e; e = e->next) ++n;
  for (auto* e = s->actions.first; e; e = e->next) ++n;
  for (auto* e = s->transacts.first; e; e = e->next) ++n;
  for (auto* e = s->alertActions.first; e; e = e->next) ++n;
  for (auto* e = s->alerts.first; e; e = e->next) ++n;
  for (auto* e = s->exclusives.first; e; e = e->next) ++n;
  os << "R" << n;
  for (const DfCommandList* g : s->header->groups) os << "G" << (g != nullptr);
  os << "D" << s->header->deviceFontCount << "/" << s->header->cartridgeFontCount;
  os << "E" << s->stats.refused << "/" << s->stats.syntaxErrors;
  return os.str();
}

}  // namespace dftest
