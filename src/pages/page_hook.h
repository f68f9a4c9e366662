// The page framework's fixed-id work: the per-id control set-up run before
// the controls are bound, the framework's own page hook, the control
// groups re-initialised after a settings load, the tray labels and the hit
// test of a page's controls.
#pragma once

#include "pages/pages.h"

// The pictures of a tray's orientation as the machine feeds its paper: a
// sheet standing upright or lying on its side.
constexpr WORD kPicTrayUpright = 6193;
constexpr WORD kPicTrayLying = 6194;

// A control of a page by the two ids.
struct PageControl {
  WORD pageId;
  WORD controlId;
};

// Run once per sheet before the controls are bound: item run-time flags,
// ControlFlags by control id, the preset-number value map, the feature keys
// that controls share, the preset items, the two process-wide sub-record
// copies and the item aliases.
void PageSetUpControlIds(DriverContext* ctx);
// Marks the hot spots of the hidden-function gesture for the sheet being
// bound: they are hot spots except while the sheet edits the printer's
// defaults. Run by every sheet, as a cached context keeps its controls'
// flags from the sheet that bound it first.
void PageMarkHiddenGesture(DriverContext* ctx);

// Re-initialises each control of the pairs whose page has a window.
void PageRefreshControlGroup(DriverContext* ctx, const PageControl* pairs, int count);
void PageRefreshSourceControls(DriverContext* ctx);
void PageRefreshPaperControls(DriverContext* ctx);
void PageRefreshOutputTrayControls(DriverContext* ctx);
// First puts a preset list or combo that shows a preset past the stored
// ones back on the first preset.
void PageRefreshPresetControls(DriverContext* ctx);
void PageRefreshLayoutPictureControls(DriverContext* ctx);
// Only while a watermark is selected; the combo is emptied first.
void PageRefreshStampControls(DriverContext* ctx);

// The fixed groups the refreshes above walk, named, for whoever checks that
// a model's pages hold their controls.
struct PageControlGroup {
  const char* name;
  const PageControl* pairs;
  int count;
};
const PageControlGroup* PageGetControlGroups(int* count);

// Tray labels: a tray's name, paper, orientation icon and media drawn into
// a label. The tray index of a label control, -1 when it is none.
int PageTrayIndexOf(WORD controlId);
constexpr int kTrayLabelFull = 0;
constexpr int kTrayLabelNoMedia = 1;
constexpr int kTrayLabelNameOnly = 2;
// The page-hook entry: 1 when it painted (or posted the paint of) a label.
LONG PagePaintTrayLabels(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message);
LONG PagePaintTrayLabelFull(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, int tray);
LONG PagePaintTrayLabelNoMedia(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message,
                               int tray);
LONG PagePaintTrayName(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, int tray);
LONG PagePaintTrayLabel(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, int tray,
                        int mode);

// The custom-size pages have a length and a width edit (with its spin bar)
// for each display unit; only those of the unit chosen are shown. 1 when
// the control is one of another unit than zdmDspUnit's, 0 for the unit's
// own and for every other control. *unitEdit tells whether it is one of
// those edits at all.
int PageIsOtherUnitControl(DriverContext* ctx, const PageRecord* page, const ControlRecord* control, bool* unitEdit);

// After a page's controls were created: nothing to do.
void PageOnInitDone(DriverContext* ctx);
// The last shown control of the page with a window whose rectangle holds
// the screen point (right and bottom edges excluded), or null.
ControlRecord* PageFindControlAt(PageRecord* page, int x, int y);
