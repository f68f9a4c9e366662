// Pages opened from a page: a modal dialog page, a nested property sheet or
// a file dialog, each inside an undo level of the settings that stays when
// the user accepts and is rolled back otherwise.
#include <cstring>

#include "modules/color_module.h"
#include "modules/preset_module.h"
#include "pages/page_hook.h"
#include "pages/pages.h"
#include "rules/control_rules.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "settings/res_strings.h"
#include "settings/snapshots.h"
#include "settings/ui_services.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "storage/scenario_export.h"
#include "storage/settings_files.h"
#include "storage/store_access.h"
#include "storage/user_lists.h"
#include "ui/messages.h"
#include "ui/pictures.h"
#include "win/commdlg.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/files.h"
#include "win/prsht.h"
#include "win/wcrt.h"

namespace {

constexpr WORD kStatusDialogPage = 1020;
constexpr WORD kVersionDialogPage = 1025;
constexpr WORD kSettingsOpenPage = 4001;
// The overlay stamp dialog: its form file takes the overlay files' pattern.
constexpr WORD kOverlayStampPage = 1037;
constexpr WORD kNestedSheetMask = 0x00F0;
constexpr int kFolderChars = 260;
// The preset and quality lists are looked through this far at most.
constexpr int kListEntryLimit = 100;
constexpr WORD kPictureNameControl = 2341;
constexpr WORD kOverlayNameControl = 2586;
constexpr UINT kTitleOpen = 5002, kTitleOpenSave = 5003, kTitleBitmap = 5004, kTitleZpoSave = 5008,
               kTitleZpoRefer = 5009, kTitleSave = 5010, kFilterZst = 376, kFilterBmp = 377, kFilterZpo = 433;
// The colour-profile browse: its title, its filter and the filter of all
// files, and the warning for a file that is not a printer profile.
constexpr UINT kTitleProfile = 917, kFilterProfile = 918, kFilterAll = 920, kMessageNotProfile = 10077;
constexpr WORD kProfilePathControl = 2825;
constexpr UINT kStringNestedCaption = 5001;
constexpr UINT kMessageFileNotUsable = 10043;
constexpr UINT kMessageBadName = 10024;
constexpr UINT kMessageNoFileToLoad = 10023;
constexpr UINT kQuestionExtension = 10025;
constexpr UINT kQuestionOverlayExtension = 10060;
constexpr UINT kQuestionOverwrite = 10026;
constexpr UINT kMessageNoFileToDelete = 10027;
constexpr UINT kQuestionDelete = 10028;
constexpr UINT kMessageReadOnlyFile = 374;
constexpr UINT kMessageSlotFile = 375;
// The driver's buttons of the settings-file dialogs.
constexpr WORD kButtonSave = 5001, kButtonLoad = 5002, kButtonDelete = 5003;
// The folder dialog's default-folder button and its check box that makes
// the folder every printer's.
constexpr WORD kButtonDefaultFolder = 2887, kCheckAllPrinters = 2897;
// Flags of a validating load of a chosen settings file.
constexpr DWORD kValidateLoadFlags = 0x20004;
// Flags of the save into a scenario's export folder.
constexpr DWORD kExportSaveFlags = 0x10000;

// The button pressed in the open file dialog (0, or one of the three
// above): file dialogs are modal on the sheet's thread and never nest.
thread_local WORD g_fileButton = 0;

// The one block of a file dialog: the request and its four texts.
struct FileDialogBlock {
  OPENFILENAMEW ofn;
  WCHAR file[kScratchChars];
  WCHAR folder[kScratchChars];
  WCHAR title[kScratchChars];
  WCHAR filter[kScratchChars];
};

void CopyText(WCHAR* out, int chars, const WCHAR* in) {
  int n = 0;
  for (; in != nullptr && in[n] != 0 && n < chars - 1; ++n) out[n] = in[n];
  out[n] = 0;
}

int Length(const WCHAR* s) {
  int n = 0;
  while (s != nullptr && s[n] != 0) ++n;
  return n;
}

// "text\0pattern\0" appended at *at, ended by a second zero.
void AppendFilter(DriverContext* ctx, WCHAR* filter, int* at, UINT stringId, const WCHAR* pattern) {
  WCHAR text[kScratchChars] = {};
  ResLoadString(ctx, stringId, text, kScratchChars, 0);
  for (const WCHAR* part : {static_cast<const WCHAR*>(text), pattern}) {
    const int n = Length(part);
    if (*at + n + 2 >= kScratchChars) return;
    std::memcpy(filter + *at, part, static_cast<size_t>(n) * sizeof(WCHAR));
    *at += n;
    filter[(*at)++] = 0;
  }
  filter[*at] = 0;
}

// The folder part of a path (a root keeps its '\').
void FolderOf(const WCHAR* path, WCHAR* out, int chars) {
  CopyText(out, chars, path);
  int last = -1;
  for (int i = 0; out[i] != 0; ++i) {
    if (out[i] == u'\\') last = i;
  }
  if (last < 0) {
    out[0] = 0;
  } else {
    out[(last == 2 && out[1] == u':') ? last + 1 : last] = 0;
  }
}

// Reads a dialog item's text into out.
void DialogText(HWND dialog, int id, WCHAR* out, int chars) {
  out[0] = 0;
  if (HWND w = GetDlgItem(dialog, id)) GetWindowTextW(w, out, chars);
  out[chars - 1] = 0;
}

void Warn(DriverContext* ctx, HWND owner, UINT stringId) {
  WCHAR text[kScratchChars] = {};
  ResLoadString(ctx, stringId, text, kScratchChars, 1);
  MessageBoxW(owner, text, PrnGetName(ctx), MB_OK | MB_ICONWARNING);
}

// Loads a chosen settings file on trial and puts every setting back: the
// load only proves that the file can be used. The trial nests inside the
// sheet's, the opener's and the dialog's undo levels, so it keeps them.
LONG TrialLoad(DriverContext* ctx, const WCHAR* file) {
  CtxPushSnapshotKeep(ctx);
  StoreLoadSettingsFile(ctx->printer, file, kValidateLoadFlags, ctx);
  const LONG status = CtxGetFileStatus(ctx);
  CtxPopSnapshot(ctx, 1);
  return status;
}

PageRecord* CurrentPage(DriverContext* ctx) { return CtxFindPageById(ctx, ctx->pageId); }

// The folder list of the dialog (entry 0 the drive, then each folder down
// to the selected one), read for composing a typed name into a path.
struct FolderList {
  static constexpr int kMaxEntries = 64;
  WCHAR text[kMaxEntries][kFolderChars];
  const WCHAR* entries[kMaxEntries];
  int count = 0;
  int selected = -1;
};

void ReadFolderList(HWND dialog, FolderList* f) {
  f->count = 0;
  HWND list = GetDlgItem(dialog, IDC_FOLDER_LIST);
  if (list == nullptr) return;
  const LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n && f->count < FolderList::kMaxEntries; ++i) {
    WCHAR* at = f->text[f->count];
    at[0] = 0;
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (length < 0 || length >= kFolderChars) break;  // a folder no path can hold
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(at));
    f->entries[f->count++] = at;
  }
  f->selected = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
}

