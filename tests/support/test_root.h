// Every test runs on its own temporary root folder: the listener in
// test_main.cpp makes one before each test and removes it afterwards
// (kept when ZEMA_KEEP_ROOT is set, to look at after a failure).
#pragma once

#include <functional>
#include <string>

namespace zematest {

// The current test's root folder.
const std::string& Root();

// Makes a fresh temporary root and points the stand-in OS at it.
std::string MakeRoot();

// Runs fn in a forked child that maps the current root's state afresh, as
// another process of the machine would; true when fn returned true there.
bool InAnotherProcess(const std::function<bool()>& fn);

// Removes a folder tree.
void RemoveTree(const std::string& path);

// Writes a text file (creating folders); returns false on failure.
bool WriteText(const std::string& path, const std::string& text);

// Reads a whole file; "" when missing.
std::string ReadText(const std::string& path);

// Folder of the built programs and libraries of this build.
std::string BinDir();
std::string LibDir();
std::string SourceDir();

}  // namespace zematest
