// Files of the stand-in OS: CreateFileW and the handle calls, read-only file
// mapping, the FindFirstFileW family, copy/move/delete, folders, attributes,
// times and the recorded file security. Windows paths are mapped under the
// root folder (case-insensitive lookup, case kept on creation).
#pragma once

#include "win/kernel.h"
#include "win/types.h"

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u

#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_OVERLAPPED 0x40000000u
#define FILE_FLAG_NO_BUFFERING 0x20000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000u
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_FILE_SIZE 0xFFFFFFFFu
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu

#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define PAGE_WRITECOPY 0x08
#define FILE_MAP_COPY 0x0001
#define FILE_MAP_WRITE 0x0002
#define FILE_MAP_READ 0x0004

#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004
#define MOVEFILE_WRITE_THROUGH 0x00000008

#define ERROR_NOT_SAME_DEVICE 17L
#define ERROR_NEGATIVE_SEEK 131L
#define ERROR_DIRECTORY 267L
#define ERROR_FILE_INVALID 1006L
#define ERROR_MAPPED_ALIGNMENT 1132L
#define ERROR_INVALID_ADDRESS 487L

// Security information classes (which parts of a descriptor a call names).
#define OWNER_SECURITY_INFORMATION 0x00000001
#define GROUP_SECURITY_INFORMATION 0x00000002
#define DACL_SECURITY_INFORMATION 0x00000004
#define SACL_SECURITY_INFORMATION 0x00000008
typedef DWORD SECURITY_INFORMATION;
typedef PVOID PSECURITY_DESCRIPTOR;

#ifndef ZEMA_LARGE_INTEGER_DEFINED
#define ZEMA_LARGE_INTEGER_DEFINED
union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
typedef LARGE_INTEGER* PLARGE_INTEGER;
#endif

struct OVERLAPPED;
typedef OVERLAPPED* LPOVERLAPPED;

// One directory entry as FindFirstFileW reports it.
struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAW* LPWIN32_FIND_DATAW;
static_assert(sizeof(WIN32_FIND_DATAW) == 592, "4 + 3 * 8 + 4 * 4 + 260 * 2 + 14 * 2");
static_assert(offsetof(WIN32_FIND_DATAW, cFileName) == 44, "name after 44 bytes of fields");

// Opens or creates a file. Share modes are accepted and not enforced;
// FILE_FLAG_OVERLAPPED is refused (ERROR_INVALID_PARAMETER). On success
// CREATE_ALWAYS and OPEN_ALWAYS set ERROR_ALREADY_EXISTS when the file was
// there, 0 otherwise. Failure: INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND, ERROR_FILE_EXISTS or ERROR_ACCESS_DENIED (folders,
// read-only files opened for writing, and anything that is neither a file
// nor a folder: a FIFO or a device node is refused without waiting on it).
WINBASEAPI HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share,
                              LPSECURITY_ATTRIBUTES sa, DWORD disposition, DWORD flags,
                              HANDLE templateFile);

// Reads/writes at the file pointer; the count done is stored in *done
// (required: overlapped I/O is not supported). Reading at the end succeeds
// with 0 bytes.
WINBASEAPI BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD done, LPOVERLAPPED ov);
WINBASEAPI BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD done, LPOVERLAPPED ov);

// Moves the file pointer; returns its new low 32 bits (high bits through
// *distanceHigh when given), or INVALID_SET_FILE_POINTER with the error set.
WINBASEAPI DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method);
WINBASEAPI BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPos, DWORD method);
// Cuts or extends the file at the file pointer.
WINBASEAPI BOOL SetEndOfFile(HANDLE file);
WINBASEAPI BOOL FlushFileBuffers(HANDLE file);

// Size of an open file: low 32 bits returned, high bits in *high (when
// given); INVALID_FILE_SIZE with the error set on failure.
WINBASEAPI DWORD GetFileSize(HANDLE file, LPDWORD high);
WINBASEAPI BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);

// Closes any handle of the stand-in (files, mappings, mutexes, tokens...);
// FALSE with ERROR_INVALID_HANDLE for anything else.
WINBASEAPI BOOL CloseHandle(HANDLE h);

// Read-only mappings only (PAGE_READONLY / FILE_MAP_READ); names are
// ignored. Mapping an empty file with size 0 fails with
// ERROR_FILE_INVALID, as on Windows. A view stays valid after the mapping
// and file handles are closed, until UnmapViewOfFile.
WINBASEAPI HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES sa, DWORD protect,
                                     DWORD maxSizeHigh, DWORD maxSizeLow, LPCWSTR name);