// The typed name as a path of the dialog's folder; -1 when too long.
int ComposeInDialog(HWND dialog, const WCHAR* name, const WCHAR* extension, WCHAR* out) {
  auto* folders = static_cast<FolderList*>(SysAllocZeroed(sizeof(FolderList)));
  if (folders == nullptr) return -1;
  ReadFolderList(dialog, folders);
  const int n = DlgComposeFileName(name, folders->entries, folders->count, folders->selected, extension, out,
                                   kScratchChars);
  SysFree(folders);
  return n;
}

bool HasWildcard(const WCHAR* name) {
  for (int i = 0; name[i] != 0; ++i) {
    if (name[i] == u'*' || name[i] == u'?') return true;
  }
  return false;
}

int Ask(DriverContext* ctx, HWND owner, UINT stringId) {
  WCHAR text[kScratchChars] = {};
  ResLoadString(ctx, stringId, text, kScratchChars, 1);
  return MessageBoxW(owner, text, PrnGetName(ctx), MB_OKCANCEL | MB_ICONWARNING);
}

// The page's extension ("zst" of "*.zst").
const WCHAR* PageExtension(const PageRecord* page) { return DlgGetFileFilter(page) + 2; }

bool HasExtensionOf(const PageRecord* page, const WCHAR* path) {
  const int n = Length(path);
  return n >= 4 && DlgHasPageExtension(page, path + n - 4) != 0;
}

// The path with its extension replaced by the page's; false when it would
// not fit.
bool ReplaceExtension(const PageRecord* page, WCHAR* path) {
  WCHAR out[kPathChars];
  if (!PathReplaceExtension(out, path, PageExtension(page)) || Length(out) > kDlgPathLimit) return false;
  CopyText(path, kScratchChars, out);
  return true;
}

// A name that stands for a file: read from its end, it holds neither '.'
// nor '\', or meets a '.' that is neither its first character nor right
// after a '\'.
bool IsFileName(const WCHAR* name) {
  const int n = Length(name);
  if (n == 0) return false;
  for (int i = n - 1; i >= 0; --i) {
    if (name[i] == u'\\') return false;
    if (name[i] == u'.') return i > 0 && name[i - 1] != u'\\';
  }
  return true;
}

void PressOk(HWND dialog) { PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }

// Several names of the open page: the list takes them only while it stays
// at sixteen presets, and each must load.
UINT_PTR OnSeveralFiles(HWND dialog, DriverContext* ctx, const WCHAR* text) {
  int spaces = 0;
  for (int i = 0; text[i] != 0; ++i) spaces += text[i] == u' ';
  if (PresetGetCount(ctx) + spaces >= kPresetListLimit) {
    Warn(ctx, dialog, kPresetMsgListFull);
    return TRUE;
  }
  WCHAR name[kScratchChars], path[kScratchChars];
  for (int at = 0; text[at] != 0;) {
    while (text[at] == u' ') ++at;
    int n = 0;
    while (text[at] != 0 && text[at] != u' ' && n < kScratchChars - 1) name[n++] = text[at++];
    name[n] = 0;
    if (n == 0) continue;
    if (HasWildcard(name)) return FALSE;
    if (ComposeInDialog(dialog, name, PageExtension(CurrentPage(ctx)), path) < 0) {
      Warn(ctx, dialog, kMessageBadName);
      return TRUE;
    }
    if (TrialLoad(ctx, path) != 0) {
      Warn(ctx, dialog, kMessageFileNotUsable);
      return TRUE;
    }
  }
  CtxWork(ctx)->pageFrame.accept = 1;
  return FALSE;
}

// OK of the save page 4009: the path, its extension and overwrite checked;
// the dialog closes for the save to run.
UINT_PTR OnSaveOk(HWND dialog, DriverContext* ctx, PageRecord* page, WCHAR* path) {
  if (DlgFileExists(path)) {
    if (Ask(ctx, dialog, kQuestionOverwrite) != IDOK) return TRUE;
  } else if (!HasExtensionOf(page, path)) {
    if (Ask(ctx, dialog, kQuestionExtension) != IDOK) return TRUE;
    if (!ReplaceExtension(page, path)) {
      Warn(ctx, dialog, kMessageBadName);
      return TRUE;
    }
  }
  SetDlgItemTextW(dialog, IDC_FILE_NAME, path);
  PageFrameState& pf = CtxWork(ctx)->pageFrame;
  g_fileButton = kButtonSave;
  pf.accept = 1;
  return FALSE;
}

