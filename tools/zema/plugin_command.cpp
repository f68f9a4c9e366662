// `zema plugin add [--printer NAME] toolbar|uicontrol|filter FILE`
// (plugin_command.h). The library goes into the driver folder as
// "<id>.dll": the toolbar plug-in's id is the one the driver knows it by,
// another plug-in's is FILE's name without its extension. The catalogue
// entry is appended once; running the command again replaces the library.
#include "plugin_command.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "cli_text.h"
#include "fixture/model_fixture.h"
#include "plat/plat.h"
#include "win/profile.h"
#include "win/winspool.h"

namespace {

// Installs one library file as a driver plug-in. ParsePluginWords checks the form of the command
// and stores its parts; ZemaPluginMain then derives the id, copies the file into the driver folder
// and enters the id in the catalogue. A toolbar plug-in is also listed in the printer's own data.
// The copy comes before the listing, so a failed copy adds no new entry, and since both lists are
// searched before they are extended, a run that stopped halfway can be repeated.
constexpr char kToolbarId[] = "com.norva.tolvaUI";

struct Kind {
  const char* word;
  const char* category;  // the catalogue's section
};
// The toolbar entry has to stay first: ZemaPluginMain recognises that kind by comparing with
// &kKinds[0].
constexpr Kind kKinds[] = {{"toolbar", "TolvaUI"}, {"uicontrol", "UIControl"}, {"filter", "iZEMAFilter"}};

// Widens byte by byte, which is right for ASCII only. The callers pass fixed words, numbers and
// ids that PlainId has accepted; the printer name goes through zemacli::Wide instead.
std::u16string W(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The id becomes a file name, an ini section and an ini value, so path separators, brackets and
// blanks are kept out. 64 characters pass, 65 do not.
bool PlainId(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
          c == '_'))
      return false;
  return true;
}

// The id appended to the category's list of "ZEMAPLUG.ini" unless listed.
bool AddToCatalogue(const std::string& category, const std::string& id, const std::string& file) {
  const std::u16string ini = std::u16string(kFixDriverDir) + u"ZEMAPLUG.ini";
  const std::u16string section = W(category);
  // A missing file, section or key reads as 0, so the first plug-in becomes PluginID0.
  const UINT count = GetPrivateProfileIntW(section.c_str(), u"Count", 0, ini.c_str());
  bool listed = false;
  for (UINT i = 0; i < count && !listed; ++i) {
    WCHAR value[256] = {};
    GetPrivateProfileStringW(section.c_str(), W("PluginID" + std::to_string(i)).c_str(), u"", value, 256, ini.c_str());
    listed = std::u16string(value) == W(id);
  }
  // The entry is written before the count. With Count 2, PluginID2 is written and then Count
  // becomes 3; if the second write fails, the new entry lies outside the count and the next run
  // uses the same index again.
  if (!listed && (!WritePrivateProfileStringW(section.c_str(), W("PluginID" + std::to_string(count)).c_str(),
                                              W(id).c_str(), ini.c_str()) ||
                  !WritePrivateProfileStringW(section.c_str(), u"Count", W(std::to_string(count + 1)).c_str(),
                                              ini.c_str())))
    return false;
  // Written even when the id was already listed, so a repeated run renews the path in the id's own
  // section.
  return WritePrivateProfileStringW(W(id).c_str(), u"InstallPath", W(file).c_str(), ini.c_str()) != FALSE;
}

// The toolbar plug-in's id appended to the printer's list unless there.
bool ListForPrinter(const std::u16string& printer, std::string* problem) {
  HANDLE h = nullptr;
  // Full access is asked for because the printer's data is written through this handle, not just
  // read.
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &h, &access)) {
    *problem = "cannot open the printer (" + zemacli::ErrorCode(GetLastError()) + ")";
    return false;
  }
  DWORD count = 0, type = 0, needed = 0;
  std::u16string name = u"PluginIDCount";
  // A count that cannot be read, or is not exactly a DWORD in size, is taken as an empty list.
  if (GetPrinterDataW(h, name.data(), &type, reinterpret_cast<BYTE*>(&count), sizeof count, &needed) !=
          ERROR_SUCCESS ||
      needed != sizeof count)
    count = 0;
  bool listed = false;
  for (DWORD i = 0; i < count && !listed; ++i) {
    WCHAR value[130] = {};
    name = W("PluginID" + std::to_string(i));
    // Offers 258 of the 260 bytes, so the last WCHAR stays zero and the value is NUL-ended even if
    // it was stored without one.
    if (GetPrinterDataW(h, name.data(), &type, reinterpret_cast<BYTE*>(value), sizeof value - sizeof(WCHAR),
                        &needed) == ERROR_SUCCESS)
      listed = std::u16string(value) == W(kToolbarId);
  }
  bool ok = true;
  if (!listed) {
    std::u16string id = W(kToolbarId);
    name = W("PluginID" + std::to_string(count));
    // The size is in bytes and includes the NUL: 17 characters give (17 + 1) * 2 = 36.
    ok = SetPrinterDataW(h, name.data(), REG_SZ, reinterpret_cast<BYTE*>(id.data()),
                         static_cast<DWORD>((id.size() + 1) * sizeof(WCHAR))) == ERROR_SUCCESS;
    ++count;
    name = u"PluginIDCount";
    // The count is raised only if the entry was stored, so it does not cover an entry that is not
    // there.
    ok = ok && SetPrinterDataW(h, name.data(), REG_DWORD, reinterpret_cast<BYTE*>(&count), sizeof count) ==
                   ERROR_SUCCESS;
    if (!ok) *problem = "cannot list the plug-in in the printer's data";
  }
  ClosePrinter(h);
  return ok;
}

}  // namespace

