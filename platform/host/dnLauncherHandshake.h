#pragma once
// The key-store values through which a launcher learns that the host it started is up: the
// plug-in writes the host main window's handle ("CADMAINWND", decimal text) at each drawing
// load, and "COMMAND" when the main window was asked for. Each is written as 50 bytes, the text
// followed by zero bytes. When the host fails to load the plug-in that an auto-load entry
// names, it answers in the plug-in's stead (HostPlugins.cpp): first "LOADFAILURE", the decimal
// handle, a blank and the cause in the host's fixed words (a launcher that reads it knows the
// load failed and the teacher was told in the host's window), then the handle as "CADMAINWND",
// which is all that a launcher of an earlier version reads. A launcher resets "LOADFAILURE" to
// an empty text with the others.

constexpr const char* kHandshakeKey = "Software\\Orvelle";
constexpr const char* kHandshakeMainWindow = "CADMAINWND";
constexpr const char* kHandshakeCommand = "COMMAND";
constexpr const char* kHandshakeLoadFailure = "LOADFAILURE";
constexpr int kHandshakeByteCount = 50;
