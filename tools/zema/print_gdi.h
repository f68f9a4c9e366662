// GDI's side of a print job as `zema print` plays it: the GDI player drives
// the graphics library through a thin layer that, as GDI does, tells the
// printer interface library of every document step (DrvDocumentEvent)
// before or after the graphics library's own call, and answers the
// interface library's ExtEscape on the job's device context by handing the
// escape to the graphics library's DrvEscape in the same process.
//
// Kept apart from the spooler's headers (see print_command.h).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "win/types.h"

namespace zemagdi {

// The interface library's document-event entry.
using DocEventFn = INT (*)(HANDLE printer, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);

// An escape as it reached the graphics library's DrvEscape.
struct EscapeSeen {
  ULONG escape = 0;
  ULONG bytes = 0;          // cjIn as the graphics library got it
  std::vector<BYTE> input;  // the input bytes it got
  ULONG answer = 0;         // what it answered
};

// One job on one device context.
struct GdiJob {
  DocEventFn docEvent = nullptr;    // null: no document events are sent
  std::u16string driver = u"zemagr";  // the graphics library, by name
  // What happened, in order: the document events sent with their answers,
  // and the escapes that reached the graphics library.
  std::vector<std::pair<int, INT>> events;
  std::vector<EscapeSeen> escapes;
  std::string error;  // why the graphics library could not be had
};

// Name to give the GDI player as its driver while job is in force: a
// layer registered with the stand-in loader in front of job->driver. One
// job at a time per process; GdiEnd takes the layer away again.
const char* GdiBegin(GdiJob* job);
void GdiEnd();

}  // namespace zemagdi
