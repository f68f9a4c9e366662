// zema: plays the print system for people and tests. Subcommands act on a
// machine kept under a root folder (--root DIR; by default a per-user
// folder, created and set up with the built-in printer on first use). Help,
// usage errors and `dump` touch no machine: the root folder is made only
// when a command needs it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "caps_command.h"
#include "cli_text.h"
#include "device_command.h"
#include "plugin_command.h"
#include "devmode_command.h"
#include "job_leftovers.h"
#include "large_pages.h"
#include "fixture/model_fixture.h"
#include "plat/loader.h"
#include "plat/plat.h"
#include "api_command.h"
#include "pjl_command.h"
#include "print_command.h"
#include "sheet_command.h"
#include "ui_command.h"
#include "ui_library.h"
#include "plat/identity.h"
#include "win/kernel.h"
#include "win/process.h"
#include "win/security.h"
#include "win/shell.h"
#include "win/synch.h"
#include "win/winspool.h"
#include "zemadump/stream_dump.h"

namespace {

// The user --user names; empty: the machine configuration's user.
std::string g_user;

// A user name zema accepts: it names a profile folder and a registry key.
bool ValidUserName(const std::string& name) {
  // "." and ".." would name the profiles' folder itself or its parent. An empty name is refused as
  // well, so `--user ""` is an error and not a silent return to the machine's own user.
  if (name.empty() || name.size() > 64 || name == "." || name == "..") return false;
  // The ranges are spelled out so that the locale has no say and bytes above 127 are refused.
  // ActAsUser relies on this when it widens the name.
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
          c == '_'))
      return false;
  return true;
}

// Acts as g_user from now on, making the user's profile folder when it is
// the user's first use of the machine. False with a message on failure.
bool ActAsUser() {
  if (g_user.empty()) return true;
  // Widening byte by byte gives correct UTF-16 only because ValidUserName let through nothing but
  // ASCII.
  const std::u16string name(g_user.begin(), g_user.end());
  PlatSetIdentity(name.c_str(), FALSE, TRUE);
  zemacli::SetActingUser(g_user);
  HANDLE token = nullptr;
  WCHAR profile[260] = {};
  DWORD size = 260;
  // The path is asked for so that the folder gets made; the text in profile is not used. The order
  // matters: the second call needs the token that the first one opens.
  const bool ok = OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) &&
                  GetUserProfileDirectoryW(token, profile, &size);
  // The token starts as null, so this closes it after either result of the profile call and skips
  // it when it was not opened.
  if (token) CloseHandle(token);
  if (!ok) fprintf(stderr, "zema: cannot make the profile folder of the user %s\n", g_user.c_str());
  return ok;
}

// UsageError prints this text up to its first blank line, so the usage line has to come first with
// an empty line right after it.
const char kMainHelp[] =
    "usage: zema [--root DIR] [--user NAME] COMMAND [ARGS...]\n"
    "\n"
    "Plays the print system for people and tests: a machine kept under a root\n"
    "folder, its printers, and jobs printed through the graphics library.\n"
    "\n"
    "options:\n"
    "  --root DIR                the machine's root folder (default: ~/.zema/root,\n"
    "                            made and set up with the built-in printer when a\n"
    "                            command first needs it, told on standard error;\n"
    "                            without HOME, --root must be given)\n"
    "  --user NAME               act as the machine's user NAME (not an\n"
    "                            administrator; letters, digits, '.', '-', '_'),\n"
    "                            whose profile folder is made on first use\n"
    "  -h, --help                show this help\n"
    "\n"
    "commands:\n"
    "  setup                     install the built-in model's driver and printer\n"
    "  printer add NAME [--driver D]\n"
    "                            add a printer (default driver: the built-in model's)\n"
    "  printer connect NAME [--server S]\n"
    "                            add a connection to a printer of a print server\n"
    "  printer delete NAME       delete a printer or a connection\n"
    "  printer list              list the printers of the machine, with the default\n"
    "                            printer and which entries are connections\n"
    "  printer show NAME         show a printer's settings and printer data\n"
    "  print [--printer NAME] [--devmode FILE] [-o FILE] [--show-events] [--allow-empty]\n"
    "        [PAGE-SCRIPT]\n"
    "                            print a page script (default: a test page; -:\n"
    "                            standard input) and keep the job's stream in FILE\n"
    "                            (zema-print.prn; -: standard output)\n"
    "  device [--printer NAME] show|set KEY=VALUE...|query\n"
    "                            show or edit the simulated printer behind the\n"
    "                            device query, or run the driver's query\n"
    "  pjl [--printer NAME] COMMAND...\n"
    "                            run PJL-line calls of libzemaexc on one handle\n"
    "  api [--printer NAME] [--version N] COMMAND...\n"
    "                            run status-interface calls of libzemaexc on one\n"
    "                            handle\n"
    "  caps [--printer NAME] [--raw] [CAPABILITY...]\n"
    "                            the printer's device capabilities as libzemaui\n"
    "                            answers applications\n"
    "  devmode [--printer NAME] [--in FILE] [--set FIELD=VALUE...] [--convert] [-o FILE]\n"
    "                            document properties (or a conversion) of a devmode\n"
    "                            through libzemaui\n"
    "  sheet [--printer NAME] [--device] [--page ID] [--set PAGE:CONTROL=VALUE...]\n"
    "        [--click PAGE:CONTROL...] [--menu PAGE:CONTROL=ITEM...] [--answer A...]\n"
    "        [--file PATH|--file-cancel...] [--ok|--cancel] [--png DIR] [--list]\n"
    "                            open the document (or device) sheet, set controls\n"
    "                            as a user would and press OK or Cancel; --list\n"
    "                            lists its pages, settings and values\n"
    "  plugin add [--printer NAME] toolbar|uicontrol|filter FILE\n"
    "                            install a plug-in library for the driver\n"
    "  dump FILE                 list and check a job stream\n"
    "  ui picture TEMPLATE-FILE DIALOG-ID OUT.png\n"
    "                            draw a dialog of a template file as a PNG picture\n"
    "  help [COMMAND]            show the help of a command\n"
    "\n"
    "`zema COMMAND --help` shows a command's help; `--` ends the options, so a\n"
    "name that starts with '-' can follow it.\n";

// One help text under the words that ask for it. The name can be two words, such as "printer add",
// and the text must start with its usage lines and a blank line, which UsageLines looks for.
struct CommandHelp {
  const char* name;
  const char* text;
};

