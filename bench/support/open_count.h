// How many files the process has opened: open_count.cpp wraps the C
// library's open, so a benchmark that links it can report how often an
// operation goes to disk (the stand-in OS keeps its state as real files).
#pragma once

// The opens of the process so far; the difference across a call is the
// number of files it opened.
long BenchOpenCount();
