#pragma once

// The editor service ("DnEditor") and its reactors. Notifications arrive on the host's main
// thread, one at a time, also while a command runs (for the commands it runs itself).

#include "platform/db/DnRxObject.h"

class DnDbDatabase;

class DnRxEventReactor : public DnRxObject {
public:
    ~DnRxEventReactor() override = default;
};

class DnEditorReactor : public DnRxEventReactor {
public:
    ~DnEditorReactor() override = default;

    // For every command the host runs: its own, the plug-ins', and nested ones
    // (a command run by a command through the host). Exactly one of ended, cancelled or
    // failed follows each will-start.
    virtual void commandWillStart(const char* cmdName) {}
    virtual void commandEnded(const char* cmdName) {}
    virtual void commandCancelled(const char* cmdName) {}
    virtual void commandFailed(const char* cmdName) {}

    // A drawing file is being opened as a document; ended follows only on success, when the
    // document is in the document list (db is its database).
    virtual void beginDwgOpen(const char* fileName) {}
    virtual void endDwgOpen(const char* fileName, DnDbDatabase* db) {}

    // After every write of a system variable, also a refused one (success false).
    virtual void sysVarChanged(const char* varName, bool success) {}

    // A document is about to close; db is its database.
    virtual void docCloseWillStart(DnDbDatabase* db) {}
};

// The second generation of the editor reactor; it adds nothing the host sends.
class DnEditorReactor2 : public DnEditorReactor {
public:
    ~DnEditorReactor2() override = default;
};

class DnEditor : public DnRxObject {
public:
    // The reactor is not owned. Adding one twice adds it once. Removing during a
    // notification is safe; the removed reactor gets no further notification.
    virtual void addReactor(DnEditorReactor* reactor) = 0;
    virtual void removeReactor(DnEditorReactor* reactor) = 0;
};
