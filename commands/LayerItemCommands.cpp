// Graphic items made of every model-space entity on layers the teacher chooses:
// three commands that differ only in their log texts, one body over their rows.
#include "commands/CommandFrame.h"
#include "commands/GuideCommands.h"
#include "commands/ItemCommands.h"
#include "commands/ItemCreation.h"
#include "commands/PanelCommands.h"
#include "core/Log.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreUtils.h"
#include "dialogs/CCreateRuleFromLayerLeftDlg.h"
#include "platform/ui/DqModal.h"
#include "rules/DbHelp.h"
#include "rules/VkScoreSampleRule.h"

#include <vector>

namespace {

// The entities of the chosen layers: layer by layer in the order chosen, each
// layer's in model-space order.
std::vector<DnDbObjectId> EntitiesOfLayers(DbHelp& drawing, const ScoreStringArray& layers) {
    std::vector<DnDbObjectId> all;
    std::vector<DnDbObjectId> ofLayer;
    for (int i = 0; i < layers.count(); ++i) {
        const HrString layer = layers.at(i);
        if (layer.isEmpty())
            continue;
        // Emptied for each layer, so ids of the previous layer can't be added twice. With two
        // entities on the first layer and one on the second, the result holds three ids.
        ofLayer.clear();
        if (drawing.collectByLayer(layer, ofLayer))
            all.insert(all.end(), ofLayer.begin(), ofLayer.end());
    }
    return all;
}

// Returns true only when an item was added. A cancelled dialog, a taken name and a failed append
// all give false, so the caller logs them alike.
bool AppendRulesFromLayers() {
    ScoreAppContext* context = ScoreAppContext::instance();
    CheckTerms(TermUse::SampleOrGraphic);
    const HrString graphicTerm = context->term(TermGraphicItem);
    VkScoreSampleRule* sample = RequireCurrentSample(NoSampleForm::OpenFile);
    if (!sample)
        return false;
    DbSampleHelp drawing;
    if (!CheckSampleDrawing(sample, drawing) || !CheckRuleEditing())
        return false;
    // The dialog works on this drawing, and the entities are collected from it afterwards, so it
    // is declared before the dialog and outlives it.
    CCreateRuleFromLayerLeftDlg dialog(&drawing);
    if (DqModal::exec(&dialog) != DqModal::kOk)
        return false;
    const std::vector<DnDbObjectId> ids = EntitiesOfLayers(drawing, dialog.selectedLayers());
    const HrString name = dialog.name();
    // A taken name ends the command without changing the sample; the dialog isn't shown again.
    if (sample->findScoreRule(name)) {
        ShowInfoMessage("名字已经存在，请重新命名！");
        return false;
    }
    bool added = false;
    // An exception counts as an ordinary failure, so it is logged and reported below instead of
    // leaving the command.
    try {
        added = sample->appendEntityRuleFromIds(ids, name, CappedItemScore(dialog.score()));
    } catch (...) {
        added = false;
    }
    WriteLog(added ? "添加成功" : "添加失败", 2);
    WriteLog(name, 1);
    if (!added) {
        ShowInfoMessage(graphicTerm + "添加失败！");
        return false;
    }
    MakeNewItemCurrent(sample);
    return true;
}

struct LayerItemCommand {
    // Names the command frame and also starts the outcome log, where the word for success or
    // failure is added to it.
    const char* logText;
    bool topologyHint; // the guide's hint after the refresh
};

constexpr LayerItemCommand kArchitectureCommand{"生成建筑评分项", false};
constexpr LayerItemCommand kMechanicalCommand{"生成机械评分项", false};
constexpr LayerItemCommand kCommonCommand{"生成通用多层对象评分项", true};

void AppendLayerItemCommand(const LayerItemCommand& row) {
    CommandFrame frame(row.logText);
    if (!frame.context())
        return;
    ClearRuleHighlight();
    const bool added = AppendRulesFromLayers();
    WriteLog(HrString(row.logText) + (added ? "成功" : "失败"), 1);
    if (row.topologyHint) {
        // This row refreshes the panel itself, because the hint has to come after the refresh. The
        // hint is shown even when no item was added.
        frame.skipRefresh();
        OnlyUpdateUI();
        ShowTopologyGuideHint();
    }
}

} // namespace

void AppendArcitechtureRule() {
    AppendLayerItemCommand(kArchitectureCommand);
}

void AppendMechanichalRule() {
    AppendLayerItemCommand(kMechanicalCommand);
}

// The allocation dialog's by-layer choice names this command, so it also runs from inside
// EditRule's loop.
void AppendCommonMulLayerRule() {
    AppendLayerItemCommand(kCommonCommand);
}
