// Registers the built-in model's driver files, already in the driver folder
// of a machine (`zema setup` put them there), once more under another
// driver name whose help file names a display language. A printer added on
// that driver (`zema printer add NAME --driver DRIVER`) is set up in that
// language, which is how the default lists of every language are made on
// one machine.
//
//   gen_lang_driver ROOT DRIVER HELPFILE
#include <cstdio>
#include <string>

#include "fixture/model_fixture.h"
#include "plat/plat.h"

namespace {

std::u16string Wide(const char* s) {
  std::u16string out;
  for (; *s; ++s) out += static_cast<char16_t>(static_cast<unsigned char>(*s));  // ASCII names only
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: gen_lang_driver ROOT DRIVER HELPFILE\n");
    return 2;
  }
  if (!PlatInit(argv[1])) {
    fprintf(stderr, "gen_lang_driver: cannot use the root folder %s\n", argv[1]);
    return 1;
  }
  const std::u16string driver = Wide(argv[2]);
  const std::u16string help = Wide(argv[3]);
  std::string error;
  if (!FixRegisterModelDriver(driver.c_str(), help.c_str(), &error)) {
    fprintf(stderr, "gen_lang_driver: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
