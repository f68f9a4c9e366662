// FormatMessageW of the stand-in OS: the system's texts of the error codes
// the libraries meet, from a fixed table (one language for every language
// id). Inserts are never filled, so a text is never formatted with
// arguments it does not have.
#include <cstring>

#include "plat/plat.h"
#include "win/kernel.h"

namespace {

// Finds the fixed text of an error code and hands it out with its terminator, either in the
// caller's buffer or in a newly allocated block. A call is checked in order: arguments, then
// lookup, then room or memory. Each failure sets the last error and returns 0, while success
// returns the length without the terminator.
struct SystemText {
  DWORD code;
  const char16_t* text;
};

constexpr SystemText kSystemTexts[] = {
    {ERROR_SUCCESS, u"The operation completed successfully.\r\n"},
    {ERROR_INVALID_FUNCTION, u"Incorrect function.\r\n"},
    {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified.\r\n"},
    {ERROR_PATH_NOT_FOUND, u"The system cannot find the path specified.\r\n"},
    {ERROR_ACCESS_DENIED, u"Access is denied.\r\n"},
    {ERROR_INVALID_HANDLE, u"The handle is invalid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, u"Not enough storage is available to process this command.\r\n"},
    {ERROR_INVALID_DATA, u"The data is invalid.\r\n"},
    {ERROR_OUTOFMEMORY, u"Not enough storage is available to complete this operation.\r\n"},
    {ERROR_SHARING_VIOLATION, u"The process cannot access the file because it is being used by another process.\r\n"},
    {ERROR_NOT_SUPPORTED, u"The request is not supported.\r\n"},
    {ERROR_INVALID_PARAMETER, u"The parameter is incorrect.\r\n"},
    {ERROR_DISK_FULL, u"There is not enough space on the disk.\r\n"},
    {ERROR_CALL_NOT_IMPLEMENTED, u"This function is not supported on this system.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, u"The data area passed to a system call is too small.\r\n"},
    {ERROR_INVALID_NAME, u"The filename, directory name, or volume label syntax is incorrect.\r\n"},
    {ERROR_MOD_NOT_FOUND, u"The specified module could not be found.\r\n"},
    {ERROR_PROC_NOT_FOUND, u"The specified procedure could not be found.\r\n"},
    {ERROR_ALREADY_EXISTS, u"Cannot create a file when that file already exists.\r\n"},
    {ERROR_MORE_DATA, u"More data is available.\r\n"},
    {ERROR_UNKNOWN_PRINTER_DRIVER, u"The printer driver is unknown.\r\n"},
    {ERROR_INVALID_PRINTER_NAME, u"The printer name is invalid.\r\n"},
    {ERROR_PRINTER_ALREADY_EXISTS, u"The printer already exists.\r\n"},
    {ERROR_TIMEOUT, u"This operation returned because the timeout period expired.\r\n"},
};

// Scans the table in order. Null means the code has no entry; code 0 has one, so it counts as
// found.
const char16_t* FindText(DWORD code) {
  for (const SystemText& t : kSystemTexts) {
    if (t.code == code) return t.text;
  }
  return nullptr;
}

}  // namespace

WINBASEAPI DWORD FormatMessageW(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPWSTR buffer, DWORD size, void*) {
  // The table is the only source, so asking for a string or module source fails even when the
  // system flag is set too.
  if (buffer == nullptr || (flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 ||
      (flags & (FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_HMODULE)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char16_t* text = FindText(messageId);
  if (text == nullptr) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  // Counts UTF-16 units without the terminator: "Access is denied." with its line break gives 19,
  // so 20 must fit.
  DWORD len = 0;
  while (text[len] != 0) ++len;
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // Here size is a minimum, not a limit: for a length of 19, size 0 allocates 20 units and size
    // 64 allocates 64.
    DWORD chars = len + 1 > size ? len + 1 : size;
    auto* block = static_cast<WCHAR*>(LocalAlloc(0, static_cast<SIZE_T>(chars) * sizeof(WCHAR)));
    if (block == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    std::memcpy(block, text, (len + 1) * sizeof(WCHAR));
    // In this mode buffer is really the address of the caller's pointer, so the block's address is
    // stored there, and the caller must free the block with LocalFree.
    std::memcpy(buffer, &block, sizeof block);
    return len;
  }
  // Nothing is cut short: a text that doesn't fit leaves the buffer untouched.
  if (size < len + 1) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, text, (len + 1) * sizeof(WCHAR));
  return len;
}
