// The settings-lock module: the administrator's locks of paper source,
// media type, N-up, duplex, print method, resolution and colour. It
// remembers the locked values, pushes each lock into every stored preset
// and quality set (keeping a file's own value under the item's name
// followed by "Lock", so that an unlock gives it back), keeps a locked copy
// of every stamp, drops the Lock keys from exported sets, and puts a locked
// item back to its locked default when the rules ask. Everything here runs
// without windows; the limitation dialog's page hook is zemaui's.
#pragma once

#include "settings/context.h"
#include "settings/modules.h"

// The build switch of the settings lock (SysIsFeatureOn); on in this build.
constexpr uint16_t kLockFeatureSwitch = 2;

// Commands the module answers.
constexpr WORD kLockCmdRemember = 312;       // remember the current values as the locked ones
constexpr WORD kLockCmdStampFirst = 318;     // 318-322: built-in stamp 0-4 back to its locked copy
constexpr WORD kLockCmdStampLast = 322;
constexpr WORD kLockCmdReloadDefaults = 323; // the printer's defaults back into the context
constexpr WORD kLockCmdPrintMethod = 326;    // the document's print method becomes the locked one
constexpr WORD kLockCmdItemFirst = 10000;    // 10000-11976: an item back to its locked default
constexpr WORD kLockCmdItemLast = 11976;

// The limitation dialog's string of its OK warning.
constexpr UINT kLockStringConfirm = 12034;

LONG LockPageCommand(DriverContext* ctx, WORD command, void* priv);
// 1 where the limitation dialog exists (zemaui), which shows the values
// command 312 remembers; the libraries without windows answer 0 and leave
// them.
int LockPageRemembersValues();
// The event callback and the events it acts on: the locks put back over a
// merged devmode's public fields, and the locks of the stored lists, the
// default stamps and an export.
LONG LockPageEvent(DriverContext* ctx, LONG event, void* args, void* priv);
inline constexpr ModuleEventSet kLockEvents =
    ModEventSetOf(LockPageEvent, {kModEvDevmodeApplied, kModEvLockPresets, kModEvLockQualitySets,
                                  kModEvLockDefaultOn, kModEvLockDefaultOff, kModEvExportPresets,
                                  kModEvExportQuality});

// The lock walks over the stored sets (events 59 and 60): each locked item
// is pushed into, or given back from, every preset or quality file.
void LockPageApplyToPresets(DriverContext* ctx);
void LockPageApplyToQualitySets(DriverContext* ctx);

// The file of exported set n (0-35) of an export file: its fifth character
// from the end becomes n as one base-36 digit and its extension the given
// one ("zsd" presets, "zsq" quality sets). 1, or 0 (out empty) when the
// name has no such character, n is out of range or the result does not fit.
int LockPageExportFileName(const WCHAR* exportName, int n, const WCHAR* extension, WCHAR* out, int chars);

// The limitation dialog's texts: a remembered value (the wdmLock00nInfo
// item) as the text of the value of the item it was taken from, and the
// N-up text (every N-up value the rules leave enabled, a line each, while
// every N-up value is allowed; else the remembered N-up value).
void LockPageValueText(DriverContext* ctx, WORD rememberedItem, WORD valueItem, WCHAR* out, int chars);
void LockPageNupText(DriverContext* ctx, WCHAR* out, int chars);
// The selected preset's name and comment from the printer's preset list
// into the preset name and comment items (both empty for no preset).
void LockPageLoadPresetName(DriverContext* ctx);
// The dialog's confirmed OK: the locked resolution is remembered and the
// lock-change flag set, which the device sheet's apply consumes.
void LockPageConfirm(DriverContext* ctx);
