// DebugView: facts about the current sample, entities and score items printed on
// the command line, the log level, and the repair of score items.
#include "commands/DiagnosticCommands.h"

#include "commands/CommandFrame.h"
#include "commands/ItemCommands.h"
#include "commands/PanelCommands.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreUtils.h"
#include "platform/db/DnDbEntity.h"
#include "platform/host/dned.h"
#include "rules/DbHelp.h"
#include "rules/RuleTrees.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

#include <cstdio>
#include <string>

namespace {

constexpr int kBoxColour = 180;
// Used for type 100 items, whose box is worked out from another item's centre; boxes measured
// directly use kBoxColour.
constexpr int kReferencedBoxColour = 60;

void PrintLine(const char* text) {
    // The text goes in as an argument, not as the format, so a percent sign in a file name is
    // printed as it is.
    dnutPrintf("%s\n", text);
}

// Gives 2.5 as "2.5000000" and nothing for 1e50 and above. A positive value below that limit has
// at most 50 digits before the point, so with the point, seven decimals and the terminator it
// needs 58 + 1 characters and fits the buffer.
std::string Fixed7(double value) {
    if (value >= 1e50)
        return std::string();
    char text[64];
    std::snprintf(text, sizeof text, "%.7f", value);
    return text;
}

// An invalid box prints a zero centre and zero size.
void PrintBox(const SCalExtents& box) {
    const DnGePoint3d centre = box.isValid() ? box.mCentre : DnGePoint3d();
    const double width = box.isValid() ? box.mWidth : 0;
    const double height = box.isValid() ? box.mHeight : 0;
    // The strings from Fixed7 are temporaries that live until the call ends, so their c_str() can
    // be passed directly.
    dnutPrintf("实体包围盒\n     中心点:(%s, %s, %s)\n     宽:%s\n     高:%s\n",
               Fixed7(centre.x).c_str(), Fixed7(centre.y).c_str(), Fixed7(centre.z).c_str(),
               Fixed7(width).c_str(), Fixed7(height).c_str());
}

void RedrawAll() {
    dnedRedraw(nullptr, 1);
}

// Text input with blanks; false when the user gave none or cancelled.
bool AskText(const char* prompt, char (&buffer)[133]) {
    // Cleared first, so a prompt that returns without writing counts as no input. The parameter is
    // a reference to the array, which keeps sizeof at 133 instead of the size of a pointer.
    buffer[0] = '\0';
    return dnedGetString(1, prompt, buffer, sizeof buffer) == kDnRtNorm && buffer[0] != '\0';
}

void SampleName() {
    ScoreAppContext* context = ScoreAppContext::instance();
    VkScoreSampleRule* sample = context ? context->rules()->currentSample() : nullptr;
    PrintLine(sample ? sample->getTag().text() : "不存在当前样卷!");
}

void DrawingExtent() {
    DbHelp drawing;
    if (!drawing.attachCurrentDocument()) {
        PrintLine("不存在当前文档！");
        return;
    }
    // Each turn handles one selection, so several can be measured in one run; any result but
    // kDnRtNorm ends it.
    for (;;) {
        dn_name set = {0, 0};
        if (dnedSSGet(nullptr, nullptr, nullptr, nullptr, set) != kDnRtNorm) {
            RedrawAll();
            break;
        }
        RedrawAll();
        // Starts at 0, so when the length call fails the loop over the entities is skipped and the
        // set is still freed.
        int32_t length = 0;
        if (dnedSSLength(set, &length) != kDnRtNorm)
            PrintLine("选择为空, 请重新选择！");
        for (int32_t i = 0; i < length; ++i) {
            dn_name name = {0, 0};
            DnDbObjectId id;
            DnDbEntity* entity = nullptr;
            // Goes from index to name to object id to open entity; the first step that fails skips
            // this entity, with nothing opened that would need closing.
            if (dnedSSName(set, i, name) != kDnRtNorm || dnedGetObjectId(id, name) != kDnRtNorm ||
                dnOpenObject(entity, id, DnDb::kForRead) != Dn::eOk || !entity)
                continue;
            DnDbExtents extents;
            // An entity that cannot be measured is still reported: handle and name are printed, no
            // box is drawn, and PrintBox gets a default SCalExtents.
            const bool measured = entity->getGeomExtents(extents) == Dn::eOk;
            if (measured)
                DrawBoxOnScreen(extents, kBoxColour);
            char handle[32];
            // Prints the low 32 bits in hexadecimal, the form FindEntity reads back: handle 42
            // appears as "2a".
            std::snprintf(handle, sizeof handle, "%x",
                          static_cast<unsigned>(entity->handle().value() & 0xffffffffu));
            dnutPrintf("实体句柄为：%s\n", handle);
            dnutPrintf("实体名称为：%s\n", entity->isA() ? entity->isA()->name() : "");
            // Closed once its handle and name have been read; extents is a local value, so the box
            // can be printed afterwards.
            entity->close();
            PrintBox(measured ? SCalExtents(extents) : SCalExtents());
        }
        // Freed on every turn, or each selection would leave a set behind in the host.
        dnedSSFree(set);
    }
    RedrawAll();
}

void FindEntity() {
    DbHelp drawing;
    if (!drawing.attachCurrentDocument()) {
        PrintLine("不存在当前文档！");
        return;
    }
    char text[133];
    while (AskText("请输入实体句柄：", text)) {
        RedrawAll();
        unsigned value = 0;
        // Reads the leading hexadecimal digits: "2A" gives 42, while "zz" converts nothing and
        // asks again.
        if (std::sscanf(text, "%x", &value) != 1) {
            PrintLine("句柄无效！");
            continue;
        }
        const DnDbObjectId id = drawing.objectIdOfHandle(DnDbHandle(uint64_t(value)));
        if (id.isNull()) {
            PrintLine("没有找到对应的实体！");
            continue;
        }
        DnDbEntity* entity = nullptr;
        if (dnOpenObject(entity, id, DnDb::kForRead) != Dn::eOk || !entity)
            continue;
        DnDbExtents extents;
        if (entity->getGeomExtents(extents) == Dn::eOk) {
            // The zoom comes first, so the box is drawn in the view it leaves.
            ZoomExtentsInCurDoc(extents);
            DrawBoxOnScreen(extents, kBoxColour);
        }
        dnutPrintf("实体名：%s\n", entity->isA() ? entity->isA()->name() : "");
        entity->close();
    }
    RedrawAll();
}

void ViewRule() {
    ScoreAppContext* context = ScoreAppContext::instance();
    VkScoreSampleRule* sample = context ? context->rules()->currentSample() : nullptr;
    if (!sample) {
        PrintLine("当前样卷不存在！");
        return;
    }
    DbHelp drawing;
    drawing.attachCurrentDocument();
    // Settled once, before the first prompt. The bind's result is not needed: the items come from
    // the sample, and the drawing only decides whether boxes can be shown.
    const bool onSample = IsSameString(drawing.fileName(), sample->getTag());
    // The extents are in the sample drawing's coordinates, so with another document active only
    // the printed numbers appear.
    auto show = [&](const DnDbExtents& extents, int colour) {
        if (onSample) {
            ZoomExtentsInCurDoc(extents);
            DrawBoxOnScreen(extents, colour);
        }
    };
    char text[133];
    while (AskText("请输入评分项名称：", text)) {
        if (onSample)
            RedrawAll();
        VkScoreRule* item = sample->findScoreRule(text);
        if (!item) {
            PrintLine("要查看的评分项不存在！");
            continue;
        }
        // Items of types other than 0, 100 and 101 print nothing, and the prompt returns.
        const int type = item->itemType();
        if (type == 0) {
            const DnDbExtents box = item->drawingRule().objectsExtents();
            show(box, kBoxColour);
            PrintBox(SCalExtents(box));
        } else if (type == 100) {
            dnutPrintf("              参照评分项名称: %s\n", item->referencedName().text());
            VkScoreRule* reference = sample->findScoreRule(item->referencedName());
            // Without the referenced item there is no centre to move the box by, so no box is
            // printed.
            if (!reference) {
                dnutPrintf("              %s\n", "参照评分项未找到");
                continue;
            }
            const SCalExtents referenced(reference->drawingRule().objectsExtents());
            SCalExtents range;
            // The stored box is relative to the referenced item's centre. It is copied first, so
            // the move leaves the item's own data alone. If the referenced box runs from (10,10)
            // to (30,20), its centre is (20,15), and a stored centre of (5,0) ends up at (25,15)
            // with the size unchanged.
            range.copyFrom(item->referencedExtents());
            range.translate(referenced.mCentre.x, referenced.mCentre.y, referenced.mCentre.z);
            show(range.toExtents(), kReferencedBoxColour);
            PrintBox(range);
        } else if (type == 101) {
            // Measured directly like type 0; the referenced item is only named, not looked up.
            const DnDbExtents box = item->drawingRule().objectsExtents();
            show(box, kBoxColour);
            PrintBox(SCalExtents(box));
            dnutPrintf("              参照评分项名称: %s\n", item->referencedName().text());
        }
    }
    if (onSample)
        RedrawAll();
}

void BlInfo() {
    ScoreAppContext* context = ScoreAppContext::instance();
    dnutPrintf("当前HalvekTessarion版本为： %s\n", context ? context->version()->text() : "");
}

void LogLevel() {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    dnutPrintf("%s\n", ("LogLevel: " + std::to_string(context->logLevel())).c_str());
    int level = context->logLevel();
    // The level changes only when a number was entered; after a cancel the old one stays.
    if (dnedGetInt("LogLevel: ", &level) == kDnRtNorm)
        context->setLogLevel(level);
}

void FixupRule() {
    ScoreAppContext* context = ScoreAppContext::instance();
    VkScoreSampleRule* sample = context ? context->rules()->currentSample() : nullptr;
    if (!sample) {
        PrintLine("当前样卷不存在！");
        return;
    }
    char text[133];
    // Repairs one item per name until the input is empty or cancelled; the name is passed on as
    // typed.
    while (AskText("请输入要修复的评分项名称：", text))
        sample->refreshScoreRule(text);
}

// One row per option: the keyword as typed back by the host, and its body.
const struct {
    const char* keyword;
    void (*run)();
} kOptions[] = {
    {"Drawingextent", &DrawingExtent}, {"Samplename", &SampleName}, {"Findentity", &FindEntity},
    {"Viewrule", &ViewRule},           {"Blinfo", &BlInfo},         {"Loglevel", &LogLevel},
    {"FIxuprule", &FixupRule},
};

} // namespace

void DebugView() {
    CommandFrame frame;
    if (!frame.context())
        return;
    // Removes the rule highlight before any option draws its own boxes.
    ClearRuleHighlight();
    // Paired with the call at the end; a return added in between would have to clear the busy
    // state itself.
    SetMainPaletteBusy(true);
    // These spellings must match kOptions to the letter, capitals included, because the loop below
    // compares exactly and an unmatched keyword runs nothing.
    dnedInitGet(0, "Samplename Drawingextent Findentity Viewrule Blinfo Loglevel FIxuprule");
    char keyword[133] = {};
    const int result = dnedGetKword("\nDebugView option "
                                    "[Samplename/Drawingextent/Findentity/Viewrule/Blinfo/"
                                    "Loglevel/FIxuprule] <Drawingextent> : ",
                                    keyword, sizeof keyword);
    // Plain Enter runs the default shown in angle brackets. A cancel matches neither branch and
    // goes straight to clearing the busy state.
    if (result == kDnRtNoInput) {
        DrawingExtent();
    } else if (result == kDnRtNorm) {
        for (const auto& option : kOptions) {
            if (std::string(keyword) == option.keyword) {
                option.run();
                break;
            }
        }
    }
    SetMainPaletteBusy(false);
}
