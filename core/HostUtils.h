#pragma once
// Small helpers that go through the host.
#include "core/HrString.h"

struct DnResBuf;
class QMenu;

// Sets a host system variable without the command reactor handling the change;
// true when the host answered success.
bool SetSysVarQuietly(const char* name, const DnResBuf* value);
// Greys the entry whose action data holds the command identifier; nothing for a
// null menu.
void DisableMenuItem(QMenu* menu, int commandId);
// True when a document open in the host has that file name.
bool IsDrawingOpen(const HrString& fileName);