// OK of the overlay save page: a name is needed; a name of another
// extension is given the overlay extension when the user agrees, and an
// existing file is written over only when the user agrees. False: the
// dialog stays.
bool OverlaySaveAccepted(HWND dialog, DriverContext* ctx, PageRecord* page, const WCHAR* name, WCHAR* path) {
  if (name[0] == 0) {
    Warn(ctx, dialog, kMessageBadName);
    return false;
  }
  if (!HasExtensionOf(page, path)) {
    if (Ask(ctx, dialog, kQuestionOverlayExtension) != IDOK) return false;
    if (!ReplaceExtension(page, path)) {
      Warn(ctx, dialog, kMessageBadName);
      return false;
    }
  }
  return !DlgFileExists(path) || Ask(ctx, dialog, kQuestionOverwrite) == IDOK;
}

// OK of the file dialog: the name typed is checked for the page; TRUE keeps
// the dialog open.
UINT_PTR OnFileOk(HWND dialog, DriverContext* ctx, PageRecord* page) {
  WorkArea* wa = CtxWork(ctx);
  PageFrameState& pf = wa->pageFrame;
  WCHAR name[kScratchChars] = {};
  DialogText(dialog, IDC_FILE_NAME, name, kScratchChars);
  if (HasWildcard(name)) return FALSE;  // the dialog filters
  const WORD flags = page->flags;
  if (page->pageId == kSettingsOpenPage) {
    for (int i = 0; name[i] != 0; ++i) {
      if (name[i] == u' ') return OnSeveralFiles(dialog, ctx, name);
    }
  }
  // Composed within the path limit: a deep folder or a long name is
  // refused, never cut or overrun.
  WCHAR path[kScratchChars] = {};
  if (name[0] != 0 && ComposeInDialog(dialog, name, PageExtension(page), path) < 0) {
    Warn(ctx, dialog, kMessageBadName);
    return TRUE;
  }
  if (flags & kPageFileSaveZst) return OnSaveOk(dialog, ctx, page, path);
  if (flags & kPageFileProfile) {
    // Only a printer profile of the maker's colour management is taken.
    if (path[0] == 0 || !ColorPageIsPrinterProfile(path)) {
      Warn(ctx, dialog, kMessageNotProfile);
      return TRUE;
    }
  } else if (flags & kPageFileBitmap) {
    // Only a picture the stamps can draw is taken.
    HANDLE file = nullptr;
    if (path[0] == 0 || !ResOpenBmpFile(path, &file)) {
      Warn(ctx, dialog, kMessageFileNotUsable);
      return TRUE;
    }
    CloseHandle(file);
  } else if (flags & kPageFileZpoSave) {
    if (!OverlaySaveAccepted(dialog, ctx, page, name, path)) return TRUE;
  } else if (flags & kPageFileZpoRefer) {
    if (!DlgFileExists(path)) {
      Warn(ctx, dialog, kMessageFileNotUsable);
      return TRUE;
    }
    if (!HasExtensionOf(page, path)) {
      Warn(ctx, dialog, kMessageBadName);
      return TRUE;
    }
  } else if ((flags & (kPageFileOpenZst | kPageFileOpenSaveZst)) || (flags & kPageFileDialogMask) == 0) {
    // OK on the open-or-save page is its save button.
    if ((flags & kPageFileOpenSaveZst) && g_fileButton == 0) {
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kButtonSave, BN_CLICKED), 0);
      return TRUE;
    }
    if (g_fileButton != kButtonSave && path[0] != 0 && DlgFileExists(path) && TrialLoad(ctx, path) != 0) {
      Warn(ctx, dialog, kMessageFileNotUsable);
      return TRUE;
    }
  }
  if (path[0] != 0) SetDlgItemTextW(dialog, IDC_FILE_NAME, path);
  pf.accept = 1;
  return FALSE;
}

// The driver's buttons: save, load and delete the file named; each checks
// the name and asks what it must, then OK closes the dialog for the caller
// to act. TRUE: the button's work ends here.
UINT_PTR OnFileButton(HWND dialog, DriverContext* ctx, PageRecord* page, WORD button) {
  WCHAR name[kScratchChars] = {};
  DialogText(dialog, IDC_FILE_NAME, name, kScratchChars);
  if (HasWildcard(name)) {
    PressOk(dialog);
    return TRUE;
  }
  if (!IsFileName(name)) {
    if (button == kButtonSave) Warn(ctx, dialog, kMessageBadName);
    return TRUE;
  }
  WCHAR path[kScratchChars] = {};
  if (ComposeInDialog(dialog, name, PageExtension(page), path) < 0) {
    Warn(ctx, dialog, kMessageBadName);
    return TRUE;
  }
  const bool overlay = (page->flags & kPageFileZpoSave) != 0;
  if (!DlgFileExists(path)) {
    if (button == kButtonDelete) {
      Warn(ctx, dialog, kMessageNoFileToDelete);
      return TRUE;
    }
    if (button == kButtonLoad) {
      Warn(ctx, dialog, kMessageNoFileToLoad);
      return TRUE;
    }
    if (!HasExtensionOf(page, path)) {
      if (Ask(ctx, dialog, kQuestionExtension) != IDOK) return TRUE;
      if (!ReplaceExtension(page, path)) {
        Warn(ctx, dialog, kMessageBadName);
        return TRUE;
      }
    }
  } else {
    if (!HasExtensionOf(page, path)) {
      if (Ask(ctx, dialog, kQuestionExtension) != IDOK) return TRUE;
      if (!ReplaceExtension(page, path)) {
        Warn(ctx, dialog, kMessageBadName);
        return TRUE;
      }
    }
    if (!overlay) {
      if (!PresetIsFileWritable(ctx, path)) {
        Warn(ctx, dialog, kMessageReadOnlyFile);
        return TRUE;
      }
      if (button == kButtonSave && Ask(ctx, dialog, kQuestionOverwrite) != IDOK) return TRUE;
      if (button == kButtonDelete && DlgIsSlotFile(ctx, path)) {
        Warn(ctx, dialog, kMessageSlotFile);
        return TRUE;
      }
    }
  }
  if (button == kButtonDelete) {
    if (Ask(ctx, dialog, kQuestionDelete) != IDOK) return TRUE;
    if (overlay) {
      DeleteFileW(path);
      // The filter combo lists the folder again.
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_FILE_TYPES, CBN_SELCHANGE), 0);
      return TRUE;
    }
  }
  SetDlgItemTextW(dialog, IDC_FILE_NAME, path);
  g_fileButton = button;
  PressOk(dialog);
  return TRUE;
}

