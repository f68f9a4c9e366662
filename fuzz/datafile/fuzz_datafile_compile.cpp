// libFuzzer target of the data-file compiler: tokenizer, parser and rule
// compiler over arbitrary bytes, then the image writer over the parse, with
// the small test vocabulary whose names the seed corpus uses (the engine's
// vocabulary is a thin wrapper over the static tables and is not linked
// here). Besides the sanitizers it checks what the image writer relies on:
// every stored JudgeCode is valid and within the length cap, and command
// lists nest within the bound; and that every image written passes the
// check that a BcsFile must pass before use.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "datafile/image_check.h"
#include "datafile/image_compile.h"
#include "datafile/judge_code.h"
#include "datafile/parse_model.h"
#include "datafile/parser.h"
#include "datafile/tokenizer.h"
#include "datafile/vocabulary.h"
#include "support/test_vocabulary.h"

namespace {

volatile uint32_t g_sink;

void Require(bool ok) {
  if (!ok) __builtin_trap();
}

void Touch(const char* s) {
  if (s) g_sink = g_sink + static_cast<uint32_t>(strlen(s));
}

void WalkList(const DfCommandList* list, int depth) {
  Require(depth <= 70);
  g_sink = g_sink + list->judgeRef;
  for (const DfCommandNode* branch : {list->first, list->elseFirst}) {
    for (const DfCommandNode* n = branch; n; n = n->next) {
      Require(n->kind >= DF_CMD_FEATURE && n->kind <= DF_CMD_FONTS);
      Require((n->kind == DF_CMD_LIST) == (n->list != nullptr));
      if (n->list) WalkList(n->list, depth + 1);
    }
  }
}

void Check(const ParseState* s) {
  const DfParseHeader* h = s->header;
  for (const DfUiRecord* r = h->firstFeature; r; r = r->next) {
    if (r->commands) {
      Touch(r->commands->prefix);
      Touch(r->commands->suffix);
    }
    const DfOptionData* d = r->options;
    if (!d) continue;
    uint32_t count = 0;
    for (const DfOptionNode* o = d->first; o; o = o->next, ++count) {
      Touch(o->text);
      for (const DfPrintAreaRow* row = o->firstRow; row; row = row->next) g_sink = g_sink + row->resolution;
      for (int32_t i = 0; i < o->paperCount; ++i) g_sink = g_sink + o->papers[i];
      for (int32_t i = 0; i < o->pairCount; ++i) {
        Touch(o->trueTypeNames[i]);
        Touch(o->deviceFontNames[i]);
      }
    }
    Require(count == d->count);
    if (d->boolean) {
      Touch(d->boolean->textTrue);
      Touch(d->boolean->textFalse);
    }
  }
  for (const DfCommandList* g : h->groups)
    if (g) WalkList(g, 0);
  for (int32_t i = 0; i < h->deviceFontCount; ++i) Touch(h->deviceFonts[i].name);
  for (int32_t i = 0; i < h->cartridgeFontCount; ++i) Touch(h->cartridgeFonts[i].name);
  for (const JudgeEntry* j = s->judges.first; j; j = j->next) {
    Require(j->codeLength % sizeof(JudgePair) == 0);
    Require(j->codeLength <= JUDGE_MAX_PAIRS * sizeof(JudgePair));
    Require(RuleCheckCode(j->code, j->codeLength / sizeof(JudgePair)) == 1);
    Require(RuleCheckedCodeLength(j->code, j->codeLength / sizeof(JudgePair)) == j->codeLength);
  }
  for (const CommandStringEntry* e = s->commandStrings.first; e; e = e->next) Require(e->length >= 2);
}

}  // namespace

// The compiler falls back to the engine's vocabulary for a null one; here
// that is the test vocabulary.
const DfVocabulary* DfEngineVocabulary() { return dftest::Vocabulary(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const DfVocabulary* vocab : {dftest::Vocabulary(), dftest::VocabularyWithoutPages()}) {
    ParseState* s = DfParseBuffer(data, size, vocab);
    if (s) {
      Check(s);
      // The writer frees the parse in every case; it refuses a file with a
      // value out of range or cut short inside a string or bracket, and only
      // such a file.
      const bool outOfRange = s->stats.overflows != 0;
      const bool cutShort = s->stats.cutShortLine != 0;
      Require(!outOfRange || s->stats.firstOverflowLine != 0);
      DataImage* image = ImgSerialize(s);
      Require((image != nullptr) == !(outOfRange || cutShort));
      if (image) Require(ImgCheck(ImgBytes(image), ImgTotalSize(image)) == IMG_OK);
      ImgFree(image);
    }
  }
  // The decoder on the raw bytes: it must stay inside the text.
  std::vector<char> text(data, data + size);
  text.push_back(0);
  size_t textLength = strlen(text.data());
  uint32_t length = 0, consumed = 0;
  char next = 0;
  DfDecodeString(text.data(), &length, &consumed, &next);
  Require(consumed <= textLength);
  Require(length <= consumed);
  WCHAR version[16] = {};
  DfPeekFileVersionBuffer(data, size, version);
  return 0;
}
