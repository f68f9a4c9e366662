// The working memory of a command that touches a machine: the heap it
// grows into, backed by large pages where the system gives them on request.
#pragma once

namespace zemacli {

// Reserves the heap a command works in (a few megabytes, untouched until
// used) and asks the system to back it with large pages. A fresh process
// otherwise meets its working memory one small page at a time, and on a
// virtual machine each first touch of a page costs tens of microseconds; a
// large page costs one fault for 512 of them. Without large pages (a
// system that gives none, a sanitizer's allocator) it changes nothing.
void HeapOnLargePages();

}  // namespace zemacli