// The default folder of created files: the Windows folder's "temp" (out),
// or the Windows folder when it has none; *named gets the "temp" path
// whether it exists or not, which the dialog stores as "".
void DefaultCreatedFolder(WCHAR* out, int chars, WCHAR* named) {
  WCHAR windows[kFolderChars] = {};
  DirGetSystemWindows(windows, kFolderChars);
  windows[kFolderChars - 1] = 0;
  CopyText(named, kFolderChars, windows);
  const int n = Length(named);
  CopyText(named + n, kFolderChars - n, u"\\temp");
  const DWORD attributes = GetFileAttributesW(named);
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  CopyText(out, chars, exists ? named : windows);
}

bool FolderExists(const WCHAR* path) {
  const DWORD attributes = path[0] != 0 ? GetFileAttributesW(path) : INVALID_FILE_ATTRIBUTES;
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The folder dialog starts in the folder of created files: the one for
// every printer (driver key "SpoolDirectory", which checks the box), else
// this printer's, else the default; each value made empty where it cannot
// be read.
void PrepareFolderDialog(DriverContext* ctx, WCHAR* folder, int chars) {
  ItemSetById(ctx, ItemId::wdmSpoolDirectoryAll, 0);
  WCHAR found[kFolderChars] = {};
  if (!RegReadDriverValue(u"SpoolDirectory", found, sizeof found - sizeof(WCHAR))) {
    found[0] = 0;
    RegWriteDriverValue(u"SpoolDirectory", u"", sizeof(WCHAR));
  }
  found[kFolderChars - 1] = 0;
  if (found[0] != 0) {
    ItemSetById(ctx, ItemId::wdmSpoolDirectoryAll, 1);
  } else if (!PrnGetData(ctx->printer, found, sizeof found - sizeof(WCHAR), u"SpoolDirectory")) {
    found[0] = 0;
    PrnSetString(ctx->printer, u"", sizeof(WCHAR), u"SpoolDirectory");
  }
  found[kFolderChars - 1] = 0;
  WCHAR fallback[kFolderChars], temp[kFolderChars];
  DefaultCreatedFolder(fallback, kFolderChars, temp);
  if (found[0] == 0) CopyText(found, kFolderChars, temp);
  if (!FolderExists(found)) {
    DirGetSystemWindows(found, kFolderChars);
    found[kFolderChars - 1] = 0;
  }
  CopyText(folder, chars, found);
}

// OK of the folder dialog: a typed name is the dialog's (it moves there);
// with none, the folder shown in list 1121 is stored for this printer or,
// with the box checked, for all, the default folder as "". The dialog then
// closes as cancelled: it chose no file.
UINT_PTR OnFolderOk(HWND dialog, DriverContext* ctx) {
  WCHAR name[kScratchChars] = {};
  DialogText(dialog, IDC_FILE_NAME, name, kScratchChars);
  if (WStrICmp(name, u"*.*") == 0) {
    name[0] = 0;
    SetDlgItemTextW(dialog, IDC_FILE_NAME, u"");
  }
  if (name[0] != 0) return FALSE;
  auto* folders = static_cast<FolderList*>(SysAllocZeroed(sizeof(FolderList)));
  if (folders == nullptr) return TRUE;
  ReadFolderList(dialog, folders);
  // Entries 0 to the selected one, joined by '\', without a trailing '\'.
  WCHAR folder[kFolderChars] = {};
  int n = 0;
  const int last = folders->selected < 0 || folders->selected >= folders->count ? folders->count - 1 : folders->selected;
  bool fits = true;
  for (int i = 0; i <= last && fits; ++i) {
    int length = Length(folders->entries[i]);
    while (length > 0 && folders->entries[i][length - 1] == u'\\') --length;
    if (i > 0) folder[n++] = u'\\';
    if (n + length >= kFolderChars - 1) fits = false;
    for (int k = 0; fits && k < length; ++k) folder[n++] = folders->entries[i][k];
  }
  SysFree(folders);
  if (!fits) {
    Warn(ctx, dialog, kMessageBadName);
    return TRUE;
  }
  folder[n] = 0;
  WCHAR shown[kFolderChars], temp[kFolderChars];
  DefaultCreatedFolder(shown, kFolderChars, temp);
  if (WStrICmp(folder, temp) == 0) folder[0] = 0;
  const DWORD bytes = static_cast<DWORD>((Length(folder) + 1) * sizeof(WCHAR));
  if (ItemGetById(ctx, ItemId::wdmSpoolDirectoryAll) == 1) {
    RegWriteDriverValue(u"SpoolDirectory", folder, bytes);
  } else {
    PrnSetString(ctx->printer, folder, bytes, u"SpoolDirectory");
  }
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  return TRUE;
}

}  // namespace

