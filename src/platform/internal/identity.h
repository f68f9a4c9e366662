// The identity a thread acts as, inside the stand-in OS: the registry
// (HKEY_CURRENT_USER), the spooler's write rights, profiles and AccessCheck
// all ask here. Nothing outside src/platform includes this header.
#pragma once

#include <memory>
#include <string>

namespace plat {

struct Identity {
  std::u16string user;
  bool admin = false;
  bool has_profile = true;
};

// The calling thread's identity: its impersonated one, else the process's.
std::shared_ptr<const Identity> CurrentIdentity();

// Identity behind a token handle (null when h is not a token).
std::shared_ptr<const Identity> TokenIdentity(void* h);

// Profile folder of an identity as a Windows path ("C:\Users\<user>"; the
// system profile for "SYSTEM").
std::u16string ProfilePath(const Identity& id);

}  // namespace plat