// This table also decides which commands exist: main refuses a command without an entry, and
// PrinterCommand and UiCommand look up "printer SUB" and "ui SUB" here. A new two-word entry must
// also join the exclusions in main. A new one-word entry needs its own branch there, because
// whatever no branch takes ends up as print.
const CommandHelp kCommandHelp[] = {
    {"device",
     "usage: zema [--root DIR] device [--printer NAME] show\n"
     "       zema [--root DIR] device [--printer NAME] set KEY=VALUE...\n"
     "       zema [--root DIR] device [--printer NAME] query\n"
     "\n"
     "The printer NAME (default: the built-in printer) as the device query sees\n"
     "it: a simulated device described by keys (model, trays, paper, traymedia,\n"
     "attributes, options, memory, version, emulation, other, memorytype, media,\n"
     "open, request, channel). `set` edits the description and switches the\n"
     "printer's bidirectional support on; `query` runs the driver's device query\n"
     "and shows the installed options and whether sorting is offered.\n"
     "A device that reports no model, or another model than the driver's, is\n"
     "not answered; a failed query says what the device lacks.\n"
     "Example: `zema device set \"model=NORVA MODELA ZEMA\" options=1,3` describes the\n"
     "printer with a duplex unit and a hard disk; `zema device query` then finds them.\n"},
    {"plugin",
     "usage: zema [--root DIR] plugin add [--printer NAME] toolbar|uicontrol|filter FILE\n"
     "\n"
     "Installs the plug-in library FILE as its installer would: copied into the\n"
     "driver folder as ID.dll and named in the folder's plug-in catalogue\n"
     "\"ZEMAPLUG.ini\" (section TolvaUI, UIControl or iZEMAFilter). ID is\n"
     "\"com.norva.tolvaUI\" for the toolbar plug-in, else FILE's name without its\n"
     "extension. The toolbar plug-in is also listed in the printer NAME's data\n"
     "(default: the built-in printer); its page shows on the device sheet of a\n"
     "printer whose driver the build's model list names (\"TERVOX MODELC ZEMA\",\n"
     "which `zema printer add NAME --driver \"TERVOX MODELC ZEMA\"` installs from\n"
     "the built-in model's files). UI-control plug-ins are asked at every merge\n"
     "of the settings, and a filter plug-in takes every print job.\n"
     "Prints the installed library's path; a stand-in's script goes beside it.\n"},
    {"setup",
     "usage: zema [--root DIR] setup\n"
     "\n"
     "Installs the built-in model's driver and adds its printer, \"NORVA MODELA ZEMA\",\n"
     "to the machine under DIR; the printer interface library sets the printer up\n"
     "(the spooler's initialise event). Running it again changes nothing.\n"},
    {"printer",
     "usage: zema [--root DIR] printer add NAME [--driver D]\n"
     "       zema [--root DIR] printer connect NAME [--server S]\n"
     "       zema [--root DIR] printer delete NAME\n"
     "       zema [--root DIR] printer list\n"
     "       zema [--root DIR] printer show NAME\n"
     "\n"
     "Adds, connects, deletes, lists and shows the printers of the machine under DIR.\n"
     "`zema printer SUBCOMMAND --help` shows one subcommand's help.\n"},
    {"printer add",
     "usage: zema [--root DIR] printer add [--driver D] [--] NAME\n"
     "\n"
     "Adds the printer NAME with the driver D (default: the built-in model's\n"
     "driver, installed when missing). A printer name has at most 220 characters\n"
     "and no line break, '/' or '\\'. The printer's interface library sets the new\n"
     "printer up (the spooler's initialise event); when it refuses, the printer is\n"
     "removed again. Put `--` before a name that starts with '-'.\n"},
    {"printer connect",
     "usage: zema [--root DIR] printer connect [--server S] [--] NAME\n"
     "\n"
     "Adds NAME as a connection to the print server S (default \\\\PRINTSERVER) on\n"
     "the built-in model's driver; the printer interface library sets the\n"
     "connection up (the spooler's add-connection event). When it refuses, the\n"
     "connection is removed again.\n"},
    {"printer delete",
     "usage: zema [--root DIR] printer delete [--] NAME\n"
     "\n"
     "Deletes the printer or connection NAME. The printer interface library is\n"
     "told first (the spooler's delete or delete-connection event).\n"},
    {"printer list",
     "usage: zema [--root DIR] printer list\n"
     "\n"
     "Lists the printers of the machine under a header line, one a line, the\n"
     "columns separated by tabs: NAME, DRIVER, PORT, KIND (\"local\", or\n"
     "\"connection to SERVER\"), DEFAULT (\"default\" for the printer the commands\n"
     "use without --printer, else \"-\") and STATE (\"ready\", or \"installing\" while\n"
     "a command installs it). An installation that did not finish (its command\n"
     "was killed) is finished, or the printer removed, by the next command.\n"},
    {"printer show",
     "usage: zema [--root DIR] printer show [--] NAME\n"
     "\n"
     "Shows the printer NAME: its settings, its driver's files and its printer\n"
     "data.\n"},
    {"print",
     "usage: zema [--root DIR] print [--printer NAME] [--devmode FILE] [-o FILE] [--show-events]\n"
     "                                [--allow-empty] [--] [PAGE-SCRIPT]\n"
     "\n"
     "Prints a page script (default: a built-in test page; `-`: the script read\n"
     "from standard input) on the printer NAME (default: the built-in printer,\n"
     "set up on a machine without printers) through the graphics library, and\n"
     "keeps the job's stream in FILE (default: zema-print.prn).\n"
     "\n"
     "  --printer NAME   the printer to print on\n"
     "  --devmode FILE   the job's settings, a devmode as the driver takes it\n"
     "  --show-events    list the document events the printer interface library\n"
     "                   answered and the escapes that reached the graphics library\n"
     "  -o FILE          where the stream goes: a regular file, replaced only when\n"
     "                   the job printed; its folder must exist; `-o -` writes it\n"
     "                   to standard output (the report then goes to standard\n"
     "                   error)\n"
     "  --allow-empty    let a page script without pages replace an existing FILE\n"
     "                   (without it, such a script leaves FILE as it is)\n"},
    {"pjl",
     "usage: zema [--root DIR] pjl [--printer NAME] [--] COMMAND...\n"
     "\n"
     "Opens one handle of libzemaexc's PJL-line interface on the printer NAME\n"
     "(default: the built-in printer, set up when missing) and runs the commands\n"
     "on it in order, printing each answer:\n"
     "\n"
     "  base FILE              hand over the \"@PJL SET\" lines in FILE as the base\n"
     "                         (a bare LF ends a line as CR LF does); prints the\n"
     "                         result and the base as kept\n"
     "  update 'LINE'          change one line (\"@PJL SET NAME = VALUE\")\n"
     "  change                 the lines the last base or update forced (once)\n"
     "  values NAME [--available]\n"
     "                         the values of a variable (--available: only those\n"
     "                         that force no other line)\n"
     "  option NAME            the installed values of a printer option\n"
     "  value NAME             a device value\n"
     "  watermarks             the PJL lines of the stored text and image stamps\n"
     "  ini-name               the printer's settings file\n"
     "  devmode                the driver's default settings as an ANSI devmode\n"
     "\n"
     "Exits 0 when every call answered without an error, 1 otherwise. Put `--`\n"
     "before a name or line that starts with '-'.\n"},
    {"api",
     "usage: zema [--root DIR] api [--printer NAME] [--version N] COMMAND...\n"
     "\n"
     "Opens one handle of libzemaexc's status and capability interface on the\n"
     "printer NAME (default: the built-in printer, set up when missing), asks\n"
     "for API version N when given, and runs the commands on it in order:\n"
     "\n"
     "  apiver                 the printer's highest API version\n"
     "  caps0                  the supported status ids\n"
     "  caps ID                the answer of a capability id without a buffer;\n"
     "                         for a list, its values with their names, for a\n"
     "                         range its length in 0.1 mm\n"
     "  get ID [VERSION]       the status id's record; by default of the newest\n"
     "                         struct version that the API version allows\n"
     "  set ID FIELDS          sets a status id: FIELDS is OFFSET=VALUE,... with\n"
     "                         v=N for the struct version (1); prints the ids\n"
     "                         the change bitmap names. VALUE s:TEXT puts the\n"
     "                         text's bytes at OFFSET (set 60 4=2,8=s:KEY sets\n"
     "                         the network key, set 59 8=s:NAME,265=s:PASSWORD\n"
     "                         the authentication user)\n"
     "  job METHOD[,USER[,PASSWORD]]\n"
     "                         sets the print method (1 locked print, 3 stored\n"
     "                         print, ...) with the user id and the password of\n"
     "                         4-8 digits, then shows what the handle holds\n"
     "  status                 reads every supported status id (each as get\n"
     "                         ID)\n"
     "  allcaps                the all-capabilities record, one line per field,\n"
     "                         then its free\n"
     "  chapters               the chapter function and the stored chapter list\n"
     "  chapter insert PAGES   adds a chapter: PAGES is PAGE or FIRST-LAST (a\n"
     "                         range), then ,kind=K ,tray=T ,print=P as wanted\n"
     "                         (kind 1 for a page, 3 for a range; tray 4, the\n"
     "                         bypass)\n"
     "  chapter delete N       removes entry N (from 1) of the list\n"
     "  chapter move N PAGE    moves entry N to PAGE, with its kind and tray\n"
     "  devmode MODE           the devmode of mode 1 (defaults), 2 (stored) or 4\n"
     "                         (current), with its key fields\n"
     "  qsave, qrestore        save and restore the quality snapshot\n"
     "  lasterr                the handle's last error\n"
     "\n"
     "Numbers may be decimal or 0x-hex. Exits 0 when every call answered without\n"
     "an error, 1 otherwise.\n"},
    {"caps",
     "usage: zema [--root DIR] caps [--printer NAME] [--raw] [--] [CAPABILITY...]\n"
     "\n"
     "Asks the printer NAME (default: the built-in printer, set up when missing)\n"
     "through its interface library what applications ask, and shows the answers:\n"
     "papers with their names and sizes, bins, resolutions, extents, duplex,\n"
     "colour, nup, mediaready (the papers in the trays), collate, staple,\n"
     "copies, orientation, truetype, printrate, personality, version, driver,\n"
     "size, extra and fields (all of them when none is named).\n"
     "\n"
     "  --raw   each answer as the library gives it, with its output bytes in hex;\n"
     "          the capabilities are then named one list each: papers, papersizes,\n"
     "          papernames, bins, binnames, minextent, maxextent, ... (all when\n"
     "          none is named)\n"
     "\n"
     "Exits 0 when every question was answered, 1 otherwise.\n"},
    {"devmode",
     "usage: zema [--root DIR] devmode [--printer NAME] [--in FILE] [--set FIELD=VALUE...]\n"
     "                                  [--convert] [-o FILE]\n"
     "\n"
     "Hands a devmode to the printer's interface library as an application does\n"
     "(document properties without a sheet) and shows the merged result: its\n"
     "public fields and its main settings.\n"
     "\n"
     "  --printer NAME     the printer (default: the built-in printer)\n"
     "  --in FILE          the input devmode (default: the printer's settings)\n"
     "  --set FIELD=VALUE  set a public field first, as an application does:\n"
     "                     orientation (portrait, landscape), papersize,\n"
     "                     paperlength, paperwidth, scale, copies, defaultsource,\n"
     "                     printquality, color (mono, colour), duplex (simplex,\n"
     "                     long, short), yresolution, collate (no, yes), formname;\n"
     "                     papersize, defaultsource and the named fields also\n"
     "                     take the model's value names (papersize=a4,\n"
     "                     defaultsource=tray1), which the result shows\n"
     "  --convert          convert the input to the current form instead (without\n"
     "                     --in and --set: the driver's default devmode)\n"
     "  -o FILE            keep the result in FILE (replaced only when it succeeded)\n"},
    {"sheet",
     "usage: zema [--root DIR] sheet [--printer NAME] [--device] [--page ID]\n"
     "                                [--set PAGE:CONTROL=VALUE...] [--ok|--cancel] [--png DIR]\n"
     "                                [-o FILE]\n"
     "       zema [--root DIR] sheet [--printer NAME] [--device] --list\n"
     "\n"
     "Opens the printer's document sheet (document properties with a prompt) or,\n"
     "with --device, its device sheet through its interface library, with no\n"
     "display; sets controls as a user would, presses OK (default) or Cancel, and\n"
     "prints what changed in the document's settings and the printer's.\n"
     "\n"
     "  --printer NAME          the printer (default: the built-in printer)\n"
     "  --page ID|CAPTION       show the page ID (1002 is the paper page), or the\n"
     "                          tab of that caption (a plug-in's page, which has no\n"
     "                          id: `--page Toolbar` on the device sheet)\n"
     "  --set PAGE:CONTROL=VALUE\n"
     "                          on page PAGE (its id, name or caption) set\n"
     "                          control CONTROL (its id, or the setting it is bound\n"
     "                          to): a list takes a value id or an entry's text, a\n"
     "                          check box 0 or 1, a radio button is clicked (by\n"
     "                          its setting, the value is the button's text), a\n"
     "                          push button is clicked, an edit takes the text\n"
     "                          (for example --set Paper:dmPaperSize=A4)\n"
     "  --click PAGE:CONTROL    press a button (by id); a step naming a page of a\n"
     "                          dialog that a step opened (a modal page, a nested\n"
     "                          sheet) acts in that dialog, and the dialog must be\n"
     "                          closed by a step (its OK is 1, its Cancel 2)\n"
     "  --menu PAGE:CONTROL=ITEM\n"
     "                          open a control's right-button menu (over a list's\n"
     "                          selected row) and pick the item of command ITEM\n"
     "  --answer yes|no|ok|cancel\n"
     "                          the answers of the message boxes shown, in order\n"
     "  --file PATH, --file-save PATH, --file-load PATH, --file-delete PATH,\n"
     "  --file-cancel           the answers of the file dialogs opened, in order:\n"
     "                          the name typed (several separated by spaces are a\n"
     "                          multiple selection) and OK, Save, Load or Delete\n"
     "                          pressed; or Cancel\n"
     "  --ok, --cancel          the button pressed at the end\n"
     "  --png DIR               write a picture of each page shown (page-ID.png;\n"
     "                          a plug-in's page page-CAPTION.png)\n"
     "  -o FILE                 keep the document settings the sheet gave at OK in\n"
     "                          FILE, a devmode for `zema print --devmode FILE`\n"
     "                          (written only when the sheet was closed with OK\n"
     "                          and ran every step)\n"
     "  --list                  list each page of the sheet (id, caption, name),\n"
     "                          each control a user sets (id, setting, kind and\n"
     "                          value) and the values of each list (id and text,\n"
     "                          '*' the selected one), then cancel the sheet\n"
     "\n"
     "Each message box and file dialog is printed with its answer, and a changed\n"
     "preset list with its presets. Exits 0 when the sheet ran, every step was\n"
     "done and every answer was asked for (a step that failed cancels the sheet),\n"
     "1 otherwise.\n"},
    {"dump",
     "usage: zema dump FILE\n"
     "\n"
     "Lists the job stream in FILE record by record and checks it. Exits 0 for a\n"
     "well-formed stream, 1 for a malformed one. Needs no machine.\n"},
    {"ui",
     "usage: zema ui picture [--] TEMPLATE-FILE DIALOG-ID OUT.png\n"
     "\n"
     "Shows what the window system draws. `zema ui SUBCOMMAND --help` shows one\n"
     "subcommand's help.\n"},
    {"ui picture",
     "usage: zema ui picture [--] TEMPLATE-FILE DIALOG-ID OUT.png\n"
     "\n"
     "Opens the dialog DIALOG-ID (1-65535) of the dialog templates in\n"
     "TEMPLATE-FILE, as the window system shows it with no program behind it, and\n"
     "writes it as a PNG picture to OUT.png (replaced only once the whole picture\n"
     "is written; its folder must exist). The same template gives the same bytes.\n"
     "A faulty template is refused with its line and fault. Needs no machine.\n"
     "Put `--` before a name that starts with '-'.\n"},
    {"help",
     "usage: zema help [COMMAND]\n"
     "\n"
     "Shows zema's help, or the help of COMMAND (for example `zema help print`\n"
     "or `zema help printer add`).\n"},
};

