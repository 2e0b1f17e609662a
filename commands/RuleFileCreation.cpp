// New rule files (empty or from a template) and renaming one. The names come
// from the naming dialogs; a refused name is told and rule editing is not entered.
#include "commands/CommandFrame.h"
#include "commands/GuideCommands.h"
#include "commands/RuleFileCommands.h"
#include "commands/RuleFilePreconditions.h"
#include "core/ArgumentPaths.h"
#include "core/Log.h"
#include "core/ScoreAppContext.h"
#include "dialogs/CGetRenameScoreStringDlg.h"
#include "dialogs/CGetScoreStringDlg.h"
#include "platform/ui/DqModal.h"
#include "rules/DbHelp.h"
#include "rules/VkScoreSampleRule.h"

#include <filesystem>
#include <system_error>

namespace {

// What the naming dialog gave.
struct RuleFileNaming {
    HrString name;
    HrString author;
    SYSTEMTIME created{};
};

bool AskRuleFileName(VkScoreSampleRule* sample, const char* caption, RuleFileNaming& naming) {
    CGetRenameScoreStringDlg dialog(caption, sample->makeUniqueRuleFileName(), true);
    if (DqModal::exec(&dialog) != DqModal::kOk)
        return false;
    naming.name = dialog.name();
    naming.author = dialog.author();
    naming.created = *dialog.creationTime();
    return true;
}

// A file of that name beside the sample that is no rule file of this sample: the
// sample drawing itself, its sample file, another sample's drawing. Writing rules
// under that name would destroy it.
bool IsOtherFile(VkScoreSampleRule* sample, const HrString& name) {
    const HrString path = sample->ruleFilePath(name);
    std::error_code error;
    if (path.isEmpty() ||
        !std::filesystem::is_regular_file(std::filesystem::path(path.text()), error))
        return false;
    VkScoreSampleRule probe(sample->getTag());
    return !probe.loadRuleFile(name);
}

// Why a name cannot be used: taken (an entry, or a file that is not ours), or
// no file of that name can be written beside the sample. Null when it can.
const char* NameRefusal(VkScoreSampleRule* sample, const HrString& name) {
    if (sample->hasRuleFile(name) || IsOtherFile(sample, name))
        return "已经存在！";
    if (!VkScoreSampleRule::isValidRuleFileName(name) || sample->ruleFilePath(name).isEmpty())
        return "保存失败！";
    return nullptr;
}

void ReportRefusal(const HrString& name, const char* refusal) {
    ShowAndLog(name + refusal);
}

// After a create or copy: edit the new current rule file, or say why not.
void EnterEditingOrTell(ScoreAppContext* context, VkScoreSampleRule* sample, const HrString& name,
                        bool made) {
    RebuildCurrentSamplePath(sample, true, false);
    if (!made) {
        // The previous rule file stays current when it could be read back.
        ReportRefusal(name, "保存失败！");
        if (sample->currentRuleFileName().isEmpty())
            context->setWorkState(WorkStateIdle);
        return;
    }
    if (sample->currentRuleFileName().isEmpty()) {
        WriteLog("未设置评分规则", 2);
        ShowInfoMessage("未设置评分规则！");
        context->setWorkState(WorkStateIdle);
        return;
    }
    EditScoreRule();
}

} // namespace

void CreateNewrEmptyRuleFile() {
    CommandFrame frame;
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    CheckTerms(TermUse::Sample);
    VkScoreSampleRule* sample = nullptr;
    DbSampleHelp drawing;
    if (!CheckRuleFilePreconditions(context, NoSampleForm::OpenFile, 0, sample, drawing))
        return;
    WriteLog("新建空评分规则", 1);
    RuleFileNaming naming;
    if (!AskRuleFileName(sample, "HalvekTessarion —— 评分规则文件命名", naming)) {
        WriteLog("取消创建空评分规则", 2);
        return;
    }
    WriteLog(naming.name, 1);
    if (const char* refusal = NameRefusal(sample, naming.name)) {
        ReportRefusal(naming.name, refusal);
        return;
    }
    const bool made = sample->createRuleFile(naming.name, naming.author, naming.created);
    EnterEditingOrTell(context, sample, naming.name, made);
    ShowEditRuleGuideHint();
}

void CopyRuleFileToCreateCurrentRuleFile() {
    CommandFrame frame;
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    CheckTerms(TermUse::Sample);
    VkScoreSampleRule* sample = nullptr;
    DbSampleHelp drawing;
    if (!CheckRuleFilePreconditions(context, NoSampleForm::SetAsCurrent, kNeedCurrentRuleFile,
                                    sample, drawing))
        return;
    WriteLog("拷贝模板建立评分规则", 1);
    TakenPath chain = TakePath(context->ruleFilePath());
    if (!chain) {
        WriteLog("文件名路径为空", 2);
        return;
    }
    const HrString source = GetPathFirstFileName(chain.get());
    chain.reset();
    if (source.isEmpty()) {
        WriteLog("模板文件名为空", 2);
        return;
    }
    WriteLog(HrString("模板名称：") + source, 1);
    RuleFileNaming naming;
    if (!AskRuleFileName(sample, "HalvekTessarion — 评分规则文件命名", naming)) {
        WriteLog("取消模板创建评分规则", 2);
        return;
    }
    WriteLog(HrString("拷贝") + source + "模板建立评分规则" + naming.name, 1);
    if (const char* refusal = NameRefusal(sample, naming.name)) {
        ReportRefusal(naming.name, refusal);
        return;
    }
    const bool made = sample->copyRuleFile(source, naming.name, naming.author, naming.created);
    EnterEditingOrTell(context, sample, naming.name, made);
}

void RenameRuleFile() {
    CommandFrame frame("重命名评分规则");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    PathObjectBase** slot = context->ruleFilePath();
    if (!*slot) {
        WriteLog("文件名路径为空", 2);
        return;
    }
    const HrString old = GetPathFirstFileName(*slot);
    if (old.isEmpty()) {
        WriteLog("文件名为空", 2);
        return;
    }
    WriteLog(old, 1);
    FreePathChain(slot);
    VkScoreSampleRule* sample = RequireCurrentSample(NoSampleForm::LogOnly);
    if (!sample)
        return;
    CGetScoreStringDlg dialog("HalvekTessarion — 评分规则文件重命名",
                              sample->makeUniqueRuleFileName());
    if (DqModal::exec(&dialog) != DqModal::kOk) {
        WriteLog("取消重命名", 2);
        return;
    }
    const HrString name = dialog.name();
    WriteLog(HrString("重命名为") + name, 1);
    const char* refusal = NameRefusal(sample, name);
    if (!refusal && !sample->renameRuleFile(old, name))
        refusal = "保存失败！";
    if (refusal)
        ReportRefusal(name, refusal);
    RebuildCurrentSamplePath(sample, true, false);
}
