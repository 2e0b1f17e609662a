#pragma once
// What core makes or runs through the layers above it: the rule trees, the result tree,
// the panel, the progress dialog, the exam drawing, the host reactors and the command
// bodies. Core names none of their classes; the composition (app/) fills these slots once
// at plug-in load, before the context is made, and a program that makes a context without
// the plug-in's entry fills them the same way first.
#include "core/CommandIds.h"

#include <vector>

class CScoreProgressDlg;
class CScoreResultData;
class CVkUiPaletteSetLeft;
class DbExamHelp;
class HrString;
class RuleEnvironment;
class RuleTreeOwner;
class ScoreCommandReactor;
class ScoreDocumentReactor;

struct Composition {
    // The samples' rule trees and the detail-kind registries; null when they cannot be made.
    RuleTreeOwner* (*newRuleTrees)(RuleEnvironment& environment) = nullptr;
    // The detail kinds the graphics settings switch, by item name, in their order; and
    // putting one into or out of the registry of kinds that may be made.
    std::vector<HrString> (*graphicsKindNames)() = nullptr;
    bool (*switchDetailKind)(const HrString& itemName, bool on) = nullptr;

    CScoreResultData* (*newResultData)() = nullptr;
    void (*deleteResultData)(CScoreResultData* data) = nullptr;

    // Constructed, created on the host main frame, its main palette made and docked
    // left; null when it cannot be created. Deleting hides and destroys it.
    CVkUiPaletteSetLeft* (*newLeftPaletteSet)() = nullptr;
    void (*deleteLeftPaletteSet)(CVkUiPaletteSetLeft* set) = nullptr;

    CScoreProgressDlg* (*newProgressDialog)() = nullptr;
    void (*deleteProgressDialog)(CScoreProgressDlg* dialog) = nullptr;

    // Opens the drawing in a side database; null when it cannot be opened.
    DbExamHelp* (*openExamDrawing)(const HrString& path, HrString* why) = nullptr;
    void (*closeExamDrawing)(DbExamHelp* help) = nullptr;

    // The context's two host reactors, with what they do.
    ScoreCommandReactor* (*newCommandReactor)() = nullptr;
    ScoreDocumentReactor* (*newDocumentReactor)() = nullptr;

    // Runs the body the command table binds to the command.
    void (*runCommandBody)(CommandName name) = nullptr;
};

void SetComposition(const Composition& parts);
const Composition& TheComposition();
