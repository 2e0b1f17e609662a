#pragma once
// The plug-in's two host reactors, members of the application context. What they do
// runs commands and shows the panel, so the composition makes them (app/ScoreReactors.h):
// the command reactor keeps the main panel busy while a host command runs, follows which
// sample drawings are open, and keeps the automatic save off; the document reactor shows
// the rule-creation hint once per module load.
#include "platform/host/DnApDocManager.h"
#include "platform/host/DnEditor.h"

class ScoreCommandReactor : public DnEditorReactor2 {
public:
    ScoreCommandReactor() = default;
    ~ScoreCommandReactor() override = default;

    void setActive(bool active) { mActive = active; }
    bool isActive() const { return mActive; }

    // Counts each sample drawing already open as one open instance.
    virtual void noteOpenSampleDrawings() {}

private:
    bool mActive = true;
};

class ScoreDocumentReactor : public DnApDocManagerReactor {
public:
    ScoreDocumentReactor() = default;
    ~ScoreDocumentReactor() override = default;
};

// A context made while drawings are open counts the samples already open through this.
void NoteOpenSampleDrawings();