int DlgComposeFileName(const WCHAR* name, const WCHAR* const* folders, int folderCount, int selected,
                       const WCHAR* extension, WCHAR* out, int chars) {
  if (out == nullptr || chars <= 0) return -1;
  out[0] = 0;
  if (name == nullptr) return -1;
  // Composed into a buffer of the path limit: a deep folder or a long name
  // is refused before anything reaches out.
  WCHAR path[kDlgPathLimit + 1];
  int n = 0;
  bool fits = true;
  auto put = [&](const WCHAR* text, int length) {
    for (int i = 0; fits && i < length && text[i] != 0; ++i) {
      if (n >= kDlgPathLimit) {
        fits = false;
        return;
      }
      path[n++] = text[i];
    }
  };
  auto putFolder = [&](const WCHAR* entry) {
    const int length = Length(entry);
    put(entry, length);
    if (length > 0 && entry[length - 1] != u'\\') put(u"\\", 1);
  };
  const bool hasDrive = name[0] != 0 && name[1] == u':';
  if (!hasDrive && folders != nullptr && folderCount > 0) {
    if (name[0] == u'\\') {
      // The root of the first entry's drive ("C:" of "C:\").
      const WCHAR* drive = folders[0] != nullptr ? folders[0] : u"";
      put(drive, (Length(drive) >= 2 && drive[1] == u':') ? 2 : 0);
    } else {
      const int last = (selected < 0 || selected >= folderCount) ? folderCount - 1 : selected;
      for (int i = 0; i <= last; ++i) putFolder(folders[i] != nullptr ? folders[i] : u"");
    }
  }
  put(name, Length(name) + 1);
  // A name without a '.' after its last '\' takes the extension.
  bool dotted = false;
  for (int i = n - 1; i >= 0 && path[i] != u'\\'; --i) {
    if (path[i] == u'.') {
      dotted = true;
      break;
    }
  }
  if (!dotted && extension != nullptr && extension[0] != 0) {
    put(u".", 1);
    put(extension, Length(extension));
  }
  if (!fits || n >= chars) return -1;
  std::memcpy(out, path, static_cast<size_t>(n) * sizeof(WCHAR));
  out[n] = 0;
  return n;
}

namespace {

// A path as the file system resolves it, for comparing two names of one
// file; empty when it cannot be resolved.
void ResolvedPath(const WCHAR* path, WCHAR* out, DWORD chars) {
  out[0] = 0;
  if (path == nullptr || path[0] == 0) return;
  const DWORD n = GetFullPathNameW(path, chars, out, nullptr);
  if (n == 0 || n >= chars) out[0] = 0;
}

}  // namespace

int DlgIsSlotFile(DriverContext* ctx, const WCHAR* path) {
  if (ctx == nullptr || path == nullptr) return 0;
  WCHAR candidate[kScratchChars];
  ResolvedPath(path, candidate, kScratchChars);
  if (candidate[0] == 0) return 0;
  struct List {
    int count;
    void (*format)(WCHAR*, int, int);
  } const lists[] = {{PresetGetCount(ctx), PresetFormatKey}, {QualityGetCount(ctx), QualityFormatKey}};
  for (const List& list : lists) {
    for (int n = 0; n < list.count && n < kListEntryLimit; ++n) {
      WCHAR key[kListKeyChars], file[kScratchChars] = {}, resolved[kScratchChars];
      list.format(key, n, 0);
      IniGetString(PrnGetName(ctx), key, u"", file, kScratchChars, PathGetPrinterIni(ctx));
      ResolvedPath(file, resolved, kScratchChars);
      if (resolved[0] != 0 && WStrICmp(resolved, candidate) == 0) return 1;
    }
  }
  return 0;
}

int PageIsFileDialogPage(const PageRecord* page) {
  return page != nullptr && (page->flags & (kPageFileDialogMask | kPageFileProfile)) != 0 ? 1 : 0;
}

int PageIsNotFileDialogPage(const PageRecord* page) { return PageIsFileDialogPage(page) ? 0 : 1; }

const WCHAR* DlgGetFileFilter(const PageRecord* page, HWND dialog) {
  if (page == nullptr) return u"*.zst";
  if (page->flags & kPageFileProfile) {
    // The profile dialog's second type shows every file.
    const bool firstType = dialog == nullptr || SendDlgItemMessageW(dialog, IDC_FILE_TYPES, CB_GETCURSEL, 0, 0) <= 0;
    return firstType ? u"*.ncm" : u"*.*";
  }
  if (page->flags & kPageFileBitmap) return u"*.bmp";
  if ((page->flags & (kPageFileZpoSave | kPageFileZpoRefer)) || page->pageId == kOverlayStampPage) return u"*.zpo";
  return u"*.zst";
}

int DlgHasPageExtension(const PageRecord* page, const WCHAR* lastFour) {
  const WCHAR* pattern = DlgGetFileFilter(page);
  if (pattern[1] == u'.' && pattern[2] == u'*') return 1;
  if (lastFour == nullptr || lastFour[0] != u'.') return 0;
  for (int i = 1; i < 4; ++i) {
    const WCHAR want = pattern[1 + i];
    const WCHAR upper = (want >= u'a' && want <= u'z') ? static_cast<WCHAR>(want - 32) : want;
    if (lastFour[i] != want && lastFour[i] != upper) return 0;
  }
  return 1;
}

int DlgFileExists(const WCHAR* path) {
  if (path == nullptr || path[0] == 0 || Length(path) >= kScratchChars) return 0;
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(h);
  return 1;
}

const WCHAR* DlgFolderKey(const PageRecord* page) {
  if (page == nullptr) return nullptr;
  const WORD f = page->flags;
  if (f & kPageFileOpenZst) return u"OpenFilePath";
  if (f & kPageFileOpenSaveZst) return u"SaveFilePath";
  if (f & kPageFileProfile) return u"RefFile2Path";
  if (f & kPageFileBitmap) return u"RefFilePath";
  if (f & kPageFileZpoRefer) return u"ZporefPath";
  if (f & kPageFileSaveZst) return u"ZstSavePath";
  return nullptr;
}

