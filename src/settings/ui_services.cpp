// Non-window services of the sheets that every library shares
// (ui_services.h): the change action of a control.
#include "settings/ui_services.h"

#include "settings/geo.h"
#include "settings/item_store.h"
#include "settings/modules.h"

void PageRunChangeAction(DriverContext* ctx, LONG code) {
  if (ctx == nullptr) return;
  switch (code) {
    case 1:
    case 3:
    case 4:
      ItemSyncPaperSettings(ctx, static_cast<int>(code));
      return;
    case 2:
      CtxSetRefreshFlags(ctx, 0x10000000);
      return;
    default:
      // The command word of code 0 has all ones in its high half; the
      // modules take the low 16 bits.
      ModSendCommand(ctx, static_cast<WORD>(code == 0 ? 0xFFFF0000u : static_cast<DWORD>(code)));
      return;
  }
}
