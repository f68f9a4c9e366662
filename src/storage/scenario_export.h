// Scenario export: when a user saves a settings file with the export
// option, a scenario is written beside the machine's data, in
// <machine data>\zema\<timestamp><base>\: a scenario file "Z<code>1.zsb"
// with the printer's device items, free sizes and stamps, one companion
// ".zsd" per preset and one ".zsq" per quality set. A list file ".lst"
// beside the saved file names the scenario, so that deleting the saved file
// removes it too.
//
// The code is the local time counted in seconds of a calendar of 372-day
// years (twelve months of 31 days), written as its six low base-36 digits.
//
// A list file is outside input: its "DefaultZst" may name any folder. Only
// a folder directly inside <machine data>\zema\ is ever emptied or removed.
#pragma once

#include "settings/context.h"
#include "win/types.h"

// Characters of an export code (without the terminator).
inline constexpr int kExportCodeChars = 6;

// Seconds since 1970-01-01 00:00:00 in the 372-day calendar, in 32-bit
// unsigned arithmetic.
DWORD InstTimeCode(const SYSTEMTIME* time);
// The six least significant base-36 digits of code ('0'-'9', 'A'-'Z'),
// most significant first, into out (7 characters with the terminator).
void InstFormatBase36(DWORD code, WCHAR* out);
// The code of six characters plus or minus one in place: '9' steps to 'A',
// 'Z' wraps to '0' with a carry into the character before (and back).
void InstNextExportCode(WCHAR* code);
void InstPrevExportCode(WCHAR* code);
// The companion of entry index (0-35) of a scenario file: the scenario's
// path with the character before its '.' replaced by index as one base-36
// digit and its extension by extension ("zsd" presets, "zsq" quality sets);
// with nextCode the name's export code advanced once (the quality sets'
// companions carry the next code). 1, or 0 with out empty when the name is
// not a scenario's, index is out of range or the path would not fit chars.
int InstCompanionFileName(const WCHAR* scenario, int index, const WCHAR* extension, int nextCode,
                          WCHAR* out, DWORD chars);

// Creates the machine data folder, "zema" in it and the export folder for
// the saved file, and returns in out (kPathChars) the scenario file's path.
// FALSE when a folder could not be made (the path is returned all the same
// when it could be built) or the path would not fit (out empty).
BOOL InstMakeExportFolder(const WCHAR* savedFile, WCHAR* out, DriverContext* ctx);
// Writes the scenario after the caller saved the settings into the
// scenario file: the header into the saved file, the list keys, free sizes
// and stamps into the scenario, the preset and quality companions, and the
// list file. Stops at the first step that fails (FALSE); what was written
// stays.
BOOL InstExportScenario(const WCHAR* savedFile, const WCHAR* scenarioFile, DriverContext* ctx);
// After the saved file was deleted: when its list file exists and names a
// scenario inside an export folder of this machine, deletes the files of
// that folder, the folder (when a file was deleted) and the list file.
// FALSE without a list file, or with ERROR_ACCESS_DENIED (nothing deleted)
// when the list names a scenario anywhere else.
BOOL InstDeleteExportFiles(const WCHAR* savedFile, DriverContext* ctx);
// Deletes the files of the export folder that holds path and the folder;
// FALSE with ERROR_ACCESS_DENIED, deleting nothing, for a path outside the
// machine's export folders.
BOOL InstRemoveExportFolder(const WCHAR* path, DriverContext* ctx);
// 1 when path names a file directly inside a folder directly inside
// <machine data>\zema\ (after "." and ".." are resolved).
int InstIsInExportFolder(const WCHAR* path, DriverContext* ctx);

// The steps of the export. The section buffer is scratch of at least
// kScenarioSectionChars characters (sections that need more are read into
// a larger block rather than cut).
inline constexpr DWORD kScenarioSectionChars = 32767;
// [ScenarioInstallData] "DriverType", "ZstFileOSVersion", "DriverVersion",
// "DrvInst" into file; 1 when written.
int ScenarioWriteHeader(const WCHAR* file, DriverContext* ctx);
// The language section's keys (with "DefaultZstName" = savedFile), the
// free-size and stamp sections of the PrinterIni and the install header.
BOOL ScenarioWriteList(const WCHAR* scenarioFile, const WCHAR* savedFile, WCHAR* section,
                       DriverContext* ctx);
BOOL ScenarioWritePresets(const WCHAR* scenarioFile, WCHAR* section, DriverContext* ctx);
BOOL ScenarioWriteQualitySets(const WCHAR* scenarioFile, WCHAR* section, DriverContext* ctx);
BOOL ScenarioWriteFileList(const WCHAR* scenarioFile, const WCHAR* savedFile, DriverContext* ctx);
