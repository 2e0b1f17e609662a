/*
 * Builds the context menus of the panel lists from a snapshot of what the list saw at the click.
 * Each function starts with a table of enabled, present items and then applies its rules. The
 * rules almost only gray items, so they add up: an item stays enabled only if no rule objects. The
 * single exception is exporting one rule file, which starts gray and is enabled again on a
 * condition.
 */
#include "palette/PanelMenus.h"

namespace {

PanelMenuItem Item(int id, const char* text, const char* popup = "") {
    return PanelMenuItem{id, QString::fromUtf8(popup), QString::fromUtf8(text), true, true};
}
// With the default popup, a separator sits in the menu itself and thereby ends the submenu before
// it.
PanelMenuItem Separator(const char* popup = "") {
    return Item(0, "", popup);
}

} // namespace

// The rules below serve both tables: the helpers ignore an id that the chosen table lacks, such as
// kRfRevise during rule editing.
PanelMenuItems RuleFileMenu(const RuleFileMenuState& s) {
    PanelMenuItems m;
    if (s.workState == WorkStateRuleEditing) {
        m = {Item(kRfClear, "清空", "编辑"),
             Item(kRfAuthorDate, "作者时间", "编辑"),
             Item(kRfSave, "保存", "编辑"),
             Separator(),
             Item(kRfExportOne, "单个", "导出"),
             Item(kRfExportAll, "所有", "导出"),
             Separator(),
             Item(kRfExit, "退出")};
    } else {
        m = {Item(kRfNewEmpty, "空评分规则", "新建"),
             Item(kRfFromTemplate, "模板创建", "新建"),
             Separator(),
             Item(kRfRevise, "修订", "编辑"),
             Item(kRfClear, "清空", "编辑"),
             Item(kRfAuthorDate, "作者时间", "编辑"),
             Item(kRfSave, "保存", "编辑"),
             Separator(),
             Item(kRfSetCurrent, "设置为当前"),
             Separator(),
             Item(kRfRename, "重命名"),
             Separator(),
             Item(kRfExportOne, "单个", "导出"),
             Item(kRfExportAll, "所有", "导出"),
             Separator(),
             Item(kRfRemove, "评分规则", "移除"),
             Item(kRfRemoveAll, "所有", "移除"),
             Separator(),
             Item(kRfExit, "退出")};
    }
    // Exporting one file needs both a sample and a current file, so it is grayed first and enabled
    // only when both hold.
    GrayMenuItem(m, kRfExportOne);
    if (s.hasSample && !s.currentFileEmpty)
        EnableMenuItem(m, kRfExportOne);
    if (!s.hasSample) {
        GrayMenuItem(m, kRfExportAll);
        GrayMenuItem(m, kRfAuthorDate);
    }
    if (s.workState != WorkStateRuleEditing)
        RemoveMenuItem(m, kRfExit); // the separator before it stays
    // Example: idle, with a sample, the unmodified current file clicked and the list not empty.
    // Setting as current and saving turn gray; revising, clearing, author and date, renaming and
    // removing stay enabled. In states outside these two branches only the sample rules above
    // apply.
    if (s.workState == WorkStateIdle || s.workState == WorkStateRuleFileSetting) {
        if (!s.rowHit) {
            for (int id : {kRfSetCurrent, kRfRename, kRfFromTemplate, kRfClear, kRfRemove})
                GrayMenuItem(m, id);
            if (s.workState == WorkStateRuleFileSetting)
                GrayMenuItem(m, kRfAuthorDate);
        }
        if (s.hasSample) {
            if (s.currentFileEmpty) {
                for (int id : {kRfRevise, kRfClear, kRfSave, kRfAuthorDate})
                    GrayMenuItem(m, id);
            } else {
                if (s.rowIsCurrent) {
                    GrayMenuItem(m, kRfSetCurrent);
                } else {
                    // These items require the clicked row to be the current file. For another row
                    // they are gray, while setting it as current stays possible.
                    for (int id : {kRfRevise, kRfClear, kRfAuthorDate})
                        GrayMenuItem(m, id);
                }
                // Saving depends on the current file being modified, not on which row was clicked.
                if (!s.currentModified)
                    GrayMenuItem(m, kRfSave);
            }
        }
        if (s.listEmpty)
            GrayMenuItem(m, kRfRemoveAll);
    } else if (s.workState == WorkStateRuleEditing && s.hasSample) {
        // Editing keeps the same two conditions: clearing and author and date need the current
        // row, saving needs a modification.
        if (!s.rowIsCurrent) {
            GrayMenuItem(m, kRfClear);
            GrayMenuItem(m, kRfAuthorDate);
        }
        if (!s.currentModified)
            GrayMenuItem(m, kRfSave);
    }
    return m;
}

