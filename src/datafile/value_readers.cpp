// The small readers that every statement handler uses on a statement's
// token buffers (words, integers, quoted strings, numbers in names), the
// {name, number} tables of the value words, and the cached vocabulary
// lookups of one parse.
#include "datafile/value_readers.h"

#include <cstring>

#include "datafile/df_alloc.h"
#include "datafile/parse_index.h"
#include "datafile/vocabulary.h"

namespace {

inline char* Cursor(DfTokenBuffer* b) { return b->text + b->length; }

inline void SkipSpace(DfTokenBuffer* b) {
  while (DfIsClass(static_cast<unsigned char>(b->text[b->length]), CC_BLANK | CC_EOL)) ++b->length;
}

}  // namespace

char* DfNextWord(DfTokenBuffer* b, char* terminator, size_t* length) {
  SkipSpace(b);
  char* p = Cursor(b);
  if (!*p) {
    if (terminator) *terminator = 0;
    if (length) *length = 0;
    return nullptr;
  }
  if (*p == '*') ++p;
  char* word = p;
  // The text's zero ends the word before the block's end, up to which the
  // run may be read.
  auto* text = reinterpret_cast<const unsigned char*>(b->text);
  p = b->text + DfWordRunEnd(text, static_cast<size_t>(p - b->text), size_t{b->capacity} + 1);
  char end = *p;
  if (length) *length = static_cast<size_t>(p - word);
  if (end) {
    *p++ = 0;  // the terminator is replaced and consumed
  }
  if (terminator) *terminator = end;
  b->length = static_cast<uint32_t>(p - b->text);
  return word;
}

int32_t DfNextInt(DfTokenBuffer* b, char* next, bool* outOfRange) {
  SkipSpace(b);
  const char* p = Cursor(b);
  if (!*p) {
    if (next) *next = 0;
    return 0;
  }
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  // Unsigned arithmetic: a number too long for 32 bits wraps around rather
  // than overflowing a signed integer. The digits are read into 64 bits,
  // whose low half is that wrapped value (2^32 divides 2^64), and which
  // hold the whole magnitude of up to 18 digits; only a longer number
  // (leading zeros, or one far out of range) is read again for its
  // magnitude.
  const char* digits = p;
  uint64_t wide = 0;
  while (*p >= '0' && *p <= '9') wide = wide * 10 + static_cast<uint64_t>(*p++ - '0');
  uint32_t value = static_cast<uint32_t>(wide);
  if (outOfRange) {
    // The magnitude as far as it fits 2^31 (the most negative value's), to
    // tell whether the number fits.
    uint64_t magnitude = wide;
    if (p - digits > 18) {
      magnitude = 0;
      for (const char* d = digits; d < p && magnitude <= (uint64_t{1} << 31); ++d)
        magnitude = magnitude * 10 + static_cast<uint64_t>(*d - '0');
    }
    if (magnitude > (negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1)) *outOfRange = true;
  }
  if (negative) value = 0u - value;
  b->length = static_cast<uint32_t>(p - b->text);
  if (next) *next = *p;
  return static_cast<int32_t>(value);
}

namespace {

// Decodes the next quoted string in place at the cursor. The result starts
// at the cursor; 0 when the string is empty or absent, and then the text is
// left exactly as it was so that a following read finds the same string.
uint32_t DecodeAtCursor(DfTokenBuffer* b, char* next, uint32_t* consumed) {
  char* at = Cursor(b);
  char saved = *at;
  uint32_t length = 0;
  DfDecodeString(at, &length, consumed, next);
  if (!length) {
    *at = saved;  // the only byte an empty decode writes is its zero
    if (next) *next = 0;
  }
  return length;
}

}  // namespace

char* DfNextString(DfTokenBuffer* b, char* next) {
  uint32_t consumed = 0;
  char after = 0;
  uint32_t length = DecodeAtCursor(b, &after, &consumed);
  if (next) *next = after;
  if (!length) return nullptr;
  char* copy = DfStrDupN(Cursor(b), length - 1);
  if (!copy) {
    if (next) *next = 0;
    return nullptr;
  }
  b->length += consumed;
  return copy;
}

WCHAR* DfNextWideString(DfTokenBuffer* b, char* next) {
  uint32_t consumed = 0;
  char after = 0;
  uint32_t length = DecodeAtCursor(b, &after, &consumed);
  if (next) *next = after;
  if (!length) return nullptr;
  WCHAR* copy = static_cast<WCHAR*>(DfAlloc(sizeof(WCHAR) * length));
  if (!copy) {
    if (next) *next = 0;
    return nullptr;
  }
  // Bytes are Latin-1: this system has no multi-byte ANSI code page.
  const unsigned char* src = reinterpret_cast<const unsigned char*>(Cursor(b));
  for (uint32_t i = 0; i + 1 < length; ++i) copy[i] = static_cast<WCHAR>(src[i]);
  b->length += consumed;
  return copy;
}

