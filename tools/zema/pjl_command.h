// `zema pjl`: runs calls of the PJL-line interface of libzemaexc in order
// on one handle of a printer and prints each answer as readable lines.
#pragma once

#include <string>
#include <vector>

// One call of a `zema pjl` command line: its word and its argument.
struct PjlStep {
  std::string command;  // base, update, change, values, option, value, watermarks, ini-name, devmode
  std::string arg;      // FILE, LINE or NAME; empty for the others
  bool available = false;  // values NAME --available
};

struct PjlRequest {
  std::string printer;  // empty: the built-in printer
  std::vector<PjlStep> steps;
};

// Reads the words after "pjl" into *request; false with the problem in
// *problem (an unknown option or command, a missing name, no command).
bool ParsePjlWords(const std::vector<std::string>& words, PjlRequest* request, std::string* problem);

// Runs the request on the machine already opened. 0 when every call
// answered without an error, 1 otherwise (or when the library or the
// printer cannot be had).
int ZemaPjlMain(const PjlRequest& request, const std::string& libDir);
