// Papers of the part as other writers and older versions save it, graded with a layer
// item and two system-variable items besides the part's own: manual scoring (the paper is
// the active document) and automatic scoring (the sample is) give every detail the same
// score, and each paper gets its marked copy.
#include "tests/rules/grade_papers_fixture.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "rules/DbDiffExamHelp.h"

using namespace gradetest;

namespace {

const char* const kLayerItem = "Holes图层";
const char* const kUnitsItem = "长度单位";
const char* const kDecimalsItem = "标注精度";

// Detail types of the layer item.
constexpr int kRecordName = 19;
constexpr int kLayerLineweight = 25;

} // namespace

class GradeEnvPapers : public GradePapers {
protected:
    GradeEnvPapers() { sampleFile = "grade_env_sample.dxf"; }

    void SetUp() override {
        GradePapers::SetUp();
        if (HasFatalFailure())
            return;
        treetest::EnableKinds({16, 19, 20, 21, 22, 23, 24, 25});
        // The sample holds $LUNITS 2 (the format's default) and $DIMDEC 2 (not the default 4).
        ASSERT_TRUE(sample->appendObjectRule(HrString("Holes"), ItemType_Layer, 7));
        ASSERT_TRUE(sample->appendSysVarRule(HrString(kUnitsItem), HrString("LUNITS"), 2));
        ASSERT_TRUE(sample->appendSysVarRule(HrString(kDecimalsItem), HrString("DIMDEC"), 2));
        for (const char* name : {kLayerItem, kUnitsItem, kDecimalsItem})
            items.push_back(name);
        sampleDocument = dnDocManagerPtr()->curDocument();
    }

    // The paper open as the active document, as manual scoring has it.
    Result manualWithPaperActive(const fs::path& paper) {
        EXPECT_TRUE(dnDocManagerPtr()->appContextOpenDocument(paper.string().c_str()));
        DnApDocument* paperDocument = dnDocManagerPtr()->curDocument();
        EXPECT_NE(paperDocument, sampleDocument);
        DbExamHelp exam;
        EXPECT_TRUE(exam.readDrawing(HrString(paper.string().c_str())));
        Result r = manual(exam);
        EXPECT_TRUE(dnDocManagerPtr()->closeDocument(paperDocument));
        EXPECT_EQ(dnDocManagerPtr()->curDocument(), sampleDocument);
        return r;
    }

    // The marked copy holds one layer of the unmatched entities' name in any case.
    static void expectOneGreyLayer(const fs::path& copy, const char* grey) {
        DbHelp marked;
        ASSERT_TRUE(marked.readDrawing(HrString(copy.string().c_str())));
        DnDbLayerTable* layers = nullptr;
        ASSERT_EQ(marked.database()->getLayerTable(layers, DnDb::kForRead), Dn::eOk);
        int found = 0;
        for (const DnDbObjectId& id : layers->records()) {
            DnDbLayerTableRecord* layer = nullptr;
            if (dnOpenObject(layer, id, DnDb::kForRead) != Dn::eOk)
                continue;
            std::string upper = layer->name();
            std::transform(upper.begin(), upper.end(), upper.begin(),
                           [](unsigned char ch) { return char(std::toupper(ch)); });
            if (upper == kGrey) {
                ++found;
                EXPECT_EQ(layer->name(), grey);
                EXPECT_EQ(layer->color().colorIndex(), 8);
            }
            layer->close();
        }
        layers->close();
        EXPECT_EQ(found, 1);
    }

    DnApDocument* sampleDocument = nullptr;
};

TEST_F(GradeEnvPapers, EveryWriterScoresAlikeInBothModesAndIsMarked) {
    const float kFullScores[] = {20, 10, 6, 8, 4, 6, 4, 5, 7, 2, 2};
    auto scores = [&](std::initializer_list<std::pair<size_t, float>> changed) {
        std::vector<float> s(std::begin(kFullScores), std::end(kFullScores));
        for (const auto& [index, score] : changed)
            s[index] = score;
        return s;
    };
    // Items 8 to 10: the layer, units and decimals items.
    const std::vector<PaperCase> cases = {
        {"grade_env_same.dxf", 0, 0, 0, true, scores({}), {}, {}},
        {"grade_env_upper.dxf", 0, 0, 0, true, scores({}), {}, {}},
        {"grade_env_lower.dxf", 0, 0, 0, true, scores({}), {}, {}},
        // Without the variable the paper has the format's default, 4.
        {"grade_env_dimdec4.dxf", 0, 0, 0, true, scores({{10, 0}}), {{kDecimalsItem, 0, 16}}, {}},
        {"grade_env_nodimdec.dxf", 0, 0, 0, true, scores({{10, 0}}), {{kDecimalsItem, 0, 16}}, {}},
        // R12 holds neither a layer's lineweight nor $DIMDEC.
        {"grade_env_r12.dxf",
         0,
         0,
         0,
         true,
         scores({{8, 6}, {10, 0}}),
         {{kLayerItem, 0, kLayerLineweight}, {kDecimalsItem, 0, 16}},
         {}},
        {"grade_env_noheader.dxf",
         0,
         0,
         0,
         true,
         scores({{8, 6}, {10, 0}}),
         {{kLayerItem, 0, kLayerLineweight}, {kDecimalsItem, 0, 16}},
         {}},
        // "HOLES" is the sample's "Holes": only its name's letter case differs.
        {"grade_env_case.dxf", 0, 0, 0, true, scores({{8, 6}}), {{kLayerItem, 0, kRecordName}}, {}},
        {"grade_env_undisposed.dxf", 0, 0, 0, true, scores({}), {}, {}, "Undisposed"},
    };
    for (const PaperCase& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path paper = Data(c.file);
        Result orders[2];
        orders[0] = manualWithPaperActive(paper);
        {
            DbExamHelp exam;
            ASSERT_TRUE(exam.readDrawing(HrString(paper.string().c_str())));
            orders[1] = automatic(exam);
        }
        for (int order = 0; order < 2; ++order) {
            EXPECT_TRUE(orders[order].scored) << "order " << order;
            for (size_t i = 0; i < items.size(); ++i)
                EXPECT_FLOAT_EQ(orders[order].items[i], c.scores[i])
                    << items[i] << " order " << order;
            for (const auto& [key, value] : orders[order].details)
                EXPECT_DOUBLE_EQ(value, expected(key, c, *sample)) << key << " order " << order;
        }
        EXPECT_EQ(orders[0].details, orders[1].details);

        const fs::path copy = dir / (std::string("匹配查询-") + c.file);
        fs::copy_file(paper, copy, fs::copy_options::overwrite_existing);
        DbDiffExamHelp marks;
        ASSERT_TRUE(marks.writeMatchMarks(sample.get(), HrString(copy.string().c_str())));
        checkMarks(copy, c);
        expectOneGreyLayer(copy, c.grey);
        const std::string check = "/usr/bin/python3 '" + Data("check_marked_copy.py").string() +
                                  "' '" + paper.string() + "' '" + copy.string() + "'";
        EXPECT_EQ(std::system(check.c_str()), 0) << check;
    }
}
