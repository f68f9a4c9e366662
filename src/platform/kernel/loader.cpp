// Loader of the stand-in OS. A library name is reduced to its base name
// ("C:\...\NorvaTSE.dll" -> "norvatse") and answered by a shared object
// found case-insensitively beside the mapped Windows path (for a name with a
// folder), in the search path (for a bare name), or by an in-process double
// that a test registered by name. One file is one module, whatever name
// loads it: a second name for a loaded file adds a reference to the same
// module, so the library is attached and detached once.
//
// An HMODULE is a handle from the loader's module table: the slot's index
// and the slot's generation, which a free moves on. A handle of a freed
// module therefore never becomes valid again, even when its slot serves the
// next library, and GetProcAddress, FreeLibrary and LoadStringW refuse it
// as they refuse garbage. The loader lock is recursive because DllMain may
// load libraries.
//
// Mapping a shared object and unmapping it again is costly (every unmap
// flushes the address space's translations), and a driver loads its output
// library once per document. A library that exports "PlatImageReusable"
// declares that it keeps no state from one load to the next: its last free
// still detaches it (DllMain) and kills its handle, but its image stays
// mapped, and the next load of the same unchanged file attaches that image
// again instead of mapping a new one. Every other library is unmapped by its
// last free, so that its statics start afresh, as they would on Windows.
#include <dlfcn.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "internal/plat_internal.h"
#include "plat/loader.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/shell.h"