// The whole name must match, case included. Null tells the callers that there is no such command
// or topic.
const char* FindHelp(const std::string& name) {
  for (const CommandHelp& h : kCommandHelp)
    if (name == h.name) return h.text;
  return nullptr;
}

// The usage line(s) of a help text: everything before its first blank line.
std::string UsageLines(const char* text) {
  std::string t(text);
  // The + 1 keeps the newline of the last usage line. For "usage: zema dump FILE" the blank line
  // is found at 21, so 22 characters are kept. In a text without a blank line find gives npos, the
  // sum wraps to 0 and nothing is shown.
  return t.substr(0, t.find("\n\n") + 1);
}

// Help that was asked for is a result: it goes to standard output with exit code 0, whereas
// UsageError writes to standard error and gives 2.
int ShowHelp(const char* text) {
  fputs(text, stdout);
  return 0;
}

// A usage error: what was wrong, the usage lines on stderr, exit code 2.
int UsageError(const std::string& problem, const char* help) {
  // With an empty problem just the usage lines are shown.
  if (!problem.empty()) fprintf(stderr, "zema: %s\n", problem.c_str());
  fputs(UsageLines(help).c_str(), stderr);
  fputs("(`zema --help` shows every command)\n", stderr);
  return 2;
}

bool IsHelp(const std::string& a) { return a == "--help" || a == "-h"; }

// True when the words ask for help: --help or -h before any `--`.
bool WantsHelp(const std::vector<std::string>& words) {
  // `printer add -- --help` therefore adds a printer named "--help". Before the `--`, a help word
  // counts even where an option's value would stand.
  for (const std::string& w : words) {
    if (w == "--") return false;
    if (IsHelp(w)) return true;
  }
  return false;
}

// The words of a command split into options and operands. Options are the
// given value-taking ones; anything else starting with '-' is an error; after
// `--` every word is an operand.
struct Parsed {
  // Options keep their order and their repeats; PrinterCommand takes the last one, so a repeated
  // option overrides the earlier. When error is not empty, parsing stopped early and the two lists
  // are incomplete.
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> operands;
  std::string error;
};

