// Scenario export (see scenario_export.h).
#include "storage/scenario_export.h"

#include <string>
#include <vector>

#include "settings/build_constants.h"
#include "settings/item_ids.h"
#include "settings/item_predicates.h"
#include "settings/item_store.h"
#include "settings/modules.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "storage/settings_files.h"
#include "storage/store_access.h"
#include "storage/user_lists.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/profile.h"
#include "win/wcrt.h"

namespace {

constexpr WCHAR kExportFolderName[] = u"zema";
constexpr WCHAR kInstallSection[] = u"ScenarioInstallData";
// A character's position is its base-36 value, so 'A' is 10 and 'Z' is 35. Export codes and
// companion numbers both index this string.
constexpr WCHAR kDigits[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Room the export folder leaves for the scenario file's name.
constexpr size_t kNameReserve = 34;
// Companions are numbered by one base-36 digit.
constexpr int kMaxCompanions = 36;
// A section read grows its block up to this many characters.
constexpr DWORD kSectionLimit = 1u << 22;
// Scratch sections of the scenario file for the device items.
constexpr WCHAR kWorkSection[] = u"ZEMAScenarioWork";

using Text = std::u16string;

// The strict comparison leaves room for the terminator in a buffer of kPathChars.
bool Fits(size_t n) { return n < static_cast<size_t>(kPathChars); }

// Copies text into out (kPathChars); false when it does not fit.
bool Put(WCHAR* out, const Text& text) {
  if (!Fits(text.size())) return false;
  for (size_t i = 0; i < text.size(); ++i) out[i] = text[i];
  out[text.size()] = 0;
  return true;
}

Text Number(LONG value) {
  WCHAR buf[16];
  WFormat(buf, 16, u"%ld", value);
  return buf;
}

Text Trim(const Text& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == u' ' || s[a] == u'\t')) ++a;
  while (b > a && (s[b - 1] == u' ' || s[b - 1] == u'\t')) --b;
  return s.substr(a, b - a);
}

// The lines of one INI section, changed in memory and written back whole.
class SectionLines {
 public:
  // Reads the section into lines; false when it could not be read whole.
  bool Read(const WCHAR* file, const WCHAR* section, WCHAR* scratch) {
    // scratch must hold kScenarioSectionChars characters and serves the first try; larger tries
    // use a block owned here. A section that does not exist reads as success with no lines, so
    // callers that need content also test empty().
    lines_.clear();
    std::vector<WCHAR> big;
    WCHAR* block = scratch;
    DWORD size = kScenarioSectionChars;
    DWORD n = 0;
    for (;;) {
      n = GetPrivateProfileSectionW(section, block, size, file);
      // The profile call reports a cut section by returning size - 2. With size 100, a result of
      // 98 means the block was too small and is doubled, while 97 or less is the whole section.
      if (n + 2 < size) break;
      if (size >= kSectionLimit) return false;  // cut: never write a part back
      size *= 2;
      big.assign(size, 0);
      block = big.data();
    }
    // The block is a run of zero-terminated lines closed by an empty one. For "A=1" and "B=2", at
    // goes 0, 4, 8 and stops there.
    for (DWORD at = 0; at < n && block[at];) {
      Text line(block + at);
      at += static_cast<DWORD>(line.size()) + 1;
      lines_.push_back(line);
    }
    return true;
  }
  void Set(const Text& key, const Text& value) {
    // Keys match without regard to case or to blanks around them. The first match is rewritten in
    // its place, which keeps the order of the section; an unknown key goes to the end.
    for (Text& line : lines_) {
      const size_t eq = line.find(u'=');
      if (eq != Text::npos && WStrICmp(Trim(line.substr(0, eq)).c_str(), key.c_str()) == 0) {
        line = key + u"=" + value;
        return;
      }
    }
    lines_.push_back(key + u"=" + value);
  }
  void Append(const SectionLines& other) {
    for (const Text& line : other.lines_) {
      // Lines without '=' are not taken over. The split is at the first '=', so a value may
      // contain more of them, and on equal keys the value from other wins.
      const size_t eq = line.find(u'=');
      if (eq != Text::npos) Set(Trim(line.substr(0, eq)), line.substr(eq + 1));
    }
  }
  bool empty() const { return lines_.empty(); }
  bool Write(const WCHAR* file, const WCHAR* section) const {
    Text block;
    for (const Text& line : lines_) {
      block += line;
      block.push_back(0);
    }
    block.push_back(0);
    // The call expects two zeros at the end of the block. The last line's own zero is normally the
    // first of them; with no lines it has to be added.
    if (lines_.empty()) block.push_back(0);
    return WritePrivateProfileSectionW(section, block.data(), file) != FALSE;
  }

