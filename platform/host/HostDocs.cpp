// Documents: the document manager, opening and closing drawings.

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "platform/host/HostInternal.h"
#include "platform/host/dnrxEntry.h"

namespace HostImpl {
namespace {

// Compares addresses and does not read through doc, so it can be asked about a pointer whose
// document may already be gone. Code here calls it again after reactors or plugins have run, since
// they may close documents.
bool isOpen(const DnApDocument* doc) {
    State* s = state();
    if (!s || !doc)
        return false;
    for (auto& d : s->documents)
        if (d.get() == doc)
            return true;
    return false;
}

// Walks a snapshot of the documents taken at construction, so opening or closing one during the
// walk does not disturb the position. Documents opened later are not visited, and the constructor
// and step pass over those closed by then.
class DocIterator : public DnApDocumentIterator {
public:
    DocIterator() {
        if (State* s = state())
            for (auto& d : s->documents)
                mDocs.push_back(d.get());
        skipClosed();
    }
    bool done() const override { return mPos >= mDocs.size(); }
    void step() override {
        if (mPos < mDocs.size())
            ++mPos;
        skipClosed();
    }
    DnApDocument* document() const override { return done() ? nullptr : mDocs[mPos]; }

private:
    void skipClosed() {
        while (mPos < mDocs.size() && !isOpen(mDocs[mPos]))
            ++mPos;
    }
    std::vector<Document*> mDocs;
    size_t mPos = 0;
};

// Reactors hear documentBecameCurrent only on a real change, but documentActivated whenever
// activate is set. Openers rely on this by calling twice, first without and then with activation.
void makeCurrent(Document* doc, bool activate) {
    State* s = state();
    if (!s)
        return;
    bool changed = s->current != doc;
    // Set before the reactors run, so one that asks for the current document already gets the new
    // one.
    s->current = doc;
    if (changed) {
        s->display.highlighted.clear();
        forEachDocReactor([&](DnApDocManagerReactor* r) { r->documentBecameCurrent(doc); });
    }
    // A reactor called just above may have closed doc, so it is looked up again before being
    // announced as activated.
    if (activate && isOpen(doc))
        forEachDocReactor([&](DnApDocManagerReactor* r) { r->documentActivated(doc); });
}

// Has no data of its own: documents, reactors, frames and resource handles all live in state().
// Pointers from callers are checked with isOpen before being cast to Document.
class DocManager : public DnApDocManager {
public:
    DnApDocument* curDocument() const override {
        return callOnMain([] { return static_cast<DnApDocument*>(currentDocument()); });
    }
    DnApDocument* mdiActiveDocument() const override { return curDocument(); }
    int documentCount() const override {
        State* s = state();
        return s ? int(s->documents.size()) : 0;
    }
    DnApDocumentIterator* newDocumentIterator() override { return new DocIterator(); }
    bool setCurDocument(DnApDocument* doc, DnApDocLockMode mode, bool activate) override {
        if (!isOpen(doc))
            return false;
        Document* d = static_cast<Document*>(doc);
        makeCurrent(d, activate);
        // The lock comes after the switch, whose reactors may close the document; lockDocument
        // checks for that again.
        if (mode != kDnNotLocked)
            lockDocument(d, mode);
        return true;
    }
    bool activateDocument(DnApDocument* doc) override {
        if (!isOpen(doc))
            return false;
        makeCurrent(static_cast<Document*>(doc), true);
        return true;
    }
    bool appContextOpenDocument(const char* fileName) override {
        State* s = state();
        if (!s || !fileName || !*fileName)
            return false;
        std::string path = fileName;
        if (inDocumentCommand()) {
            // While a document command runs, the open is queued and true means only that it was
            // accepted. The lambda holds its own copy of the path, as the caller's buffer may not
            // last that long.
            s->deferred.push_back([path] { openDocument(path); });
            return true;
        }
        return openDocument(path);
    }
    bool closeDocument(DnApDocument* doc) override {
        State* s = state();
        if (!s || !isOpen(doc))
            return false;
        Document* d = static_cast<Document*>(doc);
        // Only the current document's close has to wait for the running command; another document
        // is closed at once.
        if (inDocumentCommand() && d == s->current) {
            s->deferred.push_back([d] {
                // The document may have been closed between queueing and running, so the pointer
                // is checked before use.
                if (isOpen(d))
                    HostImpl::closeDocument(d);
            });
            return true;
        }
        return HostImpl::closeDocument(d);
    }
    void executeInApplicationContext(void (*function)(void*), void* data) override {
        if (!function)
            return;
        State* s = state();
        if (!s)
            return;
        // Run as a session frame, so the function may open and close documents.
        Frame f;
        f.name = "*application*";
        f.session = true;
        s->frames.push_back(f);
        function(data);
        // The function may have ended the session, so the state is fetched again before the frame
        // is popped.
        s = state();
        if (s && !s->frames.empty())
            s->frames.pop_back();
    }
    bool isApplicationContext() const override { return !inDocumentCommand(); }