Parsed ParseWords(const std::vector<std::string>& words, const std::vector<std::string>& valueOptions) {
  Parsed p;
  bool operandsOnly = false;
  for (size_t j = 0; j < words.size(); ++j) {
    const std::string& w = words[j];
    // A lone "-" is an operand, as is an empty word: neither is long enough to be an option.
    if (operandsOnly || w.size() < 2 || w[0] != '-') {
      p.operands.push_back(w);
      continue;
    }
    // The first `--` is dropped. From then on the test above catches everything, so a second `--`
    // becomes an operand.
    if (w == "--") {
      operandsOnly = true;
      continue;
    }
    bool known = false;
    for (const std::string& o : valueOptions) {
      if (w == o) {
        // The next word is the value whatever it looks like, even `--` or another option; only a
        // missing word is an error. Moving j past it keeps it from being read again as a word of
        // its own.
        if (j + 1 >= words.size()) {
          p.error = o + " needs a value";
          return p;
        }
        p.options.emplace_back(o, words[++j]);
        known = true;
      } else if (w.rfind(o + "=", 0) == 0) {
        // In "--driver=X" the option has 8 characters and the value starts at 9. "--driver=" gives
        // an empty value, which is left for the command to judge.
        p.options.emplace_back(o, w.substr(o.size() + 1));
        known = true;
      }
      if (known) break;
    }
    if (!known) {
      p.error = "unknown option " + w;
      return p;
    }
  }
  return p;
}

// The per-user root under $HOME; empty when HOME is not set, as no folder
// then is the user's own for sure (a shared one, such as under /tmp, could
// be made first by another user).
std::string DefaultRoot() {
  const char* home = getenv("HOME");
  // A relative HOME is refused too, since the machine's place would then depend on the current
  // folder.
  if (!home || home[0] != '/') return "";
  return std::string(home) + "/.zema/root";
}

// The build's library folder: ../lib beside the program.
std::string LibDir() {
  std::string dir = PlatProgramFile();
  if (dir.empty()) return "";
  // Cuts the program's name and the slash before it, so the path must hold a '/'. From
  // "/x/bin/zema" this leaves "/x/bin", and the result is "/x/bin/../lib".
  dir.resize(dir.rfind('/'));
  return dir + "/../lib";
}

// Types not listed still get a printable word, so PrintValue can show a value of a type it does
// not know, as bytes.
const char* TypeName(DWORD type) {
  switch (type) {
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    default: return "REG_?";
  }
}

// One printer-data value on a line: name, type, size, then the value.
void PrintValue(const PRINTER_ENUM_VALUESW& v) {
  printf("  %-28s %-13s %5u  ", zemacli::Utf8(v.pValueName).c_str(), TypeName(v.dwType), v.cbData);
  // The size is tested along with the type because the stored type promises nothing about the
  // length. A REG_DWORD of another size falls through to the hex bytes.
  if (v.dwType == REG_DWORD && v.cbData == 4) {
    DWORD d;
    // Copied out, because the data lies in a byte buffer that need not be aligned for a DWORD.
    memcpy(&d, v.pData, 4);
    printf("%u (0x%08x)\n", d, d);
  } else if ((v.dwType == REG_SZ || v.dwType == REG_EXPAND_SZ) && v.cbData >= 2) {
    // The value is copied into a string with a terminator of its own, so stored text without a
    // closing zero is not read past its end. An odd last byte is dropped. Six bytes holding "A4"
    // and a zero give 3 units, and c_str() then ends the text after "A4".
    std::u16string text(v.cbData / 2, u'\0');
    memcpy(text.data(), v.pData, text.size() * 2);
    printf("\"%s\"\n", zemacli::Utf8(text.c_str()).c_str());
  } else {
    constexpr DWORD kShown = 16;  // enough to recognise a value; the rest is summarised
    // This takes binary values, REG_MULTI_SZ, unknown types and values whose size does not fit
    // their type. A value of no bytes prints just the end of the line.
    for (DWORD i = 0; i < v.cbData && i < kShown; ++i) printf("%02x ", v.pData[i]);
    printf(v.cbData > kShown ? "...\n" : "\n");
  }
}

// Returns 0 for a machine without printers as well: that is an answer, not a failure. rootArg
// serves the advice alone, so that the command it names acts on the same machine.
int PrinterList(const std::string& rootArg) {
  std::vector<BYTE> buf;
  DWORD count = 0;
  // The lambda is run to learn the size and again to fill the buffer, so count holds what the last
  // call set. The strings of the entries lie in buf too and live as long as it does.
  const bool ok = zemacli::FetchTwoCall(buf, [&](BYTE* b, DWORD size, DWORD* needed) {
    return EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, b, size, needed, &count);
  });
  if (!ok) {
    fprintf(stderr, "zema: cannot list the printers: %s\n", zemacli::ErrorText(GetLastError()).c_str());
    return 1;
  }
  if (count == 0)
    printf("(no printers) `zema%s setup` adds the built-in printer, \"%s\"\n", rootArg.c_str(),
           zemacli::Utf8(kFixModelPrinter).c_str());
  // One line a printer under a header, tab-separated: the default is the
  // printer a command uses without --printer, a connection names its server.
  if (count > 0) printf("NAME\tDRIVER\tPORT\tKIND\tDEFAULT\tSTATE\n");
  for (DWORD i = 0; i < count; ++i) {
    // The entries stand one after another at the front of the buffer. Each is copied to a local so
    // that it is read properly aligned; its pointers still reach into buf.
    PRINTER_INFO_2W pi;
    memcpy(&pi, buf.data() + i * sizeof pi, sizeof pi);
    // A local printer can have a null or an empty server name, so both are tested. PrinterDelete
    // uses the same rule to choose its event.
    const bool connection = pi.pServerName && pi.pServerName[0];
    // A null name becomes an empty string for the comparison below, because building a string from
    // a null pointer is undefined.
    const std::u16string name = pi.pPrinterName ? pi.pPrinterName : u"";
    // A printer still being installed (by a command running now) is not
    // ready; a dead install was finished or undone before the list.
    printf("%s\t%s\t%s\t%s\t%s\t%s\n", zemacli::Utf8(pi.pPrinterName).c_str(),
           zemacli::Utf8(pi.pDriverName).c_str(), zemacli::Utf8(pi.pPortName).c_str(),
           connection ? ("connection to " + zemacli::Utf8(pi.pServerName)).c_str() : "local",
           name == kFixModelPrinter ? "default" : "-",
           (pi.Status & PRINTER_STATUS_INITIALIZING) ? "installing" : "ready");
  }
  return 0;
}

