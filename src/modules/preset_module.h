// The presets module: the preset list of the per-printer INI ("Count",
// "PresetList<n>" with its "Name" and "Comment"), kept by the list page's
// buttons, the tabs' preset combos and the save dialog. Everything here
// works on the INI and the context alone; the module's page hook is the
// interface library's.
#pragma once

#include "settings/context.h"
#include "settings/modules.h"

// The list holds sixteen presets at most; the current preset is shown as
// 119 + its index, 118 when none is selected.
inline constexpr int kPresetListLimit = 16;
inline constexpr LONG kPresetShownNone = 118;
inline constexpr LONG kPresetShownFirst = 119;

// Controls of the maintenance page that the module greys (ModEvControlEnable).
inline constexpr WORD kPresetMoveBackButton = 2143;
inline constexpr WORD kPresetMoveNextButton = 2144;
inline constexpr WORD kPresetDeleteButton = 2140;
inline constexpr WORD kPresetAddFileButton = 2142;
inline constexpr WORD kPresetSaveButton = 2705;
inline constexpr WORD kPresetMaintenancePage = 1007;
inline constexpr WORD kPresetMaintenanceList = 2139;

// Messages of the list's refusals (language library strings).
inline constexpr UINT kPresetMsgNotWritable = 10024;
inline constexpr UINT kPresetMsgNoName = 10031;
inline constexpr UINT kPresetMsgOverwrite = 10032;
inline constexpr UINT kPresetMsgListFull = 10049;
inline constexpr UINT kPresetMsgNameUsed = 10052;

// The event callback and the events it acts on: the greying of the tabs'
// preset name edits and of the maintenance page's buttons.
LONG PresetPageEvent(DriverContext* ctx, LONG event, void* args, void* priv);
inline constexpr ModuleEventSet kPresetEvents = ModEventSetOf(PresetPageEvent, {kModEvControlEnable});

// Preset list of the per-printer INI: append one preset, or empty the list.
int PresetAppendEntry(DriverContext* ctx, const WCHAR* path, const WCHAR* name,
                      const WCHAR* comment);
int PresetClearList(DriverContext* ctx);

// The preset whose name equals name exactly: among several, preferred when
// it is one of them, else the first; -1 when none has it.
int PresetPageFindByName(DriverContext* ctx, const WCHAR* name, int preferred);
// The preset whose file is file (as the list stores it), -1 when none: a
// preset just appended is found by its file, which no other has, whatever
// another process appended meanwhile.
int PresetPageFindByFile(DriverContext* ctx, const WCHAR* file);
// The later preset of the first pair that share a name, -1 when every name
// differs.
int PresetPageFindDuplicate(DriverContext* ctx);
// The "Name" (field 1) or "Comment" (field 2) of the preset whose key a row
// of a preset list shows (the row's text), into buffer of chars characters
// ("" when the key has none). 0 when the row's text can be no key.
int PresetPageReadEntryText(DriverContext* ctx, const WCHAR* rowText, int field, WCHAR* buffer, int chars);
// The presets' page message: a duplicate name at index wParam.
inline constexpr UINT kPresetMsgDuplicate = 0x8004;

// Entry operations on rows of the list (row n is "PresetList<n>"); each
// drops the value cache and runs under the driver mutex, so that another
// sheet or process sees the list before or after, never between. 1 when
// done.
// Swaps the file, name and comment of two rows.
int PresetPageSwapEntries(DriverContext* ctx, int a, int b);
// Writes a row's name and comment.
int PresetPageSetEntryTexts(DriverContext* ctx, int row, const WCHAR* name, const WCHAR* comment);
// Empties the row's keys and shortens the list by one; the preset's file
// stays on disk.
int PresetPageRemoveLast(DriverContext* ctx, int row);

// Moves a row one place back (step -1) or on (step 1): the row it moved
// to, or -1 when it stays (the first row neither moves nor is passed, and
// a row does not leave the list).
int PresetPageMoveEntry(DriverContext* ctx, int row, int step);
// Deletes a row by passing it down to the end of the list and removing the
// last: the row to select afterwards (the same row, or the new last one),
// -1 when nothing was deleted (the first row, or no such row).
int PresetPageDeleteEntry(DriverContext* ctx, int row);

// The maintenance page's buttons, as data: 1 enabled, 0 disabled, -1 for a
// control the module does not answer; selected is the preset index of the
// list's selection (-1 none), count the list's length.
int PresetPageControlEnabled(WORD control, int selected, int count);

// The preset name edit of a tab (pages 1002-1005, 1042, 4016, 4030), or 0
// for a page without one.
WORD PresetPageNameEditOf(WORD page);
// A tab's preset name edit names the current preset: it takes a name only
// while a preset the list may rename is current (not the first, its file
// writable), and is greyed otherwise, so that a name typed is never one the
// sheet's OK would drop.
int PresetPageNameEditEnabled(DriverContext* ctx);

// The name and comment a settings file would be listed with: its own
// wdmPresetName and wdmPresetComment under the printer's section, a file
// without a name under its base name without the extension.
void PresetPageReadFileTexts(DriverContext* ctx, const WCHAR* file, WCHAR* name, int nameChars,
                             WCHAR* comment, int commentChars);
// Appends a settings file to the list under the name it carries: the new
// row, -1 when the list is full or the INI could not be written.
int PresetPageAddFile(DriverContext* ctx, const WCHAR* file);
// Appends the files of a file dialog's answer: a single path, or a folder
// followed by names, all separated by spaces. Never grows the list past
// sixteen; the number of rows added.
int PresetPageAddFiles(DriverContext* ctx, const WCHAR* selection);

// The save dialog's OK for the name typed, with the preset shown as
// current (118 none, 119 + index): 0 accepts and puts the preset to write
// in *shown (118 for a new one); kPresetMsgOverwrite asks first and *shown
// is the preset a Yes writes over; any other answer is the refusal's
// message id and *shown is left alone.
UINT PresetSaveDialogCheck(DriverContext* ctx, const WCHAR* name, LONG* shown);

// The path the settings-file dialogs last handed on (a file, or a folder
// and names for a multiple selection), kept in the context; the offset of
// the file name within it is kept for the process.
const WCHAR* PresetPageLastFilePath(DriverContext* ctx);
void PresetPageSetLastFilePath(DriverContext* ctx, const WCHAR* path);
void PresetPageSetLastFileOffset(int offset);
int PresetPageGetLastFileOffset();