    // Locks nest by count. The first sets the mode and a later kDnWrite raises it, while other
    // modes leave it alone. After a non-write lock, a write lock and one unlock, the count is 1
    // and the mode is still kDnWrite.
    bool lockDocument(DnApDocument* doc, DnApDocLockMode mode) override {
        if (!onMainThread())
            return callOnMain([&] { return lockDocument(doc, mode); });
        if (!isOpen(doc) || mode == kDnNotLocked)
            return false;
        Document* d = static_cast<Document*>(doc);
        if (d->mLocks == 0 || mode == kDnWrite)
            d->mMode = mode;
        ++d->mLocks;
        return true;
    }
    bool unlockDocument(DnApDocument* doc) override {
        if (!onMainThread())
            return callOnMain([&] { return unlockDocument(doc); });
        if (!isOpen(doc))
            return false;
        Document* d = static_cast<Document*>(doc);
        if (d->mLocks <= 0)
            return false;
        // The mode resets only when the last lock goes; an unlock without a matching lock is
        // refused above, so the count can't drop below zero.
        if (--d->mLocks == 0)
            d->mMode = kDnNotLocked;
        return true;
    }

    // Handles form a stack whose top is the current one, so each push needs its own pop to bring
    // the previous handle back.
    bool pushResourceHandle(void* module) override {
        State* s = state();
        if (!s)
            return false;
        s->resourceStack.push_back(module);
        return true;
    }
    bool popResourceHandle() override {
        State* s = state();
        if (!s || s->resourceStack.empty())
            return false;
        s->resourceStack.pop_back();
        return true;
    }
    void* curResourceHandle() const override {
        State* s = state();
        return s && !s->resourceStack.empty() ? s->resourceStack.back() : nullptr;
    }