 private:
  // Lines as they stand in the file, including those without '=', which Read and Write carry
  // through unchanged.
  std::vector<Text> lines_;
};

// A section name as the INI helpers write it ('[' and ']' made ',').
Text Escaped(const WCHAR* name) {
  Text s(name ? name : u"");
  // A bracket inside the name would break the "[section]" line. Reads and writes must both use the
  // escaped form, or they would address different sections.
  for (WCHAR& c : s)
    if (c == u'[' || c == u']') c = u',';
  return s;
}

Text Language(DriverContext* ctx) {
  const WCHAR* code = IniGetLanguageCode(ctx);
  return code ? Escaped(code) : Text();
}

Text PrinterSection(DriverContext* ctx) { return Escaped(PrnGetName(ctx)); }

const WCHAR* PrinterIni(DriverContext* ctx) {
  const WCHAR* ini = PathGetPrinterIni(ctx);
  return ini && ini[0] ? ini : nullptr;
}

Text ReadIni(const WCHAR* file, const Text& section, const Text& key) {
  WCHAR buf[kNameChars] = {};
  IniGetString(section.c_str(), key.c_str(), u"", buf, kNameChars, file);
  return buf;
}

// Position of the code in a scenario or companion path: the name's second
// character; npos when the name is too short.
size_t CodeAt(const Text& path) {
  const size_t slash = path.rfind(u'\\');
  const size_t name = slash == Text::npos ? 0 : slash + 1;
  const size_t dot = path.rfind(u'.');
  // The length must match exactly: one lead character, the code, one digit, then the dot. A longer
  // name is refused as well, and so is a path whose last dot lies in a folder name.
  if (dot == Text::npos || dot < name || dot - name != 2 + kExportCodeChars) return Text::npos;
  return name + 1;
}

// The companion of entry index (its digit before the '.') with extension.
bool CompanionPath(const Text& scenario, int index, const WCHAR* extension, Text* out) {
  const size_t dot = scenario.rfind(u'.');
  // The CodeAt test also makes sure that the character before the dot is the number digit replaced
  // below. A name ending in "1.zsb" with index 11 and extension "zsd" becomes one ending in
  // "B.zsd".
  if (index < 0 || index >= kMaxCompanions || CodeAt(scenario) == Text::npos) return false;
  *out = scenario.substr(0, dot + 1) + extension;
  (*out)[dot - 1] = kDigits[index];
  return Fits(out->size());
}

Text FileNameOf(const Text& path) {
  const size_t slash = path.rfind(u'\\');
  return slash == Text::npos ? path : path.substr(slash + 1);
}

// Copies a section of one file into another whole; false when it is empty
// or cannot be read or written.
bool CopySection(const WCHAR* from, const Text& section, const WCHAR* to, WCHAR* scratch) {
  SectionLines lines;
  return lines.Read(from, section.c_str(), scratch) && !lines.empty() && lines.Write(to, section.c_str());
}