bool ParsePluginWords(const std::vector<std::string>& words, PluginRequest* request, std::string* problem) {
  if (words.empty() || words[0] != "add") {
    *problem = "the command is `plugin add [--printer NAME] toolbar|uicontrol|filter FILE`";
    return false;
  }
  size_t i = 1;
  // Takes option pairs only between "add" and the kind; of several printers the last one counts.
  for (; i < words.size() && words[i] == "--printer"; i += 2) {
    if (i + 1 >= words.size()) {
      *problem = "--printer needs a value";
      return false;
    }
    request->printer = words[i + 1];
  }
  // Exactly two words must remain. `add --printer P toolbar F` has 5 words and i is 3, so it fits;
  // an extra word is refused.
  if (words.size() != i + 2) {
    *problem = "add takes a kind (toolbar, uicontrol or filter) and a library file";
    return false;
  }
  request->kind = words[i];
  request->file = words[i + 1];
  for (const Kind& k : kKinds)
    if (request->kind == k.word) return true;
  *problem = "the kind is toolbar, uicontrol or filter, not \"" + zemacli::Shown(request->kind) + "\"";
  return false;
}

// Returns 2 when the request itself cannot be used (kind, id or printer name) and 1 when the file,
// the folder or a write fails.
int ZemaPluginMain(const PluginRequest& request) {
  const Kind* kind = nullptr;
  for (const Kind& k : kKinds)
    if (request.kind == k.word) kind = &k;
  if (kind == nullptr) return 2;
  const std::string& file = request.file;
  const std::string& printer = request.printer;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    fprintf(stderr, "zema plugin: %s is not a library file\n", zemacli::Shown(file).c_str());
    return 1;
  }
  // The toolbar id is fixed whatever the file is called. For the others only the last extension
  // goes: "my.filter.so" gives "my.filter".
  const std::string id = kind == &kKinds[0] ? kToolbarId : std::filesystem::path(file).stem().string();
  if (!PlainId(id)) {
    fprintf(stderr, "zema plugin: the file's name makes no plug-in id (letters, digits, '.', '-', '_')\n");
    return 2;
  }
  std::u16string wprinter;
  // Checked for every kind and before anything is copied, so a bad name leaves the machine
  // unchanged, though only the toolbar kind uses the result.
  if (!zemacli::Wide(printer, &wprinter)) {
    fprintf(stderr, "zema plugin: the printer name is not UTF-8 text\n");
    return 2;
  }
  const std::string dllName = id + ".dll";
  char host[4096] = {};
  if (!PlatMapPath((std::u16string(kFixDriverDir) + W(dllName)).c_str(), host, sizeof host)) {
    fprintf(stderr, "zema plugin: the machine has no driver folder (`zema setup` makes it)\n");
    return 1;
  }
  // The copy is made beside the library and renamed over it, so that a
  // library a running program has loaded is replaced, not rewritten.
  const std::string temp = std::string(host) + ".new";
  std::filesystem::copy_file(file, temp, std::filesystem::copy_options::overwrite_existing, ec);
  // The temporary file is in the same folder as the target, so the rename stays within one file
  // system. It runs only if the copy succeeded.
  if (!ec) std::filesystem::rename(temp, host, ec);
  if (ec) {
    std::filesystem::remove(temp);
    fprintf(stderr, "zema plugin: cannot copy the library: %s\n", ec.message().c_str());
    return 1;
  }
  std::string problem;
  // The library is already in place at this point and stays there if the catalogue cannot be
  // written.
  if (!AddToCatalogue(kind->category, id, dllName)) {
    fprintf(stderr, "zema plugin: cannot write the plug-in catalogue\n");
    return 1;
  }
  if (kind == &kKinds[0] && !ListForPrinter(wprinter, &problem)) {
    fprintf(stderr, "zema plugin: %s: %s\n", zemacli::Shown(printer).c_str(), problem.c_str());
    return 1;
  }
  printf("installed %s plug-in %s: %s\n", kind->word, id.c_str(), host);
  return 0;
}