void DlgRememberFolder(const PageRecord* page, DriverContext* ctx, const WCHAR* file) {
  const WCHAR* key = DlgFolderKey(page);
  if (key == nullptr || file == nullptr) return;
  WCHAR folder[kScratchChars] = {};
  FolderOf(file, folder, kScratchChars);
  if (folder[0] != 0) IniWriteString(PrnGetName(ctx), key, folder, PathGetPrinterIni(ctx));
}

int DlgGetRememberedFolder(const PageRecord* page, DriverContext* ctx, WCHAR* out, int chars) {
  if (out == nullptr || chars <= 0) return 0;
  out[0] = 0;
  const WCHAR* key = DlgFolderKey(page);
  if (key == nullptr) return 0;
  return static_cast<int>(IniGetString(PrnGetName(ctx), key, u"", out,
                                       static_cast<DWORD>(chars < kFolderChars ? chars : kFolderChars),
                                       PathGetPrinterIni(ctx)));
}

UINT_PTR CALLBACK DlgFileHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(lParam);
    // The dialog's own data slot belongs to the common dialog: the context
    // rides in the window's user data.
    if (ofn != nullptr) SetWindowLongPtrW(dialog, GWLP_USERDATA, ofn->lCustData);
    // The folder dialog's box shows whether the folder is every printer's.
    auto* ctx = ofn != nullptr ? reinterpret_cast<DriverContext*>(ofn->lCustData) : nullptr;
    PageRecord* page = ctx != nullptr ? CurrentPage(ctx) : nullptr;
    if (page != nullptr && (page->flags & kPageFolder)) {
      CheckDlgButton(dialog, kCheckAllPrinters,
                     ItemGetById(ctx, ItemId::wdmSpoolDirectoryAll) == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
    return TRUE;
  }
  auto* ctx = reinterpret_cast<DriverContext*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
  if (ctx == nullptr || CtxWork(ctx) == nullptr) return FALSE;
  if (message != WM_COMMAND) return FALSE;
  PageFrameState& pf = CtxWork(ctx)->pageFrame;
  switch (LOWORD(wParam)) {
    case kButtonDefaultFolder: {
      // The dialog moves to the default folder.
      WCHAR folder[kFolderChars], temp[kFolderChars];
      DefaultCreatedFolder(folder, kFolderChars, temp);
      SetDlgItemTextW(dialog, IDC_FILE_NAME, folder);
      pf.accept = 0;
      PressOk(dialog);
      return TRUE;
    }
    case kCheckAllPrinters:
      ItemSetById(ctx, ItemId::wdmSpoolDirectoryAll, IsDlgButtonChecked(dialog, kCheckAllPrinters) == BST_CHECKED);
      return FALSE;
    case IDC_FILE_TYPES: {
      // Another type chosen: its pattern goes into the name, and OK lists
      // the folder's files of that type.
      if (HIWORD(wParam) != CBN_SELCHANGE) return FALSE;
      SetDlgItemTextW(dialog, IDC_FILE_NAME, DlgGetFileFilter(CurrentPage(ctx), dialog));
      PressOk(dialog);
      return TRUE;
    }
    case IDCANCEL:
      pf.conflictGuard = 0;
      pf.conflictNode = 0;
      pf.accept = 0;
      return FALSE;
    case IDOK: {
      pf.conflictGuard = 0;
      pf.conflictNode = 0;
      PageRecord* page = CurrentPage(ctx);
      if (page != nullptr && (page->flags & kPageFolder)) return OnFolderOk(dialog, ctx);
      return page != nullptr ? OnFileOk(dialog, ctx, page) : FALSE;
    }
    case kButtonSave:
    case kButtonLoad:
    case kButtonDelete: {
      PageRecord* page = CurrentPage(ctx);
      return page != nullptr ? OnFileButton(dialog, ctx, page, LOWORD(wParam)) : FALSE;
    }
    default:
      return FALSE;
  }
}

static void DlgPrepareFileDialog(DriverContext* ctx, const PageRecord* page, OPENFILENAMEW* ofn) {
  auto* block = reinterpret_cast<FileDialogBlock*>(ofn);
  const WORD f = page->flags;
  ofn->Flags = page->pageId == kSettingsOpenPage ? 0x40264 : 0x64;
  if (f & kPageFolder) {
    PrepareFolderDialog(ctx, block->folder, kScratchChars);
    block->file[0] = 0;
    ofn->nFilterIndex = 0;
    return;
  }
  const WCHAR* pattern = DlgGetFileFilter(page);
  int at = 0;
  UINT title = 0;
  if (f & (kPageFileOpenZst | kPageFileOpenSaveZst | kPageFileSaveZst)) {
    CopyText(block->file, kScratchChars, pattern);
    AppendFilter(ctx, block->filter, &at, kFilterZst, pattern);
    title = (f & kPageFileOpenZst) ? kTitleOpen : (f & kPageFileOpenSaveZst) ? kTitleOpenSave : kTitleSave;
  } else if (f & kPageFileProfile) {
    ItemGetControlString(ctx, kProfilePathControl, block->file, kScratchChars);
    AppendFilter(ctx, block->filter, &at, kFilterProfile, pattern);
    AppendFilter(ctx, block->filter, &at, kFilterAll, u"*.*");
    title = kTitleProfile;
  } else if (f & kPageFileBitmap) {
    ItemGetControlString(ctx, kPictureNameControl, block->file, kScratchChars);
    AppendFilter(ctx, block->filter, &at, kFilterBmp, pattern);
    title = kTitleBitmap;
  } else if (f & (kPageFileZpoSave | kPageFileZpoRefer)) {
    if (f & kPageFileZpoRefer) ItemGetControlString(ctx, kOverlayNameControl, block->file, kScratchChars);
    // The overlay being saved starts as the stored overlay path, whose
    // folder the dialog opens in.
    if (f & kPageFileZpoSave) ItemGetString(ctx, ItemFindById(ctx, ItemId::wdmOvlPath), block->file, kScratchChars);
    AppendFilter(ctx, block->filter, &at, kFilterZpo, pattern);
    title = (f & kPageFileZpoSave) ? kTitleZpoSave : kTitleZpoRefer;
  }
  if (block->file[0] == 0) CopyText(block->file, kScratchChars, pattern);
  if (title != 0) ResLoadString(ctx, title, block->title, kScratchChars, 0);
  // The folder: the one remembered for an empty name, the file's own for a
  // stored overlay path or a name that exists.
  if (block->file[0] == u'*') {
    DlgGetRememberedFolder(page, ctx, block->folder, kScratchChars);
  } else if ((f & kPageFileZpoSave) || DlgFileExists(block->file)) {
    FolderOf(block->file, block->folder, kScratchChars);
  }
}