// Writes the header keys of a settings file into lines.
void SetSettingsHeader(SectionLines* lines, DriverContext* ctx) {
  const ModelRecord* m = TabGetModelRecord();
  lines->Set(u"ZstVersion", Number(static_cast<LONG>(m->privVersion)));
  lines->Set(u"ZstMachine", Number(m->modelCode));
  lines->Set(u"ZstLanguage", Number(static_cast<LONG>(ItemGetById(ctx, ItemId::zdmLanguageID))));
  lines->Set(u"ZstOSKind", Number(static_cast<LONG>(ItemGetById(ctx, ItemId::zdmOSKind))));
}

// The device items of first-last, by name, added to lines (through a
// scratch section of the scenario file that is removed again).
bool AddDeviceItems(const WCHAR* scenario, WORD first, WORD last, SectionLines* lines, WCHAR* scratch,
                    DriverContext* ctx) {
  SectionLines items;
  // The transfer writes the items to the file, and reading them back turns them into lines that
  // can be merged with the rest of the language section.
  const bool ok = StoreTransferDeviceItems(scenario, SettingsFileFlag::kWrite, ctx, kWorkSection, first, last) &&
                  items.Read(scenario, kWorkSection, scratch);
  // A null key deletes the whole section. This comes before the test of ok, so a failed transfer
  // does not leave the scratch section behind.
  IniWriteString(kWorkSection, nullptr, nullptr, scenario);
  if (!ok) return false;
  lines->Append(items);
  return true;
}

bool IsSeparator(WCHAR c) { return c == u'\\'; }

// The full form of path; false when it cannot be had.
bool FullPath(const WCHAR* path, WCHAR* out) {
  if (path == nullptr || path[0] == 0) return false;
  const DWORD n = GetFullPathNameW(path, kPathChars, out, nullptr);
  // When the buffer is too small the call returns the size it needs, which is kPathChars or more,
  // so both ends of the range have to be tested.
  return n != 0 && n < static_cast<DWORD>(kPathChars);
}

// The export root "<machine data>\zema\" in full form.
bool ExportRoot(DriverContext* ctx, WCHAR* out) {
  WCHAR machine[kPathChars] = {};
  if (DirGetMachineData(ctx, machine, kPathChars) == 0) return false;
  Text root(machine);
  if (!root.empty() && !IsSeparator(root.back())) root += u'\\';
  root += kExportFolderName;
  root += u'\\';
  WCHAR full[kPathChars] = {};
  if (!Fits(root.size()) || !FullPath(root.c_str(), full)) return false;
  Text f(full);
  // The closing backslash matters to ExportFolderOf, which compares by prefix: without it a
  // neighbour such as "zema2" would also match.
  if (f.empty() || !IsSeparator(f.back())) f += u'\\';
  return Put(out, f);
}

// The export folder (full form, no trailing '\') of a file in it, or false
// when the file does not lie directly in a folder directly under the root.
bool ExportFolderOf(const WCHAR* path, DriverContext* ctx, Text* folder) {
  WCHAR root[kPathChars] = {}, full[kPathChars] = {};
  // Both paths are brought to full form first, so ".." steps are resolved before the prefix is
  // compared.
  if (!ExportRoot(ctx, root) || !FullPath(path, full)) return false;
  const size_t rootLength = WStrLen(root);
  if (WStrLen(full) <= rootLength || WStrNICmp(full, root, rootLength) != 0) return false;
  // What follows the root decides: "run1\a.zsb" is accepted with folder "run1", while "a.zsb",
  // "run1\" and "run1\sub\a.zsb" are refused.
  const Text rest(full + rootLength);
  const size_t slash = rest.find(u'\\');
  // "<folder>\<file>": one folder level, a file name after it, nothing more.
  if (slash == 0 || slash == Text::npos || slash + 1 >= rest.size() ||
      rest.find(u'\\', slash + 1) != Text::npos)
    return false;
  *folder = Text(root) + rest.substr(0, slash);
  return true;
}

