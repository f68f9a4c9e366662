// The job-type module: the print method with its user ID, passwords and
// merge file, the printer's sign-in values, the hidden-functions and
// disk-limit dialogs, its commands and events, and the rule items
// 1404-1419 that it computes. What needs no window is here; the page hook
// (window code) asks the user through the pages and calls these steps.
#pragma once

#include "settings/context.h"
#include "settings/modules.h"

LONG JobPageCommand(DriverContext* ctx, WORD command, void* priv);
// The event callback and the events it acts on.
LONG JobPageEvent(DriverContext* ctx, LONG event, void* args, void* priv);
inline constexpr ModuleEventSet kJobEvents =
    ModEventSetOf(JobPageEvent, {kModEvControlHiddenClick, kModEvDeviceQuery, kModEvDeviceOptionQuery,
                                 kModEvResolutionList, kModEvItemMergeValue, kModEvDialogCancelled,
                                 kModEvDialogAccepted, kModEvStandardPaperSmall, kModEvControlEvaluated,
                                 kModEvComboChanged});

// Rule items 1404-1419: 1404 is 1 while the copies are fewer than the
// separation-sheet cycle; 0 for every other id.
LONG JobPageJudgeHook(DriverContext* ctx, WORD id);
// The value a devmode merge takes for an item the input gave no usable
// value of (event 32): the data file's default, as the item stores it.
LONG JobItemDefault(DriverContext* ctx, ItemRecord* item);
// The separation-sheet cycle takes the copies when there are any.
void JobPageSyncSeparationCycle(DriverContext* ctx);

// RefreshFlags bits kept on the module's behalf: the network key and a job
// password edited since their last confirmation.
constexpr DWORD kJobFlagNetworkKeyEdited = 0x400000;
constexpr DWORD kJobFlagPasswordEdited = 0x8000000;

// Pages and controls the module acts on.
namespace JobPage {
constexpr WORD kPreset = 1001, kBasic = 1002;
constexpr WORD kFinish = 1004, kConfig = 1010, kMailbox = 1015, kPrintType = 1019, kVersion = 1025;
constexpr WORD kUserCodeInput = 1027, kUserCodeConfirm = 1028;
constexpr WORD kHidden = 1065, kPasswordInput = 4005, kAdvanced = 4019, kAuthPasswordInput = 4020;
constexpr WORD kNetworkKeyInput = 4021, kAuthentication = 4022, kVersion2 = 4027, kDiskLimit = 4029;
constexpr WORD kCopyPage = 1003;
}  // namespace JobPage
namespace JobCtl {
constexpr WORD kUserId = 2241, kMergeName = 2243, kJobPassword = 2245, kOwner = 2423, kConfirmPassword = 2527;
constexpr WORD kStoredDocument = 2532, kStoredPassword = 2533, kHoldDocument = 3058, kSaveDocument = 3059;
constexpr WORD kSavePassword = 3060, kPrintSaveDocument = 3107, kPrintSavePassword = 3108;
constexpr WORD kNetworkKey = 2988, kAuthConfirm = 2996, kKeyConfirm = 2999, kAuthUser = 3003;
constexpr WORD kAuthPassword = 3006, kDiskLimit = 3110;
constexpr WORD kAuthMode = 2985, kAuthSecureMode = 2986;  // the advanced tab's check boxes
// The version pages: the driver's version text (2361 on page 1025, 3085 on
// page 4027) and the version list 3086.
constexpr WORD kDriverVersion = 2361, kDriverVersion2 = 3085, kVersionList = 3086;
// The paper combos of pages 1001 and 1002: source, paper size, the two
// output sizes and the scale type.
constexpr WORD kSource = 2007, kPaperSize = 2017, kOutputSize = 2023, kOutputSize2 = 2053, kScaleType = 2070;
// The finishing page's default button and the staple and punch lists whose
// first transacts it runs.
constexpr WORD kFinishDefault = 2107, kStapleList = 2100, kPunchList = 2102;
// The configuration page: version, printable-area, option-query, user-code
// and fit controls.
constexpr WORD kVersionButton = 2112, kPrintableArea = 2152, kOptionQuery = 2160, kUserCodeButton = 2570;
constexpr WORD kFit = 2877;
// The mailbox page's name edits: 2193, 2195, ..., 2209 for trays 1-9.
constexpr WORD kMailboxNameFirst = 2193, kMailboxNameLast = 2209;
}  // namespace JobCtl

// The password edit of a print method (2245, 2533, 3060 or 3108) and the
// item behind it (207 or 208).
WORD JobPasswordControl(LONG method);
WORD JobPasswordItem(LONG method);

