// Message boxes and the wait dialog (messages.h). A box's middle part is a
// format from the language library, so it is filled only through the
// bounded formatter (ui/res_text.h): the arguments the record holds and no
// more, never past the buffer, whatever the format asks for. The composed
// text is built whole, so prefix, middle and suffix of any length fit.
#include "ui/messages.h"

#include <new>
#include <string>

#include "settings/res_strings.h"
#include "settings/res_text.h"
#include "storage/prn_names.h"
#include "ui/res_text.h"
#include "win/dialogs.h"
#include "win/kernel.h"
#include "win/user.h"

namespace {

constexpr int kCaptionChars = 261;
// The format of the middle part is loaded into at most 1,024 characters.
constexpr int kFormatChars = 1024 + 1;
constexpr int kMaxNumbers = 8;
constexpr WCHAR kBreak2[] = u"\r\n\r\n";

// The window the user is working in: the top-level window of the focus.
HWND ActiveWindow() {
  HWND focus = GetFocus();
  return focus ? GetAncestor(focus, GA_ROOT) : nullptr;
}

const WCHAR* PrinterName(DriverContext* ctx) {
  const WCHAR* name = ctx ? PrnGetName(ctx) : nullptr;
  return name ? name : u"";
}

bool RecordIsValid(const MsgBoxRecord* r) {
  if (r == nullptr) return false;
  if (r->args != nullptr && (r->argKind == 0 || (r->argKind == 2 && r->argCount == 0))) return false;
  return true;
}

// The middle part: the format alone without arguments, filled with the
// string (kind 1) or the numbers (kind 2; a count outside 1-8 passes the
// first number only); left out for arguments of any other kind.
void AppendMiddle(DriverContext* ctx, const MsgBoxRecord* r, std::u16string* text) {
  WCHAR format[kFormatChars];
  ResLoadString(ctx, r->textId, format, kFormatChars, 1);
  if (r->args == nullptr) {
    text->append(format);
    return;
  }
  ResFormatArg args[kMaxNumbers] = {};
  int count = 0;
  size_t room = ResWideLength(format) + 1;
  if (r->argKind == 1) {
    const auto* s = static_cast<const WCHAR*>(r->args);
    args[0] = {s, 0};
    count = 1;
    // Every %s may take the string: room for as many copies as the format
    // could ask for.
    room += ResWideLength(s) * (ResWideLength(format) / 2 + 1);
  } else if (r->argKind == 2) {
    const auto* numbers = static_cast<const WORD*>(r->args);
    count = (r->argCount >= 1 && r->argCount <= kMaxNumbers) ? r->argCount : 1;
    for (int i = 0; i < count; ++i) args[i] = {nullptr, static_cast<LONG>(numbers[i])};
    // A number takes at most 64 characters (the widest width allowed).
    room += 64 * static_cast<size_t>(count);
  } else {
    return;
  }
  std::u16string middle(room, u'\0');
  int n = ResFormatBounded(middle.data(), static_cast<int>(room), format, args, count);
  middle.resize(static_cast<size_t>(n));
  text->append(middle);
}

}  // namespace

bool MsgComposeText(DriverContext* ctx, const MsgBoxRecord* record, std::u16string* text) {
  if (!RecordIsValid(record) || text == nullptr) return false;
  text->clear();
  if (record->prefix != nullptr) {
    text->append(record->prefix);
    text->append(kBreak2);
  }
  AppendMiddle(ctx, record, text);
  if (record->suffix != nullptr) {
    text->append(kBreak2);
    text->append(record->suffix);
    text->append(kBreak2);
  }
  return true;
}

int MsgShowRecord(DriverContext* ctx, const MsgBoxRecord* record, HWND owner) {
  if (!RecordIsValid(record)) return 0;
  try {
    std::u16string text;
    if (!MsgComposeText(ctx, record, &text)) return 0;
    WCHAR caption[kCaptionChars];
    if (record->captionId != 0) ResLoadString(ctx, record->captionId, caption, kCaptionChars, 0);
    else ResWideCopy(caption, kCaptionChars, PrinterName(ctx));
    return MessageBoxW(owner, text.c_str(), caption, static_cast<UINT>(record->buttonStyle | record->iconStyle));
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

int MsgWarn(DriverContext* ctx, HWND owner, UINT stringId) {
  MsgBoxRecord r{static_cast<WORD>(stringId), 0, MB_ICONEXCLAMATION, MB_OK, nullptr, 0, 0, nullptr, nullptr};
  return MsgShowRecord(ctx, &r, owner ? owner : ActiveWindow());
}

int MsgWarnOkCancel(DriverContext* ctx, HWND owner, UINT messageId) {
  MsgBoxRecord r{static_cast<WORD>(messageId), 0, MB_ICONEXCLAMATION, MB_OKCANCEL, nullptr, 0, 0, nullptr, nullptr};
  return MsgShowRecord(ctx, &r, owner ? owner : ActiveWindow());
}

int MsgWarnWithArg(DriverContext* ctx, HWND owner, UINT stringId, const WCHAR* text) {
  MsgBoxRecord r{static_cast<WORD>(stringId), 0, MB_ICONEXCLAMATION, MB_OK, nullptr,
                 static_cast<WORD>(text ? 1 : 0), 0, text, nullptr};
  return MsgShowRecord(ctx, &r, owner ? owner : ActiveWindow());
}

int MsgShowStyled(DriverContext* ctx, HWND owner, UINT messageId, UINT iconStyle, UINT buttonStyle) {
  MsgBoxRecord r{static_cast<WORD>(messageId), 0, static_cast<WORD>(iconStyle), static_cast<WORD>(buttonStyle),
                 nullptr, 0, 0, nullptr, nullptr};
  return MsgShowRecord(ctx, &r, owner ? owner : ActiveWindow());
}

int MsgShowSystemError(DriverContext* ctx, DWORD code, HWND owner) {
  WCHAR* text = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                           nullptr, code, LANG_USER_DEFAULT, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  if (n != 0 && text != nullptr) {
    MessageBoxW(owner, text, PrinterName(ctx), MB_ICONWARNING);
  }
  if (text != nullptr) LocalFree(text);
  return 1;
}

HWND MsgShowWaitDialog(DriverContext* ctx, UINT stringId) {
  HMODULE lang = ResGetLangDll(ctx);
  if (lang == nullptr) return nullptr;
  HWND dialog = CreateDialogParamW(lang, MAKEINTRESOURCEW(kMsgWaitDialogId), ActiveWindow(), nullptr, 0);
  if (dialog == nullptr) return nullptr;
  SetWindowTextW(dialog, PrinterName(ctx));
  WCHAR text[kScratchChars];
  ResLoadString(ctx, stringId, text, kScratchChars, 1);
  SetDlgItemTextW(dialog, kMsgWaitTextControl, text);
  return dialog;
}

void MsgCloseWaitDialog(HWND dialog) { DestroyWindow(dialog); }
