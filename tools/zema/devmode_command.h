// `zema devmode`: document properties without a sheet on an input devmode
// (the printer's settings, a file, with public fields set as an
// application sets them), or the conversion of a devmode, through
// libzemaui; shows the result and can keep it in a file.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct DevmodeRequest {
  std::string printer;                                    // empty: the built-in printer
  std::string input;                                      // --in FILE; empty: the printer's settings
  std::vector<std::pair<std::string, std::string>> sets;  // --set FIELD=VALUE, in order
  std::string output;                                     // -o FILE; empty: shown only
  bool convert = false;                                   // --convert
};

bool ParseDevmodeWords(const std::vector<std::string>& words, DevmodeRequest* request, std::string* problem);
int ZemaDevmodeMain(const DevmodeRequest& request, const std::string& libDir);
