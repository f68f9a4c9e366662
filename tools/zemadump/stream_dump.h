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

// What a stream is expected to hold.
enum DumpMode {
  // A whole job: records in the order a job writes them (job header, then
  // pages of page header, page data start, display list and page end), each
  // page's list framed by begin page and end page, and the stream ending
  // right after a page end. A stream cut at a record boundary or an aborted
  // job is a problem, reported with the offset where it stops.
  kDumpJob,
  // Any run of records, e.g. the display list records of one flush: each
  // record and list is checked, their order and the ending are not.
  kDumpRecords,
};

// Decodes size bytes at data and appends the listing to *out. Returns the
// number of problems found (0: the stream is well formed). Problem lines
// start with "error: " and name the offset. Coordinates are listed in device
// pixels ("px"), modes and flags by code and name.
int DumpStream(const uint8_t* data, size_t size, std::string* out, DumpMode mode = kDumpJob);

// The most `zema dump` reads: a regular file of up to kDumpMaxFileBytes
// (its size is known before reading), anything else (a pipe, a device such
// as /dev/zero) up to kDumpMaxStreamBytes, so that an endless source ends
// with an error rather than exhausting memory.
constexpr size_t kDumpMaxFileBytes = size_t{1} << 30;
constexpr size_t kDumpMaxStreamBytes = size_t{64} << 20;

// Reads a whole stream file into *data within those bounds. FALSE with the
// reason in *why when it cannot be opened or read, or is longer.
bool ReadStreamFile(const std::string& path, std::vector<uint8_t>* data, std::string* why);

// `zema dump FILE`: args are the words after "dump". Prints the listing on
// stdout; returns 0 for a well-formed stream, 1 for a malformed one, 2 for a
// usage or file error.
int ZemaDumpMain(const std::vector<std::string>& args);
