/*
 * Offers small operations on host state: setting a variable while the command reactor is off,
 * disabling menu entries, and searching the open documents for a file.
 */
#include "core/HostUtils.h"

#include "core/FileUtils.h"
#include "core/HostInterface.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreUtils.h"
#include "platform/db/DnResBuf.h"
#include "platform/host/DnApDocManager.h"
#include "platform/host/dned.h"

#include <QAction>
#include <QMenu>

bool SetSysVarQuietly(const char* name, const DnResBuf* value) {
    ScoreAppContext* context = ScoreAppContext::get();
    ScoreCommandReactor* reactor = context ? context->commandReactor() : nullptr;
    // Nothing is set without a reactor; WriteSaveTime then falls back to the plain call.
    if (!reactor)
        return false;
    if (reactor->isActive())
        reactor->setActive(false);
    int result = kDnRtError;
    // The catch turns an exception into an error result, so control still reaches the call that
    // switches the reactor on.
    try {
        result = dnedSetVar(name, value);
    } catch (...) {
        result = kDnRtError;
    }
    reactor->setActive(true);
    return result == kDnRtNorm;
}

void DisableMenuItem(QMenu* menu, int commandId) {
    if (!menu)
        return;
    for (QAction* action : menu->actions())
        if (action->data().isValid() && action->data().toInt() == commandId)
            action->setEnabled(false);
}

bool IsDrawingOpen(const HrString& fileName) {
    ModuleResourceGuard guard;
    DnApDocManager* manager = dnDocManagerPtr();
    if (!manager)
        return false;
    DnApDocumentIterator* it = manager->newDocumentIterator();
    if (!it)
        return false;
    bool found = false;
    HrString canonical = CanonicalFileName(fileName);
    for (; !it->done() && !found; it->step()) {
        DnApDocument* doc = it->document();
        // The plain name is tried first, then the canonical forms, so two spellings with one
        // canonical name match.
        found = doc && (IsSameString(HrString(doc->fileName()), fileName) ||
                        IsSameString(CanonicalFileName(HrString(doc->fileName())), canonical));
    }
    // The iterator belongs to the caller and must be deleted after the loop.
    delete it;
    return found;
}
