/*
 * Builds a complete grading sample before each test of a derived fixture. SetUp copies and opens
 * the drawing, makes a rule file current, collects entity ids from model space and turns them into
 * score items. The order matters: the ids are read from whichever document is current, and a rule
 * file has to be current before items are appended. Saving comes last, so the items are stored
 * before the test body starts.
 */
#pragma once
// A sample drawing with one rule file of two items, built from its entities
// (外形 = the four outline lines, 20; 孔 = the first circle, 10), open in the host
// and current; papers are the grading papers copied into a class folder.
#include "command_host_fixture.h"

#include "platform/db/DnDb.h"

class GradingSampleTest : public CommandHostTest {
public:
    using CommandHostTest::context;
    using CommandHostTest::folder;
    using CommandHostTest::putFileName;

protected:
    void SetUp() override {
        CommandHostTest::SetUp();
        samplePath = (folder / "样卷/part.dxf").string();
        fs::create_directories(folder / "样卷");
        fs::copy_file(Grade("grade_sample.dxf"), samplePath);
        ASSERT_TRUE(openDrawing(samplePath));
        sample = addSample(samplePath);
        ASSERT_TRUE(sample->createRuleFile("R", "张三", Day()));
        ASSERT_TRUE(sample->setCurrentRuleFile("R"));
        std::vector<DnDbObjectId> outline, hole;
        DnDbDatabase* db = dnDocManagerPtr()->curDocument()->database();
        DnDbBlockTableRecord* space = nullptr;
        ASSERT_EQ(dnOpenObject(space, db->modelSpaceId(), DnDb::kForRead), Dn::eOk);
        for (const DnDbObjectId& id : space->entities()) {
            DnDbEntity* entity = nullptr;
            // An id that does not open as an entity is skipped without a close, as nothing was
            // opened.
            if (dnOpenObject(entity, id, DnDb::kForRead) != Dn::eOk)
                continue;
            const std::string cls = entity->isA()->dxfName();
            if (cls == "LINE" && entity->layer() == "轮廓")
                outline.push_back(id);
            else if (cls == "CIRCLE" && hole.empty())
                hole.push_back(id);
            entity->close();
        }
        space->close();
        // Stops here if the drawing's outline changes, before an item is built on the wrong lines.
        ASSERT_EQ(outline.size(), 4u);
        ASSERT_TRUE(sample->appendEntityRuleFromIds(outline, HrString("外形"), 20));
        ASSERT_TRUE(sample->appendEntityRuleFromIds(hole, HrString("孔"), 10));
        ASSERT_TRUE(sample->saveRuleFile("R", false));
    }
    static fs::path Grade(const char* name) { return fs::path(ORV_GRADE_DATA) / name; }
    // Copies a grading drawing under a name of the test's choice and lists it in the context at
    // once, without making it current.
    std::string paper(const char* from, const std::string& as) {
        const fs::path to = folder / "class" / as;
        fs::create_directories(to.parent_path());
        fs::copy_file(Grade(from), to, fs::copy_options::overwrite_existing);
        context->addExamPaper(HrString(to.c_str()));
        return to.string();
    }

    std::string samplePath;
    VkScoreSampleRule* sample = nullptr;
};