PanelMenuItems ScoreItemMenu(const ScoreItemMenuState& s) {
    PanelMenuItems m = {Item(kSiNew, "新建"),
                        Separator(),
                        Item(kSiAddTopology, "添加评分项间拓扑"),
                        Separator(),
                        Item(kSiEdit, "编辑"),
                        Separator(),
                        Item(kSiDelete, "删除"),
                        Separator(),
                        Item(kSiHighlight, "当前", "高亮"),
                        Item(kSiHighlightAll, "全部", "高亮")};
    if (!s.highlightTerm.isEmpty())
        FindMenuItem(m, kSiHighlight)->text = s.highlightTerm;
    if (!s.hasSample)
        return m;
    if (!s.sampleHasItems)
        GrayMenuItem(m, kSiHighlightAll);
    if (!s.rowHit) {
        for (int id : {kSiDelete, kSiHighlight, kSiEdit})
            GrayMenuItem(m, id);
    } else if (!s.rowIsEntityItem) {
        GrayMenuItem(m, kSiHighlight);
    }
    return m;
}

// Viewing the match needs a row, papers in the context and an existing marked copy. If a named row
// is hit and only the copy is missing, just this item turns gray.
PanelMenuItems ExamMenu(const ExamMenuState& s) {
    PanelMenuItems m = {Item(kExAdd, "添加"),
                        Item(kExSetCurrent, "设置为当前试卷"),
                        Separator(),
                        Item(kExRemove, "移除"),
                        Item(kExRemoveAll, "移除所有"),
                        Separator(),
                        Item(kExViewMatch, "查看匹配结果")};
    if (!s.rowHit) {
        for (int id : {kExSetCurrent, kExRemove, kExViewMatch})
            GrayMenuItem(m, id);
    }
    if (!s.hasPapers) {
        GrayMenuItem(m, kExRemoveAll);
        GrayMenuItem(m, kExViewMatch);
    }
    if (!s.rowTextEmpty && !s.markedCopyExists)
        GrayMenuItem(m, kExViewMatch);
    return m;
}

PanelMenuItems TopologyMenu(bool rowHit, bool listEmpty) {
    PanelMenuItems m = {Item(kTpRemove, "移除"), Item(kTpClear, "清空")};
    if (!rowHit)
        GrayMenuItem(m, kTpRemove);
    // An empty list grays both items, whatever rowHit says.
    if (listEmpty) {
        GrayMenuItem(m, kTpRemove);
        GrayMenuItem(m, kTpClear);
    }
    return m;
}

PanelMenuItems TopologyMatchMenu(bool rowHit) {
    PanelMenuItems m = {Item(kTmMatch, "匹配处理"),    Separator(), Item(kTmSampleShow, "样卷亮显"),
                        Item(kTmExamShow, "试卷亮显"), Separator(), Item(kTmClear, "清除匹配")};
    // Here clearing needs a row too, unlike in the topology menu, where it only needs a list that
    // is not empty.
    if (!rowHit) {
        for (int id : {kTmMatch, kTmSampleShow, kTmExamShow, kTmClear})
            GrayMenuItem(m, id);
    }
    return m;
}
