// Images and rectangle fills of vector mode: the helpers behind DrvBitBlt
// and DrvCopyBits, shared with the band output of raster mode.
#pragma once

#include "win/ddi.h"
#include "win/types.h"

struct Pdev;

// Span-list marks of record 19 (the mode byte).
constexpr BYTE kBltSpanFirst = 2;        // the first of several records
constexpr BYTE kBltSpanNext = 4;         // a record between the first and the last
constexpr BYTE kBltSpanOnly = 10;        // the only record
constexpr BYTE kBltSpanLastOfMany = 12;  // the last of several records
constexpr BYTE kBltSpanWide = 0x10;      // entries are three 32-bit values
constexpr DWORD kBltSpanBatch = 2000;    // entries per record at most

// The ROP3 byte of a 32-bit GDI raster operation (bits 16-23).
BYTE BltRop3Of(DWORD rop);

// Each byte of rop4 through the pattern ROP3 -> ROP2 table: the low byte
// gives the foreground ROP2, the second byte the background ROP2.
MIX BltRop4ToMix(ROP4 rop4);

// Image format code of a bitmap format (0 1 bit, 1 4 bits, 2 8 bits, 4 24
// bits); -1 for formats that go through a 24-bit copy.
LONG BltFormatCode(ULONG iFormat);

// True when the translation table is the full grey ramp of fullCount steps.
BOOL BltIsGreyRamp(const XLATEOBJ* pxlo, ULONG fullCount);

// A top-down, not zero-filled engine bitmap associated with the device and
// locked; *handle receives its handle. Null (nothing left behind) on failure.
SURFOBJ* BltCreateTempBitmap(Pdev* pdev, LONG cx, LONG cy, ULONG format, HSURF* handle);

// The region of pco as record-19 span lists carrying bounds; FALSE when it
// has no span, a buffer cannot be had or a record cannot be reserved.
BOOL BltWriteClipSpans(Pdev* pdev, CLIPOBJ* pco, const RECTL& bounds);

// The w x h pixels of a 24-bit bitmap at `at` as one record, without a copy
// (marked as a raster-mode image in raster mode).
BOOL BltWriteSubImage24(Pdev* pdev, SURFOBJ* src, const POINTL& at, LONG x, LONG y, LONG w, LONG h);

// DrvCopyBits' image (also each band of raster mode).
BOOL BltCopyImage(Pdev* pdev, XLATEOBJ* pxlo, SURFOBJ* src, const POINTL& srcAt, const RECTL& dst);

// DrvBitBlt's image, with the mask operations 0xAACC and 0xCCAA.
BOOL BltBitBltImage(Pdev* pdev, XLATEOBJ* pxlo, SURFOBJ* src, const RECTL& dst, POINTL* srcAt,
                    SURFOBJ* mask, POINTL* maskAt, ROP4 rop4);

// DrvStretchBlt's image: clamps the source rectangle into the bitmap,
// mirrors and converts through a temporary bitmap where needed, shrinks to
// the destination under the reduction switch, and falls back to smaller
// copies (marked reduced) or BltWriteStretchLowMem when memory runs short.
BOOL BltStretchImage(Pdev* pdev, XLATEOBJ* pxlo, SURFOBJ* src, COLORADJUSTMENT* pca, POINTL* htOrg,
                     const RECTL& dst, const RECTL& srcRect, SURFOBJ* mask, POINTL* maskAt, ROP4 rop4);

// A 24-, 8- or 32-bit source rectangle sent row by row without a whole copy;
// 32-bit rows are converted one at a time and halved when the image is large.
BOOL BltWriteStretchLowMem(Pdev* pdev, XLATEOBJ* pxlo, SURFOBJ* src, const RECTL& dst, const RECTL& srcRect);
