// The process-wide document-string table and its filling by escape 122.
#include "devmode/doc_strings.h"

#include <cstring>

namespace {

// The extra zero entry closes the table; the fill below stops before it and writes only the texts.
DocStringEntry g_docStrings[kDocStringCount + 1] = {
    {731, 15000, {}},
    {733, 15001, {}},
    {735, 15002, {}},
    {0, 0, {}},
};

}  // namespace

DocStringEntry* PjlDocStringTable() { return g_docStrings; }

size_t PjlStoreDocStrings(const void* input, size_t bytes) {
  if (!input) return 0;
  const auto* p = static_cast<const BYTE*>(input);
  size_t taken = 0;
  for (size_t i = 0; i < kDocStringCount; ++i) {
    // A record cut short is not read: one byte less than two records stores just the first.
    if ((i + 1) * kDocStringRecordSize > bytes) break;
    const BYTE* record = p + i * kDocStringRecordSize;
    WORD key;
    memcpy(&key, record, sizeof(key));
    if (key == 0) break;  // the sender's end record
    WCHAR* text = g_docStrings[i].text;
    memcpy(text, record + offsetof(DocStringEntry, text), sizeof(g_docStrings[i].text));
    // The sender's text may fill the whole field, so its last character gives way to the
    // terminator.
    text[kDocStringTextChars - 1] = 0;
    ++taken;
  }
  return taken;
}
