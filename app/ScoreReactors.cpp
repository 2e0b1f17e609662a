/*
 * Reacts to the host's command, drawing and document events. Opened sample drawings are tracked in
 * two places that must agree: a chain of file nodes in a context slot, and an open flag with a
 * count on each sample rule. NoteSampleDrawingOpened adds to both, and docCloseWillStart takes
 * away from both when the last instance closes. The other handlers switch the main palette's busy
 * state, hold SAVETIME at 0 and show the rule hint.
 */
#include "app/ScoreReactors.h"

#include "commands/GuideCommands.h"
#include "commands/PanelCommands.h"
#include "core/ArgumentPaths.h"
#include "core/HostInterface.h"
#include "core/HostUtils.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreUtils.h"
#include "platform/db/DnDbDatabase.h"
#include "platform/db/DnResBuf.h"
#include "rules/RuleTrees.h"
#include "rules/VkScoreSampleRule.h"

#include <strings.h>

namespace {

bool gRuleHintPending = true;

// The file node of that name in the chain of opened sample drawings.
FileNamePathObject* FindOpenedFile(PathObjectBase* chain, const HrString& name) {
    // The chain may hold nodes of other kinds; the cast below is valid only after the kind has
    // been checked.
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
        // setNext hands back the old successor. The target is cut off first, so deleting it can't
        // reach the rest of the chain. With A, B, C and target B, rest is C and A is linked to C;
        // with target A, the slot itself is set to B. A target that isn't in the chain changes
        // nothing.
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

// A command can finish in three ways, and each of the handlers below clears the busy state.
// Without one of them the palette would stay busy after such a command.
void OrvelleCommandReactor::commandWillStart(const char*) {
    ModuleResourceGuard guard;
    SetMainPaletteBusy(true);
}

void OrvelleCommandReactor::commandEnded(const char*) {
    ModuleResourceGuard guard;
    SetMainPaletteBusy(false);
}

void OrvelleCommandReactor::commandCancelled(const char*) {
    ModuleResourceGuard guard;
    SetMainPaletteBusy(false);
}

void OrvelleCommandReactor::commandFailed(const char*) {
    ModuleResourceGuard guard;
    SetMainPaletteBusy(false);
}

void OrvelleCommandReactor::beginDwgOpen(const char*) {
    ModuleResourceGuard guard;
}

void OrvelleCommandReactor::endDwgOpen(const char* fileName, DnDbDatabase*) {
    ModuleResourceGuard guard;
    if (fileName && *fileName)
        NoteSampleDrawingOpened(HrString(fileName));
}

// Drawings that were open before the reactor began to listen go through the same counting as newly
// opened ones. Each call adds to the counts again, so it must not be repeated for the same open
// drawings.
void OrvelleCommandReactor::noteOpenSampleDrawings() {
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
    // The iterator belongs to the caller and is released here.
    delete it;
}

// The node and the flag are set once per drawing, the count once per instance. Starting from 0, a
// first open adds the node, sets the flag and makes the count 1; a second only makes it 2. The
// first close brings it to 1 and stops there, and the next reaches 0 and clears flag and node.
void NoteSampleDrawingOpened(const HrString& name) {
    ScoreAppContext* context = ScoreAppContext::get();
    if (!context)
        return;
    VkScoreSampleRule* sample = context->rules()->findSample(name);
    if (!sample || !IsDrawingOpen(name))
        return;
    PathObjectBase** slot = context->openedSampleFiles();
    if (!FindOpenedFile(*slot, name)) {
        auto* node = new FileNamePathObject;
        node->setFileName(name);
        // This call gets the slot itself and may change it, so *slot is tested only afterwards.
        // The new node then belongs to the chain until UnlinkAndDelete frees it.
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

void OrvelleCommandReactor::docCloseWillStart(DnDbDatabase* database) {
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
    VkScoreSampleRule* sample = context->rules()->findSample(name);
    if (!sample)
        return;
    sample->decrementOpenCount();
    // Another instance of the drawing is still open, so the flag and the node stay.
    if (sample->openCount() > 0)
        return;
    sample->setOpen(false);
    OnlyUpdateUI();
    UnlinkAndDelete(slot, node);
}

// If the user sets SAVETIME to 10, the host reports the change and 0 is written back. A failed
// change left the value alone and needs no answer. The name is compared without regard to case.
void OrvelleCommandReactor::sysVarChanged(const char* name, bool success) {
    ModuleResourceGuard guard;
    if (!isActive() || !success || !name || strcasecmp(name, "SAVETIME") != 0)
        return;
    DnResBuf zero;
    zero.restype = kDnRtShort;
    zero.resval.rint = 0;
    SetSysVarQuietly("SAVETIME", &zero);
}

void OrvelleDocumentReactor::documentCreated(DnApDocument*) {
    ModuleResourceGuard guard;
}

void OrvelleDocumentReactor::documentToBeDestroyed(DnApDocument*) {
    ModuleResourceGuard guard;
}

void OrvelleDocumentReactor::documentActivated(DnApDocument*) {
    ScoreAppContext* context = ScoreAppContext::get();
    VkScoreSampleRule* sample = context ? context->rules()->currentSample() : nullptr;
    if (!sample || !sample->isOpen() || !gRuleHintPending)
        return;
    // Cleared before the hint is shown, so an activation that happens during the hint can't show
    // it again. If no open sample is current, the method returns earlier and the hint stays
    // pending for a later activation.
    gRuleHintPending = false;
    ShowRuleGuideHint();
}
