// Helpers of the status interface that its frame and handlers share: the
// "ZEMAAPI" switches of the per-printer INI, opening the printer per
// request, preparing the settings for export, the re-merge that keeps
// cautioned finishing and a custom paper, the job-control pull, the
// system-error mapping and the checks of request texts.
#pragma once

#include <cstdint>

#include "settings/item_store.h"
#include "win/types.h"

struct DriverContext;
struct ItemRecord;

// ---------------------------------------------------------------------------
// INI switches and paths.

// "ZEMAAPIVer" in section "ZEMAAPI" of the printer's per-printer INI; -1
// when the printer, its INI path or the key is missing.
int32_t ApiReadIniVersion(const WCHAR* printer);
// The same through a handle the caller has open on the printer.
int32_t ApiReadIniVersionOf(HANDLE printer);
// Any integer of the printer's per-printer INI (default -1).
int32_t ApiReadIniIntForPrinter(const WCHAR* printer, const WCHAR* section, const WCHAR* key);
// The per-printer INI path without a context: the model's INI name as it is
// when it carries a drive, else the printer's driver folder
// (ApiGetDriverDirFor) + the name, with no fallback. 0 when the path cannot
// be made.
int PathGetApiIni(HANDLE printer, WCHAR* buffer, DWORD chars);
// The folder of the printer driver's file (up to its last backslash); the
// buffer is left as it is (and 0 returned) without driver information.
int ApiGetDriverDirFor(HANDLE printer, WCHAR* buffer, DWORD chars);
// "ZEMAAPIFunc1" of the handle's printer (default 0) and its bits.
int32_t ApiReadFuncSwitch(DriverContext* ctx);
int ApiIsFuncSwitch0(DriverContext* ctx);
int ApiIsFuncSwitch1(DriverContext* ctx);
int ApiIsFuncSwitch2(DriverContext* ctx);
int ApiTestFuncSwitch(DriverContext* ctx, int32_t mask);

// ---------------------------------------------------------------------------
// The printer per request.

// Opens the printer named in the handle's WorkArea and puts the handle into
// the context; 1 when opened. Close it with ApiClosePrinter.
int ApiOpenPrinterForContext(DriverContext* ctx, HANDLE* out);
void ApiClosePrinter(DriverContext* ctx, HANDLE printer);

// ---------------------------------------------------------------------------
// Devmode export.

void ApiPrepareForExport(DriverContext* ctx, uint32_t mode);
void ApiApplyUserQualityMacro(DriverContext* ctx);
void ApiSyncPaperSettings(DriverContext* ctx, int code);
// Merges devmode (or, when null, the context's own) back into the settings,
// keeping cautioned duplex, staple, punch and fold choices and item 128.
void ApiRemergeDevmode(DriverContext* ctx, const BYTE* devmode);
// The merge alone, keeping a custom paper given by length and width.
void ApiMergeDevmode(DriverContext* ctx, const BYTE* devmode);
void ApiResetShiftItems(DriverContext* ctx);
void ApiResetMarginItems(DriverContext* ctx);
void ApiEnsureMarginsOff(DriverContext* ctx);
void ApiApplyResolutionTransact(DriverContext* ctx);
// Job-control values into the settings (mask bits as the client's).
void ApiPullJobValues(DriverContext* ctx, DWORD mask);
// The OS level of the environment flags (2 on every system this runs on).
void ApiSetOsFlags(DriverContext* ctx);

// ---------------------------------------------------------------------------
// Items.

// The data-file record of an item (0 when none).
DWORD ApiGetUiRecordForItem(DriverContext* ctx, WORD item);
// 1 when the item has a data-file record, a control with its key exists
// and value 0 is not disabled.
int ApiIsItemAvailable(DriverContext* ctx, WORD item);
// 1 when the alert that the item's record raises now shows the message
// with that string id. With trial set, the item takes the trial value for
// the test and gets its own value back afterwards. 0 when the item has no
// record or no alert holds.
int ApiTestAlertMessage(DriverContext* ctx, WORD item, WORD message, LONG trialValue, bool trial);
// A length the caller gives in the display unit as the devmode's tenths of
// a millimetre (hundredths of an inch converted, to the nearest).
LONG ApiDisplayToDevmodeLength(DriverContext* ctx, LONG value);
// The item's value as it stands in another SettingsBuffer.
ItemValue ApiReadItemFromBuffer(DriverContext* ctx, const ItemRecord* rec, BYTE* buffer);

// The item's value against its feature record: 1 allowed, 4 disabled, 5
// cautioned, 0 not a value (or no record).
int ApiCheckItemValue(DriverContext* ctx, WORD item, LONG value);
// Width and length in tenths of a millimetre of the paper option code of
// the paper item (dmPaperSize or zdmOutPaperSize); 0 when it has none.
int ApiGetPaperDims(DriverContext* ctx, WORD item, LONG code, LONG* width, LONG* length);

// The first judge of the item's rule row for a value id: -1 when the item
// has no rule entry, 1 when the value has no row, else the judge's answer.
int ApiTestValueRule(DriverContext* ctx, WORD item, WORD valueId);
// Enable: a load-share row is offered when its kind has a rule row whose
// first judge does not hold now.
void ApiMarkLoadShareAvailability(DriverContext* ctx);

