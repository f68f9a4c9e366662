// The devmode the job tests print with: the built-in model's settings for
// the test printer (the settings engine compiled into the test), with the
// page geometry of A4 at 600 dpi filled in, which the engine does not
// compute yet.
#include <cstring>

#include "job_printer.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/item_store.h"
#include "win/winspool.h"

namespace jobtest {

std::vector<uint8_t> MakeDevmode(const std::map<unsigned, long>& overrides) {
  std::vector<uint8_t> out;
  DriverContext* ctx = CtxCreateBasic(Printer(), Printer(), 0, 0x10000);
  if (!ctx) return out;
  // A4 at 600 dpi: paper 4960 x 7016 dots, 100 dots of margin each side.
  const std::map<unsigned, long> a4 = {{14, 600},   {40, 7016}, {41, 4960}, {42, 6816},
                                       {43, 4760},  {44, 100},  {45, 100},  {49, 6816},
                                       {50, 4760}};
  for (const auto& [id, v] : a4) ItemSetById(ctx, static_cast<WORD>(id), v);
  for (const auto& [id, v] : overrides) ItemSetById(ctx, static_cast<WORD>(id), v);
  const BYTE* dm = CtxGetDevmode(ctx);
  if (dm) out.assign(dm, dm + kDmTotalSize);
  // A public field the test sets is one the application asks for: marked
  // in dmFields, as the driver takes only marked public fields.
  const std::map<unsigned, DWORD> publicFields = {{7, DM_ORIENTATION}, {8, DM_PAPERSIZE},
                                                  {12, DM_COPIES},     {13, DM_DEFAULTSOURCE},
                                                  {14, DM_PRINTQUALITY}, {15, DM_COLOR}};
  if (!out.empty()) {
    DWORD fields = 0;
    memcpy(&fields, out.data() + kDmOffFields, sizeof(fields));
    for (const auto& [id, v] : overrides)
      if (auto f = publicFields.find(id); f != publicFields.end()) fields |= f->second;
    memcpy(out.data() + kDmOffFields, &fields, sizeof(fields));
  }
  CtxReleaseEx(ctx, kReleaseDestroy);
  return out;
}

void ExpireParkedContexts() { CtxCacheExpire(1); }

}  // namespace jobtest
