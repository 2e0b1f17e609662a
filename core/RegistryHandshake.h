#pragma once
// The key-store values through which the launcher learns that the host is up
// ("CADMAINWND") and that the main window was asked for ("COMMAND").

#include "platform/host/dnLauncherHandshake.h"

// Stores a REG_SZ value under HKEY_CURRENT_USER (currentUser) or
// HKEY_LOCAL_MACHINE, creating the key when it is missing. True when stored.
bool WriteRegistryString(bool currentUser, const char* key, const char* valueName,
                         const unsigned char* data, int byteCount);

// Formats text into a 50-byte buffer cleared to zero and stores all 50 bytes
// under the handshake key of the current user.
bool WriteHandshakeValue(const char* valueName, const char* text);
