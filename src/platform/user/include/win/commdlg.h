// The common file dialogs of the stand-in OS, in their old style: a modal
// dialog from the caller's template (or a built-in one) with the file name
// edit 1152, the folder list 1121 and the file-type combo box 1136, and the
// caller's hook seeing every message first. There is no display: the
// harness's modal scripts (or the idle hook) act for the user.
#pragma once

#include "win/user.h"

typedef UINT_PTR (*LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;  // pairs of description and pattern, ended by an empty string
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // 1-based; 0 takes the first
  LPWSTR lpstrFile;    // in: the name shown first; out: the full path
  DWORD nMaxFile;      // characters of lpstrFile
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
};
typedef OPENFILENAMEW* LPOPENFILENAMEW;

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_ENABLEHOOK 0x00000020
#define OFN_ENABLETEMPLATE 0x00000040
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000

// The controls of the old-style dialog.
#define IDC_FILE_NAME 1152
#define IDC_FOLDER_LIST 1121
#define IDC_FILE_TYPES 1136

// CommDlgExtendedError's answers.
#define CDERR_DIALOGFAILURE 0xFFFF
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define CDERR_NOTEMPLATE 0x0003
#define CDERR_NOHINSTANCE 0x0004
#define CDERR_FINDRESFAILURE 0x0006
#define CDERR_NOHOOK 0x000B
#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL 0x3003

// TRUE when the user chose a file (lpstrFile holds "<folder>\<name>", or
// with OFN_ALLOWMULTISELECT and several names typed "<folder> <name> ...";
// nFileOffset and nFileExtension point into it). FALSE when the user
// cancelled (CommDlgExtendedError 0) or the dialog failed (its code).
// OK with an empty name keeps the dialog; the hook returning TRUE to
// WM_COMMAND IDOK keeps it too. Missing files (OFN_FILEMUSTEXIST) and files
// to overwrite (OFN_OVERWRITEPROMPT, save) are asked about by message box.
WINUSERAPI BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn);
WINUSERAPI BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn);
WINUSERAPI DWORD CommDlgExtendedError();