// Input filters of the module's edits. A typed character: 1 when it is
// refused (swallowed), 0 when the control class takes it. A paste of the
// clipboard's text (bytes up to size or the first zero): 1 when refused.
// Controls the filter table does not name are left to their class (0).
int JobTypedCharRefused(WORD pageId, WORD controlId, WCHAR ch);
int JobPasteRefused(WORD pageId, WORD controlId, const char* bytes, int size);
// 1 when the filter table has a paste check for the control (its clipboard
// must be read); the bytes it looks at are at most *limit.
int JobPasteChecked(WORD pageId, WORD controlId, int* limit);

// The merge file's folder: "DrvDefJobMergePath" of the printer's INI with
// "<OS>" or "<OSDRIVE>" at its start replaced by the Windows folder or its
// drive. Never writes past chars; 0 when the folder does not fit.
int JobExpandMergeFolder(DriverContext* ctx, WCHAR* out, int chars);
// The check of a merge file name at OK: 0 when accepted (an empty name is
// not checked), 10051 when it holds a character a file name may not have,
// 10050 when the file "<folder>\<name>.<ext>" exists already. A path too
// long to name a file names none that exists: the name is accepted.
UINT JobCheckMergeName(DriverContext* ctx, const WCHAR* name);

// A confirmation dialog as the steps below open it: returns the dialog's
// result (1 OK, anything else cancels). What the user typed is in the
// confirmation items: 1115 for a password (pages 4005 and 4020), 1116 for
// the network key (page 4021); neither is stored, and each is emptied once
// it has served.
typedef INT_PTR (*JobAskFn)(DriverContext* ctx, WORD pageId, void* data);

// The outcome of an OK step: 1 the dialog or page may close, 0 it stays
// open with the focus in *focus (0: nothing to focus).
// Network key at the advanced tab's apply (after the page's own rules).
int JobNetworkKeyApply(DriverContext* ctx, HWND owner, JobAskFn ask, void* data, WORD* focus);
// The sign-in dialog's OK (after the OK button's rules): confirms the
// password, then pushes the user name and password to the job-control
// service or clears them there.
int JobAuthenticationOk(DriverContext* ctx, HWND owner, JobAskFn ask, void* data, WORD* focus);
// The print-type dialog's OK (after the OK button's rules): confirms an
// edited job password, checks the merge file name and sets the character
// set of the job's name texts.
int JobPrintTypeOk(DriverContext* ctx, HWND owner, JobAskFn ask, void* data, WORD* focus);
// The hidden-functions dialog's OK: mirrors two functions to printer data
// and, for the third, opens the disk-limit dialog (cancelled: stays open).
int JobHiddenFunctionsOk(DriverContext* ctx, JobAskFn ask, void* data);
// The disk-limit dialog's OK: -1 (no valid number) keeps it open with the
// focus in its edit, else the limit is written as printer data.
int JobDiskLimitOk(DriverContext* ctx, WORD* focus);
// 1 when the hidden-functions dialog may open: only while the sheet edits
// the printer's default settings (environment flag 706).
int JobHiddenDialogAllowed(DriverContext* ctx);
// The version pages at WM_INITDIALOG: "DummyVersion" of the driver INI's
// section "common" (at most 8 characters), when there is one, stands in
// for the driver version while the page is open; the real text is kept
// aside. 1 when the dummy text is shown.
int JobShowDummyVersion(DriverContext* ctx);
// OK of a version page: the driver version kept aside is put back.
void JobRestoreDriverVersion(DriverContext* ctx);
// The device versions asked of the printer (with the wait dialog over
// window), then the user code pulled from the job-control service: command
// 250 and the configuration page's version button.
void JobQueryVersions(DriverContext* ctx, HWND window);
// The user-code button of the configuration page: the display language
// handed to the job-control service.
void JobSendUserCodeLanguage(DriverContext* ctx);
// The mailbox tray (1-9) whose name edit controlId is, or 0.
int JobMailboxTray(WORD controlId);
// 1 for the paper combos of pages 1001 and 1002.
int JobIsPaperCombo(WORD pageId, WORD controlId);
// The caption string of the fit check box: 10101 where the inch family of
// standard sizes applies, else 10100.
UINT JobFitCaption(DriverContext* ctx);
// The finishing page's default button, after its class: with the locked
// defaults on, the first transact of the staple list's rule node (staple
// on) and of the punch list's (punch on). The nodes are the lists'.
void JobFinishDefaults(DriverContext* ctx, DWORD stapleNode, DWORD punchNode);
// Command 324: the alert of the control of the last command on the current
// page is asked again (its conflict resolved). Window code, as
// JobPageOpenHiddenDialog.
void JobPageResolveLastCommand(DriverContext* ctx);
// Opens the hidden-functions dialog over the page window parent; when it
// is accepted, the sheet's current page is marked changed. Window code: the
// interface library has the window form, the other libraries one that
// opens nothing.
void JobPageOpenHiddenDialog(DriverContext* ctx, HWND parent);