// Deletes the files directly in folder; the count deleted.
int DeleteFilesIn(const Text& folder) {
  const Text pattern = folder + u"\\*";
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  // The names are collected first and the search is closed before anything is deleted, so the
  // deletions cannot disturb the enumeration.
  std::vector<Text> names;
  do {
    // Skipping directories also skips the "." and ".." entries.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  int deleted = 0;
  for (const Text& name : names) {
    const Text path = folder + u"\\" + name;
    // DeleteFileW refuses a read-only file, so the attributes are reset first.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileW(path.c_str())) ++deleted;
  }
  return deleted;
}

bool RemoveExportFolder(const Text& folder) {
  const int deleted = DeleteFilesIn(folder);
  // RemoveDirectoryW fails on a folder that still holds something, so a subfolder or an
  // undeletable file keeps it in place. The result tells that at least one file went, not that the
  // folder did.
  if (deleted > 0) RemoveDirectoryW(folder.c_str());
  return deleted > 0;
}

bool CreateFolder(const Text& path) {
  // A folder that is already there counts as success, which lets a later export reuse the common
  // parent folder.
  return CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// Writes the companions of one list (presets or quality sets).
struct ListKind {
  const WCHAR* countKey;     // in the printer section of the PrinterIni
  const WCHAR* entryFormat;  // "PresetList%d"
  const WCHAR* extension;
  // Selects the count routine, the keys that carry the name, and whether the comment and the two
  // extra sections are copied.
  bool preset;
};
constexpr ListKind kPresets{u"Count", u"PresetList%d", u"zsd", true};
constexpr ListKind kQualitySets{u"QualityCount", u"QualityList%d", u"zsq", false};

int ListCount(DriverContext* ctx, const ListKind& kind) {
  return kind.preset ? PresetGetCount(ctx) : QualityGetCount(ctx);
}

bool WriteCompanions(const Text& scenario, WCHAR* scratch, DriverContext* ctx, const ListKind& kind) {
  const WCHAR* ini = PrinterIni(ctx);
  if (ini == nullptr) return false;
  const int count = ListCount(ctx, kind);
  // One digit can number 36 companions, so a longer list is refused before the first file is
  // written.
  if (count > kMaxCompanions) return false;
  const Text printerSection = PrinterSection(ctx);
  const Text language = Language(ctx);
  for (int i = 0; i < count; ++i) {
    WCHAR key[kListKeyChars];
    // Entry 0 of the presets reads its file path from "PresetList0" and its texts from
    // "PresetList0Name" and "PresetList0Comment".
    WFormat(key, kListKeyChars, kind.entryFormat, i);
    const Text file = ReadIni(ini, printerSection, key);
    Text companion;
    if (file.empty() || !CompanionPath(scenario, i, kind.extension, &companion)) return false;
    SectionLines lines;
    // The entry's file keeps its settings under the printer's section, while the companion gets
    // them under the language code, so the copy does not depend on this printer's name.
    if (!lines.Read(file.c_str(), printerSection.c_str(), scratch) || lines.empty()) return false;
    if (kind.preset) {
      lines.Set(u"setname", ReadIni(ini, printerSection, Text(key) + u"Name"));
      lines.Set(u"setcomment", ReadIni(ini, printerSection, Text(key) + u"Comment"));
    } else {
      lines.Set(u"qualityname", ReadIni(ini, printerSection, Text(key) + u"Name"));
    }
    if (!lines.Write(companion.c_str(), language.c_str())) return false;
    if (kind.preset) {
      // The preset's conditions and disabled controls go along when it has them.
      for (const WCHAR* extra : {u"condition", u"disable"}) {
        SectionLines more;
        // An empty extra section is simply left out, but one that cannot be read whole ends the
        // export. Companions written up to then stay on disk.
        if (!more.Read(file.c_str(), extra, scratch)) return false;
        if (!more.empty() && !more.Write(companion.c_str(), extra)) return false;
      }
    }
    if (!ScenarioWriteHeader(companion.c_str(), ctx)) return false;
  }
  return true;
}

void BroadcastExport(DriverContext* ctx, LONG event, const WCHAR* scenario) {
  // Both conditions must hold for the event to go out; otherwise the export continues without it.
  if (!SysIsFeatureOn(ctx, 2) || !ItemAnyLockBitSet(ctx)) return;
  ModEvExportArgs args{scenario};
  ModBroadcast(ctx, event, &args);
}

}  // namespace

DWORD InstTimeCode(const SYSTEMTIME* t) {
  // Each month counts as 31 days and each year as 372, which is 12 * 31. The first day of the
  // third month of 1970 gives 62 days. Later times still get larger codes, with gaps after short
  // months, until the 32-bit value wraps after some 133 years.
  const uint32_t days = (static_cast<uint32_t>(t->wYear) - 1970u) * 372u + (static_cast<uint32_t>(t->wMonth) - 1u) * 31u +
                        (static_cast<uint32_t>(t->wDay) - 1u);
  return ((days * 24u + t->wHour) * 60u + t->wMinute) * 60u + t->wSecond;
}

void InstFormatBase36(DWORD code, WCHAR* out) {
  // Digits are produced from the right and padded with '0' on the left: 71 is 1 * 36 + 35 and ends
  // in "1Z". out needs room for kExportCodeChars characters and the terminator.
  for (int i = kExportCodeChars - 1; i >= 0; --i) {
    out[i] = kDigits[code % 36u];
    code /= 36u;
  }
  out[kExportCodeChars] = 0;
}

void InstNextExportCode(WCHAR* code) {
  // Counts up in place like an odometer: "19" becomes "1A" and "1Z" becomes "20", while a code of
  // nothing but 'Z' wraps to zeros. No terminator is written, so code may point into the middle of
  // a path.
  for (int i = kExportCodeChars - 1; i >= 0; --i) {
    if (code[i] == u'Z') {
      code[i] = u'0';  // carry on to the left
      continue;
    }
    // '9' and 'A' are not neighbours in the character set, so this step is made by hand.
    code[i] = code[i] == u'9' ? u'A' : static_cast<WCHAR>(code[i] + 1);
    return;
  }
}

int InstCompanionFileName(const WCHAR* scenario, int index, const WCHAR* extension, int nextCode,
                          WCHAR* out, DWORD chars) {
  if (out == nullptr || chars == 0) return 0;
  // Emptied before the checks, so a failure leaves an empty string rather than old text.
  out[0] = 0;
  if (scenario == nullptr || extension == nullptr) return 0;
  Text name(scenario);
  const size_t at = CodeAt(name);
  if (at == Text::npos) return 0;
  // Changes the local copy; the caller's scenario path keeps its code.
  if (nextCode) InstNextExportCode(&name[at]);
  Text companion;
  if (!CompanionPath(name, index, extension, &companion) || companion.size() >= chars) return 0;
  return WStrCopy(out, chars, companion.c_str()) ? 1 : 0;
}

void InstPrevExportCode(WCHAR* code) {
  // The exact inverse of InstNextExportCode, wrap included: "20" goes back to "1Z", and all zeros
  // become all 'Z'.
  for (int i = kExportCodeChars - 1; i >= 0; --i) {
    if (code[i] == u'0') {
      code[i] = u'Z';  // borrow from the left
      continue;
    }
    code[i] = code[i] == u'A' ? u'9' : static_cast<WCHAR>(code[i] - 1);
    return;
  }
}

BOOL InstMakeExportFolder(const WCHAR* savedFile, WCHAR* out, DriverContext* ctx) {
  if (out == nullptr) return FALSE;
  out[0] = 0;
  if (savedFile == nullptr || ctx == nullptr) return FALSE;
  WCHAR machine[kPathChars] = {};
  // The result is held back until the end: out still receives the full path when a folder cannot
  // be made, and the return value alone reports that.
  const bool machineMade = DirCreateMachineData(ctx) != 0;
  if (DirGetMachineData(ctx, machine, kPathChars) == 0) return FALSE;
  Text zema(machine);
  if (!zema.empty() && !IsSeparator(zema.back())) zema += u'\\';
  zema += kExportFolderName;

  SYSTEMTIME now{};
  GetLocalTime(&now);
  WCHAR stamp[32];
  WFormat(stamp, 32, u"%04d%02d%02d%02d%02d%02d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
          now.wSecond);
  Text base = FileNameOf(savedFile);
  const size_t dot = base.rfind(u'.');
  if (dot != Text::npos) base.resize(dot);
  // The folder is named by the local time down to the second, followed by the saved file's name
  // without its extension.
  Text folder = zema + u"\\" + stamp;
  if (folder.size() + kNameReserve > static_cast<size_t>(kPathChars)) return FALSE;
  // The saved file's name is what gives way when the path gets long. With room for 20 characters,
  // a name of 25 keeps its first 20.
  const size_t room = static_cast<size_t>(kPathChars) - kNameReserve - folder.size();
  if (base.size() > room) base.resize(room);
  folder += base;

  WCHAR code[kExportCodeChars + 1];
  InstFormatBase36(InstTimeCode(&now), code);
  // This is the shape CodeAt expects: a lead character, the code, one digit and the extension.
  // Changing it here alone would make the companion routines refuse the path.
  const Text scenario = folder + u"\\Z" + code + u"1.zsb";
  if (!Put(out, scenario)) return FALSE;
  // The parent has to be made before the folder inside it, and the first failure stops the chain.
  const bool made = machineMade && CreateFolder(zema) && CreateFolder(folder);
  return made ? TRUE : FALSE;
}

int ScenarioWriteHeader(const WCHAR* file, DriverContext* ctx) {
  const ModelRecord* m = TabGetModelRecord();
  const WCHAR* driver = PrnGetDriverName(ctx);
  // The writes stop at the first one that fails. Other keys in the section are left alone, so this
  // can be applied to a file that already has content.
  return IniWriteString(kInstallSection, u"DriverType", u"ZEMA", file) &&
                 IniWriteString(kInstallSection, u"ZstFileOSVersion", u"1", file) &&
                 IniWriteString(kInstallSection, u"DriverVersion", m->driverVersionText, file) &&
                 IniWriteString(kInstallSection, u"DrvInst", driver ? driver : u"", file)
             ? 1
             : 0;
}

BOOL ScenarioWriteList(const WCHAR* scenarioFile, const WCHAR* savedFile, WCHAR* section, DriverContext* ctx) {
  const WCHAR* ini = PrinterIni(ctx);
  const Text language = Language(ctx);
  if (ini == nullptr || language.empty() || section == nullptr || savedFile == nullptr) return FALSE;
  const int presets = PresetGetCount(ctx);
  const int qualities = QualityGetCount(ctx);
  if (presets > kMaxCompanions || qualities > kMaxCompanions) return FALSE;

  SectionLines lines;
  // section is a scratch block of kScenarioSectionChars characters, not a section name. The
  // present content is read first because Write replaces the section as a whole.
  if (!lines.Read(scenarioFile, language.c_str(), section)) return FALSE;
  const Text scenario(scenarioFile);
  lines.Set(u"NumDeficonfiles", Number(presets));
  for (int i = 0; i < presets; ++i) {
    Text companion;
    if (!CompanionPath(scenario, i, u"zsd", &companion)) return FALSE;
    // List keys count from 1 and companion digits from 0, so Deficonfiles1 names the file ending
    // in "0.zsd".
    lines.Set(u"Deficonfiles" + Number(i + 1), u"%sysdir%" + FileNameOf(companion));
  }
  // Quality companions carry the next code.
  Text next = scenario;
  const size_t at = CodeAt(next);
  if (at == Text::npos) return FALSE;
  InstNextExportCode(&next[at]);
  lines.Set(u"NumDefqualityfiles", Number(qualities));
  for (int i = 0; i < qualities; ++i) {
    Text companion;
    if (!CompanionPath(next, i, u"zsq", &companion)) return FALSE;
    lines.Set(u"Defqualityfiles" + Number(i + 1), u"%sysdir%" + FileNameOf(companion));
  }
  SetSettingsHeader(&lines, ctx);
  // The items are merged after the header keys, so an item with the same name as a key set above
  // replaces its value.
  if (!AddDeviceItems(scenarioFile, 10001, 10434, &lines, section, ctx) ||
      !AddDeviceItems(scenarioFile, 1453, 1543, &lines, section, ctx))
    return FALSE;
  const int stamps = ListGetStampCount(ctx);
  lines.Set(u"FreeSizeCount", Number(ListGetFreeSizeSlots()));
  lines.Set(u"StampCount", Number(stamps));
  if (!lines.Write(scenarioFile, language.c_str())) return FALSE;

  const WCHAR* code = IniGetLanguageCode(ctx);
  // The number of slots does not depend on the context. Each slot's section must have content in
  // the printer's INI, since CopySection fails on an empty one.
  for (int n = 0; n < ListGetFreeSizeSlots(); ++n) {
    WCHAR name[kListKeyChars];
    ListFormatFreeSizeSection(name, n, code);
    if (!CopySection(ini, Escaped(name), scenarioFile, section)) return FALSE;
  }
  for (int n = 0; n < stamps; ++n) {
    WCHAR name[kListKeyChars];
    ListFormatStampSection(name, n, code);
    if (!CopySection(ini, Escaped(name), scenarioFile, section)) return FALSE;
  }
  // DefaultZstName is the last write, made once the language section, the copied sections and the
  // header are in place.
  return ScenarioWriteHeader(scenarioFile, ctx) &&
                 IniWriteString(kInstallSection, u"DefaultZstName", savedFile, scenarioFile)
             ? TRUE
             : FALSE;
}

BOOL ScenarioWritePresets(const WCHAR* scenarioFile, WCHAR* section, DriverContext* ctx) {
  if (scenarioFile == nullptr || section == nullptr) return FALSE;
  return WriteCompanions(scenarioFile, section, ctx, kPresets) ? TRUE : FALSE;
}

BOOL ScenarioWriteQualitySets(const WCHAR* scenarioFile, WCHAR* section, DriverContext* ctx) {
  if (scenarioFile == nullptr || section == nullptr) return FALSE;
  // ScenarioWriteList and ScenarioWriteFileList work out the quality file names by the same step
  // to the next code. All three must agree, or the lists would name files that do not exist.
  Text next(scenarioFile);
  const size_t at = CodeAt(next);
  if (at == Text::npos) return FALSE;
  // The quality companions carry the next code; the scenario's own name
  // keeps its code.
  InstNextExportCode(&next[at]);
  const bool ok = WriteCompanions(next, section, ctx, kQualitySets);
  InstPrevExportCode(&next[at]);
  return ok ? TRUE : FALSE;
}

BOOL ScenarioWriteFileList(const WCHAR* scenarioFile, const WCHAR* savedFile, DriverContext* ctx) {
  WCHAR list[kPathChars] = {};
  if (scenarioFile == nullptr || savedFile == nullptr || !PathReplaceExtension(list, savedFile, u"lst")) return FALSE;
  const Text scenario(scenarioFile);
  Text next = scenario;
  const size_t at = CodeAt(next);
  if (at == Text::npos) return FALSE;
  InstNextExportCode(&next[at]);
  const int presets = PresetGetCount(ctx);
  const int qualities = QualityGetCount(ctx);
  if (presets > kMaxCompanions || qualities > kMaxCompanions) return FALSE;

  // The whole section at once: a list of an earlier export leaves no keys.
  SectionLines lines;
  lines.Set(u"NORVAZEMADriverFileList", u"1");
  lines.Set(u"DefaultZst", scenario);
  // The number runs on through both loops: with two presets and one quality set, OtherFiles1 and
  // OtherFiles2 are presets and OtherFiles3 is the quality set. Full paths are stored here, unlike
  // the bare file names in the scenario.
  int n = 0;
  for (int i = 0; i < presets; ++i) {
    Text companion;
    if (!CompanionPath(scenario, i, u"zsd", &companion)) return FALSE;
    lines.Set(u"OtherFiles" + Number(++n), companion);
  }
  for (int i = 0; i < qualities; ++i) {
    Text companion;
    if (!CompanionPath(next, i, u"zsq", &companion)) return FALSE;
    lines.Set(u"OtherFiles" + Number(++n), companion);
  }
  // The header goes into the same section, so it has to follow Write, which would otherwise wipe
  // its keys.
  return lines.Write(list, kInstallSection) && ScenarioWriteHeader(list, ctx) ? TRUE : FALSE;
}

BOOL InstExportScenario(const WCHAR* savedFile, const WCHAR* scenarioFile, DriverContext* ctx) {
  if (savedFile == nullptr || scenarioFile == nullptr || ctx == nullptr || ctx->settings == nullptr) return FALSE;
  // One scratch block serves all the steps, and its content does not carry over from one to the
  // next.
  std::vector<WCHAR> section(kScenarioSectionChars, 0);
  if (!ScenarioWriteHeader(savedFile, ctx)) return FALSE;
  // The steps stop at the first failure and leave what is already written. Each event follows the
  // files it announces, and the file list comes last, after the companions it names exist.
  if (!ScenarioWriteList(scenarioFile, savedFile, section.data(), ctx)) return FALSE;
  if (!ScenarioWritePresets(scenarioFile, section.data(), ctx)) return FALSE;
  BroadcastExport(ctx, kModEvExportPresets, scenarioFile);
  if (!ScenarioWriteQualitySets(scenarioFile, section.data(), ctx)) return FALSE;
  BroadcastExport(ctx, kModEvExportQuality, scenarioFile);
  return ScenarioWriteFileList(scenarioFile, savedFile, ctx);
}

int InstIsInExportFolder(const WCHAR* path, DriverContext* ctx) {
  Text folder;
  // The test works on the path alone; the file need not exist.
  return ExportFolderOf(path, ctx, &folder) ? 1 : 0;
}

BOOL InstRemoveExportFolder(const WCHAR* path, DriverContext* ctx) {
  Text folder;
  if (!ExportFolderOf(path, ctx, &folder)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The count is not used: unlike RemoveExportFolder, this also removes a folder that was already
  // empty. The result is that of the folder removal, so a remaining subfolder gives FALSE.
  DeleteFilesIn(folder);
  return RemoveDirectoryW(folder.c_str());
}

BOOL InstDeleteExportFiles(const WCHAR* savedFile, DriverContext* ctx) {
  WCHAR list[kPathChars] = {};
  // Without a file list beside the saved file nothing is known about the export, so nothing is
  // deleted.
  if (savedFile == nullptr || !PathReplaceExtension(list, savedFile, u"lst") ||
      GetFileAttributesW(list) == INVALID_FILE_ATTRIBUTES)
    return FALSE;
  WCHAR scenario[kPathChars] = {};
  // This is the full scenario path stored by ScenarioWriteFileList. It serves to find the folder;
  // the OtherFiles entries are not read, since the whole folder is emptied.
  IniGetString(kInstallSection, u"DefaultZst", u"", scenario, kPathChars, list);
  Text folder;
  if (scenario[0] != 0) {
    // The list is outside input: a scenario anywhere but in an export
    // folder of this machine is not deleted, nor the list that names it.
    if (!ExportFolderOf(scenario, ctx, &folder)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // The result is ignored, so the list is deleted even when the folder's files were already
    // gone.
    RemoveExportFolder(folder);
  }
  FileDelete(list);
  return TRUE;
}
