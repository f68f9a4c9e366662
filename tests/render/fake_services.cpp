// Map-backed contexts behind render/gr_services.h for the graphics tests.
#include "fake_services.h"

#include <cstring>

// Simulates the settings engine with one shared settings object and a pair of maps per context.
// Creating a context copies the shared numbers into it, so later changes to the shared values
// reach only contexts made afterwards, while text sizes, paths and failure switches are read from
// the shared object at each call. Reset the settings before creating contexts, because the reset
// also clears the live count that create and release maintain.
struct DriverContext {
  std::map<WORD, LONG> values;
  std::map<WORD, std::string> texts;
  WCHAR iniPath[MAX_PATH] = u"C:\\Zema\\Data\\printer.ini";
};

namespace {
FakeSettings g_fake;
}  // namespace

FakeSettings& Fake() { return g_fake; }

void FakeReset() {
  g_fake = FakeSettings{};
  g_fake.values = {{7, 1},      {8, 9},      {12, 1},     {14, 600},  {15, 2},
                   {40, 7016},  {41, 4960},  {42, 6816},  {43, 4760}, {44, 100},
                   {45, 100},   {49, 6816},  {50, 4760},  {89, 100},  {90, 100},
                   {234, 1},    {209, 1}};
  // Sizes include the terminator, so a size of 9 holds at most 8 bytes of text.
  g_fake.textSizes = {{202, 9}, {203, 9},  {204, 17},  {206, 17},  {207, 9},
                      {208, 9}, {231, 65}, {1112, 129}, {1113, 193}, {1114, 33}};
}

LONG FakeItem(DriverContext* ctx, WORD id) {
  // Looking up with find keeps a read from inserting the item; an absent item and a stored 0 both
  // read as 0.
  auto it = ctx->values.find(id);
  return it == ctx->values.end() ? 0 : it->second;
}

std::string FakeText(DriverContext* ctx, WORD id) {
  auto it = ctx->texts.find(id);
  return it == ctx->texts.end() ? std::string() : it->second;
}

std::u16string FakeIniPath(DriverContext* ctx) { return ctx->iniPath; }

DriverContext* GrContextCreate(HANDLE printer) {
  // A refused creation returns before the count goes up, so it needs no matching release.
  if (g_fake.failCreate) return nullptr;
  auto* ctx = new DriverContext;
  ctx->values = g_fake.values;
  ++g_fake.liveContexts;
  return ctx;
}

void GrContextRelease(DriverContext* ctx) {
  if (!ctx) return;
  --g_fake.liveContexts;
  delete ctx;
}

BOOL GrMergeDevmode(DriverContext* ctx, const DEVMODEW* dm, DWORD maxBytes, DWORD flags) {
  // Refused merges are counted too, and the context's values stay as they were either way.
  ++g_fake.merges;
  g_fake.lastMergeFlags = flags;
  return g_fake.failMerge ? FALSE : TRUE;
}

LONG GrItemGet(DriverContext* ctx, WORD id) { return ctx ? FakeItem(ctx, id) : 0; }

BOOL GrItemSet(DriverContext* ctx, WORD id, LONG value) {
  if (!ctx) return FALSE;
  ctx->values[id] = value;
  return TRUE;
}

// The engine's bounded text store: up to the first terminator, never past
// bytes, cut to the field with room for the terminator.
BOOL GrItemSetText(DriverContext* ctx, WORD id, const void* text, DWORD bytes) {
  auto size = g_fake.textSizes.find(id);
  if (!ctx || !text || size == g_fake.textSizes.end()) return FALSE;
  const char* in = static_cast<const char*>(text);
  // With a size of 9 and ten letters, n stops at 8, since 8 + 1 < 9 fails. The bytes limit is
  // tested before in[n] is read, so unterminated input is fine.
  size_t n = 0;
  while (n < bytes && n + 1 < size->second && in[n]) ++n;
  ctx->texts[id] = std::string(in, n);
  return TRUE;
}

bool GrItemIsWideText(DriverContext* ctx, WORD id) { return false; }

BOOL GrItemCopy(DriverContext* from, DriverContext* to, WORD id) {
  if (!from || !to) return FALSE;
  // An item unset in the source overwrites the target's with 0 or an empty text.
  if (g_fake.textSizes.count(id)) to->texts[id] = FakeText(from, id);
  else to->values[id] = FakeItem(from, id);
  return TRUE;
}

WCHAR* GrContextIniPath(DriverContext* ctx, DWORD* capacityChars) {
  if (!ctx) return nullptr;
  if (capacityChars) *capacityChars = MAX_PATH;
  return ctx->iniPath;
}

const WCHAR* GrOutputLibraryName(DriverContext* ctx) {
  // The pointer refers to the shared string, so it must not be kept across a reset or a new
  // library name.
  return g_fake.outputLibrary.empty() ? nullptr : g_fake.outputLibrary.c_str();
}

void GrPaperSize(DriverContext* ctx, LONG* width, LONG* length) {
  *width = 2100;
  *length = 2970;
}

BOOL GrGetExecutablePath(WCHAR* buffer, DWORD chars) {
  if (g_fake.exePath.empty() || g_fake.exePath.size() >= chars) return FALSE;
  memcpy(buffer, g_fake.exePath.c_str(), (g_fake.exePath.size() + 1) * sizeof(WCHAR));
  return TRUE;
}

BOOL GrGetDriverPath(HANDLE printer, WCHAR* buffer, DWORD chars) {
  // Equality is refused to leave room for the terminator: the default 26-character path needs
  // chars of at least 27.
  if (g_fake.driverPath.empty() || g_fake.driverPath.size() >= chars) return FALSE;
  memcpy(buffer, g_fake.driverPath.c_str(), (g_fake.driverPath.size() + 1) * sizeof(WCHAR));
  return TRUE;
}

bool GrJobControlEnabled(DriverContext* ctx) { return g_fake.jobControl; }

void* GrFilterCatalogueLoad(const char* driverDir, DWORD* forceRaw) {
  *forceRaw = g_fake.filterForceRaw;
  return g_fake.filterCatalogue;
}

// The catalogue pointer is the test's own, so nothing is freed here.
void GrFilterCatalogueFree(void* catalogue) {}
void GrProcessStart() {}
void GrProcessEnd() {}
bool GrProcessEnding() { return false; }
