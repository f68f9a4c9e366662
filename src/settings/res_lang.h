// Language codes (two letters of the language table) and indexes (rows):
// the context's display language, the languages named by the driver's help
// file and by the printer's "HelpFileName", and the user's locale.
#pragma once

#include "settings/context.h"

// Code of the value of item 169 zdmLanguageID; "us" when not listed.
const WCHAR* ResDisplayLangCode(DriverContext* ctx);
// Code named by the two characters before the extension of the driver's
// help file; "us" when there is none or it is not listed.
const WCHAR* ResLangCodeOfDriverHelp(DriverContext* ctx);
// The same from the printer data value "HelpFileName" of the context's
// printer, or of a printer handle.
const WCHAR* ResLangCodeOfHelpData(DriverContext* ctx);
const WCHAR* ResLangCodeOfPrinter(HANDLE printer);
// Language index of the driver's help file / of "HelpFileName"; 1 ("us")
// when none.
WORD ResLangIndexOfDriverHelp(DriverContext* ctx);
WORD ResLangIndexOfHelpData(DriverContext* ctx);
// Index of the user's default language: a row of its primary language that
// takes any sub-language (sub-language 0), else the row of exactly its
// sub-language; 0xFFFF when none.
WORD ResUserLangIndex();
// 1 when index is a row of the language table.
int ResIsLangIndex(WORD index);
// The two letters before the extension of a file path's name part, or
// false when the name has no room for them.
bool ResHelpFileLetters(const WCHAR* path, WCHAR letters[3]);
