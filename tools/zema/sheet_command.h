// `zema sheet`: opens the printer's document sheet (DrvDocumentProperties
// with a prompt) or device sheet (PrinterProperties) through its interface
// library with no display, sets controls as a user would, presses OK or
// Cancel, prints what changed and can keep a picture of every page shown.
#pragma once

#include <string>
#include <vector>

// What a step does with its control: --set gives it a value, --click
// presses it, --menu opens its right-button menu and picks an item.
enum class SheetAction { kSet, kClick, kMenu };

struct SheetSet {
  SheetAction action = SheetAction::kSet;
  unsigned page = 0;     // page id (its dialog template); 0: by pageName
  unsigned control = 0;  // control id on that page; 0: by controlName
  std::string pageName;     // the page's symbol (IDD_BASIC) or its caption ("Paper")
  std::string controlName;  // the setting a control is bound to (dmPaperSize)
  std::string value;     // list: a value id or an entry's text; check: 0/1; edit: text;
                         // --menu: the command id of the menu item
};

// The answer to the next file dialog: a name typed and a button pressed
// (OK, or the settings-file dialogs' save 5001, load 5002, delete 5003), or
// Cancel. Several names separated by spaces are a multiple selection.
struct SheetFileAnswer {
  std::string path;
  unsigned button = 1;  // IDOK
  bool cancel = false;
};

struct SheetRequest {
  std::string printer;         // empty: the built-in printer
  bool device = false;         // --device
  unsigned page = 0;           // --page ID: show this page
  std::string pageName;        // --page CAPTION: the page with this caption (a plug-in's page has no id)
  std::vector<SheetSet> sets;  // --set PAGE:CONTROL=VALUE, in order
  bool ok = true;              // --ok (default) or --cancel
  std::string pngDir;          // --png DIR
  bool list = false;           // --list: list the pages, controls and values
  std::vector<int> answers;    // --answer: message boxes' answers, in order (IDYES...)
  std::vector<SheetFileAnswer> files;  // --file...: file dialogs' answers, in order
  std::string output;          // -o FILE: the document settings OK gave, as print --devmode takes them
};

bool ParseSheetWords(const std::vector<std::string>& words, SheetRequest* request, std::string* problem);
int ZemaSheetMain(const SheetRequest& request, const std::string& libDir);
