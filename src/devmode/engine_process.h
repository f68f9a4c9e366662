// The engine's process state as each library's DllMain sets it up and gives
// it back: the context cache and its locks at attach; at detach the parked
// contexts, the data images, the context template, the handle table, the
// locks and the mutex handle.
#pragma once

// An empty context cache and its locks.
void EngineProcessAttach();
// Gives back what the process's handles left behind. The parked contexts go
// first, since destroying one may still read its image; the data images, the
// context template and the handle table follow once no context is left; the
// locks and the mutex handle go last.
void EngineProcessDetach();
