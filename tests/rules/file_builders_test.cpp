// Score items built from the host's current drawing: selections and table
// records of a sample drawing opened in the running host.
#include "file_sample_fixture.h"

#include "platform/host/DnHost.h"
#include "platform/host/drafteon.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreObjectRule.h"

using namespace filetest;

// Builds score items from selections and table records of a drawing open in a headless host, and
// checks what is kept and what is refused. The fixture lets SampleFolder set up first and then
// starts the host on the drawing; the tests pick entities by window and hand the selection to the
// append methods of `sample`. One `sample` collects the items of a whole test, so the order of
// calls matters: a name used once is refused afterwards.
class SampleInHost : public SampleFolder {
protected:
    void SetUp() override {
        SampleFolder::SetUp();
        openInHost();
    }
    // Starts the host headless with the sample drawing as its current document.
    void openInHost() {
        // The XDG convention wants a runtime folder that only its owner can enter. The folder and
        // the variable have to be in place before DnHost::init, which may read them while
        // starting.
        fs::create_directories(dir / "run");
        fs::permissions(dir / "run", fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
        DnHostOptions options;
        options.headless = true;
        // A failed ASSERT leaves only this helper, but gtest skips the test body after a fatal
        // failure in SetUp. TearDown still runs, so the shutdown is also reached after a failed
        // start.
        ASSERT_TRUE(DnHost::init(options));
        ASSERT_TRUE(dnDocManagerPtr()->appContextOpenDocument(drawing.string().c_str()));
    }
    void TearDown() override {
        DnHost::shutdown();
        SampleFolder::TearDown();
    }
    // The entities inside a window of the current drawing.
    void select(double x1, double y1, double x2, double y2, dn_name ss) {
        // The same result code is expected when the window holds nothing: the tests pass such
        // empty selections on and expect the append methods to refuse them.
        const double p1[3] = {x1, y1, 0}, p2[3] = {x2, y2, 0};
        ASSERT_EQ(dnedSSGet("W", p1, p2, nullptr, ss), 5100);
    }
    // Gives 0 for a missing item as well as for one without object rules, so only a positive
    // expected count proves that the item exists.
    size_t objectCount(const char* item) {
        VkScoreRule* r = sample->findScoreRule(HrString(item));
        return r ? r->objectRules().size() : 0;
    }
};

TEST_F(SampleInHost, SelectionsMakeGraphicItems) {
    dn_name all, circle, none;
    select(-10, -10, 200, 100, all); // three lines, a circle, a dimension
    select(35, 10, 65, 40, circle);
    select(500, 500, 600, 600, none);
    ASSERT_TRUE(sample->appendEntityRule(all, HrString("轮廓"), 40));
    EXPECT_EQ(objectCount("轮廓"), 4u) << "the dimension is left out";
    EXPECT_FALSE(sample->appendEntityRule(all, HrString("轮廓"), 40));
    EXPECT_FALSE(sample->appendEntityRule(none, HrString("空"), 10));

    // An included-object item keeps its region relative to the centre of the
    // item it refers to: the outline's box (0,0)-(100,50) has its centre at (50,25).
    SCalExtents region;
    region.setFromExtents(DnGePoint3d(40, 15, 0), DnGePoint3d(60, 35, 0));
    // The refused call comes first under the same name, so the success after it also shows that a
    // refusal leaves the name free. Stored corners are relative: (40,15)-(60,35) less the centre
    // (50,25) gives (-10,-10)-(10,10).
    EXPECT_FALSE(sample->appendIncludedRule(HrString("孔"), 5, circle, HrString("无此项"), region));
    ASSERT_TRUE(sample->appendIncludedRule(HrString("孔"), 5, circle, HrString("轮廓"), region));
    const SCalExtents& stored = sample->findScoreRule(HrString("孔"))->referencedExtents();
    EXPECT_NEAR(stored.mMin.x, -10, 1e-9);
    EXPECT_NEAR(stored.mMin.y, -10, 1e-9);
    EXPECT_NEAR(stored.mMax.x, 10, 1e-9);
    EXPECT_NEAR(stored.mMax.y, 10, 1e-9);
    EXPECT_EQ(sample->findScoreRule(HrString("孔"))->itemType(), ItemType_Included);

    // Only entity items are related to each other.
    ASSERT_TRUE(sample->appendEntityRule(circle, HrString("圆"), 10));
    // Three items exist by now. Were the included item related too there would be three pairs;
    // only the outline and the circle form one.
    int relations = 0;
    for (ScoreKeyTopologyIterator it(sample->keyTopologyMap()); !it.atEnd(); it.next())
        ++relations;
    EXPECT_EQ(relations, 1);
    EXPECT_NE(sample->keyTopologyMap()->findRelation(HrString("轮廓"), HrString("圆")), nullptr);
}

// The rows share one `sample`, so the rows refused because an item exists depend on the rows
// before them and cannot be reordered freely.
TEST_F(SampleInHost, TableRecordItems) {
    struct Case {
        const char* record;
        int32_t kind;
        bool ok;
        const char* item;
        const char* own = nullptr; // the record's spelling, where the name differs
    };
    const Case cases[] = {
        {"0", ItemType_Layer, true, "0图层"},
        {"0", ItemType_Layer, false, nullptr}, // the item exists
        {"轮廓", ItemType_Layer, true, "轮廓图层"},
        {"Standard", ItemType_TextStyle, true, "Standard文字样式"},
        // Found ignoring case, and named as the record spells itself.
        {"STANDARD", ItemType_TextStyle, false, nullptr}, // Standard's item exists
        {"CONTINUOUS", ItemType_Linetype, true, "Continuous线型", "Continuous"},
        {"无此层", ItemType_Layer, false, nullptr},
        {"", ItemType_Layer, false, nullptr},
        {"0", 14, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.record) + " " + std::to_string(c.kind));
        const size_t before = sample->scoreRules().size();
        EXPECT_EQ(sample->appendObjectRule(HrString(c.record), c.kind, 2), c.ok);
        EXPECT_EQ(sample->scoreRules().size(), before + (c.ok ? 1 : 0));
        if (c.ok) {
            const char* own = c.own ? c.own : c.record;
            ASSERT_EQ(objectCount(c.item), 1u);
            EXPECT_EQ(sample->findScoreRule(HrString(c.item))->objectRules()[0]->name(),
                      HrString(own));
            EXPECT_TRUE(sample->hasObjectRule(HrString(own), c.kind));
        }
    }
    EXPECT_FALSE(sample->hasObjectRule(HrString("0"), 14));
    // Two layer items were accepted at 2 points each; the text style and the linetype do not count
    // towards this kind.
    EXPECT_DOUBLE_EQ(sample->scoreOfItemType(ItemType_Layer), 4);
}

