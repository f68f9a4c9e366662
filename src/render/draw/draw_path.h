// Path records of vector mode: a PATHOBJ written as one display-list record
// 17 (with Beziers) or 18 (lines only), or one record per figure for strokes
// of several figures with a closed one; the stroke and fill entry points that
// set the drawing state before it; and the large-path test.
#pragma once

#include "win/ddi.h"
#include "win/types.h"

struct Pdev;

// Modes of DrawEmitPath (the low bits of the record's byte 2).
constexpr BYTE kDrawModeStroke = 0;
constexpr BYTE kDrawModeFillAlternate = 1;
constexpr BYTE kDrawModeFillWinding = 2;
constexpr BYTE kDrawModeStrokeFillAlternate = 3;
constexpr BYTE kDrawModeStrokeFillWinding = 4;
constexpr BYTE kDrawModeClip = 5;

// Paths of this many curves or more go to the engine when the large-path
// switch is on.
constexpr ULONG kLargePathCurves = 5001;

// Writes the path as one record (or one per figure, for a stroke of several
// figures with a closed one). The last record written, or null when nothing
// could be written (an empty or malformed path, no room).
BYTE* DrawEmitPath(Pdev* pdev, PATHOBJ* ppo, BYTE mode);

// One record per figure, each with its own closed flag; the Bezier opcode,
// once a figure had Beziers, stays for the later figures. The last record,
// or null; records written before a failure stay in the stream.
BYTE* DrawEmitPathPerFigure(Pdev* pdev, PATHOBJ* ppo, BYTE mode);

// The sub-path encoding of the path into buffer of size bytes after a
// leading 32-bit size estimate, every point moved by (dx, dy); *closed says
// whether a figure was closed. The byte length from the buffer start
// (a multiple of 4), or 0 for an empty or malformed path or one too big.
DWORD DrawCopyPathPoints(Pdev* pdev, PATHOBJ* ppo, BOOL* closed, BYTE* buffer, DWORD size,
                         LONG dx, LONG dy);

// FALSE when the large-path switch is on and the path has 5,001 or more curves.
BOOL DrawPathFits(Pdev* pdev, PATHOBJ* ppo);