// Offered and not cautioned: defined, a record, and the rules neither
// disable nor caution the feature.
int ApiIsItemOfferedNotCautioned(DriverContext* ctx, WORD item);
// A control of a page that a caller may use: it exists on the page and its
// feature key has a rule entry whose judges, asked about the whole feature,
// neither disable it (flag 1) nor caution it (flag 2). A key without a rule
// entry is not usable.
int ApiIsControlUsable(DriverContext* ctx, WORD page, WORD control, DWORD flags);
// The names of the values of an item's PJL variable (any variable whose
// query flags share a bit with the command and option queries) that are
// offered now, each ended by a NUL, the list ended by one more. *length
// (when given) takes the list's size in bytes. 0 with nothing written when
// the item has no such variable or no value is offered; 1 when the list
// does not fit bufferBytes (nothing written); 2 when it was written.
int ApiListPjlValueNames(DriverContext* ctx, int32_t item, DWORD bufferBytes, char* buffer, DWORD* length);
// The model's driver version text ("9.00").
void ApiGetModelVersion(DriverContext* ctx, WCHAR* out, DWORD chars);
// The custom-size limit rows of the model, or the default ones (ended by a
// row of paper source 0).
const struct SizeLimitRow* ApiGetSizeLimitRows(DriverContext* ctx);

// The handle's own quality set (slot 128) and the user macro that names it.
inline constexpr int kOwnQualitySet = 128;
inline constexpr LONG kOwnQualityMacro = 160;
// The geometry items recomputed; 1 when the page fits (print quality 600,
// or the output and scaled pages below the device's limits).
int ApiSyncGeometryFits(DriverContext* ctx);
// The same geometry recomputed; 1 when the paper-fitting condition holds:
// the engine's computed condition 863 ("ZPD_CustomMedia13QuotCheck", custom
// medium 13 has a special type of paper: colour, seal, thick, thick 2,
// transparency or envelope). A paper, output paper or load-share set of the
// status interface that leaves it holding is refused.
int ApiIsPaperFitting(DriverContext* ctx);
// The model's forced-600-dpi case (machine 130 only): 1 when the page does
// not fit, or with duplex on a duplex unit when the memory is the target
// and the quality is 4.
int ApiIsForced600Case(DriverContext* ctx);

// ---------------------------------------------------------------------------
// Stored lists.

// 1 when the printer's INI holds the handle's own stamp (number 256).
int ApiHasCustomStamp(DriverContext* ctx);
// Enable: when the handle's own stamp is missing, it is made from stamp 0
// with an empty text; the settings stay as they were.
void ApiEnsureCustomStamp(DriverContext* ctx);
// The name and comment of preset n (0-based) from the printer's INI as ANSI
// text, each into its field (cleared first; a text that does not fit leaves
// the field empty); "\n" in the comment becomes CR LF.
void ApiReadPresetTexts(DriverContext* ctx, int n, char* name, size_t nameBytes, char* comment,
                        size_t commentBytes);
// Copies wide text into an ANSI field of bytes bytes (cleared first), only
// when it has 1 to bytes - 1 characters.
void ApiPutText(const WCHAR* text, char* field, size_t bytes);
// "\n" becomes CR LF in place.
void ApiExpandNewlines(char* text);

// ---------------------------------------------------------------------------
// Colour profiles (the entry-list editor's commands 0 and 1).

inline constexpr DWORD kApiProfileNameChars = 64;
int32_t ApiGetProfileCount(DriverContext* ctx);
// Copies the name of profile index into out, at most chars characters with
// the NUL (never more than kApiProfileNameChars); 1 when a name was copied.
int ApiGetProfileName(DriverContext* ctx, int32_t index, WCHAR* out, DWORD chars);
// The bounded copy itself: at most chars - 1 characters and a NUL.
void ApiCopyProfileName(const WCHAR* name, WCHAR* out, DWORD chars);
// Every profile's name as ANSI into its slot of width bytes, each cut to
// whole characters within width - 1 bytes and NUL-ended: the profile count,
// or -1 when a name did not fit (the other slots are filled all the same).
int32_t ApiFillProfileNames(DriverContext* ctx, BYTE* slots, int width);

// ---------------------------------------------------------------------------
// System errors.

// The interface's code for a system error code (default 200).
int32_t ApiMapSystemError(DWORD systemCode);
// Maps GetLastError and stores it in the handle's state whatever the API
// version; nothing without a state.
void ApiSetErrorFromSystem(DriverContext* ctx);

// ---------------------------------------------------------------------------
// Text and file checks (ANSI text, DBCS-aware in the system code page).

int ApiIsValidFileName(const char* text);
int ApiIsValidPathName(const char* text);
int ApiHasCharacter(const char* text, char c);
int ApiIsOverlayPath(const char* text);
int ApiIsFileKind(int32_t kind);
// A drive letter, a colon and a backslash, or two backslashes.
int ApiPathIsAbsolute(const WCHAR* path);