// Centre lines are measured from the centre (50,25) of the outline they refer to.
class AxesInHost : public SampleInHost {
protected:
    // Calls SampleFolder::SetUp directly, because SampleInHost::SetUp would open the drawing
    // before the copy replaces it. The inherited TearDown still stops the host.
    void SetUp() override {
        SampleFolder::SetUp();
        fs::copy_file(fs::path(ORV_TEST_DATA_DIR) / "file_sample_axes.dxf", drawing,
                      fs::copy_options::overwrite_existing);
        openInHost();
    }
};

TEST_F(AxesInHost, CentreLineItems) {
    dn_name outline;
    select(-1, -1, 101, 51, outline);
    ASSERT_TRUE(sample->appendEntityRule(outline, HrString("外形"), 20));

    // The offset is the line's distance from the outline's centre, across its own direction: 100
    // for a vertical line at x = 150 (150 - 50), 55 for a horizontal one at y = 80 (80 - 25).
    struct Line {
        bool horizontal;
        double offset;
    };
    const struct {
        const char* name;
        double x1, y1, x2, y2; // the selection window
        const char* referenced;
        std::vector<Line> lines; // empty: refused
    } cases[] = {
        {"plumb", 140, -5, 160, 55, "外形", {{false, 100}}},
        {"level", -5, 70, 105, 90, "外形", {{true, 55}}},
        {"two-vertex polyline", 190, -5, 210, 55, "外形", {{false, 150}}},
        {"slanted one left out", 140, -5, 300, 55, "外形", {{false, 100}, {false, 150}}},
        {"slanted", 240, -5, 300, 45, "外形", {}},
        {"circle", 335, 10, 365, 40, "外形", {}},
        {"three vertices", 390, -5, 430, 25, "外形", {}},
        {"nothing selected", 500, 500, 600, 600, "外形", {}},
        {"no such referenced item", 140, -5, 160, 55, "无此项", {}},
        {"", 140, -5, 160, 55, "外形", {}},
        {"plumb", -5, 70, 105, 90, "外形", {}}, // the name is taken
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dn_name ss;
        select(c.x1, c.y1, c.x2, c.y2, ss);
        const size_t before = sample->scoreRules().size();
        // Null unless the name is already taken, as in the last row. After a refusal the lookup
        // must give this same pointer, so the earlier item was not replaced.
        const VkScoreRule* earlier = sample->findScoreRule(HrString(c.name));
        const bool ok =
            sample->appendMiddleLineRule(HrString(c.name), 4, ss, HrString(c.referenced));
        EXPECT_EQ(ok, !c.lines.empty());
        EXPECT_EQ(sample->scoreRules().size(), before + (ok ? 1 : 0));
        VkScoreRule* item = sample->findScoreRule(HrString(c.name));
        if (!ok) {
            EXPECT_EQ(item, earlier);
            continue;
        }
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->itemType(), ItemType_CentreLine);
        EXPECT_STREQ(item->referencedName().text(), "外形");
        EXPECT_NEAR(item->referencePoint().x, 50, 1e-9);
        EXPECT_NEAR(item->referencePoint().y, 25, 1e-9);
        // Stops the test on a wrong count before the loop indexes both lists; the lines are then
        // compared in order.
        ASSERT_EQ(item->objectRules().size(), c.lines.size());
        for (size_t i = 0; i < c.lines.size(); ++i) {
            const VkScoreObjectRule* line = item->objectRules()[i];
            EXPECT_EQ(line->kind(), ObjectKind_CentreLine);
            EXPECT_EQ(line->isCentreLineHorizontal(), c.lines[i].horizontal) << i;
            EXPECT_NEAR(line->centreLineOffset(), c.lines[i].offset, 1e-9) << i;
        }
    }
}
