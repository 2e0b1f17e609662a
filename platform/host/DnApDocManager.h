#pragma once

// Documents: each open drawing is one document with its file name and database.

#include "platform/db/DnRxObject.h"

class DnDbDatabase;

enum DnApDocLockMode : int {
    kDnNotLocked = 0,
    kDnRead = 1,
    kDnWrite = 2,
};

class DnApDocument : public DnRxObject {
public:
    // Full path as opened ("/" separators); never null.
    virtual const char* fileName() const = 0;
    // The document owns its database; valid until the document closes.
    virtual DnDbDatabase* database() const = 0;
    virtual DnApDocLockMode lockMode() const = 0;
};

class DnApDocumentIterator {
public:
    virtual ~DnApDocumentIterator() = default;
    virtual bool done() const = 0;
    virtual void step() = 0;
    virtual DnApDocument* document() const = 0;
};

class DnApDocManagerReactor : public DnRxObject {
public:
    ~DnApDocManagerReactor() override = default;
    virtual void documentCreated(DnApDocument* doc) {}
    virtual void documentToBeDestroyed(DnApDocument* doc) {}
    virtual void documentBecameCurrent(DnApDocument* doc) {}
    // The document has become the active one (after an open, a switch or a close).
    virtual void documentActivated(DnApDocument* doc) {}
};

class DnApDocManager : public DnRxObject {
public:
    // Null when no document is open.
    virtual DnApDocument* curDocument() const = 0;
    virtual DnApDocument* mdiActiveDocument() const = 0;
    virtual int documentCount() const = 0;
    // In the order the documents were opened. The caller deletes the iterator. Documents
    // closed while it is alive are passed over.
    virtual DnApDocumentIterator* newDocumentIterator() = 0;

    // Makes the document current (and active when activate is true); false for a document
    // that is not open.
    virtual bool setCurDocument(DnApDocument* doc, DnApDocLockMode mode = kDnNotLocked,
                                bool activate = false) = 0;
    virtual bool activateDocument(DnApDocument* doc) = 0;

    // Opens a DXF drawing as a new document that becomes current and active. Reactors and
    // the drawing-loaded message to every plug-in follow. Called from a command that runs in
    // a document, the open happens when that command has ended (the result then says only
    // that it was accepted). False for an unreadable file, with a message on the command line.
    virtual bool appContextOpenDocument(const char* fileName) = 0;
    // Closes the document without saving. Called from a command that runs in that very
    // document, the close happens when the command has ended.
    virtual bool closeDocument(DnApDocument* doc) = 0;
    // Runs the function now, in the application context.
    virtual void executeInApplicationContext(void (*function)(void*), void* data) = 0;
    virtual bool isApplicationContext() const = 0;

    // Locks nest; each successful lock needs one unlock. False for a document that is not open.
    virtual bool lockDocument(DnApDocument* doc, DnApDocLockMode mode = kDnWrite) = 0;
    virtual bool unlockDocument(DnApDocument* doc) = 0;

    // The resource module: a stack of module handles; popping an empty stack does nothing.
    virtual bool pushResourceHandle(void* module) = 0;
    virtual bool popResourceHandle() = 0;
    virtual void* curResourceHandle() const = 0;

    // The reactor is not owned; adding twice adds once.
    virtual void addReactor(DnApDocManagerReactor* reactor) = 0;
    virtual void removeReactor(DnApDocManagerReactor* reactor) = 0;
};

// The host's document manager; null when the host is not initialised.
DnApDocManager* dnDocManagerPtr();
