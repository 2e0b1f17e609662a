#pragma once
// The plug-in's two host reactors, members of the application context.
// The command reactor keeps the main panel busy while a host command runs,
// follows which sample drawings are open, and keeps the automatic save off;
// the document reactor shows the rule-creation hint once per module load.
#include "platform/host/DnApDocManager.h"
#include "platform/host/DnEditor.h"

class HrString;

class ScoreCommandReactor : public DnEditorReactor2 {
public:
    ScoreCommandReactor() = default;
    ~ScoreCommandReactor() override = default;

    void setActive(bool active) { mActive = active; }
    bool isActive() const { return mActive; }

    void onCommandWillStart(const char* name);
    void onCommandEnded(const char* name);
    void onCommandCancelled(const char* name);
    void onCommandFailed(const char* name);
    void onDrawingOpenBegin(const char* fileName);
    void onDrawingOpenEnded(const char* fileName);
    void onSysVarChanged(const char* name, bool success);
    void onDocCloseWillStart(DnDbDatabase* database);

    // The host's notification slots.
    void commandWillStart(const char* name) override { onCommandWillStart(name); }
    void commandEnded(const char* name) override { onCommandEnded(name); }
    void commandCancelled(const char* name) override { onCommandCancelled(name); }
    void commandFailed(const char* name) override { onCommandFailed(name); }
    void beginDwgOpen(const char* fileName) override { onDrawingOpenBegin(fileName); }
    void endDwgOpen(const char* fileName, DnDbDatabase*) override { onDrawingOpenEnded(fileName); }
    void sysVarChanged(const char* name, bool success) override { onSysVarChanged(name, success); }
    void docCloseWillStart(DnDbDatabase* database) override { onDocCloseWillStart(database); }

private:
    bool mActive = true;
};

class ScoreDocumentReactor : public DnApDocManagerReactor {
public:
    ScoreDocumentReactor() = default;
    ~ScoreDocumentReactor() override = default;

    void onDocumentActivated();

    void documentCreated(DnApDocument*) override;
    void documentToBeDestroyed(DnApDocument*) override;
    void documentActivated(DnApDocument*) override { onDocumentActivated(); }
};

// One more open instance of a drawing, when it is a sample: the sample counts as open
// until its last instance closes. The command reactor calls it as a drawing finishes
// opening; a context made while drawings are open calls NoteOpenSampleDrawings.
void NoteSampleDrawingOpened(const HrString& fileName);
void NoteOpenSampleDrawings();

// The once-per-load flag of the rule-creation hint; set when the module loads.
bool RuleHintPending();
void SetRuleHintPending(bool pending);
