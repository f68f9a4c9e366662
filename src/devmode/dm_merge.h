// Devmode merge: how an entry point takes the devmode it was handed into its
// DriverContext. The incoming private part is taken, stepped up from an
// older version of this model or replaced by the context's own; the values
// a devmode may not change are protected; the public DEVMODEW fields are
// merged one by one against the data file and the build's defaults; and
// the result is pushed into the setting items and the page geometry.
#pragma once

#include "settings/context.h"

// MergeFlags: the caller's DEVMODE mode bits and the system's own.
inline constexpr DWORD kMergeOutBuffer = 0x2;          // DM_OUT_BUFFER
inline constexpr DWORD kMergePrompt = 0x4;             // DM_IN_PROMPT
inline constexpr DWORD kMergeInBuffer = 0x8;           // DM_IN_BUFFER: a devmode is handed in
inline constexpr DWORD kMergeKeepLockMethod = 0x10000; // keep the incoming print-method lock
inline constexpr DWORD kMergeImageForm = 0x20000;      // image-form job
inline constexpr DWORD kMergeInteractive = 0x200000;
inline constexpr DWORD kMergeKeepNotify = 0x400000;    // keep the notification support bits
inline constexpr DWORD kMergeCaps = 0x1000000;         // capability query: run the Transacts
inline constexpr DWORD kMergeDocProps = 0x2000000;     // non-UI document properties
inline constexpr DWORD kMergeDeviceSheet = 0x4000000;
inline constexpr DWORD kMergeCanPrint = 0x8000000;
inline constexpr DWORD kMergeSettingsFile = 0x10000000;  // settings-file load
inline constexpr DWORD kMergeFromCommon = 0x40000000;  // the common block asked for a resync
// Any of these makes an interactive entry.
inline constexpr DWORD kMergeInteractiveMask = 0xC220004;
// Entries that ask whether the toolbar plug-in or a UI-control plug-in
// takes functions over.
inline constexpr DWORD kMergeToolbarMask = 0x1023000C;
inline constexpr DWORD kMergeUiControlMask = 0x10220004;
// Any of these runs the data file's Transacts after the merge.
inline constexpr DWORD kMergeTransactMask = 0x1D220004;

// Merges input (a devmode from outside, or null to revalidate the context's
// own settings) into the context's devmode. The caller guarantees that input
// holds dmSize + dmDriverExtra readable bytes; only the forms this driver
// knows are read past the public part. Flags without 0x8 and 0x2000000
// change nothing. FALSE only when a work copy (or, for a private part of an
// older version, the copy its conversion restores) cannot be allocated; the
// context's settings are then as they were.
BOOL DmMergeInput(DriverContext* ctx, const BYTE* input, DWORD flags);

// The public-field merge of the work devmode input into target (the
// context's devmode): each field the input's dmFields names is taken when
// valid, else the data-file default or the build value.
void DmMergePublicFields(BYTE* target, const BYTE* input, DriverContext* ctx);
// dmPrintQuality and the resolution items of the merge.
void DmMergePrintQuality(BYTE* target, const BYTE* input, DriverContext* ctx);
// Pushes the merged public fields into the items and the page geometry,
// then runs the repair pass in merge mode.
void DmApplyPublicFields(BYTE* target, const BYTE* input, DriverContext* ctx);
// Loads the user's quality set that items 176/179 select.
void DmApplyUserQualitySet(DriverContext* ctx);
// Module event 13: the modules refresh their data from the items.
void DmNotifyModulesApplied(DriverContext* ctx);