    void addReactor(DnApDocManagerReactor* r) override {
        State* s = state();
        if (!s || !r)
            return;
        // A reactor is registered once however often it is added, so one removal is enough.
        if (std::find(s->docReactors.begin(), s->docReactors.end(), r) == s->docReactors.end())
            s->docReactors.push_back(r);
    }
    void removeReactor(DnApDocManagerReactor* r) override {
        if (State* s = state())
            std::erase(s->docReactors, r);
    }
};

DocManager gDocManager;

// The document joins the list before the reactors are told, so isOpen already holds for it when
// they run.
void addDocument(std::unique_ptr<Document> doc) {
    State* s = state();
    Document* d = doc.get();
    s->documents.push_back(std::move(doc));
    forEachDocReactor([&](DnApDocManagerReactor* r) { r->documentCreated(d); });
}

} // namespace

Document* currentDocument() {
    State* s = state();
    return s ? s->current : nullptr;
}

// Works on a copy because an entry point may load or unload plugins and so change the list. Each
// plugin is looked up by handle just before its call, so one unloaded meanwhile is skipped, and
// one loaded meanwhile does not get this message.
void sendToPlugins(int message, void* packet) {
    State* s = state();
    if (!s)
        return;
    std::vector<Plugin> copy = s->plugins;
    for (auto& p : copy) {
        State* now = state();
        if (!now)
            return;
        bool still = std::any_of(now->plugins.begin(), now->plugins.end(),
                                 [&](const Plugin& q) { return q.handle == p.handle; });
        if (still && p.entry)
            p.entry(message, packet);
    }
}

// Reads the drawing fully before a Document exists, so a failed read adds nothing to the list.
// beginDwgOpen has been sent by then, but endDwgOpen follows only on success.
bool openDocument(const std::string& fileName) {
    State* s = state();
    if (!s)
        return false;
    QFileInfo fi(PathText(fileName));
    std::string path = PathBytes(QDir::cleanPath(fi.absoluteFilePath()));
    forEachEditorReactor([&](DnEditorReactor* r) { r->beginDwgOpen(path.c_str()); });
    auto db = std::make_unique<DnDbDatabase>(false, false);
    Dn::ErrorStatus es = db->readDxfFile(path.c_str());
    s = state();
    if (!s)
        return false;
    if (es != Dn::eOk) {
        std::string why = db->lastError().empty() ? Dn::errorStatusText(es) : db->lastError();
        print(DnHost::fill("Cannot open the drawing \"%1\": %2\n", {path, why}),
              DnHost::word("Cannot open the drawing \"%1\": %2",
                           {path, DnHost::word(Dn::errorStatusText(es))}) +
                  "\n");
        return false;
    }
    auto doc = std::make_unique<Document>(path, std::move(db));
    Document* d = doc.get();
    addDocument(std::move(doc));
    // Made current without activation first, so the endDwgOpen reactors and the plugins' load
    // handlers find it as the current document. Activation follows once they are done, if it is
    // still open.
    makeCurrent(d, false);
    forEachEditorReactor([&](DnEditorReactor* r) { r->endDwgOpen(d->fileName(), d->database()); });
    sendToPlugins(DnRx::kLoadDwgMsg, d);
    if (state() && isOpen(d))
        makeCurrent(d, true);
    return true;
}

bool newUntitledDocument() {
    State* s = state();
    if (!s)
        return false;
    auto db = std::make_unique<DnDbDatabase>(true, false);
    // The counter rises with each untitled drawing and is not lowered on close, so a count of 2
    // gives "Drawing3.dxf" even if the earlier ones are gone.
    std::string name = "Drawing" + std::to_string(++s->untitledCount) + ".dxf";
    auto doc = std::make_unique<Document>(name, std::move(db));
    // Set before addDocument, so documentCreated reactors already see the flag.
    doc->mUntitled = true;
    Document* d = doc.get();
    addDocument(std::move(doc));
    makeCurrent(d, false);
    forEachEditorReactor([&](DnEditorReactor* r) { r->endDwgOpen(d->fileName(), d->database()); });
    sendToPlugins(DnRx::kLoadDwgMsg, d);
    if (state() && isOpen(d))
        makeCurrent(d, true);
    return true;
}

// Announces the close while the document is still whole and listed, then drops references to its
// database, and only then takes it out of the list.
bool closeDocument(Document* d) {
    State* s = state();
    if (!s || !isOpen(d))
        return false;
    forEachEditorReactor([&](DnEditorReactor* r) { r->docCloseWillStart(d->database()); });
    forEachDocReactor([&](DnApDocManagerReactor* r) { r->documentToBeDestroyed(d); });
    sendToPlugins(DnRx::kUnloadDwgMsg, d);
    s = state();
    // A handler may have closed the document itself, which counts as success; false means the
    // session has ended.
    if (!s || !isOpen(d))
        return s != nullptr;
    forgetDatabase(d->database());
    std::unique_ptr<Document> owned;
    for (auto it = s->documents.begin(); it != s->documents.end(); ++it)
        if (it->get() == d) {
            // Taking ownership keeps the document alive until this function returns, after its
            // successor has been made current.
            owned = std::move(*it);
            s->documents.erase(it);
            break;
        }
    if (s->current == d) {
        s->current = nullptr;
        s->display.highlighted.clear();
        // The most recently added remaining document takes over: closing C in A, B, C makes B
        // current. With none left, current stays null and no documentBecameCurrent is sent.
        if (!s->documents.empty())
            makeCurrent(s->documents.back().get(), true);
    }
    return true;
}

// Must run while the database still exists, since ids are matched by their database. Selections
// lose the matching ids but keep their keys, even when left empty.
void forgetDatabase(DnDbDatabase* db) {
    State* s = state();
    if (!s || !db)
        return;
    for (auto it = s->names.begin(); it != s->names.end();) {
        if (it->second.database() == db) {
            // names and nameOf mirror each other, so both entries go together; nameOf comes first
            // because its key is read from the entry erased next.
            s->nameOf.erase(it->second);
            it = s->names.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [key, ids] : s->selections)
        std::erase_if(ids, [&](const DnDbObjectId& id) { return id.database() == db; });
}

} // namespace HostImpl

// Null whenever there is no host state, although the manager object itself is static, so callers
// must check the result.
DnApDocManager* dnDocManagerPtr() {
    return HostImpl::state() ? &HostImpl::gDocManager : nullptr;
}