static int DlgRunFileDialog(DriverContext* ctx, const PageRecord* page, OPENFILENAMEW* ofn, WCHAR* file) {
  const WORD f = page->flags;
  const bool save = (f & (kPageFileOpenSaveZst | kPageFileSaveZst)) != 0;
  const BOOL chosen = save ? GetSaveFileNameW(ofn) : GetOpenFileNameW(ofn);
  if (!chosen) {
    if (CommDlgExtendedError() != 0 && CtxWork(ctx) != nullptr) {
      CtxWork(ctx)->pageFrame.conflictGuard = 0;
      CtxWork(ctx)->pageFrame.conflictNode = 0;
    }
    return 0;
  }
  if (f & kPageFolder) return 1;
  // The profile browse borrows the picture page: its file is the profile's.
  if (f & kPageFileProfile) ItemSetControlString(ctx, kProfilePathControl, file);
  else if (f & kPageFileBitmap) ItemSetControlString(ctx, kPictureNameControl, file);
  if (f & kPageFileZpoRefer) ItemSetControlString(ctx, kOverlayNameControl, file);
  if (f & kPageFileZpoSave) ItemSetString(ctx, ItemFindById(ctx, ItemId::wdmOvlPath), file);
  // A multiple selection is its folder, a space and the names.
  WCHAR remembered[kScratchChars];
  CopyText(remembered, kScratchChars, file);
  if (ofn->nFileOffset > 0 && ofn->nFileOffset < kScratchChars && file[ofn->nFileOffset - 1] == u' ') {
    remembered[ofn->nFileOffset - 1] = 0;
    if (Length(remembered) < kScratchChars - 3) CopyText(remembered + Length(remembered), 3, u"\\*");
  }
  DlgRememberFolder(page, ctx, remembered);
  PresetPageSetLastFilePath(ctx, file);
  PresetPageSetLastFileOffset(ofn->nFileOffset);
  return 1;
}

