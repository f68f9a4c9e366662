// The PJL text the printer reads at the start of a job and around every
// page (records 243, 244 and 241): the data file's JobStart, PageStart and
// PageEnd command groups walked against the device's settings. Every
// generator runs twice per record, first measuring and then writing into a
// block of the measured size, through the same code path.
#pragma once

#include "win/types.h"

struct DriverContext;
struct DataImage;

// Result of a walk or writer that fails the whole record (and the page call).
constexpr INT kPjlFailed = -1;

// Walks the CommandList at listOffset of the context's image. Without a
// buffer it measures: *length receives the text's length and the result is 1
// when the walk returned 0 with a non-zero length. With a buffer of size
// bytes it writes the text at the buffer's start, never past size bytes (a
// text that would not fit fails), and *length receives the length. A
// negative result means the walk failed.
INT PjlGenerate(DriverContext* ctx, DWORD listOffset, BYTE* buffer, DWORD size, DWORD* length);

// PjlGenerate on the JobStart, PageStart and PageEnd group of the context's
// image; size 0 or no buffer measures. The form SpoolWriteTemplate calls.
INT PjlGenJobStart(DriverContext* ctx, DWORD size, BYTE* buffer, DWORD* length);
INT PjlGenPageStart(DriverContext* ctx, DWORD size, BYTE* buffer, DWORD* length);
INT PjlGenPageEnd(DriverContext* ctx, DWORD size, BYTE* buffer, DWORD* length);

// A byte of outside text (a document, printer, user or file name, a path,
// a setting's string) as it may stand inside a PJL line. A control byte
// could end the line (CR, LF) or, with ESC and "%-12345X", the whole job
// and start another language: it becomes a space. '"' would close a quoted
// value early: it becomes '\''. Double-byte characters of the ANSI code
// pages pass unchanged, as their trail bytes are never below 0x40.
inline char PjlTextByte(BYTE c) {
  if (c < 0x20 || c == 0x7F) return ' ';
  if (c == '"') return '\'';
  return static_cast<char>(c);
}

// PjlTextByte over a zero-terminated text, in place.
void PjlCleanText(char* text);

// The first UiRecord of the image whose key is key and whose variant is
// variant or whose type carries the Identity bit; 0 when none.
DWORD ImgFindUiRecordByKeyVariant(WORD key, SHORT variant, const DataImage* image);
