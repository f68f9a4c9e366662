// The document-string table: three texts (keys 731, 733, 735 with the string
// ids 15000-15002) that the printer interface library sends with escape 122
// at the start of every document, and that the PJL header's page-form writer
// reads. Process-wide and unlocked: GDI calls one device at a time, and the
// texts are only ever replaced whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win/types.h"

// One record of escape 122 and one entry of the table: 16-bit key, 16-bit
// string id, 261 UTF-16 characters of text (up to 260 and a terminator).
constexpr size_t kDocStringTextChars = 261;
constexpr size_t kDocStringRecordSize = 526;  // 2 + 2 + 261 x 2

struct DocStringEntry {
  WORD key;
  WORD stringId;
  WCHAR text[kDocStringTextChars];
};
static_assert(sizeof(DocStringEntry) == kDocStringRecordSize);
static_assert(offsetof(DocStringEntry, text) == 4);

// Entries in the table (its end row, key 0, is not counted).
constexpr size_t kDocStringCount = 3;

// The table: kDocStringCount entries followed by an end row of key 0.
DocStringEntry* PjlDocStringTable();

// Escape 122: copies the text of the input's first, second and third record
// into the table's first, second and third entry by position, without
// comparing keys. Stops at the input's end record (key 0) and never reads a
// record that does not lie whole within bytes. A null input is ignored.
// Returns the number of texts taken.
size_t PjlStoreDocStrings(const void* input, size_t bytes);