// Offsets must be multiples of 64 KB (ERROR_MAPPED_ALIGNMENT); bytes 0 maps
// to the end of the mapping.
WINBASEAPI LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow,
                                SIZE_T bytes);
WINBASEAPI BOOL UnmapViewOfFile(LPCVOID base);

// Directory search. The name part may hold the wildcards * and ? (matched
// without regard to case; "*.*" matches every name); "." and ".." are
// listed for folders other than a drive's root. Failure: ERROR_FILE_NOT_FOUND
// (no match) or ERROR_PATH_NOT_FOUND (no folder); the end of the list is
// ERROR_NO_MORE_FILES.
WINBASEAPI HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
WINBASEAPI BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data);
WINBASEAPI BOOL FindClose(HANDLE find);

// Copies a file with its attributes and last-write time; failIfExists
// refuses an existing target with ERROR_FILE_EXISTS. The copy appears
// whole or not at all (written beside the target, then renamed over it).
WINBASEAPI BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists);
// Deletes a file (not a folder: ERROR_ACCESS_DENIED; read-only: likewise).
WINBASEAPI BOOL DeleteFileW(LPCWSTR name);
// Renames a file or folder; the target must not exist (ERROR_ALREADY_EXISTS)
// unless MOVEFILE_REPLACE_EXISTING is given (files only).
WINBASEAPI BOOL MoveFileW(LPCWSTR from, LPCWSTR to);
WINBASEAPI BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);

// Folders: ERROR_ALREADY_EXISTS, ERROR_PATH_NOT_FOUND (no parent),
// ERROR_DIR_NOT_EMPTY, ERROR_DIRECTORY (not a folder).
WINBASEAPI BOOL CreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES sa);
WINBASEAPI BOOL RemoveDirectoryW(LPCWSTR name);

// Attributes: READONLY is the absence of write permission; HIDDEN, SYSTEM,
// ARCHIVE and TEMPORARY are kept beside the file. A plain file with none of
// them reads back as FILE_ATTRIBUTE_NORMAL.
WINBASEAPI DWORD GetFileAttributesW(LPCWSTR name);
WINBASEAPI BOOL SetFileAttributesW(LPCWSTR name, DWORD attributes);

// A file's attributes, times and size by its name, without opening it
// (the fields as FindFirstFileW reports them). Only GetFileExInfoStandard
// is known (ERROR_INVALID_PARAMETER otherwise).
enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0, GetFileExMaxInfoLevel = 1 };
struct WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
};
static_assert(sizeof(WIN32_FILE_ATTRIBUTE_DATA) == 36, "4 + 3 * 8 + 2 * 4");
static_assert(offsetof(WIN32_FILE_ATTRIBUTE_DATA, ftLastWriteTime) == 20, "write time after 20 bytes");
WINBASEAPI BOOL GetFileAttributesExW(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID info);

// Times of an open file as FILETIME (100 ns since 1601 UTC). A null pointer
// leaves that time alone. The creation time cannot be set here and is
// reported as the last-write time when the file system has none.
WINBASEAPI BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME access, LPFILETIME write);
WINBASEAPI BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* access,
                            const FILETIME* write);

// The full form of a path: forward slashes become '\', "." and ".." are
// resolved (never above the drive or share), a relative or rooted name is
// taken on drive C:, whose root is every process's current folder. Returns
// the length without the NUL, or the size needed including it when size is
// too small; *filePart (when given) points at the last name in out, or is
// null when the path ends with '\'. The file need not exist.
WINBASEAPI DWORD GetFullPathNameW(LPCWSTR name, DWORD size, LPWSTR out, LPWSTR* filePart);

// The short (8.3) form of an existing path. The stand-in's file system has
// no short names, so this is the path as given, as on a Windows volume with
// short names turned off. Fails with ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND when the file does not exist; sizes as above.
WINBASEAPI DWORD GetShortPathNameW(LPCWSTR longPath, LPWSTR out, DWORD size);

// Records the named parts of a security descriptor for the file (owner,
// group, DACL) and opens the file's permissions to everyone; real access
// control is not enforced. Tests read the record with PlatGetFileSecurity.
WINBASEAPI BOOL SetFileSecurityW(LPCWSTR name, SECURITY_INFORMATION which, PSECURITY_DESCRIPTOR sd);