int PrinterShow(const std::string& name) {
  std::u16string wname;
  if (!zemacli::Wide(name, &wname)) {
    fprintf(stderr, "zema: the printer name is not UTF-8 text\n");
    return 1;
  }
  HANDLE h = nullptr;
  // No access is asked for, as the handle is used for reading only; PrinterDelete, which removes
  // the printer, asks for full access.
  if (!OpenPrinterW(wname.data(), &h, nullptr)) {
    fprintf(stderr, "zema: printer \"%s\": %s\n", zemacli::Shown(name).c_str(),
            zemacli::PrinterErrorText(GetLastError(), wname).c_str());
    return 1;
  }
  std::vector<BYTE> buf;
  // The error code is put into the message before ClosePrinter runs, since a later call may
  // overwrite the last error.
  if (!zemacli::FetchTwoCall(buf, [&](BYTE* b, DWORD size, DWORD* needed) { return GetPrinterW(h, 2, b, size, needed); })) {
    fprintf(stderr, "zema: cannot read the printer \"%s\": %s\n", name.c_str(),
            zemacli::ErrorText(GetLastError()).c_str());
    ClosePrinter(h);
    return 1;
  }
  using zemacli::Utf8;
  PRINTER_INFO_2W pi;
  // Only the structure is copied. The strings and the devmode it points to stay in buf, which must
  // not be refilled while they are printed.
  memcpy(&pi, buf.data(), sizeof pi);
  printf("Printer:         %s\n", Utf8(pi.pPrinterName).c_str());
  printf("Server:          %s\n", pi.pServerName ? Utf8(pi.pServerName).c_str() : "(local)");
  printf("Driver:          %s\n", Utf8(pi.pDriverName).c_str());
  printf("Port:            %s\n", Utf8(pi.pPortName).c_str());
  // Share, comment and location are optional: their lines are left out when the pointer is null.
  if (pi.pShareName) printf("Share:           %s\n", Utf8(pi.pShareName).c_str());
  if (pi.pComment) printf("Comment:         %s\n", Utf8(pi.pComment).c_str());
  if (pi.pLocation) printf("Location:        %s\n", Utf8(pi.pLocation).c_str());
  printf("Print processor: %s\n", Utf8(pi.pPrintProcessor).c_str());
  printf("Data type:       %s\n", Utf8(pi.pDatatype).c_str());
  printf("Attributes:      0x%08x\n", pi.Attributes);
  printf("Priority:        %u (default %u)\n", pi.Priority, pi.DefaultPriority);
  printf("Status:          0x%08x\n", pi.Status);
  printf("Jobs:            %u\n", pi.cJobs);
  if (pi.pDevMode)
    printf("Device mode:     %u + %u bytes, fields 0x%08x\n", pi.pDevMode->dmSize, pi.pDevMode->dmDriverExtra,
           pi.pDevMode->dmFields);
  else
    printf("Device mode:     (none)\n");
  std::vector<BYTE> drv;
  // A driver that cannot be read is no error for the command: its three lines are left out and the
  // rest is still shown.
  if (zemacli::FetchTwoCall(drv, [&](BYTE* b, DWORD size, DWORD* needed) {
        return GetPrinterDriverW(h, nullptr, 3, b, size, needed);
      })) {
    DRIVER_INFO_3W di;
    memcpy(&di, drv.data(), sizeof di);
    printf("Driver file:     %s\n", Utf8(di.pDriverPath).c_str());
    printf("Interface file:  %s\n", Utf8(di.pConfigFile).c_str());
    printf("Data file:       %s\n", Utf8(di.pDataFile).c_str());
  }
  // Remembered instead of returned at once, so that one damaged key does not hide the other. It
  // decides the exit code at the end.
  bool damaged = false;
  // Each key gets its own buffer and count, so nothing of the first key's values can show under
  // the second.
  for (const WCHAR* key : {u"PrinterDriverData", u"DsSpooler"}) {
    std::vector<BYTE> values;
    DWORD count = 0;
    // The same two-call contract with a DWORD result: ERROR_MORE_DATA asks
    // for the size given, which may grow again before the second call.
    DWORD rc = ERROR_MORE_DATA;
    DWORD needed = 0;
    // The first round passes a null buffer of size 0 and learns the size. If needed comes back as
    // 300, the second round makes 300 bytes and asks again. Should the data grow in between,
    // another ERROR_MORE_DATA brings another round, up to kTwoCallAttempts.
    for (int attempt = 0; attempt < zemacli::kTwoCallAttempts && rc == ERROR_MORE_DATA; ++attempt) {
      // At least one byte is kept so that the vector is not empty. The resize must come before
      // data() is taken, as it can move the storage.
      values.resize(needed ? needed : 1);
      rc = EnumPrinterDataExW(h, key, needed ? values.data() : nullptr, needed, &needed, &count);
    }
    if (rc == ERROR_FILE_CORRUPT) {
      printf("Printer data (%s): damaged\n", Utf8(key).c_str());
      fprintf(stderr, "zema: printer \"%s\": %s\n", Utf8(wname).c_str(), zemacli::ErrorText(rc).c_str());
      damaged = true;
      continue;
    }
    // A failure other than damage, such as a missing key, counts as no values. The count is
    // cleared because a failed call may have left a number for entries that are not in the buffer.
    if (rc != ERROR_SUCCESS) count = 0;
    printf("Printer data (%s): %u value%s\n", Utf8(key).c_str(), count, count == 1 ? "" : "s");
    for (DWORD i = 0; i < count; ++i) {
      PRINTER_ENUM_VALUESW v;
      // The value's name and data are pointers into values, which therefore has to stay unchanged
      // until PrintValue is done.
      memcpy(&v, values.data() + i * sizeof v, sizeof v);
      PrintValue(v);
    }
  }
  ClosePrinter(h);
  return damaged ? 1 : 0;
}

// The spooler's installation of a new printer through its interface
// library: the initialise event, then the driver's default devmode.
bool InitializePrinter(const std::u16string& name, std::string* error) {
  // The printer's record must already exist. Setup, PrinterAdd and RecoverInstalls call this after
  // adding or finding the record and clear its installing mark only when this succeeds.
  return zemaui_host::UiInstallPrinter(name, error);
}

// Takes a printer that could not be set up off the machine again.
void RemovePrinter(const std::u16string& name) {
  HANDLE h = nullptr;
  // Deleting needs more than the default access, so it is asked for when the printer is opened.
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  // A printer that cannot be opened is left as it is and nothing is told: the callers are already
  // handling a failure and give their own message.
  if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &h, &all)) return;
  DeletePrinter(h);
  // DeletePrinter does not end the handle, so it is closed separately.
  ClosePrinter(h);
}

// An installation runs under one machine-wide mutex, from the spooler's
// record to the interface library's initialise event, and the record
// carries PRINTER_STATUS_INITIALIZING until the event has finished. A
// printer marked so while nobody holds the mutex belongs to an install
// that died (the mutex is let go when its owner dies): the next command
// finishes it, or takes the printer off again when it cannot.
constexpr WCHAR kInstallMutex[] = u"zema.printer.install";

// Owns the install mutex, waiting when wait; null when not had.
HANDLE TakeInstallLock(bool wait) {
  // The mutex is opened when another process has made it already. FALSE asks for no ownership at
  // creation, because only the wait below shows whether it was had.
  HANDLE m = CreateMutexW(nullptr, FALSE, kInstallMutex);
  if (!m) return nullptr;
  // With a wait of 0 the call comes back at once, which RecoverInstalls uses to see whether an
  // install is running.
  const DWORD r = WaitForSingleObject(m, wait ? INFINITE : 0);
  // WAIT_ABANDONED means that the last owner died while holding the mutex. The ownership has
  // passed to this process all the same, so it must be treated as taken and released later.
  if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) return m;
  // The mutex was not had, so just the handle is closed; releasing a mutex one does not own is an
  // error.
  CloseHandle(m);
  return nullptr;
}

void ReleaseInstallLock(HANDLE m) {
  // Null is accepted so that callers can release whatever TakeInstallLock gave them without a test
  // of their own.
  if (!m) return;
  // The release comes first: closing the handle does not give up ownership while the thread lives.
  // It must run on the thread that took the lock.
  ReleaseMutex(m);
  CloseHandle(m);
}

// Sets the printer's status; false when it cannot.
bool SetPrinterStatus(const std::u16string& name, DWORD status) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &h, &all)) return false;
  // Level 0 with this command takes the address of a DWORD status instead of a printer structure.
  // The value stands for the whole status, so the callers pass 0 to clear the installing mark.
  const bool ok = SetPrinterW(h, 0, reinterpret_cast<LPBYTE>(&status), PRINTER_CONTROL_SET_STATUS) != FALSE;
  ClosePrinter(h);
  return ok;
}

// The printers of the machine (PRINTER_INFO_2, strings inside buf).
std::vector<PRINTER_INFO_2W> ListPrinters(std::vector<BYTE>& buf, bool* ok = nullptr) {
  // The pointers in the returned entries reach into buf, so the caller must keep buf and not
  // refill it while it uses them. Without ok, a failed listing looks like a machine without
  // printers.
  DWORD count = 0;
  const bool listed = zemacli::FetchTwoCall(buf, [&](BYTE* b, DWORD size, DWORD* needed) {
    return EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, b, size, needed, &count);
  });
  if (ok) *ok = listed;
  std::vector<PRINTER_INFO_2W> out(listed ? count : 0);
  // Copied one by one, since the byte buffer need not be aligned for the structure.
  for (size_t i = 0; i < out.size(); ++i) memcpy(&out[i], buf.data() + i * sizeof out[i], sizeof out[i]);
  return out;
}

