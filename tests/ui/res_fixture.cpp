// The language resource libraries in a test printer's driver folder.
#include "ui/res_fixture.h"

#include <vector>

#include "settings/item_ids.h"
#include "settings/res_strings.h"
#include "support/test_root.h"
#include "win/files.h"
#include "win/kernel.h"

namespace {
// Puts resource libraries from the build into the driver folder of the test printer and loads
// strings through them. SetUp runs the base fixture first, installs the four libraries and then
// selects language 1. UseLanguage and Expanded both work on the shared ctx_, so a language chosen
// by one applies to the other.
const std::u16string kDriverDir = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\";

bool PutDriverFile(const std::string& name, const std::string& bytes) {
  // Widens byte by byte, so names must be plain ASCII.
  std::u16string path = kDriverDir + std::u16string(name.begin(), name.end());
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
  return ok && written == bytes.size();
}
}  // namespace

bool InstallResourceLibrary(const std::string& name) {
  const std::string so = zematest::ReadText(zematest::LibDir() + "/" + name + ".so");
  const std::string strings = zematest::ReadText(zematest::LibDir() + "/" + name + ".strings");
  // An empty library read fails the install; an empty strings read only skips that file.
  return !so.empty() && PutDriverFile(name + ".so", so) && (strings.empty() || PutDriverFile(name + ".strings", strings));
}

bool InstallStringsLibrary(const std::string& name, const std::string& strings) {
  return PutDriverFile(name + ".strings", strings);
}

void ResourcePrinterTest::SetUp() {
  ModelPrinterTest::SetUp();
  // A failed copy returns from SetUp here, before any language is selected.
  for (const char* lib : {"ZEMAUIUS", "ZEMAUIGM", "ZEMAUIJP", "ZEMACIXX"}) ASSERT_TRUE(InstallResourceLibrary(lib)) << lib;
  UseLanguage(1);
}

void ResourcePrinterTest::UseLanguage(LONG index) {
  ResFreeDlls(ctx_);
  ItemSetById(ctx_, ItemId::zdmLanguageID, index);
}

std::u16string ResourcePrinterTest::Expanded(UINT id, int chars) {
  // Eight guard cells follow the capacity: with chars 24, cells 24 to 31 must stay '#'.
  std::vector<WCHAR> buf(static_cast<size_t>(chars) + 8, u'#');
  EXPECT_EQ(ResLoadString(ctx_, id, buf.data(), chars, 1), 0);
  // Nothing past the caller's capacity is touched.
  for (size_t i = static_cast<size_t>(chars); i < buf.size(); ++i) EXPECT_EQ(buf[i], u'#') << id;
  return std::u16string(buf.data());
}
