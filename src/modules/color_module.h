// The colour-matching module: per-object colour adjustment (rebinding the
// colour dialogs' controls to the items of the drawing object being
// edited), the user list of colour-matching profiles kept in the printer's
// INI, the printer-profile test of a chosen file, the user quality sets'
// commands, and the rule items 1292-1307 that it computes. Everything here
// runs without windows; the page hook is window code.
#pragma once

#include <cstddef>

#include "settings/context.h"
#include "settings/modules.h"

// Per-context private data of the module (its record's private size): the
// colour picture's kind-1 sub-record (18 bytes) and a word saying whether it
// was filled.
inline constexpr LONG kColorPrivateSize = 20;

LONG ColorPageCommand(DriverContext* ctx, WORD command, void* priv);
// The event callback and the events it acts on.
LONG ColorPageEvent(DriverContext* ctx, LONG event, void* args, void* priv);
inline constexpr ModuleEventSet kColorEvents =
    ModEventSetOf(ColorPageEvent, {kModEvControlEnable, kModEvCopyUserLists, kModEvValueText, kModEvSettingsChanged,
                                   kModEvValueIcon, kModEvScrollReverse});

// Rule items 1292-1307; 0 for other ids.
LONG ColorPageJudgeHook(DriverContext* ctx, WORD id);

// ---------------------------------------------------------------------------
// The profile list: in the language section of the printer's INI,
// "CmmCount", "CmmMax" (at most kColorProfileSlots, the value ids 565-580)
// and "CmmDefault" (the built-in entries at its head); entry n in section
// "ColorMatching<n><lang>" with keys "zdmColorMatchingMode" (name) and
// "wdmColorProfilePath" (file).

inline constexpr int kColorProfileSlots = 16;
inline constexpr int kColorProfileNameChars = 64;
inline constexpr int kColorProfilePathChars = 260;
// A colour-matching item's stored value for entry n is this + n.
inline constexpr LONG kColorProfileValueBase = 200;
// The profile combo's value ids: 565 + n.
inline constexpr LONG kColorProfileValueIdFirst = 565;

int ColorPageGetProfileCount(DriverContext* ctx);
int ColorPageSetProfileCount(DriverContext* ctx, int n);
// "CmmMax", capped at kColorProfileSlots.
int ColorPageGetProfileMax(DriverContext* ctx);
int ColorPageGetProfileDefault(DriverContext* ctx);
// "ColorMatching<n><lang>" into buffer (chars).
void ColorPageFormatSection(DriverContext* ctx, int n, WCHAR* buffer, int chars);

// Entry n's name and path into the buffers (kColorProfileNameChars and
// kColorProfilePathChars): n at or above the count reads entry 0, n below 0
// empties both.
void ColorPageReadProfileEntry(DriverContext* ctx, int n, WCHAR* name, WCHAR* path);
// Name and path into entry n; nothing (0) for n outside 0..count - 1.
int ColorPageWriteProfileEntry(DriverContext* ctx, int n, const WCHAR* name, const WCHAR* path);
// The same over the name and path items of the profile edits (controls 2823
// and 2825 of page 4011), found through the controls; nothing when the
// context has no such controls.
void ColorPageLoadProfileEntry(DriverContext* ctx, int n);
int ColorPageSaveProfileEntry(DriverContext* ctx, int n);
// Appends an entry when the count is below "CmmMax" (1), else warns with
// string 10079 and answers 0.
int ColorPageAddProfileEntry(DriverContext* ctx, const WCHAR* name, const WCHAR* path);
// Removes entry n (0 <= n < count): later entries move down one place. 1
// when an entry was removed; a negative n (nothing selected) removes none.
int ColorPageDeleteProfileEntry(DriverContext* ctx, int n);

// The entry a colour-matching value selects (value - 200), or -1.
int ColorPageProfileIndexOfValue(LONG stored);
int ColorPageProfileIndexOfItem(DriverContext* ctx, WORD itemId);
// The colour-matching item the profile combo edits: the combo's own item
// on page 4010 when the context has it, else 133 in common mode or 961-963
// by the drawing object.
WORD ColorPageMatchingItem(DriverContext* ctx);
// The entry selected by that item, -1 when none.
int ColorPageSelectedProfile(DriverContext* ctx);
// Selects entry n (n < 0: the first value of the list, colour matching off).
void ColorPageSelectProfile(DriverContext* ctx, int n);

// The rows of the profile combo (control 2256 of the colour-matching
// dialog) over its rule node: the node's values in data-file order up to
// the first 0, without those the rules disable; the profile values 565 + n
// stay whatever the rules say, and the first one past the list's count
// ends the rows. At most max value ids into values; answers the rows.
int ColorPageProfileComboRows(DriverContext* ctx, DWORD uiRecord, WORD* values, int max);
// A row's text: a profile value's entry name (its value text when the entry
// has none), else the value's text (chars of text).
void ColorPageProfileRowText(DriverContext* ctx, WORD value, WCHAR* text, int chars);

