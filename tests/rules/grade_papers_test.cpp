// Every paper made from the sample part by a known change is matched and scored
// in the manual and the automatic order, and its marked copy is written.
#include "tests/rules/grade_papers_fixture.h"

using namespace gradetest;

TEST_F(GradePapers, EveryPaperInBothOrdersAndItsMarkedCopy) {
    const std::vector<PaperCase> cases = {
        {"grade_same.dxf", 0, 0, 0, true, {20, 10, 6, 8, 4, 6, 4, 5}, {}, {}},
        {"grade_moved.dxf", 1000, -250, 0, true, {20, 10, 6, 8, 4, 6, 4, 5}, {}, {}},
        {"grade_hole_04.dxf", 0, 0, 0.4, true, {20, 10, 6, 8, 4, 6, 4, 5}, {}, {}},
        {"grade_hole_3.dxf", 0, 0, 3, true, {20, 10, 6, 8, 4, 6, 4, 5}, {}, {}},
        {"grade_layer.dxf",
         0,
         0,
         0,
         true,
         {20, 8, 6, 8, 4, 6, 4, 5},
         {{"孔", 0, 17}},
         {{"hole", kPart}}},
        {"grade_radius_03.dxf",
         0,
         0,
         0,
         true,
         {20, 8, 6, 8, 4, 6, 4, 5},
         {{"孔", 0, 51}},
         {{"hole", kPart}}},
        {"grade_radius_2.dxf",
         0,
         0,
         0,
         true,
         {20, 0, 6, 8, 4, 6, 4, 5},
         {{"孔", 0, -1}},
         {{"hole", kGrey}}},
        {"grade_missing.dxf", 0, 0, 0, true, {15, 10, 6, 8, 4, 6, 4, 5}, {{"外形", 2, -1}}, {}},
        {"grade_noise.dxf", 0, 0, 0, true, {20, 10, 6, 8, 4, 6, 4, 5}, {}, {}},
        {"grade_gbk.dxf", 0, 0, 0, true, {20, 10, 6, 8, 4, 6, 4, 5}, {}, {}},
        {"grade_empty.dxf", 0, 0, 0, false, {0, 0, 0, 0, 0, 0, 0, 0}, {}, {}},
    };
    for (const PaperCase& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path paper = Data(c.file);
        Result orders[2];
        // The automatic order's paper stays: its marked copy is made from it below.
        DbDiffExamHelp graded;
        for (int order = 0; order < 2; ++order) {
            DbExamHelp manualPaper;
            DbExamHelp& exam = order == 0 ? manualPaper : graded;
            ASSERT_TRUE(exam.readDrawing(HrString(paper.string().c_str())));
            orders[order] = order == 0 ? manual(exam) : automatic(exam);
            EXPECT_EQ(orders[order].scored, c.scored) << "order " << order;
            for (size_t i = 0; i < items.size(); ++i)
                EXPECT_FLOAT_EQ(orders[order].items[i], c.scores[i]) << items[i];
            for (const auto& [key, value] : orders[order].details)
                EXPECT_DOUBLE_EQ(value, expected(key, c, *sample)) << key << " order " << order;
        }
        EXPECT_EQ(orders[0].details, orders[1].details);
        if (!c.scored)
            continue;
        // The marked copy of the paper as the automatic order left the groups.
        const fs::path copy = dir / (std::string("匹配查询-") + c.file);
        fs::copy_file(paper, copy, fs::copy_options::overwrite_existing);
        DbDiffExamHelp marks;
        ASSERT_TRUE(marks.writeMatchMarks(sample.get(), HrString(copy.string().c_str())));
        checkMarks(copy, c);
        // Marked in the graded paper itself (nothing changed it since it was read), the
        // copy is the same to the byte as the one from the file read again.
        ASSERT_TRUE(graded.unchangedSinceRead());
        const fs::path fromGraded = dir / (std::string("graded-") + c.file);
        ASSERT_TRUE(graded.writeMatchMarks(sample.get(), HrString(fromGraded.string().c_str())));
        EXPECT_EQ(Bytes(fromGraded), Bytes(copy));
        // ezdxf's audit, the same handles, nothing changed but the marks.
        const std::string check = "/usr/bin/python3 '" + Data("check_marked_copy.py").string() +
                                  "' '" + paper.string() + "' '" + copy.string() + "'";
        EXPECT_EQ(std::system(check.c_str()), 0) << check;
#ifdef ORV_HOST_PROGRAM
        if (std::string(c.file) == "grade_noise.dxf" || std::string(c.file) == "grade_gbk.dxf")
            expectOpensInHost(copy);
#endif
    }
}

// A paper counts as unchanged since its read only while nothing has written to it and no
// object of it is open: only then is its marked copy made from it instead of a new read.
TEST_F(GradePapers, APaperIsUnchangedOnlyAsRead) {
    const HrString path(Data("grade_same.dxf").string().c_str());
    const HrString missing(Data("no_such_paper.dxf").string().c_str());
    struct Case {
        const char* what;
        void (*act)(DbHelp& drawing, const HrString& path, const HrString& missing);
        bool unchanged;
    };
    const Case cases[] = {
        {"as read", [](DbHelp&, const HrString&, const HrString&) {}, true},
        {"model space read and closed",
         [](DbHelp& d, const HrString&, const HrString&) {
             d.openModelSpace(DnDb::kForRead)->close();
         },
         true},
        {"model space left open",
         [](DbHelp& d, const HrString&, const HrString&) { d.openModelSpace(DnDb::kForRead); },
         false},
        {"model space opened for write",
         [](DbHelp& d, const HrString&, const HrString&) {
             d.openModelSpace(DnDb::kForWrite)->close();
         },
         false},
        {"closed", [](DbHelp& d, const HrString&, const HrString&) { d.close(); }, false},
        {"made empty", [](DbHelp& d, const HrString&, const HrString&) { d.createEmpty(); }, false},
        {"read again", [](DbHelp& d, const HrString& p, const HrString&) { d.readDrawing(p); },
         true},
        {"a read that failed",
         [](DbHelp& d, const HrString&, const HrString& m) { d.readDrawing(m); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DbHelp drawing;
        EXPECT_FALSE(drawing.unchangedSinceRead());
        ASSERT_TRUE(drawing.readDrawing(path));
        c.act(drawing, path, missing);
        EXPECT_EQ(drawing.unchangedSinceRead(), c.unchanged);
    }
}
