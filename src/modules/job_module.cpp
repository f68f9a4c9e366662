// The job-type module: its rule items, commands and events, the input
// filters of its edits, the merge file's path and the OK steps of its
// dialogs. The steps that ask the user take the opener of the confirmation
// dialog as an argument, so that they run the same behind the pages and
// without them.
#include "modules/job_module.h"

#include "connect/bidi_query.h"
#include "connect/connect.h"
#include "datafile/image_format.h"
#include "datafile/image_query.h"
#include "rules/rule_eval.h"
#include "settings/context_steps.h"
#include "settings/geo.h"
#include "settings/item_ids.h"
#include "settings/item_predicates.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/ui_services.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "storage/store_access.h"
#include "win/files.h"
#include "win/nls.h"
#include "win/registry.h"
#include "win/sysinfo.h"
#include "win/wcrt.h"
#include "win/winspool.h"

namespace {

// Warnings (string ids of the language library).
constexpr UINT kMsgPasswordDiffers = 10034;
constexpr UINT kMsgMergeFileExists = 10050;
constexpr UINT kMsgMergeNameForbidden = 10051;
constexpr UINT kMsgAuthPasswordDiffers = 12013;
constexpr UINT kMsgNetworkKeyDiffers = 12014;

// Module commands.
constexpr WORD kCommandVersions = 250;
constexpr WORD kCommandResolve = 324;
constexpr WORD kCommandSyncCycle = 901;

// Captions of the fit check box.
constexpr UINT kFitCaptionA4 = 10100;
constexpr UINT kFitCaptionLetter = 10101;

// The longest dummy version text of the driver INI.
constexpr int kDummyVersionChars = 8;

// Print methods.
constexpr LONG kMethodSecurity = 1, kMethodStored = 3, kMethodMerge = 5, kMethodHold = 8, kMethodSave = 9;
constexpr LONG kMethodPrintAndSave = 10;

// Job-control kinds of the sign-in values.
constexpr DWORD kJcKindAuthUser = 9;
constexpr DWORD kJcMaskAuthPassword = 0x1000;

// The longest path a file name may have, terminator included, and the
// longest text of the printer INI's merge keys.
constexpr int kPathLimit = 260;
constexpr int kExtChars = 16;

// ---------------------------------------------------------------------------
// Input filters.

enum TypedRule : BYTE {
  kTypedClass,      // the control class decides
  kTypedAscii,      // 0x20-0x7E or backspace
  kTypedUserName,   // ItemIsValidAuthChar kind 1
  kTypedPassword,   // ItemIsValidAuthChar kind 2
  kTypedNoQuote,    // anything but the double quote
};
enum PasteRule : BYTE {
  kPasteAllowed,    // no check
  kPasteRefused,    // never pasted
  kPasteUserName,   // no DBCS lead byte, every byte a user-name character
  kPasteAlnum,      // no DBCS lead byte, ASCII letters and digits only
  kPasteNoQuote,    // a DBCS pair is skipped whole; a double quote refuses
};
struct FilterRow {
  WORD page;
  WORD control;
  TypedRule typed;
  PasteRule paste;
  BYTE limit;  // bytes of the clipboard's text that are looked at
};
constexpr FilterRow kFilters[] = {
    {JobPage::kAdvanced, JobCtl::kNetworkKey, kTypedAscii, kPasteRefused, 0},
    {JobPage::kAuthPasswordInput, JobCtl::kAuthConfirm, kTypedPassword, kPasteAllowed, 0},
    {JobPage::kNetworkKeyInput, JobCtl::kKeyConfirm, kTypedAscii, kPasteAllowed, 0},
    {JobPage::kAuthentication, JobCtl::kAuthUser, kTypedUserName, kPasteUserName, 128},
    {JobPage::kAuthentication, JobCtl::kAuthPassword, kTypedPassword, kPasteRefused, 0},
    {JobPage::kDiskLimit, JobCtl::kDiskLimit, kTypedClass, kPasteRefused, 0},
    {JobPage::kConfig, JobCtl::kUserId, kTypedClass, kPasteAlnum, 8},
    {JobPage::kPrintType, JobCtl::kUserId, kTypedClass, kPasteAlnum, 8},
    {JobPage::kPrintType, JobCtl::kJobPassword, kTypedClass, kPasteRefused, 0},
    {JobPage::kPrintType, JobCtl::kStoredPassword, kTypedClass, kPasteRefused, 0},
    {JobPage::kPrintType, JobCtl::kSavePassword, kTypedClass, kPasteRefused, 0},
    {JobPage::kPrintType, JobCtl::kPrintSavePassword, kTypedClass, kPasteRefused, 0},
    {JobPage::kPrintType, JobCtl::kOwner, kTypedNoQuote, kPasteNoQuote, 16},
    {JobPage::kPrintType, JobCtl::kStoredDocument, kTypedNoQuote, kPasteNoQuote, 17},
    {JobPage::kPrintType, JobCtl::kHoldDocument, kTypedNoQuote, kPasteNoQuote, 17},
    {JobPage::kPrintType, JobCtl::kSaveDocument, kTypedNoQuote, kPasteNoQuote, 17},
    {JobPage::kPrintType, JobCtl::kPrintSaveDocument, kTypedNoQuote, kPasteNoQuote, 17},
    {JobPage::kPrintType, JobCtl::kMergeName, kTypedNoQuote, kPasteNoQuote, 65},
};

const FilterRow* FindFilter(WORD page, WORD control) {
  for (const FilterRow& row : kFilters) {
    if (row.page == page && row.control == control) return &row;
  }
  return nullptr;
}

bool IsAsciiOrBack(WCHAR ch) { return (ch >= 0x20 && ch <= 0x7E) || ch == 0x08; }
bool IsAlnum(BYTE b) { return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

// ---------------------------------------------------------------------------
// Items.

int TextOf(DriverContext* ctx, WORD id, WCHAR* out, int chars) {
  out[0] = 0;
  ItemRecord* rec = ItemFindById(ctx, id);
  if (rec == nullptr) return 0;
  ItemGetString(ctx, rec, out, chars);
  out[chars - 1] = 0;
  int n = 0;
  while (out[n] != 0) ++n;
  return n;
}
void SetText(DriverContext* ctx, WORD id, const WCHAR* text) {
  ItemRecord* rec = ItemFindById(ctx, id);
  if (rec != nullptr) ItemSetString(ctx, rec, text);
}
bool IsEmpty(DriverContext* ctx, WORD id) {
  WCHAR text[256];
  return TextOf(ctx, id, text, 256) == 0;
}
bool SameText(DriverContext* ctx, WORD a, WORD b) {
  WCHAR ta[256], tb[256];
  TextOf(ctx, a, ta, 256);
  TextOf(ctx, b, tb, 256);
  int i = 0;
  while (ta[i] != 0 && ta[i] == tb[i]) ++i;
  return ta[i] == tb[i];
}
LONG Value(DriverContext* ctx, WORD id) { return static_cast<LONG>(ItemGetById(ctx, id)); }

void Warn(DriverContext* ctx, HWND owner, UINT stringId) { MsgWarnWithArg(ctx, owner, stringId, nullptr); }

// Asks for a confirmation of item value on page, into the confirmation
// item confirm (emptied first). 1 when confirmed; otherwise the value is
// emptied, after the warning differs when the confirmation was different.
// The confirmation copy is emptied on every path but a match, where the
// caller empties it once it has served.
int Confirm(DriverContext* ctx, HWND owner, JobAskFn ask, void* data, WORD page, WORD value, WORD confirm,
            UINT differs) {
  SetText(ctx, confirm, u"");
  const INT_PTR answer = ask != nullptr ? ask(ctx, page, data) : kIdCancel;
  if (answer == kIdOk && SameText(ctx, value, confirm)) return 1;
  if (answer == kIdOk) Warn(ctx, owner, differs);
  SetText(ctx, value, u"");
  SetText(ctx, confirm, u"");
  return 0;
}

// The printer INI's text of key (default def), at most chars - 1
// characters.
void PrinterIniText(DriverContext* ctx, const WCHAR* key, const WCHAR* def, WCHAR* out, int chars) {
  out[0] = 0;
  const WCHAR* name = PrnGetName(ctx);
  const WCHAR* ini = PathGetPrinterIni(ctx);
  if (name == nullptr || ini == nullptr) {
    int i = 0;
    for (; def[i] != 0 && i < chars - 1; ++i) out[i] = def[i];
    out[i] = 0;
    return;
  }
  IniGetString(name, key, def, out, static_cast<DWORD>(chars), ini);
  out[chars - 1] = 0;
}

// Appends text at *at; false (out unchanged past its old end) when it does
// not fit with the terminator.
bool Append(WCHAR* out, int chars, int* at, const WCHAR* text, int count = -1) {
  int n = 0;
  while ((count < 0 || n < count) && text[n] != 0) ++n;
  if (*at + n >= chars) return false;
  for (int i = 0; i < n; ++i) out[*at + i] = text[i];
  *at += n;
  out[*at] = 0;
  return true;
}

bool StartsWith(const WCHAR* text, const WCHAR* prefix) {
  int i = 0;
  for (; prefix[i] != 0; ++i) {
    if (text[i] != prefix[i]) return false;
  }
  return true;
}

bool ForbiddenInName(WCHAR ch) {
  for (const WCHAR f : u"\\/:;,*?\"<>|") {
    if (f != 0 && ch == f) return true;
  }
  return false;
}

// The printer's data value name := value as REG_DWORD; 0 deletes it.
void MirrorToPrinterData(DriverContext* ctx, const WCHAR* name, DWORD value) {
  if (ctx->printer == nullptr) return;
  if (value != 0) {
    PrnSetTyped(ctx->printer, &value, sizeof(value), REG_DWORD, name);
  } else {
    DeletePrinterDataW(ctx->printer, const_cast<LPWSTR>(name));
  }
}

// The colour module's command that keeps the current settings in the
// quality set in use.
constexpr WORD kKeepInQualitySetCommand = 325;

// A cancelled nested colour sheet: the colour-matching values the colour
// module backed up come back, the modules hear that the settings changed
// (a restored value may name a profile entry deleted meanwhile), the
// quality set in use keeps the restored values, and the backup is dropped
// as for an accepted sheet.
void RestoreColorMatching(DriverContext* ctx, PageRecord* page) {
  WorkArea* w = CtxWork(ctx);
  if (w == nullptr) return;
  constexpr WORD kItems[4] = {ItemId::zdmColorMatchingMode, ItemId::wdmColorMatchingText,
                              ItemId::wdmColorMatchingLine, ItemId::wdmColorMatchingImage};
  for (int i = 0; i < 4; ++i) {
    if (w->colorRestoreFlag & (1u << i)) ItemSetById(ctx, kItems[i], w->colorRestore[i]);
  }
  ModBroadcast(ctx, kModEvSettingsChanged, nullptr);
  // The colour module's command keeps the settings in the quality set in
  // use, if one is.
  ModSendCommand(ctx, kKeepInQualitySetCommand);
  ModEvDialogClosedArgs accepted{page};
  ModBroadcast(ctx, kModEvDialogAccepted, &accepted);
}

}  // namespace

// ---------------------------------------------------------------------------
// Rule items and commands.

LONG JobPageJudgeHook(DriverContext* ctx, WORD id) {
  if (ctx == nullptr || id != ItemId::wdmJudgeHookUcf90) return 0;
  // Read through the item store's inline readers: the rules ask this of
  // every option of a list the colour lock greys, on each refresh.
  const auto copies = static_cast<SHORT>(ItemRead(ctx, ItemFindById(ctx, ItemId::dmCopies)));
  const auto cycle = static_cast<SHORT>(ItemRead(ctx, ItemFindById(ctx, ItemId::zdmSeparationSheetCycle)));
  return copies < cycle ? 1 : 0;
}

void JobPageSyncSeparationCycle(DriverContext* ctx) {
  if (ctx == nullptr) return;
  const auto copies = static_cast<SHORT>(ItemGetById(ctx, ItemId::dmCopies));
  if (copies > 0) ItemSetById(ctx, ItemId::zdmSeparationSheetCycle, static_cast<ItemValue>(copies));
}

LONG JobPageCommand(DriverContext* ctx, WORD command, void*) {
  switch (command) {
    case kCommandSyncCycle:
      JobPageSyncSeparationCycle(ctx);
      return 1;
    case kCommandVersions: {
      PageRecord* page = ctx != nullptr ? CtxFindPageById(ctx, ctx->pageId) : nullptr;
      JobQueryVersions(ctx, page != nullptr ? page->window : nullptr);
      return 1;
    }
    case kCommandResolve:
      JobPageResolveLastCommand(ctx);
      return 1;
    default:
      return 0;
  }
}

LONG JobItemDefault(DriverContext* ctx, ItemRecord* item) {
  const LONG value = CtxStepTable().itemDefault(ctx, item->id);
  if ((ImgGetUiType(ctx->image, item->id) & kUiPickOne) == 0) return value;
  return ItemShownToStored(ctx, item, value);
}

LONG JobPageEvent(DriverContext* ctx, LONG event, void* args, void*) {
  switch (event) {
    case kModEvStandardPaperSmall:
      if (args) static_cast<ModEvStandardPaperSmallArgs*>(args)->answer = 1;
      return 1;
    case kModEvResolutionList:
      if (args) static_cast<ModEvListAllArgs*>(args)->answer = 0;
      return 1;
    case kModEvControlHiddenClick: {
      auto* a = static_cast<ModEvControlHiddenClickArgs*>(args);
      if (JobHiddenDialogAllowed(ctx) && a != nullptr && a->page != nullptr)
        JobPageOpenHiddenDialog(ctx, a->page->window);
      return 1;
    }
    case kModEvDeviceQuery: {
      // The value is the window the wait dialog goes over (0: none).
      auto* a = static_cast<ModEvDeviceQueryArgs*>(args);
      if (ctx != nullptr && a != nullptr)
        a->result = BidiQueryWithWait(ctx, reinterpret_cast<HWND>(static_cast<intptr_t>(a->value)));
      return 1;
    }
    case kModEvDeviceOptionQuery:
      if (args) static_cast<ModEvResultArgs*>(args)->result = 1;
      return 1;
    case kModEvDialogCancelled: {
      auto* a = static_cast<ModEvDialogClosedArgs*>(args);
      if (a != nullptr && a->page != nullptr && (a->page->flags & kPageNestedSheet)) RestoreColorMatching(ctx, a->page);
      return 1;
    }
    case kModEvDialogAccepted: {
      auto* a = static_cast<ModEvDialogClosedArgs*>(args);
      if (a != nullptr && a->page != nullptr && (a->page->flags & kPageNestedSheet) && CtxWork(ctx) != nullptr)
        CtxWork(ctx)->colorRestoreFlag = 0;
      return 1;
    }
    case kModEvControlEvaluated: {
      auto* a = static_cast<ModEvControlEvaluatedArgs*>(args);
      if (ctx == nullptr || a == nullptr || a->control == nullptr || ctx->pageId != JobPage::kCopyPage) return 1;
      const WORD id = a->control->controlId;
      const bool copyGuard = id == 2928 || id == 2929 || id == 2974;
      const bool watermark = (id >= 2088 && id <= 2092) || id == 2406 || id == 2407;
      if ((copyGuard && Value(ctx, ItemId::zdmFunc2SelectUICtrlCopyGuard) != 0) ||
          (watermark && Value(ctx, ItemId::zdmFunc2SelectUICtrlWaterMark) != 0))
        a->control->state = static_cast<WORD>((a->control->state & ~kControlHiddenMask) | 1);
      return 1;
    }
    case kModEvItemMergeValue: {
      // The data file's default in place of the input's value; a pick-one
      // feature's default is a shown value id, which the item stores mapped.
      auto* a = static_cast<ModEvItemMergeValueArgs*>(args);
      if (ctx == nullptr || a == nullptr || a->item == nullptr) return 1;
      a->value = JobItemDefault(ctx, a->item);
      return 1;
    }
    case kModEvComboChanged: {
      auto* a = static_cast<ModEvComboChangedArgs*>(args);
      if (a != nullptr && a->control != nullptr) a->control->lockWord |= kCtlLockKeepList;
      return 1;
    }
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------
// Password edits and input filters.

WORD JobPasswordControl(LONG method) {
  switch (method) {
    case kMethodSecurity: return JobCtl::kJobPassword;
    case kMethodStored: return JobCtl::kStoredPassword;
    case kMethodSave: return JobCtl::kSavePassword;
    default: return JobCtl::kPrintSavePassword;
  }
}

WORD JobPasswordItem(LONG method) {
  return method == kMethodSecurity ? ItemId::zdmJOBPassword : ItemId::zdmStoredPassword;
}

int JobTypedCharRefused(WORD pageId, WORD controlId, WCHAR ch) {
  const FilterRow* row = FindFilter(pageId, controlId);
  if (row == nullptr) return 0;
  switch (row->typed) {
    case kTypedAscii: return IsAsciiOrBack(ch) ? 0 : 1;
    case kTypedUserName: return ItemIsValidAuthChar(ch, 1) ? 0 : 1;
    case kTypedPassword: return ItemIsValidAuthChar(ch, 2) ? 0 : 1;
    case kTypedNoQuote: return ch == u'"' ? 1 : 0;
    default: return 0;
  }
}

int JobPasteChecked(WORD pageId, WORD controlId, int* limit) {
  const FilterRow* row = FindFilter(pageId, controlId);
  if (limit != nullptr) *limit = row != nullptr ? row->limit : 0;
  return row != nullptr && row->paste != kPasteAllowed ? 1 : 0;
}

int JobPasteRefused(WORD pageId, WORD controlId, const char* bytes, int size) {
  const FilterRow* row = FindFilter(pageId, controlId);
  if (row == nullptr || row->paste == kPasteAllowed) return 0;
  if (row->paste == kPasteRefused) return 1;
  if (bytes == nullptr) return 0;
  const int limit = size < row->limit ? size : row->limit;
  for (int i = 0; i < limit && bytes[i] != 0; ++i) {
    const auto b = static_cast<BYTE>(bytes[i]);
    switch (row->paste) {
      case kPasteUserName:
        if (IsDBCSLeadByte(b) || !ItemIsValidAuthChar(b, 1)) return 1;
        break;
      case kPasteAlnum:
        if (IsDBCSLeadByte(b) || !IsAlnum(b)) return 1;
        break;
      default:  // kPasteNoQuote
        if (IsDBCSLeadByte(b)) {
          ++i;  // the trail byte belongs to the character
          break;
        }
        if (b == '"') return 1;
        break;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The merge file.

int JobExpandMergeFolder(DriverContext* ctx, WCHAR* out, int chars) {
  if (out == nullptr || chars <= 0) return 0;
  out[0] = 0;
  if (ctx == nullptr) return 0;
  WCHAR value[kPathLimit + 1];
  PrinterIniText(ctx, u"DrvDefJobMergePath", u"<OS>\\Temp\\Zmp", value, kPathLimit + 1);
  WCHAR windows[kPathLimit];
  const WCHAR* rest = value;
  int at = 0;
  bool fits = true;
  if (StartsWith(value, u"<OSDRIVE>")) {
    const UINT n = GetWindowsDirectoryW(windows, kPathLimit);
    fits = n >= 2 && n < kPathLimit && Append(out, chars, &at, windows, 2);
    rest = value + 9;
  } else if (StartsWith(value, u"<OS>")) {
    const UINT n = GetWindowsDirectoryW(windows, kPathLimit);
    fits = n > 0 && n < kPathLimit && Append(out, chars, &at, windows);
    rest = value + 4;
  }
  if (!fits || !Append(out, chars, &at, rest)) {
    out[0] = 0;
    return 0;
  }
  return 1;
}

UINT JobCheckMergeName(DriverContext* ctx, const WCHAR* name) {
  if (ctx == nullptr || name == nullptr || name[0] == 0) return 0;
  for (int i = 0; name[i] != 0; ++i) {
    if (ForbiddenInName(name[i])) return kMsgMergeNameForbidden;
  }
  // The whole path in a buffer of the longest path: a folder, name and
  // extension that do not fit together name no file.
  WCHAR path[kPathLimit];
  int at = 0;
  if (!JobExpandMergeFolder(ctx, path, kPathLimit)) return 0;
  at = static_cast<int>(WStrLen(path));
  WCHAR ext[kExtChars];
  PrinterIniText(ctx, u"DrvDefJobMergeFileExt", u"zmp", ext, kExtChars);
  if (!Append(path, kPathLimit, &at, u"\\") || !Append(path, kPathLimit, &at, name) ||
      !Append(path, kPathLimit, &at, u".") || !Append(path, kPathLimit, &at, ext))
    return 0;
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES ? kMsgMergeFileExists : 0;
}

// ---------------------------------------------------------------------------
// OK steps of the dialogs.

int JobNetworkKeyApply(DriverContext* ctx, HWND owner, JobAskFn ask, void* data, WORD* focus) {
  if (focus != nullptr) *focus = 0;
  if (ctx == nullptr || (CtxGetRefreshFlags(ctx) & kJobFlagNetworkKeyEdited) == 0) return 1;
  if (Value(ctx, ItemId::zdmPrnFuncAuthenticationMode) != 0 &&
      Value(ctx, ItemId::zdmPrnFuncAuthenticationSecureMode) != 0 &&
      !IsEmpty(ctx, ItemId::wdmAuthenticationNetworkKey)) {
    if (!Confirm(ctx, owner, ask, data, JobPage::kNetworkKeyInput, ItemId::wdmAuthenticationNetworkKey,
                 ItemId::wdmChkAuthenticationNetworkKey, kMsgNetworkKeyDiffers)) {
      if (focus != nullptr) *focus = JobCtl::kNetworkKey;
      return 0;
    }
  }
  SetText(ctx, ItemId::wdmChkAuthenticationNetworkKey, u"");
  CtxClearRefreshFlags(ctx, kJobFlagNetworkKeyEdited);
  return 1;
}

int JobAuthenticationOk(DriverContext* ctx, HWND owner, JobAskFn ask, void* data, WORD* focus) {
  if (focus != nullptr) *focus = 0;
  if (ctx == nullptr) return 1;
  if (Value(ctx, ItemId::zdmPrnFuncAuthenticationMode) != 0 && !IsEmpty(ctx, ItemId::wdmAuthenticationPassword)) {
    if (!Confirm(ctx, owner, ask, data, JobPage::kAuthPasswordInput, ItemId::wdmAuthenticationPassword,
                 ItemId::wdmChkAuthenticationPassword, kMsgAuthPasswordDiffers)) {
      if (focus != nullptr) *focus = JobCtl::kAuthPassword;
      return 0;
    }
    // The confirmation copy is not kept once it has served.
    SetText(ctx, ItemId::wdmChkAuthenticationPassword, u"");
  }
  const int filled = ItemAuthFieldsFilled(ctx, 3);
  JcConnect(ctx);
  if (filled & 1) {
    JcPushSettings(ctx, kJcMaskAuthUser);
    ItemSetAcpCharset(ctx, ItemId::zdmAuthUserNameCharSet);
  } else {
    JcClearValue(ctx, kJcKindAuthUser);
    SetText(ctx, ItemId::wdmAuthenticationUserName, u"");
  }
  if (filled & 2) {
    JcPushSettings(ctx, kJcMaskAuthPassword);
    ItemSetAcpCharset(ctx, ItemId::zdmAuthPasswordCharSet);
  } else {
    SetText(ctx, ItemId::wdmAuthenticationPassword, u"");
    JcPushSettings(ctx, kJcMaskAuthPassword);
  }
  JcDisconnect(ctx);
  return 1;
}

int JobPrintTypeOk(DriverContext* ctx, HWND owner, JobAskFn ask, void* data, WORD* focus) {
  if (focus != nullptr) *focus = 0;
  if (ctx == nullptr) return 1;
  const LONG method = Value(ctx, ItemId::zdmPrnMethod);
  if (CtxGetRefreshFlags(ctx) & kJobFlagPasswordEdited) {
    const WORD item = JobPasswordItem(method);
    if (!IsEmpty(ctx, item) && !Confirm(ctx, owner, ask, data, JobPage::kPasswordInput, item,
                                        ItemId::wdmChkAuthenticationPassword, kMsgPasswordDiffers)) {
      if (focus != nullptr) *focus = JobPasswordControl(method);
      return 0;
    }
    SetText(ctx, ItemId::wdmChkAuthenticationPassword, u"");
    CtxClearRefreshFlags(ctx, kJobFlagPasswordEdited);
  }
  if (method == kMethodMerge) {
    WCHAR name[80];
    TextOf(ctx, ItemId::zdmMergeFileName, name, 80);
    const UINT warning = JobCheckMergeName(ctx, name);
    if (warning != 0) {
      Warn(ctx, owner, warning);
      if (focus != nullptr) *focus = JobCtl::kMergeName;
      return 0;
    }
  }
  // The character set of the job's name texts, when any of the method's
  // names is given.
  bool named = false;
  switch (method) {
    case kMethodStored:
      named = !IsEmpty(ctx, ItemId::zdmOwnerName) || !IsEmpty(ctx, ItemId::zdmDocumentName);
      break;
    case kMethodMerge:
      named = !IsEmpty(ctx, ItemId::zdmMergeFileName);
      break;
    case kMethodHold:
    case kMethodSave:
    case kMethodPrintAndSave:
      named = !IsEmpty(ctx, ItemId::zdmDocumentName);
      break;
    default:
      break;
  }
  if (named) ItemSetAcpCharset(ctx, ItemId::zdmCharSet);
  return 1;
}

int JobHiddenDialogAllowed(DriverContext* ctx) {
  return ctx != nullptr && Value(ctx, ItemId::zdmCallSrc) == 1 ? 1 : 0;
}

int JobHiddenFunctionsOk(DriverContext* ctx, JobAskFn ask, void* data) {
  if (ctx == nullptr) return 1;
  MirrorToPrinterData(ctx, u"ZMFSave", static_cast<DWORD>(ItemGetById(ctx, ItemId::zdmHidden2Func3)));
  MirrorToPrinterData(ctx, u"ZDFSave", static_cast<DWORD>(ItemGetById(ctx, ItemId::zdmHidden2Func4)));
  if (Value(ctx, ItemId::zdmHidden2Func5) != 0) {
    const INT_PTR answer = ask != nullptr ? ask(ctx, JobPage::kDiskLimit, data) : kIdCancel;
    if (answer == kIdCancel) return 0;
  }
  return 1;
}

int JobDiskLimitOk(DriverContext* ctx, WORD* focus) {
  if (focus != nullptr) *focus = 0;
  if (ctx == nullptr) return 1;
  const DWORD limit = static_cast<DWORD>(ItemGetById(ctx, ItemId::zdmDiskSpace));
  if (limit == 0xFFFFFFFFu) {
    if (focus != nullptr) *focus = JobCtl::kDiskLimit;
    return 0;
  }
  if (ctx->printer != nullptr) PrnSetTyped(ctx->printer, &limit, sizeof(limit), REG_DWORD, u"DiskLimit");
  return 1;
}

// ---------------------------------------------------------------------------
// Version pages, configuration page, mailbox names and finishing defaults.

int JobShowDummyVersion(DriverContext* ctx) {
  WorkArea* w = ctx != nullptr ? CtxWork(ctx) : nullptr;
  if (w == nullptr) return 0;
  w->savedDriverVersion[0] = 0;
  const WCHAR* ini = PathGetDriverIni(ctx);
  if (ini == nullptr || ini[0] == 0) return 0;
  WCHAR dummy[kDummyVersionChars + 1] = {};
  IniGetString(u"common", u"DummyVersion", u"", dummy, kDummyVersionChars + 1, ini);
  dummy[kDummyVersionChars] = 0;
  if (dummy[0] == 0) return 0;
  constexpr int kSaved = static_cast<int>(sizeof(w->savedDriverVersion) / sizeof(WCHAR));
  // The saved text is the driver's version: an empty one would read as
  // nothing saved, and the dummy would stay after OK.
  TextOf(ctx, ItemId::wdmDriverVersion, w->savedDriverVersion, kSaved);
  if (w->savedDriverVersion[0] == 0) return 0;
  SetText(ctx, ItemId::wdmDriverVersion, dummy);
  return 1;
}

void JobRestoreDriverVersion(DriverContext* ctx) {
  WorkArea* w = ctx != nullptr ? CtxWork(ctx) : nullptr;
  if (w == nullptr || w->savedDriverVersion[0] == 0) return;
  SetText(ctx, ItemId::wdmDriverVersion, w->savedDriverVersion);
  w->savedDriverVersion[0] = 0;
}

void JobQueryVersions(DriverContext* ctx, HWND window) {
  if (ctx == nullptr) return;
  BidiQueryVersions(ctx, window);
  JcPullSettingsOnce(ctx, kJcMaskUserCode);
}

void JobSendUserCodeLanguage(DriverContext* ctx) {
  if (ctx == nullptr) return;
  JcConnect(ctx);
  JcSendLanguage(ctx);
  JcDisconnect(ctx);
}

int JobMailboxTray(WORD controlId) {
  if (controlId < JobCtl::kMailboxNameFirst || controlId > JobCtl::kMailboxNameLast) return 0;
  const int offset = controlId - JobCtl::kMailboxNameFirst;
  return offset % 2 == 0 ? offset / 2 + 1 : 0;  // the even ids between are labels
}

int JobIsPaperCombo(WORD pageId, WORD controlId) {
  if (pageId != JobPage::kPreset && pageId != JobPage::kBasic) return 0;
  switch (controlId) {
    case JobCtl::kSource:
    case JobCtl::kPaperSize:
    case JobCtl::kOutputSize:
    case JobCtl::kOutputSize2:
    case JobCtl::kScaleType:
      return 1;
    default:
      return 0;
  }
}

UINT JobFitCaption(DriverContext* ctx) {
  return ctx != nullptr && ItemPrefersLetterSizes(ctx) ? kFitCaptionLetter : kFitCaptionA4;
}

void JobFinishDefaults(DriverContext* ctx, DWORD stapleNode, DWORD punchNode) {
  if (ctx == nullptr || !ItemIsDefaultLocked(ctx)) return;
  if (stapleNode != 0 && Value(ctx, ItemId::zdmFuncSelectStaple) != 0) RuleApplyTransact(stapleNode, ctx);
  if (punchNode != 0 && Value(ctx, ItemId::zdmFuncSelectPunch) != 0) RuleApplyTransact(punchNode, ctx);
}