namespace {

// Saves the settings into the export folder of a saved file and writes the
// scenario beside them; the folder goes again when either step failed.
void ExportScenario(DriverContext* ctx, const WCHAR* file) {
  WCHAR scenario[kPathChars] = {};
  const BOOL made = InstMakeExportFolder(file, scenario, ctx);
  BOOL exported = FALSE;
  if (made) {
    StoreSaveSettingsFile(ctx->printer, scenario, kExportSaveFlags, ctx);
    exported = InstExportScenario(file, scenario, ctx);
  }
  if ((!made || !exported) && scenario[0] != 0) InstRemoveExportFolder(scenario, ctx);
}

// After the dialog closed on a choice: the pressed button's work on the
// chosen file. The answer of the sub-page: the save's result for a save.
INT_PTR ActOnFileButton(DriverContext* ctx, PageRecord* page, const WCHAR* file, INT_PTR chosen) {
  switch (g_fileButton) {
    case kButtonSave: {
      ExportScenario(ctx, file);
      const int saved = StoreSaveSettingsFile(ctx->printer, file, 0, ctx);
      PageClearItemChanges(ctx);
      if (saved == 1) {
        StoreSaveZsdSnapshot(file, 0, ctx);
        PageClearItemChanges(ctx);
      } else if (page->flags & kPageFileSaveZst) {
        MsgShowSystemError(ctx, static_cast<DWORD>(CtxGetFileStatus(ctx)), nullptr);
      }
      return saved;
    }
    case kButtonLoad:
      StoreLoadSettingsFile(ctx->printer, file, 0, ctx);
      PageRefreshStampControls(ctx);
      PageRefreshLayoutPictureControls(ctx);
      PageRefreshSourceControls(ctx);
      PageRefreshPresetControls(ctx);
      PageRefreshOutputTrayControls(ctx);
      PageRefreshPaperControls(ctx);
      return chosen;
    case kButtonDelete:
      if (DeleteFileW(file)) InstDeleteExportFiles(file, ctx);
      return chosen;
    default:
      // A single settings file chosen on the open page is loaded; several
      // are the caller's (the preset list adds them).
      if ((page->flags & kPageFileOpenZst) && file[0] != 0 && PresetPageGetLastFileOffset() > 0 &&
          file[PresetPageGetLastFileOffset() - 1] == u'\\') {
        StoreLoadSettingsFile(ctx->printer, file, 0, ctx);
      }
      return chosen;
  }
}

INT_PTR RunFileDialog(DriverContext* ctx, PageRecord* page, HWND parent) {
  auto* block = static_cast<FileDialogBlock*>(SysAllocZeroed(sizeof(FileDialogBlock)));
  if (block == nullptr) return 0;
  OPENFILENAMEW& ofn = block->ofn;
  ofn.lStructSize = sizeof ofn;  // the record of this machine
  ofn.hwndOwner = parent;
  ofn.hInstance = reinterpret_cast<HINSTANCE>(ResGetLangDll(ctx));
  ofn.lpTemplateName = MAKEINTRESOURCEW(page->pageId);
  ofn.lpfnHook = (page->flags & kPageFileProfile) ? ColorPageProfileDialogHook : DlgFileHook;
  const WCHAR* pattern = DlgGetFileFilter(page);
  ofn.lpstrDefExt = (page->flags & kPageFolder) ? nullptr : pattern + 2;
  ofn.nFilterIndex = 1;
  ofn.nMaxFile = kScratchChars;
  ofn.lCustData = reinterpret_cast<LPARAM>(ctx);
  ofn.lpstrFile = block->file;
  ofn.lpstrInitialDir = block->folder;
  ofn.lpstrTitle = block->title;
  ofn.lpstrFilter = block->filter;
  DlgPrepareFileDialog(ctx, page, &ofn);
  if (block->folder[0] == 0) ofn.lpstrInitialDir = nullptr;
  if (block->title[0] == 0) ofn.lpstrTitle = nullptr;
  if (block->filter[0] == 0) ofn.lpstrFilter = nullptr;
  g_fileButton = 0;
  INT_PTR result = DlgRunFileDialog(ctx, page, &ofn, block->file);
  if (result) result = ActOnFileButton(ctx, page, block->file, result);
  SysFree(block);
  return result;
}

INT_PTR RunNestedSheet(DriverContext* ctx, PageRecord* target, WORD mask, HWND parent) {
  if (target->flags & kPageNestedSheet) mask = kPageNestedSheet;
  PROPSHEETPAGEW pages[64] = {};
  UINT count = 0, start = 0;
  for (int i = 0; i < ctx->pages->count && count < 64; ++i) {
    PageRecord& p = ctx->pages->pages[i];
    if (!(p.flags & mask)) continue;
    if ((p.flags & kPageNestedSheet) && p.featureKey != 0 && CtxIsCommandDisabled(ctx, p.featureKey)) continue;
    p.window = nullptr;
    if (p.pageId == target->pageId) start = count;
    PROPSHEETPAGEW& psp = pages[count++];
    psp.dwSize = PROPSHEETPAGEW_SIZE32;
    psp.dwFlags = PSP_HASHELP;
    psp.hInstance = reinterpret_cast<HINSTANCE>(ResGetLangDll(ctx));
    psp.pszTemplate = MAKEINTRESOURCEW(p.pageId);
    psp.pfnDlgProc = PageDialogProc;
    psp.lParam = reinterpret_cast<LPARAM>(ctx);
  }
  if (count == 0) return 0;
  WCHAR caption[kScratchChars] = {};
  if (mask == kPageNestedSheet) {
    ResLoadString(ctx, kStringNestedCaption, caption, kScratchChars, 0);
  } else {
    CopyText(caption, kScratchChars, PrnGetName(ctx));
  }
  PROPSHEETHEADERW header{};
  header.dwSize = PROPSHEETHEADERW_SIZE32;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_HASHELP;
  header.hwndParent = parent;
  header.hInstance = reinterpret_cast<HINSTANCE>(ResGetLangDll(ctx));
  header.pszCaption = caption;
  header.nPages = count;
  header.nStartPage = start;
  header.ppsp = pages;
  // The nested sheet's pages are accepted by their own OK.
  CtxWork(ctx)->pageFrame.accept = 0;
  return PropertySheetW(&header);
}

}  // namespace

INT_PTR PageOpenSubPage(DriverContext* ctx, WORD sheetMask, WORD pageId, HWND parent) {
  if (ctx == nullptr || CtxWork(ctx) == nullptr) return 0;
  if (ResGetLangDll(ctx) == nullptr) return -1;
  WorkArea* wa = CtxWork(ctx);
  const WORD openerId = ctx->pageId;
  ctx->pageId = pageId;
  // The sub-page nests inside the sheet's own level and its opener's: the
  // levels below it are kept however deep the nesting goes.
  CtxPushSnapshotKeep(ctx);
  PageRecord* page = CtxFindPageById(ctx, pageId);
  if (page == nullptr) {
    ctx->pageId = openerId;
    CtxPopSnapshot(ctx, 1);
    return 0;
  }
  INT_PTR result;
  if (PageIsFileDialogPage(page)) {
    wa->pageFrame.accept = 0;
    result = RunFileDialog(ctx, page, parent);
    wa->pageFrame.accept = result ? 1 : 0;
  } else if ((sheetMask & kNestedSheetMask) || (page->flags & kPageNestedSheet)) {
    result = RunNestedSheet(ctx, page, sheetMask, parent);
  } else {
    page->modal = 1;
    wa->pageFrame.accept = 0;
    result = DialogBoxParamW(reinterpret_cast<HINSTANCE>(ResGetLangDll(ctx)), MAKEINTRESOURCEW(pageId), parent,
                             PageMessageHandler, reinterpret_cast<LPARAM>(ctx));
    page->modal = 0;
    if (wa->pageFrame.applyPageId == pageId) wa->pageFrame.applyPageId = 0;
  }
  ctx->pageId = openerId;
  ModEvDialogClosedArgs closed{page};
  if (wa->pageFrame.accept == 0) {
    CtxPopSnapshot(ctx, 1);
    ModBroadcast(ctx, kModEvDialogCancelled, &closed);
    return result;
  }
  CtxPopSnapshot(ctx, 0);
  ModBroadcast(ctx, kModEvDialogAccepted, &closed);
  if (parent != nullptr) {
    if (pageId != kStatusDialogPage && pageId != kVersionDialogPage) {
      if (HWND sheet = GetParent(parent))
        SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(parent), 0);
    }
    PageRefresh(ctx, CtxFindPageByHwnd(ctx, parent), 1);
  }
  return result;
}
