#include "core/ScoreReactors.h"

#include "commands/GuideCommands.h"
#include "commands/PanelCommands.h"
#include "core/ArgumentPaths.h"
#include "core/ContextReactors.h"
#include "core/HostInterface.h"
#include "core/HostUtils.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreUtils.h"
#include "platform/db/DnDbDatabase.h"
#include "platform/db/DnResBuf.h"
#include "rules/VkScoreSampleRule.h"

#include <strings.h>

namespace {

bool gRuleHintPending = true;

// The file node of that name in the chain of opened sample drawings.
FileNamePathObject* FindOpenedFile(PathObjectBase* chain, const HrString& name) {
    for (PathObjectBase* node = chain; node; node = node->next()) {
        if (node->kind() != PathKind_FileName)
            continue;
        auto* file = static_cast<FileNamePathObject*>(node);
        if (IsSameString(file->fileName(), name))
            return file;
    }
    return nullptr;
}

// Unlinks one node from the chain in the slot and deletes it alone.
void UnlinkAndDelete(PathObjectBase** slot, PathObjectBase* target) {
    PathObjectBase* previous = nullptr;
    for (PathObjectBase* node = *slot; node; previous = node, node = node->next()) {
        if (node != target)
            continue;
        PathObjectBase* rest = node->setNext(nullptr);
        if (previous)
            previous->setNext(rest);
        else
            *slot = rest;
        delete node;
        return;
    }
}

} // namespace

bool RuleHintPending() {
    return gRuleHintPending;
}
void SetRuleHintPending(bool pending) {
    gRuleHintPending = pending;
}

void ScoreCommandReactor::onCommandWillStart(const char*) {
    ModuleResourceGuard guard;
    SetMainPaletteBusy(true);
}

void ScoreCommandReactor::onCommandEnded(const char*) {
    ModuleResourceGuard guard;
    SetMainPaletteBusy(false);
}

void ScoreCommandReactor::onCommandCancelled(const char*) {
    ModuleResourceGuard guard;
    SetMainPaletteBusy(false);
}

void ScoreCommandReactor::onCommandFailed(const char*) {
    ModuleResourceGuard guard;
    SetMainPaletteBusy(false);
}

void ScoreCommandReactor::onDrawingOpenBegin(const char*) {
    ModuleResourceGuard guard;
}

void ScoreCommandReactor::onDrawingOpenEnded(const char* fileName) {
    ModuleResourceGuard guard;
    if (fileName && *fileName)
        NoteSampleDrawingOpened(HrString(fileName));
}

void NoteOpenSampleDrawings() {
    ModuleResourceGuard guard;
    DnApDocManager* manager = dnDocManagerPtr();
    DnApDocumentIterator* it = manager ? manager->newDocumentIterator() : nullptr;
    if (!it)
        return;
    for (; !it->done(); it->step()) {
        DnApDocument* doc = it->document();
        if (doc && doc->fileName() && *doc->fileName())
            NoteSampleDrawingOpened(HrString(doc->fileName()));
    }
    delete it;
}

void NoteSampleDrawingOpened(const HrString& name) {
    ScoreAppContext* context = ScoreAppContext::get();
    if (!context)
        return;
    VkScoreSampleRule* sample = context->findSample(name);
    if (!sample || !IsDrawingOpen(name))
        return;
    PathObjectBase** slot = context->openedSampleFiles();
    if (!FindOpenedFile(*slot, name)) {
        auto* node = new FileNamePathObject;
        node->setFileName(name);
        RemovePathEndStep(slot);
        if (*slot)
            (*slot)->append(node);
        else
            *slot = node;
    }
    if (!sample->isOpen()) {
        sample->setOpen(true);
        OnlyUpdateUI();
    }
    sample->incrementOpenCount();
}

void ScoreCommandReactor::onDocCloseWillStart(DnDbDatabase* database) {
    ModuleResourceGuard guard;
    if (!database)
        return;
    ScoreAppContext* context = ScoreAppContext::get();
    if (!context)
        return;
    const std::string& fileName = database->fileName();
    if (fileName.empty())
        return;
    HrString name(fileName.c_str());
    if (!IsDrawingOpen(name))
        return;
    PathObjectBase** slot = context->openedSampleFiles();
    FileNamePathObject* node = FindOpenedFile(*slot, name);
    if (!node)
        return;
    VkScoreSampleRule* sample = context->findSample(name);
    if (!sample)
        return;
    sample->decrementOpenCount();
    if (sample->openCount() > 0)
        return;
    sample->setOpen(false);
    OnlyUpdateUI();
    UnlinkAndDelete(slot, node);
}

void ScoreCommandReactor::onSysVarChanged(const char* name, bool success) {
    ModuleResourceGuard guard;
    if (!mActive || !success || !name || strcasecmp(name, "SAVETIME") != 0)
        return;
    DnResBuf zero;
    zero.restype = kDnRtShort;
    zero.resval.rint = 0;
    SetSysVarQuietly("SAVETIME", &zero);
}

void ScoreDocumentReactor::documentCreated(DnApDocument*) {
    ModuleResourceGuard guard;
}

void ScoreDocumentReactor::documentToBeDestroyed(DnApDocument*) {
    ModuleResourceGuard guard;
}

void ScoreDocumentReactor::onDocumentActivated() {
    ScoreAppContext* context = ScoreAppContext::get();
    VkScoreSampleRule* sample = context ? context->currentSample() : nullptr;
    if (!sample || !sample->isOpen() || !gRuleHintPending)
        return;
    gRuleHintPending = false;
    ShowRuleGuideHint();
}

void AddContextReactors(ScoreAppContext* context) {
    if (DnApDocManager* manager = dnDocManagerPtr())
        manager->addReactor(context->documentReactor());
    if (DnEditor* editor = HostEditor())
        editor->addReactor(context->commandReactor());
}

void RemoveContextReactors(ScoreAppContext* context) {
    if (!context)
        return;
    if (DnApDocManager* manager = dnDocManagerPtr())
        manager->removeReactor(context->documentReactor());
    if (DnEditor* editor = HostEditor())
        editor->removeReactor(context->commandReactor());
}