// Finishes the installs that died part-way, or undoes them; each is told
// on standard error. An install running now (its mutex held) is left alone.
void RecoverInstalls() {
  std::vector<BYTE> buf;
  // Holds copies of the names, as the entries point into buf and the work below goes on long after
  // the listing.
  std::vector<std::u16string> unfinished;
  for (const PRINTER_INFO_2W& pi : ListPrinters(buf))
    if ((pi.Status & PRINTER_STATUS_INITIALIZING) && pi.pPrinterName) unfinished.push_back(pi.pPrinterName);
  // The usual case ends here without touching the mutex, so a command on a machine with nothing
  // unfinished does not contend with an install.
  if (unfinished.empty()) return;
  // It does not wait: a held mutex means that some install is still running, and the marked
  // printer may be the one it is working on. The next command looks again.
  HANDLE lock = TakeInstallLock(false);
  if (!lock) return;
  for (const std::u16string& name : unfinished) {
    // Looked at again under the lock: another command may have finished it.
    std::vector<BYTE> again;
    // Stays false when the printer is gone, was finished meanwhile, or the listing fails; in these
    // cases nothing is done to it.
    bool still = false;
    for (const PRINTER_INFO_2W& pi : ListPrinters(again))
      still = still || (pi.pPrinterName && name == pi.pPrinterName && (pi.Status & PRINTER_STATUS_INITIALIZING));
    if (!still) continue;
    const std::string shown = zemacli::Shown(zemacli::Utf8(name.c_str()));
    std::string error;
    // The mark is cleared only after the initialise step has succeeded. If this process dies
    // between the two, the printer is still marked and the next command takes it up again.
    if (InitializePrinter(name, &error) && SetPrinterStatus(name, 0)) {
      fprintf(stderr, "zema: the installation of the printer \"%s\" had not finished; it is finished now\n",
              shown.c_str());
    } else {
      // Still under the lock, so no other command can find the marked printer and start on it
      // while it is being removed.
      RemovePrinter(name);
      fprintf(stderr,
              "zema: the installation of the printer \"%s\" had not finished and cannot be finished (%s); the "
              "printer is removed, `zema printer add` adds it again\n",
              shown.c_str(), error.empty() ? "its status cannot be set" : error.c_str());
    }
  }
  ReleaseInstallLock(lock);
}

// A null driverArg means the built-in model's driver, which is not the same as an empty name: that
// one is refused. Returns 2 for that usage error, and 1 for a name that is not UTF-8 or a failed
// installation.
int PrinterAdd(const std::string& name, const std::string* driverArg) {
  std::u16string wname, driver;
  if (!zemacli::Wide(name, &wname) || (driverArg && !zemacli::Wide(*driverArg, &driver))) {
    // When the printer name was converted and is not empty, the driver name must be the one that
    // failed.
    fprintf(stderr, "zema: the %s name is not UTF-8 text\n", driverArg && !wname.empty() ? "driver" : "printer");
    return 1;
  }
  if (driverArg && driver.empty()) {
    fprintf(stderr, "zema: --driver needs a driver name\n");
    return 2;
  }
  std::string error;
  // Waits for an install that is running. The lock has to be held before the record appears, or
  // another command could see the mark with the mutex free and take this install for a dead one.
  HANDLE lock = TakeInstallLock(true);
  // The record is marked as installing from its first moment, so that a kill at any later point
  // leaves something RecoverInstalls can recognise.
  if (!FixAddPrinter(wname.c_str(), driverArg ? driver.c_str() : nullptr, &error, PRINTER_STATUS_INITIALIZING)) {
    // Kept before the lock is released, because those calls may change the last error.
    const DWORD e = GetLastError();
    ReleaseInstallLock(lock);
    // The fixture's text for an unknown driver names it; every other failure
    // is told from the spooler's error.
    if (wname.empty() || e == ERROR_UNKNOWN_PRINTER_DRIVER)
      fprintf(stderr, "zema: cannot add the printer \"%s\": %s\n", zemacli::Shown(name).c_str(), error.c_str());
    else
      fprintf(stderr, "zema: cannot add the printer \"%s\": %s\n", zemacli::Shown(name).c_str(),
              zemacli::PrinterErrorText(e, wname).c_str());
    return 1;
  }
  // The order is fixed: the interface library sets the printer up first, and only then does the
  // mark go. A printer without the mark is shown as ready by the list.
  if (!InitializePrinter(wname, &error) || !SetPrinterStatus(wname, 0)) {
    // An empty text means that the step which failed gave no words of its own, such as the status
    // call, so the system's error is told instead.
    if (error.empty()) error = zemacli::ErrorText(GetLastError());
    fprintf(stderr, "zema: cannot add the printer \"%s\": %s\n", zemacli::Shown(name).c_str(), error.c_str());
    // The printer is removed before the lock is released, so no other command meets the half-made
    // record and tries to finish it.
    RemovePrinter(wname);
    ReleaseInstallLock(lock);
    return 1;
  }
  ReleaseInstallLock(lock);
  printf("added: %s\n", name.c_str());
  return 0;
}

// Adds a connection: the spooler's record of a server's printer on the
// model's driver, then the add-connection event. A refused event removes
// the record again.
int PrinterConnect(const std::string& name, const std::string& server) {
  // Returns 1 for text that cannot be converted or a failed step, and 2 when a name is empty, as
  // for a usage error.
  std::u16string wname, wserver;
  if (!zemacli::Wide(name, &wname) || !zemacli::Wide(server, &wserver)) {
    fprintf(stderr, "zema: the printer or server name is not UTF-8 text\n");
    return 1;
  }
  if (wname.empty() || wserver.empty()) {
    fprintf(stderr, "zema: a connection needs a printer name and a server name\n");
    return 2;
  }
  std::string error;
  HANDLE probe = nullptr;
  // The built-in printer stands as the sign that the machine has been set up. FixSetupRoot runs
  // only when it cannot be opened, because the connection's record below names the built-in
  // model's driver.
  if (!OpenPrinterW(const_cast<LPWSTR>(kFixModelPrinter), &probe, nullptr) && !FixSetupRoot(LibDir(), "", &error)) {
    fprintf(stderr, "zema: cannot connect to \"%s\": %s\n", zemacli::Shown(name).c_str(), error.c_str());
    return 1;
  }
  // The probe is null when the machine had to be set up just now.
  if (probe) ClosePrinter(probe);
  // Starts from zeros, so the members not set below are null or 0. The status is among them: a
  // connection carries no installing mark and RecoverInstalls leaves it alone.
  PRINTER_INFO_2W pi{};
  // The structure borrows the text of the local strings, which have to stay unchanged until
  // AddPrinterW has returned.
  pi.pServerName = wserver.data();
  pi.pPrinterName = wname.data();
  pi.pDriverName = const_cast<LPWSTR>(kFixModelDriver);
  pi.pPortName = const_cast<LPWSTR>(u"FILE:");
  pi.Attributes = PRINTER_ATTRIBUTE_NETWORK;
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  if (!h) {
    fprintf(stderr, "zema: cannot connect to \"%s\": %s\n", zemacli::Shown(name).c_str(),
            zemacli::PrinterErrorText(GetLastError(), wname).c_str());
    return 1;
  }
  // The handle is not needed again: the event and the removal both find the printer by its name.
  ClosePrinter(h);
  // The event comes after the record, since it is sent to a printer by name and that name must
  // exist by then.
  if (!zemaui_host::UiSendPrinterEvent(wname, zemaui_host::kEventAddConnection, &error)) {
    fprintf(stderr, "zema: cannot connect to \"%s\": %s\n", zemacli::Shown(name).c_str(), error.c_str());
    // Undoes the record, so a refused connection does not stay in the printer list.
    RemovePrinter(wname);
    return 1;
  }
  printf("connected: %s on %s\n", name.c_str(), server.c_str());
  return 0;
}

// Deletes a printer or a connection: the interface library is told first,
// then the spooler removes it.
int PrinterDelete(const std::string& name) {
  std::u16string wname;
  if (!zemacli::Wide(name, &wname)) {
    fprintf(stderr, "zema: the printer name is not UTF-8 text\n");
    return 1;
  }
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  // Opened before the event is sent, so a printer that is missing or may not be deleted is refused
  // without the library being told of a deletion.
  if (!OpenPrinterW(wname.data(), &h, &all)) {
    fprintf(stderr, "zema: cannot delete the printer \"%s\": %s\n", zemacli::Shown(name).c_str(),
            zemacli::PrinterErrorText(GetLastError(), wname).c_str());
    return 1;
  }
  std::vector<BYTE> buf;
  // Stays false when the printer's data cannot be read, so the plain delete event is sent then.
  bool connection = false;
  if (zemacli::FetchTwoCall(buf, [&](BYTE* b, DWORD size, DWORD* needed) { return GetPrinterW(h, 2, b, size, needed); })) {
    PRINTER_INFO_2W pi;
    memcpy(&pi, buf.data(), sizeof pi);
    connection = pi.pServerName && pi.pServerName[0];
  }
  std::string error;
  // The event's answer does not stop a deletion, as the spooler's does not.
  if (!zemaui_host::UiSendPrinterEvent(
          wname, connection ? zemaui_host::kEventDeleteConnection : zemaui_host::kEventDelete, &error))
    fprintf(stderr, "zema: printer \"%s\": %s\n", zemacli::Shown(name).c_str(), error.c_str());
  const bool deleted = DeletePrinter(h);
  // Read at once, because ClosePrinter may replace the last error before the message is made.
  const DWORD e = GetLastError();
  ClosePrinter(h);
  if (!deleted) {
    fprintf(stderr, "zema: cannot delete the printer \"%s\": %s\n", zemacli::Shown(name).c_str(),
            zemacli::PrinterErrorText(e, wname).c_str());
    return 1;
  }
  printf("deleted: %s\n", name.c_str());
  return 0;
}

