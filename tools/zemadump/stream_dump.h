// The job-stream decoder behind `zema dump`: lists a stream written by the
// graphics library the way a person wants to read it (every spool record
// with its offset, tag and length; the PJL text; the devmode record's main
// fields; every display-list record with its fields) and checks every length
// and the joins between display-list pieces. Bad input is reported with its
// offset and a reason, never trusted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Decodes size bytes at data and appends the listing to *out. Returns the
// number of problems found (0: the stream is well formed). Problem lines
// start with "error: " and name the offset.
int DumpStream(const uint8_t* data, size_t size, std::string* out);

// `zema dump FILE`: args are the words after "dump". Prints the listing on
// stdout; returns 0 for a well-formed stream, 1 for a malformed one, 2 for a
// usage or file error.
int ZemaDumpMain(const std::vector<std::string>& args);