// The header test of a printer profile of the maker's colour-management
// module: "NCMS" at 4, "prtr" at 12, "RGB " at 20, "acsp" at 36, "NORV" at
// 48. Over bytes already read, and over a file (0 when it cannot be read).
int ColorPageIsPrinterProfileHeader(const BYTE* bytes, size_t size);
int ColorPageIsPrinterProfile(const WCHAR* path);

// Stale references: every colour-matching value (items 133, 961-963) naming
// an entry at or past the count is replaced by the selected quality set's
// base value. Nothing without a selected quality set.
void ColorPageFixProfileRefs(DriverContext* ctx);
// Saves the colour-matching value the current object edits into the
// context's backup (flags 1, 2, 4, 8 for items 133, 961, 962, 963).
void ColorPageBackupMatching(DriverContext* ctx);

// The colour matching of each drawing object (items 961-963) is kept only
// in a user quality set: a control of those items' own features (not the
// colour-matching dialog's combo, which edits them bound per object) is
// greyed unless the settings use a quality set that exists. Each change of
// such a control stores the set in use again (its change action 325).
// So are the values of each object that the colour sheet edits (items
// 958-987 and the colour corrections 1043, 1059, 1075): its adjustment mode
// list is greyed on the common settings, and settings for each object
// cannot be chosen, while no stored set is in use; each change of the
// sheet's settings stores the set in use again.
bool ColorPageObjectMatchingKept(DriverContext* ctx);
void ColorPageGreyObjectMatching(DriverContext* ctx, ModEvControlEnableArgs* a);

// ---------------------------------------------------------------------------
// The user quality sets of the quality tab: zdmUserPrintMacro's values
// 32-39 name sets 0-7, and the set choice of the store dialog (control 2457
// of page 1033, bound to wdmUserSetType) takes the sets' pictures 6137 + n.

inline constexpr int kColorQualitySets = 8;
inline constexpr LONG kColorQualityPictureFirst = 6137;
inline constexpr LONG kColorQualityPictureOffFirst = 6152;

// Stores the current settings as quality set n under the name of
// wdmUserSetName: a set of the list is overwritten; n equal to the list's
// count (below kColorQualitySets) adds a new set with a settings file of its
// own. Answers the set's index, or -1 when n names no set and no new one, or
// the store failed (the list then as before).
int ColorPageStoreQualitySet(DriverContext* ctx, int n);
// The set the store dialog offers first: a new one while the list has
// room, else the set in use (zdmUserPrintMacro), else set 0.
int ColorPageQualityStoreDefault(DriverContext* ctx);

// ---------------------------------------------------------------------------
// Rebinding the colour dialogs' controls to one drawing object.

enum ColorObject : int { kColorObjectText = 0, kColorObjectLine = 1, kColorObjectImage = 2, kColorObjectCommon = 3 };

struct ColorObjectControlRow {
  WORD page;
  WORD control;
  WORD common;
  WORD text;
  WORD line;
  WORD image;
};
static_assert(sizeof(ColorObjectControlRow) == 12);
// The rows, ended by a zero control id.
extern const ColorObjectControlRow kColorObjectControlMap[];
// The item a row binds for an object (0 for the picture row without items).
WORD ColorPageRowItem(const ColorObjectControlRow& row, int object);
// The six adjustment items of the colour picture 2249 for an object:
// brightness, contrast, saturation, red, green and blue balance.
const WORD* ColorPageAdjustItems(int object);
// Binds every mapped control the context has to the object's item and marks
// that item changed; the colour picture's adjustment items are the
// context's own (see ColorPageContextAdjustItems). Answers the controls
// rebound.
int ColorPageRebind(DriverContext* ctx, int object);
// The six adjustment items the colour picture of this context shows since
// its last rebinding or binding (the common items before either).
const WORD* ColorPageContextAdjustItems(DriverContext* ctx);

// The colour picture 2249 of the balance dialog lists its six adjustment
// items in a kind-1 sub-record: three head words (the kind first) and six
// item ids. Each context keeps its own copy, which the picture's control
// record points at, so two sheets of one process editing different drawing
// objects never show each other's items.
inline constexpr WORD kColorBalanceSubKind = 1;
struct ColorBalanceSubRecord {
  WORD head[3];
  WORD items[6];
};
static_assert(sizeof(ColorBalanceSubRecord) == 18);
// Takes copy as the context's sub-record of the colour picture (its items
// already item ids) and points the picture's control record at it. 0 when
// the context has no private data of the module.
int ColorPageSetBalanceRecord(DriverContext* ctx, ControlRecord* picture, const ColorBalanceSubRecord& copy);
