// The installed-options module: the static table of the options an
// administrator switches on the device sheet's option page (paper feed
// units, duplex unit, hard disk, memory), the toggle that sets the device
// configuration items through it, and the tray list with each tray's paper,
// media, orientation and lock. The steps here take no window: the page hook
// (pages/option_page_hook.cpp) calls them with what the user clicked.
#pragma once

#include <cstddef>

#include "settings/context.h"

// One setting of a row's lists: item := value (through the shown value).
// A list ends with item 0.
struct OptionSetting {
  DWORD item;
  LONG value;
};
static_assert(sizeof(OptionSetting) == 8);

// One entry of a requires-one-of list: an option key; a list ends with a
// zero first field.
struct OptionKeyRef {
  DWORD present;
  DWORD key;
};
static_assert(sizeof(OptionKeyRef) == 8);

// One installable option. It is on while `item` shows `value` (and, with
// item2, item2 shows value2).
struct OptionRow {
  DWORD key;                          // value id in the option list; also its string id
  DWORD item;
  LONG value;
  DWORD item2;                        // 0 = none
  LONG value2;
  DWORD reserved;
  const OptionSetting* dependency;    // while it holds the option is fixed, or null
  const OptionKeyRef* requiresOneOf;  // while on, one of these must be on, or null
  const OptionSetting* onList;        // further settings when switched on, or null
  const OptionSetting* offList;       // settings when switched off, or null
  DWORD rebuildTrays;                 // non-zero: the tray list is rebuilt after a change
  DWORD repaint;                      // non-zero: the option list is repainted after a change
};
static_assert(sizeof(OptionRow) == 64 && offsetof(OptionRow, dependency) == 24 &&
              offsetof(OptionRow, offList) == 48 && offsetof(OptionRow, repaint) == 60);

// The build's table (one for every model), ended by a row with key 0.
const OptionRow* TabGetOptionRows();
// The row of an option key, or null.
const OptionRow* OptionRowFind(DWORD key);
// 1 when the row's option is on in the context.
int OptionRowIsOn(DriverContext* ctx, const OptionRow* row);
// 1 when the row's dependency holds (the option cannot be changed).
int OptionRowIsFixed(DriverContext* ctx, const OptionRow* row);

// Result bits of OptionPageApplyRequired and OptionPageToggle.
constexpr LONG kOptionRebuildTrays = 1;
constexpr LONG kOptionRepaintList = 2;
// Switches on an option that an option which is on requires: the first of
// its list (the second when the first is the row just changed). Answers the
// rebuild and repaint bits of the rows it switched on.
LONG OptionPageApplyRequired(DriverContext* ctx, const OptionRow* changed);
// Toggles the option of a key: off to on sets item and item2 and the on
// list; on to off sets item to 1 - value and applies the off list; then the
// required options. Answers the rebuild and repaint bits (the row's own
// flags with those of OptionPageApplyRequired), or -1 when nothing changed
// (no row, or its dependency holds).
LONG OptionPageToggle(DriverContext* ctx, DWORD key);
// Keys 285-288 have no row: their entries are disabled while the remote
// output option is not installed.
int OptionKeyIsDisabled(DriverContext* ctx, DWORD key);

// ---------------------------------------------------------------------------
// Trays. A tray's number n comes from the tray number table; only n from 0
// to 31 has per-tray items.

constexpr int kOptionTrayNumbers = 32;
constexpr WORD kOptionTrayFirst = 2;  // the shown value of tray 1 in the table

// The per-tray item of a tray number from the first item of its run
// (ItemId::zdmTrayField0, zdmTrayOrient0, zdmTray1Paper, zdmTray1Media,
// zdmTrayLock0); 0 for a number beyond the runs.
WORD OptionTrayItem(WORD firstItem, DWORD trayNumber);
// The same for a tray's shown value.
WORD OptionTrayItemOf(WORD firstItem, WORD trayShown);

// The trays the tray list shows, in data-file order.
struct OptionTrayList {
  int count;
  WORD tray[kOptionTrayNumbers];  // shown values
  WORD bound;                     // the selected tray
};
// Walks the trays of the tray list's feature: a tray the rules disable stays
// out and its field bit is to be 0, every other tray is listed and its bit
// is to be 1 (each bit is written only when it differs). `bound` is the
// tray to select; when it is not listed the first listed tray is. Answers
// the number of trays listed.
int OptionPageBuildTrays(DriverContext* ctx, WORD bound, OptionTrayList* out);

// What the per-tray controls show for a tray: nothing is written.
struct OptionTrayValues {
  LONG paper;      // shown value of the tray's paper item, 0 without items
  LONG media;      // shown value of its media item
  WORD orientRadio;  // 2175 landscape, 2173 portrait
  LONG lock;       // 0 or 1
};
void OptionPageGetTrayValues(DriverContext* ctx, WORD trayShown, OptionTrayValues* out);
// Stores a per-tray control's shown value into the tray's item of a run;
// nothing for a tray without items. Answers 1 when an item was written.
int OptionPageSetTrayValue(DriverContext* ctx, WORD trayShown, WORD firstItem, LONG shown);
