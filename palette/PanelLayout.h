#pragma once
// What the main panel shows for a work state: which list sits in each of the three
// places and which are framed as active, and how the two buttons read. Pure tables.
#include "core/ScoreCodes.h"

#include <QString>

enum PanelList : int {
    kListRuleFiles = 0,
    kListScoreItems = 1,
    kListExamPapers = 2,
    kListTopology = 3,
    kListTopoMatches = 4,
};

struct PlaceAssignment {
    int list = -1; // -1: the place is empty
    bool active = false;
};
struct PanelPlaces {
    bool unchanged = false; // the places keep the previous assignment
    PlaceAssignment place[3];
};
// The three-place layout. Both UI styles use it: style 0 has no layout of its own.
PanelPlaces PanelPlacesFor(int workState, bool hasSample);

// One button: a text to set (empty: keep) and an enabled state (-1: keep).
struct ButtonLook {
    QString text;
    int enabled = -1;
};
struct PanelButtons {
    ButtonLook score;
    ButtonLook mode;
    bool resetToIdle = false; // an unknown state goes back to idle
};
PanelButtons PanelButtonsFor(int workState, bool autoMode, int scoreItemRows);
QString ModeButtonText(bool autoMode);
