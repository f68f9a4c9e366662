// Checks that a block of bytes is a sound compiled image before anything
// reads it: the BcsFile on disk is written by any library of any process and
// may be truncated, stale, corrupt or planted, and the queries and the rule
// evaluator follow its offsets without further tests.
#pragma once

#include <cstddef>

#include "win/types.h"

// Why a block is not a usable image. IMG_OK is 0.
enum ImgCheckResult : int {
  IMG_OK = 0,
  IMG_BAD_SIZE,        // too small, too large, or not the header's total size
  IMG_BAD_MAGIC,       // trailer magic missing: not an image of ours
  IMG_BAD_FORMAT,      // trailer format version is another layout's
  IMG_BAD_VERSION,     // FileVersion field not zero-terminated
  IMG_BAD_LINK,        // an offset outside the image or onto the wrong record
  IMG_BAD_RULE_LINK,   // a rule link without its tag bit or not 4-byte aligned
  IMG_BAD_STRING,      // a string that runs off the image
  IMG_BAD_COUNT,       // a negative or oversized array count
  IMG_BAD_CYCLE,       // a list that loops back on itself
  IMG_BAD_CODE,        // a JudgeCode that fails the code checker
  IMG_BAD_SLOT,        // an index slot not naming a feature record of its item
  IMG_BAD_DEPTH,       // command lists nested beyond kImgMaxCommandDepth
  IMG_BAD_CHECKSUM,    // the trailer's checksum does not match the bytes
};

// Command lists nest one level per Command or ElseIf; the graphics library
// walks them recursively, so an image deeper than this is refused.
constexpr int kImgMaxCommandDepth = 256;

// Checks every link, count, string and JudgeCode reachable from the header of
// the size bytes at bytes. IMG_OK when a reader can follow all of them safely.
int ImgCheck(const BYTE* bytes, size_t size);
// The same checks for an image this process has just sealed (the
// compiler's own output), whose checksum was taken from these very bytes
// and is not taken again.
int ImgCheckSealed(const BYTE* bytes, size_t size);

// Checks one JudgeCode of at most limit bytes with the compiler's own code
// checker (RuleCheckCode): it must end with the end pair inside the limit,
// use only operators 1-10, give every operator its operands, never stack
// more than 127 and leave one at the end. Returns its length in bytes, or 0
// when it is not valid.
DWORD ImgCheckCode(const BYTE* code, size_t limit);

// Readable text of a check result, for logs and test messages.
const char* ImgCheckText(int result);
