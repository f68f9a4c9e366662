// Marks a deliverable's entry points. Everything else in a deliverable is
// hidden; the version script under exports/ lists the same names.
#pragma once

#define ZEMA_EXPORT extern "C" __attribute__((visibility("default")))
