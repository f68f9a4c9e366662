// The computed conditions over paper, trays, resolution and media: whether a
// tray holds the output paper, whether an inserted-sheet tray holds the same
// paper as the main source, whether the page can be printed at the chosen
// resolution (and the lower resolution to fall back to), the fold
// conditions and the custom media checks.
//
// Unlike the finisher conditions, the resolution conditions write settings:
// they bring the resolution and page geometry items in step with the paper
// and, under a resolution lock, put the locked resolution in place.
#pragma once

#include "settings/context.h"
#include "win/types.h"

// The tray (tray code) holds the effective output paper in either feed
// orientation; for 7, any unlocked candidate tray of automatic selection.
int JudgeTrayHasOutputPaper(DriverContext* ctx, LONG tray);

// The resolution to fall back to for a page too large at the current one
// (0: none needed), for the destination resolution (item 38, destination
// 1) or dmPrintQuality (0). Strict mode keeps no fallback under a lock when
// the resolution before locking was already at most the fallback.
WORD JudgeResolutionFallback(DriverContext* ctx, int destination, int strict);
LONG JudgeLimitedResolution(DriverContext* ctx, int destination);
LONG JudgeLimitedResolutionStrict(DriverContext* ctx, int destination);

// Page-fit tests on the dot counts at the current resolution.
int JudgeDstPageFits(DriverContext* ctx);       // output page below 30709 dots both ways
int JudgeDstPageFitsLarge(DriverContext* ctx);  // output page at most 32124 dots
int JudgeSrcPageFitsLarge(DriverContext* ctx);  // source page at most 32124 dots
int JudgeScaledPageFits(DriverContext* ctx);    // scaled or poster page below 30709 dots

// The tray that the tray item names holds paper that the main source (or,
// for automatic selection, a candidate tray) holds with the same feed
// orientation. 0 for a tray code without a tray record.
int JudgeSamePaperAsSource(DriverContext* ctx, WORD trayItem);

// Fold conditions, from the fold tables of the machine code in item 35
// (none for this build's code, so all of them are 0 here).
int JudgeFoldPaperType(DriverContext* ctx, int foldClass);
int JudgeFoldAllowed(DriverContext* ctx, int rightOrLeft);
// No sheet of the job comes from the bypass tray (code 4).
int JudgeBypassTrayFree(DriverContext* ctx);

// The type of paper of a custom medium (its item) is in the list for the
// use (0 duplex and 5 cover: list with "DMMEDIA_COLOR"; 1 tray: without).
int JudgeCustomMediaQuot(DriverContext* ctx, WORD item, int use);
// The medium chosen for the use (5 cover, 6 inserted sheets, else the
// document) is a custom medium whose type of paper the use restricts.
int JudgeCustomMediaRestricted(DriverContext* ctx, int use);
