/*
 * Chooses and shows the guide's hints from the state of the context. Each hint function first asks
 * whether the guide is on and the work state fits, then looks for the first thing still missing,
 * from sample to rule file, items and papers, and shows the picture for it. Picture and text hints
 * go through the same dialog class and end the guide when a headless run has no answer for them.
 * Two flags shared by the whole plug-in remember what is due once per run.
 */
#include "commands/GuideCommands.h"
#include "commands/GuideHint.h"
#include "rules/RuleTrees.h"

#include "core/OptionsSettingSet.h"
#include "core/ScoreAppContext.h"
#include "dialogs/COrvelleGuideMsgDlg.h"
#include "dialogs/COrvelleWelcomeDlg.h"
#include "dialogs/GuidePictures.h"
#include "platform/ui/DqModal.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

namespace {

// Stored here but acted on by the guide's rule-file step, through the two functions below.
bool gFirstRuleFilePending = true;
// Cleared after the hint has been shown, so calls made with too few items leave it due.
bool gTopologyHintPending = true;

// A picture hint: the plug-in's own picture (its file in the resource folder
// replaces it) and the button; a null hint shows nothing.
struct PictureHint {
    // 0 stands for no picture, and ShowPictureHint returns at once on it.
    int picture = 0;
    int button = 0;
};

// The first six pictures are addressed as offsets 0 to 5 from kBitmapGuide1, so those ids have to
// stay consecutive and in this order.
constexpr PictureHint kOpenSample{kBitmapGuide1, kBitmapSetNow};
constexpr PictureHint kCreateRuleFile{kBitmapGuide1 + 1, kBitmapUnderstood};
constexpr PictureHint kEditRules{kBitmapGuide1 + 2, kBitmapUnderstood};
constexpr PictureHint kNoItem{kBitmapGuide1 + 3, kBitmapUnderstood};
constexpr PictureHint kNoPaper{kBitmapGuide1 + 4, kBitmapUnderstood};
constexpr PictureHint kStartScoring{kBitmapGuide1 + 5, kBitmapEndGuide};
constexpr PictureHint kTopology{kBitmapGuide7, kBitmapSetNow};

// A headless hint that found no answer ends the guide as its close box does:
// otherwise a script that runs out of answers would run the guide for ever.
void EndGuideWhenUnanswered(ScoreAppContext* context) {
    if (DqModal::lastDialogUnanswered())
        context->setGuideOff(true);
}

// Returns nothing, so a caller that wants to show a second hint must ask isGuideOff itself;
// closing this one may have ended the guide.
void ShowPictureHint(ScoreAppContext* context, const PictureHint& hint) {
    if (!hint.picture)
        return;
    COrvelleGuideMsgDlg dialog(hint.picture, kGuideCaption, GuidePictureFile(hint.picture),
                               hint.button);
    // Named after its picture, the one thing that tells picture hints apart.
    dialog.setObjectName(QString::fromUtf8(GuidePictureFile(hint.picture)));
    DqModal::exec(&dialog);
    EndGuideWhenUnanswered(context);
}

// The guide is on and the work state is the one the hint belongs to.
ScoreAppContext* GuideOnIn(int workState) {
    ScoreAppContext* context = GuideOnContext();
    return context && context->workState() == workState ? context : nullptr;
}

// The current sample with a current rule file; null otherwise.
VkScoreSampleRule* SampleWithRuleFile(ScoreAppContext* context) {
    // A sample can have rule files without one of them being current; that counts as null here
    // too.
    VkScoreSampleRule* sample = context->rules()->currentSample();
    return sample && !sample->currentRuleFileName().isEmpty() ? sample : nullptr;
}

// Graphic items whose first object is an entity object: the ones relations join.
int RelatableItems(const VkScoreSampleRule* sample) {
    // For example, two graphic items led by an entity object and one system-variable item give 2,
    // which is enough for the topology hint.
    int count = 0;
    for (const VkScoreRule* item : sample->scoreRules()) {
        const VkScoreObjectRule* first = item ? item->firstObjectRule() : nullptr;
        if (item && item->isGraphic() && first && first->kind() == 0)
            ++count;
    }
    return count;
}

} // namespace

ScoreAppContext* GuideOnContext() {
    ScoreAppContext* context = ScoreAppContext::get();
    return context && !context->isGuideOff() ? context : nullptr;
}

