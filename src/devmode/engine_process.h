// The engine's process state as each library's DllMain sets it up and gives
// it back: the context cache and its locks at attach; at detach the parked
// contexts, the data images, the context template, the handle table, the
// locks and the mutex handle. A library unloaded without its DllMain (a
// plain dlclose) gives the state back from its unload instead.
#pragma once

// An empty context cache and its locks.
void EngineProcessAttach();
// Gives back what the process's handles left behind. The parked contexts go
// first, since destroying one may still read its image; the data images, the
// context template and the handle table follow once no context is left; the
// locks and the mutex handle go last.
void EngineProcessDetach();

// True once the process has begun to end: this library's static objects are
// being destroyed. A library's unload asks it, so that only an unload
// while the process goes on (a plain dlclose) runs the detach work; at the
// process's end the state stays, as it does when DllMain is not called.
bool EngineProcessEnding();