// Installs the built-in driver and printer and tells where, on `to`:
// standard output for `zema setup`, standard error when a command sets up
// a new per-user machine first (its own output stays its own).
int Setup(const std::string& root, FILE* to = stdout) {
  // The files of prints killed before they finished go first.
  zemacli::LeftoversRemove();
  std::string error;
  // The printer is added marked as installing, as `printer add` adds one.
  HANDLE lock = TakeInstallLock(true);
  HANDLE probe = nullptr;
  // Remembers whether the printer was there, since adding it a second time would fail. The
  // driver's files and the initialise step are still run on an existing printer.
  const bool had = OpenPrinterW(const_cast<LPWSTR>(kFixModelPrinter), &probe, nullptr);
  if (probe) ClosePrinter(probe);
  // Each step needs the one before it, and && stops at the first failure: driver, record,
  // initialise step, then the mark. Nothing is undone here. A record that was added but not
  // finished keeps its mark, so the next command finishes or removes it through RecoverInstalls.
  const bool ok = FixInstallModelDriver(LibDir(), "", &error) &&
                  (had || FixAddPrinter(kFixModelPrinter, kFixModelDriver, &error, PRINTER_STATUS_INITIALIZING)) &&
                  InitializePrinter(kFixModelPrinter, &error) && SetPrinterStatus(kFixModelPrinter, 0);
  ReleaseInstallLock(lock);
  if (!ok) {
    // A step that failed without a text of its own is told by the system's last error.
    if (error.empty()) error = zemacli::ErrorText(GetLastError());
    fprintf(stderr, "zema: setup failed: %s\n", error.c_str());
    return 1;
  }
  if (to == stderr)
    fprintf(stderr, "zema: set up a new machine in %s with the built-in printer \"%s\"\n", root.c_str(),
            zemacli::Utf8(kFixModelPrinter).c_str());
  else
    printf("root: %s\nprinter: %s\n", root.c_str(), zemacli::Utf8(kFixModelPrinter).c_str());
  return 0;
}

// Makes the machine under root usable: the folder (made when missing), the
// build's libraries, and on a per-user root's first use the built-in
// printer. False with a message when it cannot be had.
bool OpenMachine(const std::string& root, bool perUser, bool setUpOnFirstUse) {
  struct stat st;
  // This must be asked before PlatInit, which makes the folder; afterwards every root would look
  // used. A path that stat cannot reach counts as first use too, and PlatInit then reports what is
  // wrong.
  const bool firstUse = stat(root.c_str(), &st) != 0;
  if (!firstUse && !S_ISDIR(st.st_mode)) {
    fprintf(stderr, "zema: the root %s is not a folder\n", root.c_str());
    return false;
  }
  // Everything below works on the machine's own files, so nothing of it can run before this has
  // succeeded.
  if (!PlatInit(root.c_str())) {
    fprintf(stderr, "zema: cannot use the root folder %s (it cannot be made or written)\n", root.c_str());
    return false;
  }
  // The built libraries answer the driver's library names wherever the
  // machine's driver folder lacks them.
  // The machine's own copy of the device-query library (zema device) comes
  // first, so each machine has its own simulated printer.
  std::string libs = LibDir();
  const std::string own = DeviceLibraryFolder();
  // The folders are joined with ':' and searched in order. With "/m/own" and "/b/lib" the path is
  // "/m/own:/b/lib"; when one of them is empty the other stands alone, without a stray colon.
  if (!own.empty()) libs = libs.empty() ? own : own + ":" + libs;
  if (!libs.empty()) PlatSetLibraryPath(libs.c_str());
  // A per-user machine is set up by its own user; --user acts after that.
  if (perUser && firstUse && setUpOnFirstUse && Setup(root, stderr) != 0) return false;
  // Comes after the library path is set, because finishing an install calls the printer's
  // interface library. It runs at every opening of a machine, which is how an install that died
  // gets noticed.
  RecoverInstalls();
  // The change of user comes last, so a first setup and the recovery of other installs are not
  // done as the user of --user, whom the help describes as no administrator.
  return ActAsUser();
}

// All words are checked before OpenMachine, so a typing mistake gives exit code 2 and does not
// create a root folder.
int PrinterCommand(const std::vector<std::string>& words, const std::string& root, bool perUser,
                   const std::string& rootArg) {
  const char* printerHelp = FindHelp("printer");
  if (words.empty())
    return UsageError("printer needs a subcommand: add, connect, delete, list or show", printerHelp);
  if (IsHelp(words[0])) return ShowHelp(printerHelp);
  const std::string& sub = words[0];
  // The two-word key finds the help and shows at the same time whether the subcommand exists. Past
  // this point sub is add, connect, delete, list or show.
  const char* help = FindHelp("printer " + sub);
  if (!help) return UsageError("unknown printer subcommand \"" + sub + "\"", printerHelp);
  const std::vector<std::string> rest(words.begin() + 1, words.end());
  // Asked before the words are parsed, so `printer add --help` works without a name and beside
  // options that would be refused.
  if (WantsHelp(rest)) return ShowHelp(help);
  // Only add and connect take an option, and one each. That is why the code below can read
  // p.options without looking at the option's name.
  Parsed p = ParseWords(rest, sub == "add"       ? std::vector<std::string>{"--driver"}
                             : sub == "connect" ? std::vector<std::string>{"--server"}
                                                : std::vector<std::string>{});
  if (!p.error.empty()) return UsageError("printer " + sub + ": " + p.error, help);
  // list takes no name, the other four exactly one. With this checked, p.operands[0] exists
  // wherever it is used below.
  const size_t want = sub == "list" ? 0 : 1;
  if (p.operands.size() != want)
    return UsageError("printer " + sub + (want ? " takes one printer name" : " takes no arguments"), help);
  if (!OpenMachine(root, perUser, true)) return 1;
  if (sub == "list") return PrinterList(rootArg);
  if (sub == "show") return PrinterShow(p.operands[0]);
  if (sub == "delete") return PrinterDelete(p.operands[0]);
  if (sub == "connect")
    return PrinterConnect(p.operands[0], p.options.empty() ? std::string("\\\\PRINTSERVER") : p.options.back().second);
  // Points into p, which outlives the call. Null means that --driver was not given; with repeats
  // the last one counts.
  const std::string* driver = p.options.empty() ? nullptr : &p.options.back().second;
  return PrinterAdd(p.operands[0], driver);
}

// `zema ui SUBCOMMAND`: its words are checked here; it needs no machine.
int UiCommand(const std::vector<std::string>& words) {
  const char* uiHelp = FindHelp("ui");
  if (words.empty()) return UsageError("ui needs a subcommand: picture", uiHelp);
  if (IsHelp(words[0])) return ShowHelp(uiHelp);
  const std::string& sub = words[0];
  const char* help = FindHelp("ui " + sub);
  // The table has one such entry, "ui picture", so the code below handles the picture's operands
  // without asking again which subcommand it is.
  if (!help) return UsageError("unknown ui subcommand \"" + sub + "\"", uiHelp);
  const std::vector<std::string> rest(words.begin() + 1, words.end());
  if (WantsHelp(rest)) return ShowHelp(help);
  // No options are known here, so a word that starts with '-' is an error unless it follows `--`.
  Parsed p = ParseWords(rest, {});
  if (!p.error.empty()) return UsageError("ui " + sub + ": " + p.error, help);
  if (p.operands.size() != 3)
    return UsageError("ui picture takes a template file, a dialog id and a picture file", help);
  const std::string& idText = p.operands[1];
  unsigned long id = 0;
  // At most five digits cannot overflow the number. Testing digits first also refuses what strtoul
  // would take, such as blanks or a sign: "-1" would become a huge value there.
  bool idOk = !idText.empty() && idText.size() <= 5;
  for (char c : idText) idOk = idOk && c >= '0' && c <= '9';
  if (idOk) id = std::strtoul(idText.c_str(), nullptr, 10);
  // The range still needs its own test, as "70000" is five digits and "0" is a number. Leading
  // zeros are accepted: "00012" is 12.
  if (!idOk || id < 1 || id > 65535)
    return UsageError("ui picture: the dialog id \"" + zemacli::Shown(idText) + "\" is not a number 1-65535", help);
  if (p.operands[2].empty()) return UsageError("ui picture: the picture file needs a name", help);
  return ZemaUiPicture(p.operands[0], static_cast<unsigned>(id), p.operands[2]);
}

}  // namespace

