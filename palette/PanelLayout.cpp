/*
 * Maps a work state to the look of the main panel through constant tables, keeping nothing between
 * calls. PanelPlacesFor fills the three places, and PanelButtonsFor sets the two buttons. A result
 * can also mean "keep what is there", so a caller has to apply it on top of the present look.
 */
#include "palette/PanelLayout.h"

namespace {

// WithSample frames a place only while a sample exists; On and Off ignore the sample.
enum Mark : int { Off, On, WithSample };
struct PlaceRow {
    WorkState state;
    int list[3];
    Mark mark[3];
};
// The numbers are PanelList values: {0, 1, 3} puts rule files, score items and topology in the
// places. In these rows only the third place changes its list.
constexpr PlaceRow kPlaceRows[] = {
    {WorkStateIdle, {0, 1, 2}, {WithSample, Off, WithSample}},
    {WorkStateRuleFileSetting, {0, 1, 2}, {On, Off, WithSample}},
    {WorkStateExamPaperSetting, {0, 1, 2}, {On, Off, WithSample}},
    {WorkStateRuleEditing, {0, 1, 3}, {On, On, On}},
    {WorkStateAutoScoring, {0, 1, 2}, {Off, Off, On}},
    {WorkStateRulesChecked, {0, 1, 2}, {Off, Off, Off}},
    {WorkStateExamChecked, {0, 1, 3}, {Off, On, On}},
    {WorkStatePreprocessing, {0, 1, 3}, {Off, On, On}},
    {WorkStatePreprocessed, {0, 1, 4}, {Off, Off, On}},
    {WorkStateScored, {0, 1, 2}, {Off, Off, Off}},
};

// Scoring-button texts of the guided steps.
struct StepRow {
    WorkState state;
    const char* scoreText;
};
constexpr StepRow kStepRows[] = {{WorkStateRulesChecked, "试卷校验"},
                                 {WorkStateExamChecked, "预处理"},
                                 {WorkStatePreprocessed, "计算分数"},
                                 {WorkStateScored, "得分报告"}};

} // namespace

// Idle with a sample frames the first and third places; without one it frames none. A state that
// has no row leaves all places empty.
PanelPlaces PanelPlacesFor(int workState, bool hasSample) {
    PanelPlaces places;
    if (workState == WorkStateReserved4 || workState == WorkStateReserved11) {
        places.unchanged = true;
        return places;
    }
    for (const PlaceRow& row : kPlaceRows) {
        if (row.state != workState)
            continue;
        for (int i = 0; i < 3; ++i) {
            places.place[i].list = row.list[i];
            places.place[i].active = row.mark[i] == On || (row.mark[i] == WithSample && hasSample);
        }
    }
    return places;
}

QString ModeButtonText(bool autoMode) {
    return QString::fromUtf8(autoMode ? "自动模式" : "手动模式");
}

PanelButtons PanelButtonsFor(int workState, bool autoMode, int scoreItemRows) {
    PanelButtons b;
    // While these states last the mode button is disabled and the scoring button keeps its present
    // look.
    if (workState == WorkStateAutoScoring || workState == WorkStatePreprocessing) {
        b.mode.enabled = 0;
        return b;
    }
    b.mode.enabled = 1;
    switch (workState) {
    case WorkStateIdle:
        // Scoring needs at least one score item: 0 rows disable the button, 3 rows enable it.
        b.score = {QString::fromUtf8("评分"), scoreItemRows > 0 ? 1 : 0};
        b.mode = {ModeButtonText(autoMode), 1};
        return b;
    case WorkStateRuleFileSetting:
    case WorkStateExamPaperSetting:
    case WorkStateReserved4:
    case WorkStateReserved11:
        return b;
    case WorkStateRuleEditing:
        b.score.enabled = 1;
        return b;
    default:
        break;
    }
    for (const StepRow& row : kStepRows) {
        if (row.state == workState) {
            b.score = {QString::fromUtf8(row.scoreText), 1};
            b.mode = {QString::fromUtf8("退出向导"), 1};
            return b;
        }
    }
    // An unknown state gets the idle texts, but scoring stays disabled whatever the row count, and
    // the caller is told to return to idle.
    b.score = {QString::fromUtf8("评分"), 0};
    b.mode = {ModeButtonText(autoMode), 1};
    b.resetToIdle = true;
    return b;
}
