#pragma once
// The key-store values through which a launcher learns that the host it started is up: the
// plug-in writes the host main window's handle ("CADMAINWND", decimal text) at each drawing
// load, and "COMMAND" when the main window was asked for. Each is written as 50 bytes, the text
// followed by zero bytes. The host itself writes the handle when it refuses the plug-in that an
// auto-load entry names (HostPlugins.cpp).

constexpr const char* kHandshakeKey = "Software\\Orvelle";
constexpr const char* kHandshakeMainWindow = "CADMAINWND";
constexpr const char* kHandshakeCommand = "COMMAND";
constexpr int kHandshakeByteCount = 50;
