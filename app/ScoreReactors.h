#pragma once
// What the plug-in's two host reactors do. The command reactor keeps the main panel busy
// while a host command runs, follows which sample drawings are open, and keeps the
// automatic save off; the document reactor shows the rule-creation hint once per module
// load. The application context holds one of each (core/ScoreReactors.h).
#include "core/ScoreReactors.h"

class HrString;

class OrvelleCommandReactor final : public ScoreCommandReactor {
public:
    void commandWillStart(const char* name) override;
    void commandEnded(const char* name) override;
    void commandCancelled(const char* name) override;
    void commandFailed(const char* name) override;
    void beginDwgOpen(const char* fileName) override;
    void endDwgOpen(const char* fileName, DnDbDatabase* database) override;
    void sysVarChanged(const char* name, bool success) override;
    void docCloseWillStart(DnDbDatabase* database) override;
    void noteOpenSampleDrawings() override;
};

class OrvelleDocumentReactor final : public ScoreDocumentReactor {
public:
    void documentCreated(DnApDocument*) override;
    void documentToBeDestroyed(DnApDocument*) override;
    void documentActivated(DnApDocument*) override;
};

// One more open instance of a drawing, when it is a sample: the sample counts as open
// until its last instance closes.
void NoteSampleDrawingOpened(const HrString& fileName);

// The once-per-load flag of the rule-creation hint; set when the module loads.
bool RuleHintPending();
void SetRuleHintPending(bool pending);