namespace plat {
namespace {
struct Module {
  std::vector<std::string> keys;  // lower-case base names it was loaded under
  dev_t dev = 0;            // the shared object's file, when there is one
  ino_t ino = 0;
  std::u16string win_path;  // what GetModuleFileNameW reports
  std::string host_path;    // the shared object, or "" for a double or data-only module
  std::string strings_path; // "<lib>.strings" beside it
  std::string res_path;     // "<lib>.res" beside it: the library's resource image
  void* dl = nullptr;
  const PlatExport* exports = nullptr;
  int refs = 0;
  bool called_main = false;
  bool strings_loaded = false;
  // The string table: the strings file as read, and for each id the line
  // that holds it. A value is unescaped and widened on its first look-up,
  // into one pool where each string is followed by a NUL. The pool is
  // reserved whole when the file is read and never outgrows it, so a string
  // handed out stays where it is until the module is freed.
  struct StringLine {
    UINT id;
    uint32_t raw_at;      // the value's text in string_text
    uint32_t raw_length;
    uint32_t at;          // the value in string_pool, once decoded
    uint32_t length;
    bool decoded;
  };
  std::string string_text;
  std::vector<StringLine> string_lines;  // in file order
  // Open addressing by id: the index + 1 of the id's last line, 0 for none.
  std::vector<uint32_t> string_slots;
  unsigned string_slot_bits = 0;  // string_slots holds 2^bits slots
  std::u16string string_pool;
  bool res_loaded = false;
  std::string res_image;
  ResourceIndex res_index;
};

std::recursive_mutex g_mu;

// A freed reusable library's image, kept mapped with the identity of the
// file it was mapped from. Holding the mapping holds the file, so its inode
// cannot be handed to another file meanwhile; size and change time tell a
// file rewritten in place.
struct KeptImage {
  std::string path;
  dev_t dev;
  ino_t ino;
  off_t size;
  struct timespec changed;
  void* dl;
};
constexpr size_t kKeptImagesMax = 8;
std::vector<KeptImage>& Kept() {
  static auto* kept = new std::vector<KeptImage>;
  return *kept;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The kept image of the file st describes at path, taken out of the keep;
// null when there is none. A kept image of a file changed since, or of
// another file once at the same path, is unmapped: the dynamic linker
// answers a path it has mapped with that mapping, so a new file there is
// only mapped once the old image is gone.
void* TakeKeptImage(const std::string& path, const struct stat& st) {
  auto& kept = Kept();
  void* found = nullptr;
  for (size_t i = kept.size(); i-- > 0;) {
    const KeptImage& k = kept[i];
    const bool sameFile = k.dev == st.st_dev && k.ino == st.st_ino;
    if (!sameFile && k.path != path) continue;
    void* dl = k.dl;
    const bool unchanged = sameFile && k.size == st.st_size && SameTime(k.changed, st.st_ctim);
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
    if (unchanged && !found) found = dl;
    else dlclose(dl);
  }
  return found;
}

// Keeps a freed image mapped when its library declares itself reusable and
// its file is still the one mapped; unmaps it otherwise. The keep is small:
// the oldest image is unmapped when it is full.
void ReleaseImage(void* dl, dev_t dev, ino_t ino, const std::string& path) {
  struct stat st {};
  if (!dlsym(dl, "PlatImageReusable") || stat(path.c_str(), &st) != 0 || st.st_dev != dev || st.st_ino != ino) {
    dlclose(dl);
    return;
  }
  auto& kept = Kept();
  if (kept.size() >= kKeptImagesMax) {
    dlclose(kept.front().dl);
    kept.erase(kept.begin());
  }
  kept.push_back({path, dev, ino, st.st_size, st.st_ctim, dl});
}

// A slot of the module table: the module it holds (none when free) and its
// generation, moved on each time the slot is freed.
struct Slot {
  std::unique_ptr<Module> module;
  uint32_t generation = 1;
};
std::vector<Slot>& Loaded() {
  static auto* loaded = new std::vector<Slot>;
  return *loaded;
}

// Handle layout: (generation << 24 | slot index + 1) << 4. Generations start
// at 1; generation 0 with index 0 is the program's handle.
constexpr unsigned kHandleShift = 4;
constexpr unsigned kIndexBits = 24;
constexpr uintptr_t kIndexMask = (uintptr_t{1} << kIndexBits) - 1;
constexpr uintptr_t kProgramHandle = uintptr_t{1} << kHandleShift;

HMODULE HandleOf(size_t index, uint32_t generation) {
  return reinterpret_cast<HMODULE>(((uintptr_t{generation} << kIndexBits) | (index + 1)) << kHandleShift);
}

// The handle of a module in the table (the program's for the program).
HMODULE HandleOfModule(const Module* m);
std::map<std::string, const PlatExport*>& Doubles() {
  static auto* doubles = new std::map<std::string, const PlatExport*>;
  return *doubles;
}
bool g_search_set = false;
std::string g_search;
std::u16string g_program_path;

Module& Program() {
  static Module* program = [] {
    auto* m = new Module;
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
      exe[n] = 0;
      m->host_path = exe;
      std::string stem = m->host_path;
      m->strings_path = stem + ".strings";
      m->res_path = stem + ".res";
    }
    m->refs = 1;
    return m;
  }();
  return *program;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool EndsWithNoCase(const std::string& s, const char* tail) {
  size_t n = strlen(tail);
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

// Splits a library name into its Windows folder ("" for a bare name), its
// file name as given and its base name (without ".dll"/".so").
void SplitName(std::u16string_view name, std::u16string& dir, std::string& file, std::string& base) {
  size_t cut = name.find_last_of(u"\\/");
  dir = cut == std::u16string_view::npos ? u"" : std::u16string(name.substr(0, cut));
  file = ToUtf8(cut == std::u16string_view::npos ? name : name.substr(cut + 1));
  base = file;
  if (EndsWithNoCase(base, ".dll") || EndsWithNoCase(base, ".drv")) base.resize(base.size() - 4);
  else if (EndsWithNoCase(base, ".so")) base.resize(base.size() - 3);
}

// An entry of host folder dir named name, ignoring case.
std::string FindNoCase(const std::string& dir, const std::string& name) {
  std::string found;
  return FindInFolder(dir, name, found) ? found : std::string();
}

// "<base>.so" then "lib<base>.so" in a host folder, then a shared object
// kept under the library's Windows file name itself ("name.dll"). Each name
// is tried as spelled, then ignoring case, in the folder's kept listing (see
// FindInFolder): a library that is not there costs a stat of the folder.
std::string FindShared(const std::string& dir, const std::string& base, const std::string& file) {
  std::vector<std::string> names{base + ".so", "lib" + base + ".so"};
  if (file.size() > base.size() && EndsWithNoCase(file, ".dll")) names.push_back(file);
  std::string found;
  return FindFirstInFolder(dir, names, found) ? found : std::string();
}

std::vector<std::string> SearchDirs() {
  std::string list;
  if (g_search_set) {
    list = g_search;
  } else if (const char* env = getenv("ZEMA_LIB_PATH")) {
    list = env;
  }
  std::vector<std::string> dirs;
  size_t pos = 0;
  while (pos <= list.size()) {
    size_t colon = list.find(':', pos);
    if (colon == std::string::npos) colon = list.size();
    if (colon > pos) dirs.push_back(list.substr(pos, colon - pos));
    pos = colon + 1;
  }
  return dirs;
}

std::string StringsPathFor(const std::string& so_path, const char* ext = ".strings") {
  std::string stem = so_path;
  if (EndsWithNoCase(stem, ".so")) stem.resize(stem.size() - 3);
  return stem + ext;
}

Module* FindLoaded(const std::string& key) {
  for (Slot& slot : Loaded())
    if (slot.module && std::find(slot.module->keys.begin(), slot.module->keys.end(), key) != slot.module->keys.end())
      return slot.module.get();
  return nullptr;
}

// The loaded module of a shared object file, whatever name loaded it.
Module* FindLoadedFile(dev_t dev, ino_t ino) {
  for (Slot& slot : Loaded())
    if (slot.module && !slot.module->host_path.empty() && slot.module->dev == dev && slot.module->ino == ino)
      return slot.module.get();
  return nullptr;
}

// The module of a live handle; null for a freed module's handle or garbage.
Module* Live(HMODULE h) {
  const uintptr_t value = reinterpret_cast<uintptr_t>(h);
  if (value == kProgramHandle) return &Program();
  if (value == 0 || (value & ((uintptr_t{1} << kHandleShift) - 1)) != 0) return nullptr;
  const uintptr_t index = ((value >> kHandleShift) & kIndexMask);
  const uintptr_t generation = value >> (kHandleShift + kIndexBits);
  auto& table = Loaded();
  if (index == 0 || index > table.size()) return nullptr;
  Slot& slot = table[index - 1];
  return slot.module && slot.generation == generation ? slot.module.get() : nullptr;
}

HMODULE HandleOfModule(const Module* m) {
  if (m == &Program()) return reinterpret_cast<HMODULE>(kProgramHandle);
  auto& table = Loaded();
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i].module.get() == m) return HandleOf(i, table[i].generation);
  return nullptr;
}

// Puts a module into a free slot (or a new one); its handle.
HMODULE AddModule(std::unique_ptr<Module> m) {
  auto& table = Loaded();
  for (size_t i = 0; i < table.size(); ++i) {
    if (!table[i].module) {
      table[i].module = std::move(m);
      return HandleOf(i, table[i].generation);
    }
  }
  table.push_back(Slot{std::move(m), 1});
  return HandleOf(table.size() - 1, 1);
}

// Frees a module's slot: every handle of it is dead from now on.
void RemoveModule(const Module* m) {
  for (Slot& slot : Loaded()) {
    if (slot.module.get() == m) {
      slot.module.reset();
      // Generation 0 is never issued: after a wrap it starts at 1 again.
      if (++slot.generation == 0) slot.generation = 1;
      return;
    }
  }
}

// The built-in doubles of the system libraries the driver loads by name.
void RegisterBuiltIns() {
  static const PlatExport kUserEnv[] = {
      {"GetUserProfileDirectoryW", reinterpret_cast<FARPROC>(&GetUserProfileDirectoryW)}, {nullptr, nullptr}};
  static const PlatExport kShell32[] = {
      {"SHGetKnownFolderPath", reinterpret_cast<FARPROC>(&SHGetKnownFolderPath)}, {nullptr, nullptr}};
  static const PlatExport kOle32[] = {{"CoTaskMemFree", reinterpret_cast<FARPROC>(&CoTaskMemFree)},
                                      {"CoTaskMemAlloc", reinterpret_cast<FARPROC>(&CoTaskMemAlloc)},
                                      {nullptr, nullptr}};
  static bool done = false;
  if (done) return;
  done = true;
  Doubles().emplace("userenv", kUserEnv);
  Doubles().emplace("shell32", kShell32);
  Doubles().emplace("ole32", kOle32);
}

// Where an id's search starts in a table of 2^bits slots: Fibonacci
// hashing spreads runs of ids and ids a block apart alike.
uint32_t StringSlotOf(UINT id, unsigned bits) {
  return static_cast<uint32_t>((id * 2654435769u) >> (32 - bits));
}

// Reads the strings file once per module, on the first string asked for,
// and finds each line's id; values are left as they are in the file until
// asked for, as a look-up wants a handful of a table's strings.
void LoadStrings(Module& m) {
  if (m.strings_loaded) return;
  m.strings_loaded = true;
  std::string& text = m.string_text;
  if (m.strings_path.empty() || !ReadWholeFile(m.strings_path, text)) return;
  const std::string_view all(text);
  // Lines run some twenty characters: room for most tables at once.
  m.string_lines.reserve(text.size() / 16 + 1);
  size_t pos = 0;
  while (pos < all.size()) {
    size_t nl = all.find('\n', pos);
    if (nl == std::string_view::npos) nl = all.size();
    std::string_view line = all.substr(pos, nl - pos);
    const size_t line_at = pos;
    pos = nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The id is the text before the first tab, which lies within the first
    // five characters, read as strtoul reads it. Nearly every line starts
    // with plain digits and their tab: those are read here directly.
    unsigned long id = 0;
    size_t tab = 0;
    for (; tab < 5 && tab < line.size() && line[tab] >= '0' && line[tab] <= '9'; ++tab)
      id = id * 10 + static_cast<unsigned long>(line[tab] - '0');
    if (tab == 0 || tab == line.size() || line[tab] != '\t') {
      tab = line.find('\t');
      if (line.empty() || line[0] == '#' || tab == std::string_view::npos || tab == 0 || tab > 5) continue;
      char digits[8];
      memcpy(digits, line.data(), tab);
      digits[tab] = 0;
      char* end = nullptr;
      id = strtoul(digits, &end, 10);
      if (end != digits + tab) continue;
    }
    if (id > 0xFFFF) continue;  // ids are 16-bit, as resource ids are
    m.string_lines.push_back({static_cast<UINT>(id), static_cast<uint32_t>(line_at + tab + 1),
                              static_cast<uint32_t>(line.size() - tab - 1), 0, 0, false});
  }
  // At most three slots in four are used; of an id given twice, the later
  // line holds.
  unsigned bits = 4;
  while ((size_t{1} << bits) < m.string_lines.size() + m.string_lines.size() / 3 + 1) ++bits;
  m.string_slots.assign(size_t{1} << bits, 0);
  m.string_slot_bits = bits;
  const uint32_t mask = (uint32_t{1} << bits) - 1;
  for (uint32_t i = 0; i < m.string_lines.size(); ++i) {
    const UINT id = m.string_lines[i].id;
    uint32_t slot = StringSlotOf(id, bits);
    while (m.string_slots[slot] != 0 && m.string_lines[m.string_slots[slot] - 1].id != id) slot = (slot + 1) & mask;
    m.string_slots[slot] = i + 1;
  }
  // Each value decodes to no more units than its bytes (escapes shrink,
  // UTF-8 gives at most one unit a byte), and its NUL fits in the id and
  // tab before it: the whole pool fits in the file's size.
  m.string_pool.reserve(text.size());
}

// Unescapes and widens a line's value into the pool: the runs between
// backslashes are copied whole, a backslash that ends the line stays as it
// is; ASCII widens unit by unit, other text is decoded as UTF-8.
void DecodeStringLine(Module& m, Module::StringLine& line) {
  std::string value;
  std::string_view rest(m.string_text.data() + line.raw_at, line.raw_length);
  for (;;) {
    const size_t slash = rest.find('\\');
    if (slash == std::string_view::npos || slash + 1 >= rest.size()) {
      value.append(rest);
      break;
    }
    value.append(rest.substr(0, slash));
    const char e = rest[slash + 1];
    value += e == 'n' ? '\n' : e == 't' ? '\t' : e;
    rest.remove_prefix(slash + 2);
  }
  const size_t at = m.string_pool.size();
  m.string_pool.resize(at + value.size());
  bool ascii = true;
  for (size_t i = 0; i < value.size() && ascii; ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    ascii = c < 0x80;
    m.string_pool[at + i] = c;
  }
  if (!ascii) {
    m.string_pool.resize(at);
    m.string_pool += ToUtf16(value);
  }
  m.string_pool += u'\0';
  line.at = static_cast<uint32_t>(at);
  line.length = static_cast<uint32_t>(m.string_pool.size() - 1 - at);
  line.decoded = true;
}

// The string of id in a loaded module's table, decoded, or null when it
// has none.
const Module::StringLine* FindString(Module& m, UINT id) {
  if (m.string_slots.empty()) return nullptr;
  const uint32_t mask = static_cast<uint32_t>(m.string_slots.size() - 1);
  for (uint32_t slot = StringSlotOf(id, m.string_slot_bits); m.string_slots[slot] != 0; slot = (slot + 1) & mask) {
    Module::StringLine& line = m.string_lines[m.string_slots[slot] - 1];
    if (line.id != id) continue;
    if (!line.decoded) DecodeStringLine(m, line);
    return &line;
  }
  return nullptr;
}

// Reads the module's resource image once. A missing file is a module
// without resources; a malformed one is refused whole, so that nothing is
// read outside it.
void LoadResources(Module& m) {
  if (m.res_loaded) return;
  m.res_loaded = true;
  if (m.res_path.empty() || !ReadWholeFile(m.res_path, m.res_image)) return;
  if (!ParseResourceImage(m.res_image, &m.res_index)) {
    m.res_image.clear();
    m.res_index.clear();
  }
}

HMODULE Load(LPCWSTR name, DWORD flags) {
  if (!name || !name[0]) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  bool data_only = flags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  std::u16string win_dir;
  std::string file, base;
  SplitName(name, win_dir, file, base);
  if (base.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::string key = Lower(base);
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  RegisterBuiltIns();
  if (Module* m = FindLoaded(key)) {
    ++m->refs;
    return HandleOfModule(m);
  }
  auto m = std::make_unique<Module>();
  m->keys.push_back(key);
  std::string found;
  std::string host_dir;
  // A name with a folder is looked for in that folder alone, as Windows
  // does: a file missing there is a missing library, never one found on the
  // search path. Only bare names walk the search path.
  if (!win_dir.empty()) {
    if (MapPath(win_dir.c_str(), host_dir)) found = FindShared(host_dir, base, file);
  } else {
    for (const auto& d : SearchDirs())
      if (!(found = FindShared(d, base, file)).empty()) break;
  }
  struct stat st {};
  if (!found.empty()) {
    if (stat(found.c_str(), &st) != 0) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    // The file is loaded already under another name: the same module.
    if (Module* same = FindLoadedFile(st.st_dev, st.st_ino)) {
      same->keys.push_back(key);
      ++same->refs;
      return HandleOfModule(same);
    }
    m->dev = st.st_dev;
    m->ino = st.st_ino;
    m->host_path = found;
    m->strings_path = StringsPathFor(found);
    m->res_path = StringsPathFor(found, ".res");
  } else if (auto it = Doubles().find(key); it != Doubles().end()) {
    m->exports = it->second;
  } else if (data_only && !host_dir.empty() && !(found = FindNoCase(host_dir, base + ".strings")).empty()) {
    m->strings_path = found;  // a resource library that is only its strings
  } else {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // Reported under the name it was asked for; bare names live in the
  // system folder, as Windows would have found them there.
  m->win_path = win_dir.empty() ? u"C:\\WINDOWS\\system32\\" + ToUtf16(file) : win_dir + u"\\" + ToUtf16(file);
  if (!m->host_path.empty()) {
    m->dl = TakeKeptImage(m->host_path, st);
    if (!m->dl) m->dl = dlopen(m->host_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m->dl) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
  }
  m->refs = 1;
  Module* raw = m.get();
  const HMODULE handle = AddModule(std::move(m));
  if (raw->dl && !data_only) {
    if (auto main = reinterpret_cast<PDLL_MAIN>(dlsym(raw->dl, "DllMain"))) {
      raw->called_main = true;
      if (!main(reinterpret_cast<HINSTANCE>(handle), DLL_PROCESS_ATTACH, nullptr)) {
        dlclose(raw->dl);
        RemoveModule(raw);
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
      }
    }
  }
  return handle;
}
}  // namespace

const BYTE* ModuleResource(HMODULE module, uint16_t type, uint16_t id, DWORD* size) {
  *size = 0;
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Module* m = Live(module);
  if (!m) return nullptr;
  LoadResources(*m);
  auto it = m->res_index.find({type, id});
  if (it == m->res_index.end() || it->second.size == 0) return nullptr;
  *size = it->second.size;
  return reinterpret_cast<const BYTE*>(m->res_image.data()) + it->second.offset;
}

}  // namespace plat

WINBASEAPI HMODULE LoadLibraryExW(LPCWSTR name, HANDLE reserved, DWORD flags) {
  if (reserved) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return plat::Load(name, flags);
}

WINBASEAPI HMODULE LoadLibraryW(LPCWSTR name) { return plat::Load(name, 0); }

WINBASEAPI HMODULE LoadLibraryA(LPCSTR name) {
  if (!name) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::u16string wide = plat::ToUtf16(name);
  return plat::Load(wide.c_str(), 0);
}

WINBASEAPI FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  std::lock_guard<std::recursive_mutex> lock(plat::g_mu);
  plat::Module* m = plat::Live(module);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!name || IS_INTRESOURCE(name)) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (m->exports) {
    for (const PlatExport* e = m->exports; e->name; ++e)
      if (strcmp(e->name, name) == 0) return e->proc;
  } else if (m->dl) {
    if (void* p = dlsym(m->dl, name)) return reinterpret_cast<FARPROC>(p);
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

WINBASEAPI BOOL FreeLibrary(HMODULE module) {
  std::lock_guard<std::recursive_mutex> lock(plat::g_mu);
  plat::Module* m = plat::Live(module);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (m == &plat::Program()) return TRUE;
  if (--m->refs > 0) return TRUE;
  if (m->called_main)
    if (auto main = reinterpret_cast<PDLL_MAIN>(dlsym(m->dl, "DllMain")))
      main(reinterpret_cast<HINSTANCE>(module), DLL_PROCESS_DETACH, nullptr);
  if (m->dl) plat::ReleaseImage(m->dl, m->dev, m->ino, m->host_path);
  plat::RemoveModule(m);
  return TRUE;
}

WINBASEAPI const char* PlatProgramFile() {
  std::lock_guard<std::recursive_mutex> lock(plat::g_mu);
  return plat::Program().host_path.c_str();  // set once, when the program's module is made
}

WINBASEAPI DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  std::u16string path;
  {
    std::lock_guard<std::recursive_mutex> lock(plat::g_mu);
    plat::Module* m = module ? plat::Live(module) : &plat::Program();
    if (!m) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    if (m == &plat::Program()) {
      if (!plat::g_program_path.empty()) {
        path = plat::g_program_path;
      } else {
        std::string exe = m->host_path.substr(m->host_path.rfind('/') + 1);
        path = u"C:\\Program Files\\zema\\" + plat::ToUtf16(exe);
      }
    } else {
      path = m->win_path;
    }
  }
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (path.size() >= size) {
    memcpy(buffer, path.data(), (size - 1) * sizeof(WCHAR));
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  memcpy(buffer, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
  return static_cast<DWORD>(path.size());
}

WINBASEAPI HMODULE GetModuleHandleW(LPCWSTR name) {
  if (!name) return reinterpret_cast<HMODULE>(plat::kProgramHandle);
  std::u16string dir;
  std::string file, base;
  plat::SplitName(name, dir, file, base);
  std::lock_guard<std::recursive_mutex> lock(plat::g_mu);
  if (plat::Module* m = plat::FindLoaded(plat::Lower(base))) return plat::HandleOfModule(m);
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

WINBASEAPI int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size) {
  if (!buffer || size < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (size > 0) buffer[0] = 0;
  std::lock_guard<std::recursive_mutex> lock(plat::g_mu);
  plat::Module* m = instance ? plat::Live(reinterpret_cast<HMODULE>(instance)) : &plat::Program();
  if (!m) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
  }
  plat::LoadStrings(*m);
  const plat::Module::StringLine* span = plat::FindString(*m, id);
  if (span == nullptr || span->length == 0) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  const WCHAR* s = m->string_pool.data() + span->at;
  const size_t length = span->length;
  if (size == 0) {
    // The string stays in the module's table until the module is freed.
    memcpy(buffer, &s, sizeof s);
    return static_cast<int>(length);
  }
  size_t n = length < static_cast<size_t>(size) ? length : static_cast<size_t>(size) - 1;
  memcpy(buffer, s, n * sizeof(WCHAR));
  buffer[n] = 0;
  return static_cast<int>(n);
}

WINBASEAPI void PlatSetLibraryPath(const char* dirs) {
  {
    std::lock_guard<std::recursive_mutex> lock(plat::g_mu);
    plat::g_search_set = dirs != nullptr;
    plat::g_search = dirs ? dirs : "";
  }
  // A load by name may find another library now.
  plat::ProcessStateChanged();
}

WINBASEAPI BOOL PlatRegisterModule(const WCHAR* name, const PlatExport* exports) {
  if (!name || !name[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string dir;
  std::string file, base;
  plat::SplitName(name, dir, file, base);
  {
    std::lock_guard<std::recursive_mutex> lock(plat::g_mu);
    plat::RegisterBuiltIns();
    if (exports) plat::Doubles()[plat::Lower(base)] = exports;
    else plat::Doubles().erase(plat::Lower(base));
  }
  // A load of that name finds the module now, or no longer.
  plat::ProcessStateChanged();
  return TRUE;
}

WINBASEAPI void PlatSetProgramPath(const WCHAR* win_path) {
  std::lock_guard<std::recursive_mutex> lock(plat::g_mu);
  plat::g_program_path = win_path ? win_path : u"";
}
