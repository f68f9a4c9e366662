// `zema device`: the simulated printer behind the device-query library
// stand-in ("norvabidi.dll"). Its description is the stand-in's script, kept
// beside the machine's copy of the library in the machine's system folder;
// `show` prints a printer's description, `set` edits it, `query` runs the
// driver's device query on the printer and shows what it found.
#pragma once

#include <string>
#include <vector>

// The machine's system folder on the host, where its copy of the stand-in
// lives (searched before the build's libraries); empty when unknown.
std::string DeviceLibraryFolder();

// Runs `zema device WORDS...` on the opened machine; the exit code.
int ZemaDeviceMain(const std::vector<std::string>& words, const std::string& libDir);
