// `zema plugin add`: installs a maker's plug-in library for the driver as
// the plug-in's own installer would: the library copied into the driver
// folder, its entry in the folder's plug-in catalogue "ZEMAPLUG.ini", and,
// for the toolbar plug-in, its id listed in the printer's data
// ("PluginIDCount", "PluginID%d"), which is where the driver looks for the
// printers that show it.
#pragma once

#include <string>
#include <vector>

struct PluginRequest {
  std::string printer = "NORVA MODELA ZEMA";  // --printer NAME
  std::string kind;                           // toolbar, uicontrol or filter
  std::string file;                           // the library on the host
};

// Reads `plugin add [--printer NAME] KIND FILE`; false with the problem.
bool ParsePluginWords(const std::vector<std::string>& words, PluginRequest* request, std::string* problem);
// Installs the plug-in on the opened machine; the exit code.
int ZemaPluginMain(const PluginRequest& request);