int main(int argc, char** argv) {
  // The program's own name is left out, so args[0] is the first word the user gave.
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string root;
  bool rootGiven = false;
  size_t i = 0;
  // Global options end at the first word that does not start with '-'; that word is the command.
  // An option after it belongs to the command, so --root is read only before it.
  for (; i < args.size() && args[i].size() > 1 && args[i][0] == '-'; ++i) {
    const std::string& a = args[i];
    // Takes effect when the loop reaches it: a faulty option further left is reported first, one
    // further right is not looked at.
    if (IsHelp(a)) return ShowHelp(kMainHelp);
    if (a == "--root" || a.rfind("--root=", 0) == 0) {
      if (a == "--root" && i + 1 >= args.size()) return UsageError("--root needs a folder", kMainHelp);
      // Both spellings are read: the next word after "--root", or what follows the 7 characters of
      // "--root=". When it is given twice, the last one counts.
      root = a == "--root" ? args[++i] : a.substr(7);
      rootGiven = true;
      // Refused here so that an empty root further down can only mean that HOME gave none.
      if (root.empty()) return UsageError("--root needs a folder, not an empty name", kMainHelp);
    } else if (a == "--user" || a.rfind("--user=", 0) == 0) {
      if (a == "--user" && i + 1 >= args.size()) return UsageError("--user needs a user name", kMainHelp);
      g_user = a == "--user" ? args[++i] : a.substr(7);
      // Checked before anything uses the name, because ActAsUser widens it as plain ASCII and it
      // names a folder.
      if (!ValidUserName(g_user))
        return UsageError("--user: \"" + zemacli::Shown(g_user) +
                              "\" is no user name (1-64 letters, digits, '.', '-' or '_')",
                          kMainHelp);
    } else {
      return UsageError("unknown option " + a, kMainHelp);
    }
  }
  if (i >= args.size()) return UsageError("no command given", kMainHelp);
  const std::string& cmd = args[i];
  const std::vector<std::string> words(args.begin() + i + 1, args.end());

  if (cmd == "help") {
    if (words.empty()) return ShowHelp(kMainHelp);
    // The words are joined with single blanks to form the table's key, so `help printer add` looks
    // for "printer add".
    std::string topic = words[0];
    for (size_t j = 1; j < words.size(); ++j) topic += " " + words[j];
    if (const char* text = FindHelp(topic)) return ShowHelp(text);
    return UsageError("no help on \"" + topic + "\"", FindHelp("help"));
  }
  const char* help = FindHelp(cmd);
  // The two-word keys are in the help table too, so a single quoted word such as "printer add"
  // would be found there. It has no branch below and would run as print, hence it is refused here.
  if (!help || cmd == "printer add" || cmd == "printer list" || cmd == "printer show" ||
      cmd == "printer connect" || cmd == "printer delete" || cmd == "ui picture")
    return UsageError("unknown command \"" + cmd + "\"", kMainHelp);
  // printer and ui look for the help words themselves, as `printer add --help` must show the
  // subcommand's text and not the general one.
  if (cmd != "printer" && cmd != "ui" && WantsHelp(words)) return ShowHelp(help);

  // A command past its help does its work in a heap on large pages.
  zemacli::HeapOnLargePages();
  // dump reads a file and ui draws in memory: neither touches machine
  // state, so neither needs a root.
  if (cmd == "dump") return ZemaDumpMain(words);
  // UiCommand checks its own words and answers with its own usage errors, so nothing more is
  // needed here.
  if (cmd == "ui") return UiCommand(words);

  // Only a per-user machine is set up by itself on first use. A root named with --root is made
  // when missing, but its printer comes from `zema setup` or from a command that adds it.
  const bool perUser = !rootGiven;
  if (perUser) root = DefaultRoot();
  // Only the per-user case can come here with an empty root. It is a fault of the surroundings and
  // not of the words, so the exit code is 1 and no usage is shown.
  if (root.empty()) {
    fprintf(stderr,
            "zema: HOME is not set (or not an absolute folder), so there is no per-user machine; "
            "give --root DIR or set HOME\n");
    return 1;
  }
  // How later advice names the machine: as the user gave it.
  const std::string rootArg = rootGiven ? " --root " + zemacli::ShellQuote(root) : "";
  if (cmd == "setup") {
    // The words are checked before the machine is opened, so a mistyped setup does not make a
    // folder.
    if (!words.empty()) return UsageError("setup takes no arguments", help);
    // The automatic first setup is switched off, since Setup follows at once; otherwise a new
    // per-user machine would be set up twice and told twice.
    if (!OpenMachine(root, perUser, false)) return 1;
    return Setup(root);
  }
  if (cmd == "printer") return PrinterCommand(words, root, perUser, rootArg);
  if (cmd == "device") {
    // Here the machine is opened first: the words go on as they are and are judged by
    // ZemaDeviceMain.
    if (!OpenMachine(root, perUser, true)) return 1;
    return ZemaDeviceMain(words, LibDir());
  }
  if (cmd == "plugin") {
    PluginRequest plugin;
    std::string pluginProblem;
    // The same order holds for the commands below with a request structure: parse the words, give
    // a usage error with code 2, then open the machine (code 1 on failure), then run. The parser's
    // text gets the command's name in front.
    if (!ParsePluginWords(words, &plugin, &pluginProblem)) return UsageError("plugin: " + pluginProblem, help);
    // The machine must be open before ZemaPluginMain runs, as the driver folder it installs into
    // belongs to that machine.
    if (!OpenMachine(root, perUser, true)) return 1;
    return ZemaPluginMain(plugin);
  }
  if (cmd == "api") {
    ApiRequest api;
    std::string apiProblem;
    if (!ParseApiWords(words, &api, &apiProblem)) return UsageError("api: " + apiProblem, help);
    if (!OpenMachine(root, perUser, true)) return 1;
    return ZemaApiMain(api, LibDir());
  }
  if (cmd == "caps") {
    CapsRequest caps;
    std::string capsProblem;
    if (!ParseCapsWords(words, &caps, &capsProblem)) return UsageError("caps: " + capsProblem, help);
    if (!OpenMachine(root, perUser, true)) return 1;
    return ZemaCapsMain(caps, LibDir());
  }
  if (cmd == "devmode") {
    DevmodeRequest dm;
    std::string dmProblem;
    // Catches unknown options and fields. A wrong value of a known field shows only in
    // ZemaDevmodeMain, after the machine is open, and then gives 1 and not 2.
    if (!ParseDevmodeWords(words, &dm, &dmProblem)) return UsageError("devmode: " + dmProblem, help);
    if (!OpenMachine(root, perUser, true)) return 1;
    return ZemaDevmodeMain(dm, LibDir());
  }
  if (cmd == "sheet") {
    SheetRequest sheet;
    std::string sheetProblem;
    if (!ParseSheetWords(words, &sheet, &sheetProblem)) return UsageError("sheet: " + sheetProblem, help);
    if (!OpenMachine(root, perUser, true)) return 1;
    return ZemaSheetMain(sheet, LibDir());
  }
  if (cmd == "pjl") {
    PjlRequest pjl;
    std::string pjlProblem;
    if (!ParsePjlWords(words, &pjl, &pjlProblem)) return UsageError("pjl: " + pjlProblem, help);
    if (!OpenMachine(root, perUser, true)) return 1;
    return ZemaPjlMain(pjl, LibDir());
  }
  // print: its words are checked before the machine is touched.
  PrintRequest request;
  // There is no test of the command's name: print is what remains when no branch above has
  // returned. A new command therefore needs its branch before this point.
  std::string problem;
  if (!ParsePrintWords(words, &request, &problem)) return UsageError("print: " + problem, help);
  if (!OpenMachine(root, perUser, true)) return 1;
  // rootArg goes along so that advice in the report can name the machine as the user did; it is
  // empty for the per-user machine.
  return ZemaPrintMain(request, LibDir(), rootArg);
}