int DfSkipPast(DfTokenBuffer* b, char c) {
  const char* p = Cursor(b);
  const char* hit = strchr(p, c);
  if (!hit || !c) {
    b->length += static_cast<uint32_t>(strlen(p));
    return 0;
  }
  b->length = static_cast<uint32_t>(hit + 1 - b->text);
  return 1;
}

int32_t DfParseNumber(const char* text) {
  uint32_t value = 0;
  bool negative = false;
  for (const char* p = text; *p && *p != ' ' && *p != '\t' && *p != '='; ++p) {
    if (*p >= '0' && *p <= '9')
      value = value * 10u + static_cast<uint32_t>(*p - '0');
    else if (*p == '-')
      negative = true;
  }
  return static_cast<int32_t>(negative ? 0u - value : value);
}

uint32_t DfLookupName(const DfNameNumber* table, const char* name, uint32_t notFound) {
  if (!name) return notFound;
  for (const DfNameNumber* e = table; e->name; ++e)
    if (strcmp(e->name, name) == 0) return e->number;
  return notFound;
}

namespace {

// What the feature cache keeps of a name: whether it is a feature (with
// its item id and key), and for a name that is not one and was also tried
// as a value (an expression's word), that answer too, so that the word's
// next occurrence is answered by one look-up.
enum FeatureAnswer : int32_t {
  kNotFeature = 0,         // the value answer is not kept
  kFeature = 1,            // extra: item id | key << 16
  kNotFeatureValue = 2,    // extra: the value id
  kNotFeatureNorValue = 3,
};

// The feature cache's answer for `name`, asked of the vocabulary (and
// kept) on its first look-up. *kept (may be null) gets the name's slot in
// the cache, or null when the answer could not be kept.
FeatureAnswer FeatureAnswerOf(ParseState* state, const char* name, size_t length, int32_t* extra,
                              DfNameSlot** kept = nullptr) {
  int32_t answer = kNotFeature;
  DfNameSlot* slot = DfNameMapKept(
      &state->index->featureCache, name, length, &answer, extra, [state, name](int32_t* value, int32_t* packed) {
        DfFeatureName entry = {};
        *value = state->vocab->findFeature(name, &entry) ? kFeature : kNotFeature;
        *packed = static_cast<int32_t>(entry.itemId | static_cast<uint32_t>(entry.key) << 16);
      });
  if (kept) *kept = slot;
  return static_cast<FeatureAnswer>(answer);
}

}  // namespace

int DfProbeFeature(ParseState* state, const char* name, size_t length, uint16_t* itemId, uint16_t* key) {
  if (!length) return 0;
  int32_t packed = 0;
  if (FeatureAnswerOf(state, name, length, &packed) != kFeature) return 0;
  if (itemId) *itemId = static_cast<uint16_t>(packed & 0xFFFF);
  if (key) *key = static_cast<uint16_t>(static_cast<uint32_t>(packed) >> 16);
  return 1;
}

int DfProbeFeatureOrValue(ParseState* state, const char* name, size_t length, uint16_t* itemId, int32_t* valueId) {
  if (!length) return 0;
  int32_t extra = 0;
  DfNameSlot* kept = nullptr;
  switch (FeatureAnswerOf(state, name, length, &extra, &kept)) {
    case kFeature:
      *itemId = static_cast<uint16_t>(extra & 0xFFFF);
      return 1;
    case kNotFeatureValue:
      *valueId = extra;
      return 2;
    case kNotFeatureNorValue:
      return 0;
    case kNotFeature:
      break;
  }
  // First tried as a value: the answer joins the name's feature entry (the
  // value look-up adds nothing to the feature cache, so its slot stays).
  const int value = DfProbeValue(state, name, length, valueId);
  if (kept) {
    kept->value = value ? kNotFeatureValue : kNotFeatureNorValue;
    kept->extra = value ? *valueId : 0;
  }
  return value ? 2 : 0;
}

int DfProbeValue(ParseState* state, const char* name, size_t length, int32_t* valueId) {
  if (!length) return 0;
  int32_t found = 0;
  int32_t id = 0;
  DfNameMapKept(&state->index->valueCache, name, length, &found, &id, [state, name](int32_t* known, int32_t* shown) {
    *known = state->vocab->findValue(name, shown) ? 1 : 0;
  });
  if (!found) return 0;
  if (valueId) *valueId = id;
  return 1;
}

void DfNoteUnknownName(ParseState* state, const char* name) {
  if (!state->stats.unknownNames++ && name) {
    size_t n = strlen(name);
    if (n >= sizeof(state->stats.firstUnknown)) n = sizeof(state->stats.firstUnknown) - 1;
    memcpy(state->stats.firstUnknown, name, n);
    state->stats.firstUnknown[n] = 0;
  }
}

int DfLookupFeature(ParseState* state, const char* name, size_t length, uint16_t* itemId, uint16_t* key) {
  if (DfProbeFeature(state, name, length, itemId, key)) return 1;
  DfNoteUnknownName(state, name);
  return 0;
}

int DfLookupValue(ParseState* state, const char* name, size_t length, int32_t* valueId) {
  if (DfProbeValue(state, name, length, valueId)) return 1;
  DfNoteUnknownName(state, name);
  return 0;
}
