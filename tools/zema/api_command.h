// `zema api`: runs calls of the status and capability interface of
// libzemaexc in order on one handle of a printer and prints each answer as
// readable lines.
#pragma once

#include <string>
#include <vector>

// One call of a `zema api` command line.
struct ApiStep {
  std::string command;  // apiver, caps0, caps, devmode, get, set, status, qsave, qrestore, lasterr,
                        // chapters, chapter
  std::string arg;      // caps ID or devmode MODE; chapter: insert SPEC, delete N or move N PAGE
};

struct ApiRequest {
  std::string printer;  // empty: the built-in printer
  int version = -1;     // --version N: the version asked of ZEMADrvInit; -1: no Init
  std::vector<ApiStep> steps;
};

// Reads the words after "api" into *request; false with the problem in
// *problem (an unknown option or command, a missing or bad number).
bool ParseApiWords(const std::vector<std::string>& words, ApiRequest* request, std::string* problem);

// Runs the request on the machine already opened: 0 when every call
// answered without an error, 1 otherwise (or when the library or the
// printer cannot be had).
int ZemaApiMain(const ApiRequest& request, const std::string& libDir);
