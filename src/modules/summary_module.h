// The settings-summary module: the text of a read-only status edit as a
// list of lines, each a label followed by a value, chosen from the edit's
// candidate lines by the current settings (the print-quality status, the
// preset status, the version list and the lock status list). The builder
// runs without windows; its page hook (zemaui) sets an edit's text from it
// on every paint.
#pragma once

#include "settings/context.h"
#include "settings/modules.h"

// One candidate line: the label's string id and the items whose values
// follow it (0 = none).
struct SummaryLineEntry {
  WORD labelId;
  WORD item1;
  WORD item2;
};
static_assert(sizeof(SummaryLineEntry) == 6);

// Characters of a text built from a line list, and the room under which a
// text ends with the marker after a line.
constexpr int kSummaryTextChars = 10240;
constexpr int kSummaryPlainChars = 1025;
constexpr int kSummaryRoomChars = 256;
// The marker that ends a nearly full text.
extern const WCHAR kSummaryEtc[];

// The candidate lines of a status edit (page, control); null when it has
// none. count receives the number of lines.
const SummaryLineEntry* SummaryFindLines(WORD pageId, WORD controlId, int* count);

// Builds the text of the lines into out (chars characters, at most
// kSummaryTextChars are used): the lines that apply, CR LF between them;
// the marker ends it when fewer than kSummaryRoomChars characters of room
// remain after a line. Every append is bounded by the room left. The
// characters written.
int SummaryBuildLines(DriverContext* ctx, const SummaryLineEntry* lines, int count, WCHAR* out, int chars);

// Window form (zemaui): builds the text of a status edit (its line list,
// else its bound item's text, else its window's own text), turns "\n"
// into CR LF in a multi-line edit, and sets the window's text when it
// differs.
void SummaryBuildText(DriverContext* ctx, PageRecord* page, ControlRecord* control);
