// Constants of this build: the ModelRecord with its model list, the
// FeatureBitmap, the BuildFlags and the build switches, the companion-file
// table and the default model code. The switches are constexpr: they are
// asked on hot paths and never change within a build.
#pragma once

#include <cstdint>

#include "win/types.h"

struct DriverContext;

// One model of the build's model list.
struct ModelListEntry {
  const WCHAR* driverName;
  uint32_t word1;       // 0x00050003, carried as given
  uint32_t word2;       // 1, carried as given
  uint32_t modelFlags;  // 1 = the model supports custom media types
};

// The build's model list.
struct ModelList {
  uint16_t count;
  const ModelListEntry* entries;
};

// The build's ModelRecord (each context owns a copy). Fields in their order;
// comments give the number of each field and who reads it.
struct ModelRecord {
  uint16_t specVersion;           // 1: dmSpecVersion of new devmodes, 0x0401
  uint16_t driverVersion;         // 2: dmDriverVersion, 0x0400
  const WCHAR* printerIniName;    // 3: per-printer INI file name
  const WCHAR* portDllName;       // 4: output library file name
  uint32_t defaultFields;         // 5: dmFields of a new devmode
  int16_t maxCopies;              // 6: capability answer for copies
  uint16_t copiesWord;            // 6: 1, carried as given
  uint32_t word7;                 // 7: 4, not read by the settings model
  uint32_t orientationRotation;   // 8: DC_ORIENTATION answer, 90
  uint32_t defaultResolution;     // 9: when no resolution list exists
  uint32_t word10;                // 10: 0
  int16_t publicDefaults[13];     // 11: dmOrientation .. dmCollate, devmode order
  const WCHAR* defaultFormName;   // 12: dmFormName of a new devmode
  uint32_t icmMethod;             // 13: dmICMMethod
  uint32_t icmIntent;             //     dmICMIntent
  uint32_t mediaType;             //     dmMediaType
  uint32_t ditherType;            //     dmDitherType
  int32_t words14[4];             // 14: 1, 1000, 1, 999, not read by the settings model
  uint32_t privSignature;         // 15: 0x76697270 ("priv" in memory order)
  uint32_t word16;                // 16: 0
  uint32_t privVersion;           // 17: 322
  uint8_t modelCode;              // 18: 90, item 35 of every devmode
  uint8_t driverType;             // 19: 0
  int16_t dstResolutionW;         // 20: repair default of item 38
  int16_t dstResolutionH;         //     repair default of item 39
  uint8_t languageId;             // 21: repair default of item 169
  uint8_t dspLanguageId;          //     item 170
  uint8_t dspUnit;                //     item 171
  uint8_t byte21;                 //     9, not read
  uint8_t extPrintArea;           //     item 173
  uint8_t byte21b;                //     0
  uint32_t words22[2];            // 22: 16 and 32, not read by the settings model
  const WCHAR* cdcVersion;        // 23: common settings block version strings
  const WCHAR* npjlVersion;
  const WCHAR* fallbackDriverName;  // 24: used when the printer has no driver name
  const WCHAR* string25;          // 25: empty
  const WCHAR* driverIniName;     // 26: driver INI file name
  const WCHAR* sharedDllName;     // 27: companion copied to the system directory
  const WCHAR* apiDllName;        // 28: programming-interface library
  const void* pointer29;          // 29: null
  const WCHAR* modelResDllName;   // 30: model resource library
  const WCHAR* string31;          // 31: empty
  const WCHAR* driverVersionText; // 32: "9.00"
  uint32_t settingsFileVersion;   // 33: 322
  int32_t customWidthMin;         // 34: custom paper limits, 1/1200-inch dots
  int32_t customWidthMax;
  int32_t customLengthMin;
  int32_t customLengthMax;
  const WCHAR* installIniName;    // 35: install INI file name
  const ModelList* models;        // 36: the model list
};

// The build's ModelRecord (static; contexts copy it).
const ModelRecord* TabGetModelRecord();

// ---------------------------------------------------------------------------
// Feature bitmap and build flags.

// Bits 7, 8 and 10-13 set: the second terminal-server import variant and the
// features their owners test; everything else (0 first import variant, 2 wide
// user-name characters, ...) is off.
inline constexpr uint64_t kFeatureBitmap = 0x0000000000003D80ull;
// Bit value 2 set; 1 (which would skip the terminal-services test), 4, 8 clear.
inline constexpr uint32_t kBuildFlags = 2;

// 1 when bit (0-63) of the FeatureBitmap is set.
constexpr BOOL SysIsFeatureBuilt(unsigned bit) {
  return bit < 64 && ((kFeatureBitmap >> bit) & 1u) ? TRUE : FALSE;
}
// 1 for n = 0-5 (job control, print notification, settings lock, tint block
// and first UI plug-in, second UI plug-in, device-query extras), else 0.
constexpr BOOL SysIsFeatureOn(const DriverContext*, uint16_t n, uint32_t = 0) {
  return n <= 5 ? TRUE : FALSE;
}
// Job control is built in.
constexpr BOOL SysIsJobControlOn() { return TRUE; }
// The user-code provider is not.
constexpr BOOL SysIsUserCodeProviderOn() { return FALSE; }
// 1 for switch 1 (preset list refresh), 0 for 2-8 and anything outside 1-8.
constexpr BOOL SysIsSwitchOn(int n) { return n == 1 ? TRUE : FALSE; }
// 0: tray lists use the three tray marks (strings 912-914).
constexpr BOOL SysUseSingleTrayMark() { return FALSE; }
// The clearing switch of ItemSetBidiValue is off in this build.
inline constexpr bool kBidiValueClearing = false;

// ---------------------------------------------------------------------------
// Companion files and model codes.

// Companion files of the driver package, ended by a zero row. Kind 2 rows
// are copied to the system directory at installation; kind 1 rows form the
// package's second list.
struct DriverFileRow {
  uint32_t kind;
  const WCHAR* fileName;
};
const DriverFileRow* TabGetDriverFiles();

// Default model code text of a driver type ("a5f1060006c025" for both types).
const char* TabGetDefaultModelCode(uint8_t driverType);
// Model code text of the driver named "NORVA MODELA ZEMA".
inline constexpr char kModelACodeText[] = "a5f1020006c013";

// ---------------------------------------------------------------------------
// Model rules that set items (need a context).

// Item 10274 zdmOther := the model code text of the printer's driver
// ("a5f1020006c013" for "NORVA MODELA ZEMA", else the default of item 242's
// driver type). Nothing is stored without a driver name.
void ItemSetModelCode(DriverContext* ctx);
// Item 178 zdmBalanceMacro := 17 for 200, 300, 400 and 600 dpi, else 18;
// nothing when the resolution is locked (item 10425) or a user macro is used (176).
void ItemPickBalanceMacro(int32_t resolution, DriverContext* ctx);
// One-step feed unit count from a reported option code (only item 10023 with
// codes 105/106): writes item 10110 and *state when the rule gives a value,
// so a later code can raise the count but never lower it.
void ItemSet1StepOptionNum(uint16_t optionItem, int32_t code, uint32_t* state, DriverContext* ctx);
