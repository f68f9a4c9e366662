// Machine configuration of the stand-in OS, read from <root>/config/platform.ini.
#include "plat/plat.h"

WINBASEAPI void PlatReloadConfig() {}
