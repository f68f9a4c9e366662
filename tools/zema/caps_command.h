// `zema caps`: the device capabilities of a printer as libzemaui answers
// them, readable or raw.
#pragma once

#include <string>
#include <vector>

struct CapsRequest {
  std::string printer;                    // empty: the built-in printer
  std::vector<std::string> capabilities;  // empty: all
  bool raw = false;                       // each answer and its bytes
};

// Reads the words after "caps"; false with the problem in *problem.
bool ParseCapsWords(const std::vector<std::string>& words, CapsRequest* request, std::string* problem);
// Runs the request on the machine already opened: 0 when every question
// was answered, 1 otherwise (or when the library or printer cannot be had).
int ZemaCapsMain(const CapsRequest& request, const std::string& libDir);
