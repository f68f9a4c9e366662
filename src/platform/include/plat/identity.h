// Test and tool controls of the stand-in OS's identities: who the process
// runs as, and tokens of other users to impersonate. Nothing in the
// deliverables calls these.
#pragma once

#include "win/types.h"

// Sets the process identity (the user every thread acts as until it
// impersonates): name, administrator or not, and whether the user has a
// profile folder (GetUserProfileDirectoryW fails without one). A null name
// returns to the machine configuration.
WINBASEAPI void PlatSetIdentity(const WCHAR* user, BOOL admin, BOOL has_profile);

// A new token for another user, to pass to SetThreadToken or
// ImpersonateLoggedOnUser; closed with CloseHandle. Null for an empty name.
WINBASEAPI HANDLE PlatCreateUserToken(const WCHAR* user, BOOL admin, BOOL has_profile);