// The guide is tested before and after the dialog, because closing it can switch the guide off.
// Callers use the result to decide whether to run the step that the hint announced.
bool ShowGuideTextHint(const HrString& text, int buttonBitmap) {
    ScoreAppContext* context = GuideOnContext();
    if (!context)
        return false;
    {
        // The inner block destroys the dialog before the guide's state is read again.
        COrvelleGuideMsgDlg dialog(text, kGuideCaption, GuidePictureFile(kBitmapWelcome),
                                   buttonBitmap);
        DqModal::exec(&dialog);
    }
    EndGuideWhenUnanswered(context);
    return !context->isGuideOff();
}

bool FirstRuleFilePending() {
    return gFirstRuleFilePending;
}
void SetFirstRuleFilePending(bool pending) {
    gFirstRuleFilePending = pending;
}
bool TopologyHintPending() {
    return gTopologyHintPending;
}
void SetTopologyHintPending(bool pending) {
    gTopologyHintPending = pending;
}

// The guide setting is saved however the welcome dialog was closed. The first hint then does its
// own checks, so it may show nothing.
void UserGuide() {
    ScoreAppContext* context = ScoreAppContext::get();
    OptionsSettingSet* options = context ? context->options() : nullptr;
    if (!options || !options->guideSetting()->showAtStart())
        return;
    {
        COrvelleWelcomeDlg welcome("Tessarion - 欢迎", GuidePictureFile(kBitmapWelcome));
        DqModal::exec(&welcome);
    }
    options->guideSetting()->save();
    ShowStartGuideHint();
}

void ShowStartGuideHint() {
    ScoreAppContext* context = GuideOnIn(WorkStateIdle);
    if (!context)
        return;
    VkScoreSampleRule* sample = context->rules()->currentSample();
    // The first missing thing decides, so the order matters. A sample with a rule file but no
    // items gets kNoItem even if papers are loaded; with items and no papers it gets kNoPaper, and
    // with both kStartScoring.
    const PictureHint hint = !sample                             ? kOpenSample
                             : sample->ruleFileEntries().empty() ? kCreateRuleFile
                             : sample->scoreRules().empty()      ? kNoItem
                             : context->hasExamPapers()          ? kStartScoring
                                                                 : kNoPaper;
    ShowPictureHint(context, hint);
}

// Looks no further than the rule files: a sample that has one gets the editing hint, whatever
// items or papers there are.
void ShowRuleGuideHint() {
    ScoreAppContext* context = GuideOnIn(WorkStateIdle);
    if (!context)
        return;
    VkScoreSampleRule* sample = context->rules()->currentSample();
    ShowPictureHint(context, !sample                              ? kOpenSample
                             : !sample->ruleFileEntries().empty() ? kEditRules
                                                                  : kCreateRuleFile);
}

void ShowEditRuleGuideHint() {
    if (ScoreAppContext* context = GuideOnIn(WorkStateRuleEditing))
        ShowPictureHint(context, kEditRules);
}

void ShowTopologyGuideHint() {
    ScoreAppContext* context = GuideOnIn(WorkStateRuleEditing);
    if (!context || !gTopologyHintPending)
        return;
    const VkScoreSampleRule* sample = context->rules()->currentSample();
    // Relations need two items to join. Returning here leaves the flag set, so the hint can still
    // appear after the next item.
    if (!sample || RelatableItems(sample) < 2)
        return;
    ShowPictureHint(context, kTopology);
    gTopologyHintPending = false;
}

// Names the one thing that is missing, items before papers, and stays silent when both are there.
void ShowExamPaperGuideHint() {
    ScoreAppContext* context = GuideOnIn(WorkStateIdle);
    const VkScoreSampleRule* sample = context ? SampleWithRuleFile(context) : nullptr;
    if (!sample)
        return;
    if (sample->scoreRules().empty())
        ShowPictureHint(context, kNoItem);
    else if (!context->hasExamPapers())
        ShowPictureHint(context, kNoPaper);
}

// Unlike the exam-paper hint, this one goes on to the start of scoring. Without papers the user
// sees two hints in a row, first the missing papers and then the start, unless the first one ended
// the guide.
void ShowScoringGuideHint() {
    ScoreAppContext* context = GuideOnIn(WorkStateIdle);
    const VkScoreSampleRule* sample = context ? SampleWithRuleFile(context) : nullptr;
    if (!sample)
        return;
    if (sample->scoreRules().empty()) {
        ShowPictureHint(context, kNoItem);
        return;
    }
    if (!context->hasExamPapers()) {
        ShowPictureHint(context, kNoPaper);
        if (context->isGuideOff())
            return;
    }
    ShowPictureHint(context, kStartScoring);
}
