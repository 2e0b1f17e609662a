#include "palette/PanelLayout.h"

namespace {

enum Mark : int { Off, On, WithSample };
struct PlaceRow {
    int state;
    int list[3];
    Mark mark[3];
};
constexpr PlaceRow kPlaceRows[] = {
    {0, {0, 1, 2}, {WithSample, Off, WithSample}},
    {1, {0, 1, 2}, {On, Off, WithSample}},
    {2, {0, 1, 2}, {On, Off, WithSample}},
    {3, {0, 1, 3}, {On, On, On}},
    {5, {0, 1, 2}, {Off, Off, On}},
    {6, {0, 1, 2}, {Off, Off, Off}},
    {7, {0, 1, 3}, {Off, On, On}},
    {8, {0, 1, 3}, {Off, On, On}},
    {9, {0, 1, 4}, {Off, Off, On}},
    {10, {0, 1, 2}, {Off, Off, Off}},
};

// Scoring-button texts of the guided steps.
struct StepRow {
    int state;
    const char* scoreText;
};
constexpr StepRow kStepRows[] = {{6, "试卷校验"}, {7, "预处理"}, {9, "计算分数"}, {10, "得分报告"}};

} // namespace

PanelPlaces PanelPlacesFor(int workState, bool hasSample) {
    PanelPlaces places;
    if (workState == 4 || workState == 11) {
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
    if (workState == 5 || workState == 8) {
        b.mode.enabled = 0;
        return b;
    }
    b.mode.enabled = 1;
    switch (workState) {
    case 0:
        b.score = {QString::fromUtf8("评分"), scoreItemRows > 0 ? 1 : 0};
        b.mode = {ModeButtonText(autoMode), 1};
        return b;
    case 1:
    case 2:
    case 4:
    case 11:
        return b;
    case 3:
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
    b.score = {QString::fromUtf8("评分"), 0};
    b.mode = {ModeButtonText(autoMode), 1};
    b.resetToIdle = true;
    return b;
}
