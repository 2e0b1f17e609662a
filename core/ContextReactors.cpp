/*
 * Attaches the context's two reactors to the host's document manager and editor and detaches them
 * again, skipping whichever of the two the host does not provide.
 */
#include "core/ContextReactors.h"

#include "core/HostInterface.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreReactors.h"

void AddContextReactors(ScoreAppContext* context) {
    if (DnApDocManager* manager = dnDocManagerPtr())
        manager->addReactor(context->documentReactor());
    if (DnEditor* editor = HostEditor())
        editor->addReactor(context->commandReactor());
}

// Unlike AddContextReactors, this accepts a null context and then does nothing.
void RemoveContextReactors(ScoreAppContext* context) {
    if (!context)
        return;
    if (DnApDocManager* manager = dnDocManagerPtr())
        manager->removeReactor(context->documentReactor());
    if (DnEditor* editor = HostEditor())
        editor->removeReactor(context->commandReactor());
}

void NoteOpenSampleDrawings() {
    if (ScoreAppContext* context = ScoreAppContext::get())
        context->commandReactor()->noteOpenSampleDrawings();
}
