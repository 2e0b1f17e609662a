#pragma once
// The menus of the panel lists and the rules that gray or remove their items, as pure
// functions of what the list sees at the right click.
#include "core/ScoreCodes.h"
#include "palette/PanelMenu.h"

// Rule-file list: menu 2316 in rule editing, 2315 in every other state.
enum RuleFileMenuId : int {
    kRfNewEmpty = 32838,
    kRfFromTemplate = 32842,
    kRfRevise = 32855,
    kRfClear = 32846,
    kRfAuthorDate = 32922,
    kRfSave = 32852,
    kRfSetCurrent = 32840,
    kRfRename = 32850,
    kRfExportOne = 32917,
    kRfExportAll = 32918,
    kRfRemove = 32836,
    kRfRemoveAll = 32848,
    kRfExit = 32857,
};
struct RuleFileMenuState {
    int workState = 0;
    bool hasSample = false;
    bool rowHit = false;
    bool rowIsCurrent = false; // the clicked row's text is the current file
    bool currentFileEmpty = true;
    bool currentModified = false;
    bool listEmpty = true;
};
PanelMenuItems RuleFileMenu(const RuleFileMenuState& state);

// Score-item list: menu 2320.
enum ScoreItemMenuId : int {
    kSiNew = 32952,
    kSiAddTopology = 32863,
    kSiEdit = 32899,
    kSiDelete = 32790,
    kSiHighlight = 32774,
    kSiHighlightAll = 32901,
};
struct ScoreItemMenuState {
    bool hasSample = false;
    bool sampleHasItems = false;
    bool rowHit = false;
    bool rowIsEntityItem = false;
    QString highlightTerm; // empty: "当前" stays
};
PanelMenuItems ScoreItemMenu(const ScoreItemMenuState& state);

// Exam-paper list: menu 1005.
enum ExamMenuId : int {
    kExAdd = 32772,
    kExSetCurrent = 32773,
    kExRemove = 32814,
    kExRemoveAll = 32865,
    kExViewMatch = 32924,
};
struct ExamMenuState {
    bool rowHit = false;
    bool rowTextEmpty = true;
    bool hasPapers = false;
    bool markedCopyExists = false;
};
PanelMenuItems ExamMenu(const ExamMenuState& state);

// Topology list (menu 1049) and topology match list (menu 1051): the match list also
// outlines the item in either drawing and drops its matches.
enum TopoMenuId : int {
    kTpRemove = 32860,
    kTpClear = 32861,
    kTmMatch = 32878,
    kTmSampleShow = 32879,
    kTmExamShow = 32880,
    kTmClear = 32881,
};
PanelMenuItems TopologyMenu(bool rowHit, bool listEmpty);
PanelMenuItems TopologyMatchMenu(bool rowHit);
