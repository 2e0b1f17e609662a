// Drawing access on real drawings: reading, model-space extents, lookups,
// outlines, the exam scans, and the host's current document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/ScoreStringArray.h"
#include "platform/db/DnDb.h"
#include "platform/db/entities/DnDbLine.h"
#include "platform/db/entities/DnDbPolyline.h"
#include "platform/host/DnHost.h"
#include "platform/host/drafteon.h"
#include "rules/DbHelp.h"
#include "rules/DbHelpWalk.h"
#include "rules/EntityRepeats.h"
#include "rules/ExtentBuckets.h"
#include "rules/MatchCandidates.h"
#include "rules/MatchRun.h"
#include "rules/VkScoreConfigRule.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"

namespace {

std::string Data(const char* name) {
    return std::string(ORV_TEST_DATA_DIR) + "/" + name;
}

HrString DataPath(const char* name) {
    return HrString(Data(name).c_str());
}

// Gives the entity at `index` among those collectByLayer finds on the layer. Too few entities, or
// none, give a null id instead of a failure, so tests can assert isNull() on a layer that should
// hold nothing.
DnDbObjectId OnLayer(DbHelp& drawing, const char* layer, size_t index = 0) {
    std::vector<DnDbObjectId> ids;
    drawing.collectByLayer(layer, ids);
    return index < ids.size() ? ids[index] : DnDbObjectId();
}

// Ids come in the order of the walk. Tests that append an entity rely on this and take back() as
// the one just added. Returning true from the callback keeps the walk going; false would end it
// after the current entity.
std::vector<DnDbObjectId> ModelSpace(DbHelp& drawing) {
    std::vector<DnDbObjectId> ids;
    WalkModelSpace(drawing, [&](DnDbEntity* entity) {
        ids.push_back(entity->objectId());
        return true;
    });
    return ids;
}

TEST(MatchDrawing, ReadRefusalsLeaveTheObjectUnbound) {
    const std::string notDrawing =
        std::filesystem::temp_directory_path() / "orv_match_not_a_drawing.dxf";
    // The stream is a temporary, destroyed at the end of the statement, so the text is flushed and
    // the file closed before readDrawing opens it.
    std::ofstream(notDrawing) << "this is no drawing\n";
    const struct {
        const char* name;
        HrString path;
    } cases[] = {
        {"empty path", HrString()},
        {"missing file", DataPath("match_missing.dxf")},
        {"not a drawing", HrString(notDrawing.c_str())},
    };
    for (const auto& c : cases) {
        // A new object for each refusal, so nothing bound by one case can hide what the next
        // leaves behind.
        DbHelp drawing;
        EXPECT_FALSE(drawing.readDrawing(c.path)) << c.name;
        EXPECT_FALSE(drawing.hasDatabase()) << c.name;
        EXPECT_TRUE(drawing.fileName().isEmpty()) << c.name;
    }
    std::filesystem::remove(notDrawing);

    DbHelp drawing;
    ASSERT_TRUE(drawing.readDrawing(DataPath("match_exam.dxf")));
    // A drawing read from a file belongs to the helper, and close() then unbinds it. A drawing
    // attached from the host's current document reports isOwned() false instead.
    EXPECT_TRUE(drawing.isOwned());
    EXPECT_EQ(std::string(drawing.fileName().text()), Data("match_exam.dxf"));
    drawing.close();
    EXPECT_FALSE(drawing.hasDatabase());
}

TEST(MatchDrawing, RepeatedHandlesKeepOnlyTheFirstEntity) {
    DbHelp drawing;
    ASSERT_TRUE(drawing.readDrawing(DataPath("match_duplicate.dxf")));
    // The walk and the lookup by layer must agree: two entities are left in all, one each on
    // "first" and "second", and the lookup on "third" comes back null.
    EXPECT_EQ(ModelSpace(drawing).size(), 2u);
    EXPECT_TRUE(OnLayer(drawing, "first").isValid());
    EXPECT_TRUE(OnLayer(drawing, "second").isValid());
    EXPECT_TRUE(OnLayer(drawing, "third").isNull());
}

TEST(MatchDrawing, CopiesDrawnOverAnEntityAreAlikeInClassAndBox) {
    // In drawing order: a circle and its copy, the circle on another layer and in another
    // colour, and a millionth off; two 2D polylines of one box, then a copy of the first;
    // a line and its copy, and a lightweight polyline along it. The first at a place
    // keeps the copies whose records differ from all before them.
    const struct {
        // One row for each entity in drawing order; `copies` holds row numbers. Row 0, the circle,
        // keeps rows 2 and 3 (other layer, other colour) but not row 1, whose record is the same
        // as its own. Row 10, the lightweight polyline along the line of row 8, is no repeat,
        // since its class differs.
        bool repeat, ownRecord;
        std::vector<size_t> copies;
    } expected[] = {
        {false, false, {2, 3}}, {true, false, {}},   {true, true, {}},   {true, true, {}},
        {false, false, {}},     {false, false, {6}}, {true, true, {}},   {true, false, {}},
        {false, false, {}},     {true, false, {}},   {false, false, {}},
    };
    DbHelp drawing;
    ASSERT_TRUE(drawing.readDrawing(DataPath("match_copies.dxf")));
    // The drawing filed again at many places apart, the places of each round mixed with
    // the others' in the finder's table as it grows.
    constexpr int kRounds = 300;
    // A deque, because emplace_back leaves references to earlier elements valid. The finder is
    // given records by reference while more are still being added; a growing vector would move
    // them.
    std::deque<MatchEntity> records; // outlives the finder's hold on them
    std::vector<DnDbHandle> handles;
    {
        // The finder lives in a block of its own, so it is gone before the records are checked,
        // and `refs` below is read after its hold has ended.
        RepeatFinder repeats;
        for (int round = 0; round < kRounds; ++round) {
            WalkModelSpace(drawing, [&](DnDbEntity* entity) {
                DnDbExtents box;
                EXPECT_EQ(entity->getGeomExtents(box), Dn::eOk);
                // Each round shifts the boxes 1000 further along x: round 0 leaves them in place,
                // round 2 moves them by 2000. Entities coincide with those of their own round, not
                // with those of another.
                const DnGeVector3d apart(1000.0 * round, 0, 0);
                box.set(box.minPoint() + apart, box.maxPoint() + apart);
                MatchEntity& record = records.emplace_back();
                record.handle = entity->handle();
                record.box = SCalExtents(box);
                record.className = entity->isA()->dxfName();
                // Later rounds walk the same entities and meet the same handles again, so the
                // first round's list serves to check all of them.
                if (round == 0)
                    handles.push_back(record.handle);
                repeats.file(record, *entity);
                return true;
            });
        }
    }
    // Eleven rows times 300 rounds make 3300 records. This is checked first because the loop below
    // maps a record to its row by remainder: record 13 is row 2 of round 1.
    ASSERT_EQ(records.size(), std::size(expected) * kRounds);
    for (size_t i = 0; i < records.size(); ++i) {
        const auto& want = expected[i % std::size(expected)];
        std::vector<DnDbHandle> copies;
        for (size_t at : want.copies)
            copies.push_back(handles[at]);
        EXPECT_EQ(records[i].repeat, want.repeat) << i;
        EXPECT_EQ(records[i].ownRecord, want.ownRecord) << i;
        EXPECT_EQ(std::vector<DnDbHandle>(records[i].copies.begin(), records[i].copies.end()),
                  copies)
            << i;
        // Each record must be back to a single reference, also those that were filed as a copy
        // under the first at their place.
        EXPECT_EQ(records[i].refs, 1u) << i;
    }

    // A box at -0 lies where one at +0 does, as the two compare equal.
    std::deque<MatchEntity> zeros;
    {
        RepeatFinder repeats;
        WalkModelSpace(drawing, [&](DnDbEntity* entity) {
            // The same entity is filed twice, so class and handle agree and the sign of the zeros
            // is the one difference. The bit patterns of 0.0 and -0.0 differ, so a table hashing
            // raw bits would put the two boxes at different places.
            for (const double zero : {0.0, -0.0}) {
                MatchEntity& record = zeros.emplace_back();
                record.handle = entity->handle();
                record.box =
                    SCalExtents(DnDbExtents(DnGePoint3d(zero, 1, zero), DnGePoint3d(2, 3, 0)));
                record.className = entity->isA()->dxfName();
                repeats.file(record, *entity);
            }
            return false; // the first entity only
        });
    }
    ASSERT_EQ(zeros.size(), 2u);
    EXPECT_FALSE(zeros[0].repeat);
    EXPECT_TRUE(zeros[1].repeat);
}

TEST(MatchDrawing, ModelSpaceExtents) {
    const struct {
        const char* file;
        bool ok;
        DnGePoint3d min, max;
    } cases[] = {
        // z of both corners is that of the first entity.
        {"match_elevations.dxf", true, {-4, 0, 2}, {10, 9, 2}},
        {"match_sample.dxf", true, {2, 3, 0}, {12, 8, 0}},
        {"match_point.dxf", false, {}, {}},
        {"match_empty.dxf", false, {}, {}},
    };
    for (const auto& c : cases) {
        DbHelp drawing;
        ASSERT_TRUE(drawing.readDrawing(DataPath(c.file))) << c.file;
        // No expected corner has a coordinate of -1, so a corner left unwritten by a successful
        // call would show as a mismatch.
        DnGePoint3d lo(-1, -1, -1), hi(-1, -1, -1);
        EXPECT_EQ(drawing.modelSpaceExtents(lo, hi), c.ok) << c.file;
        SCalExtents box;
        // The box form must succeed and fail on the same drawings as the two corners. Its width is
        // checked below against the expected corners: 10 - (-4) = 14 for the elevations drawing.
        EXPECT_EQ(drawing.modelSpaceBox(box), c.ok) << c.file;
        if (!c.ok)
            continue;
        EXPECT_TRUE(lo.isEqualTo(c.min)) << c.file << " " << lo.x << "," << lo.y << "," << lo.z;
        EXPECT_TRUE(hi.isEqualTo(c.max)) << c.file << " " << hi.x << "," << hi.y << "," << hi.z;
        EXPECT_DOUBLE_EQ(box.mWidth, c.max.x - c.min.x) << c.file;
    }
    DbHelp unbound;
    DnGePoint3d lo, hi;
    EXPECT_FALSE(unbound.modelSpaceExtents(lo, hi));
}

// The frame comes from the model-space corners (2, 3) and (12, 8): the base point is the lower
// left one, and the axes are vectors along the sides, 12 - 2 = 10 in x and 8 - 3 = 5 in y. A
// helper without a drawing and a null rule are both refused.
TEST(MatchDrawing, SampleFrameFromModelSpace) {
    DbSampleHelp sample;
    VkScoreConfigRule config;
    EXPECT_FALSE(sample.initConfigRule(&config));
    ASSERT_TRUE(sample.readDrawing(DataPath("match_sample.dxf")));
    EXPECT_FALSE(sample.initConfigRule(nullptr));
    ASSERT_TRUE(sample.initConfigRule(&config));
    EXPECT_TRUE(config.basePoint().isEqualTo({2, 3, 0}));
    EXPECT_TRUE(config.yAxis().isEqualTo({0, 5, 0}));
    EXPECT_TRUE(config.xAxis().isEqualTo({10, 0, 0}));

    DbExamHelp exam;
    ASSERT_TRUE(exam.readDrawing(DataPath("match_sample.dxf")));
    // The matrices have to be prepared before either is used. The two undo each other: the lower
    // left corner goes to (0, 0, 0) and returns to (2, 3, 0).
    ASSERT_TRUE(exam.prepareOriginMatrices());
    DnGePoint3d corner(2, 3, 0);
    corner.transformBy(exam.toOriginMatrix());
    EXPECT_TRUE(corner.isEqualTo({0, 0, 0}));
    corner.transformBy(exam.fromOriginMatrix());
    EXPECT_TRUE(corner.isEqualTo({2, 3, 0}));
}

// Writers spell model space "*Model_Space", "*MODEL_SPACE", "*model_space" or, in
// R12, "$Model_Space": every walk, frame and append finds it all the same.
TEST(MatchDrawing, ModelSpaceInAnySpelling) {
    // One drawing sets what the others must match: the base point of the frame and the number of
    // entities on the outline layer. The spellings are thus compared with each other and not with
    // fixed numbers.
    DbSampleHelp reference;
    ASSERT_TRUE(reference.readDrawing(DataPath("grade_env_same.dxf")));
    VkScoreConfigRule expected;
    ASSERT_TRUE(reference.initConfigRule(&expected));
    std::vector<DnDbObjectId> outline;
    ASSERT_TRUE(reference.collectByLayer("轮廓", outline));
    for (const char* file : {"grade_env_upper.dxf", "grade_env_lower.dxf", "grade_env_r12.dxf",
                             "grade_env_noheader.dxf"}) {
        SCOPED_TRACE(file);
        DbSampleHelp drawing;
        ASSERT_TRUE(drawing.readDrawing(DataPath(file)));
        DnDbBlockTableRecord* space = drawing.openModelSpace(DnDb::kForRead);
        ASSERT_NE(space, nullptr);
        EXPECT_EQ(space->objectId(), drawing.database()->modelSpaceId());
        // openModelSpace hands back an open record that the caller has to close; it is closed here
        // before the helper's own calls work on model space.
        space->close();
        VkScoreConfigRule config;
        ASSERT_TRUE(drawing.initConfigRule(&config));
        EXPECT_TRUE(config.basePoint().isEqualTo(expected.basePoint()));
        std::vector<DnDbObjectId> ids;
        EXPECT_TRUE(drawing.collectByLayer("轮廓", ids));
        EXPECT_EQ(ids.size(), outline.size());
        // After a successful append the line is closed and not deleted, as the drawing now holds
        // it. The walk has to reach it last, which shows that the append and the walk use the same
        // block.
        auto* line = new DnDbLine(DnGePoint3d(0, 0, 0), DnGePoint3d(1, 1, 0));
        DnDbObjectId added;
        ASSERT_TRUE(drawing.appendToModelSpace(line, added));
        line->close();
        EXPECT_EQ(ModelSpace(drawing).back(), added);
    }
}

// Scoring places its origin at the lower-left corner of model space as it is
// then, whether or not a scan has walked the drawing before.
TEST(MatchDrawing, OriginCornerAfterAScanIsThatOfTheDrawingNow) {
    // Sends (0, 0, 0) back through the inverse matrix, which gives the point of the drawing that
    // scoring uses as its origin.
    auto corner = [](DbExamHelp& exam) {
        DnGePoint3d origin(0, 0, 0);
        origin.transformBy(exam.fromOriginMatrix());
        return origin;
    };
    // ASSERT_EQ returns from the function it stands in, which has to return void; a failure here
    // therefore leaves the lambda and not the test. The line's low end (-100, -50) lies beyond the
    // sample's corner (2, 3), so the corner has to move.
    auto appendLine = [](DnDbBlockTableRecord* space) {
        auto* line = new DnDbLine({-100, -50, 0}, {0, 0, 0});
        ASSERT_EQ(space->appendEntity(line), Dn::eOk);
        line->close();
        space->close();
    };
    const struct {
        const char* file;
        bool ok;
        DnGePoint3d corner;
    } files[] = {
        {"match_elevations.dxf", true, {-4, 0, 2}},
        {"match_sample.dxf", true, {2, 3, 0}},
        {"match_point.dxf", false, {}},
        {"match_empty.dxf", false, {}},
    };
    for (const auto& f : files) {
        DbExamHelp exam;
        ASSERT_TRUE(exam.readDrawing(DataPath(f.file))) << f.file;
        ExtentBucketArray buckets;
        // The scan succeeds even with no buckets to fill and on drawings without usable extents;
        // it is prepareOriginMatrices that then reports failure for those.
        ASSERT_TRUE(exam.scanIntoBuckets(buckets)) << f.file;
        ASSERT_EQ(exam.prepareOriginMatrices(), f.ok) << f.file;
        if (f.ok) {
            EXPECT_TRUE(corner(exam).isEqualTo(f.corner)) << f.file;
        }
        // Another drawing read after the scan.
        ASSERT_TRUE(exam.readDrawing(DataPath("match_sample.dxf")));
        // The same helper now holds another drawing, and its corner has to be the new drawing's
        // own. After the two files that give no extents, this also shows that a failed preparation
        // does not stick.
        ASSERT_TRUE(exam.prepareOriginMatrices()) << f.file;
        EXPECT_TRUE(corner(exam).isEqualTo({2, 3, 0})) << f.file;
    }
    // A line appended after the scan moves the corner.
    DbExamHelp exam;
    ASSERT_TRUE(exam.readDrawing(DataPath("match_sample.dxf")));
    ExtentBucketArray buckets;
    ASSERT_TRUE(exam.scanIntoBuckets(buckets));
    DnDbBlockTableRecord* space = exam.openModelSpace(DnDb::kForWrite);
    ASSERT_NE(space, nullptr);
    appendLine(space);
    // The matrices are prepared after the append, with no new scan or read between, so a corner
    // remembered from the scan would still give (2, 3, 0).
    ASSERT_TRUE(exam.prepareOriginMatrices());
    EXPECT_TRUE(corner(exam).isEqualTo({-100, -50, 0}));
}

// Table names are found as CAD programs find them: letter case ignored.
TEST(MatchDrawing, SymbolTableLookupsIgnoreCase) {
    DbHelp drawing;
    ASSERT_TRUE(drawing.readDrawing(DataPath("match_exam.dxf")));
    using Lookup = DnDbObjectId (DbHelp::*)(const HrString&);
    // A row holds a pointer to a member function, so the four tables go through the same checks:
    // the name as written, the name in another case giving the same id, and a null id for an
    // unknown or an empty name.
    const struct {
        const char* name;
        Lookup lookup;
        const char* present;
        const char* otherCase;
    } cases[] = {
        {"layer", &DbHelp::layerIdByName, "Wall", "WALL"},
        {"linetype", &DbHelp::linetypeIdByName, "DASHED", "Dashed"},
        {"text style", &DbHelp::textStyleIdByName, "Title", "title"},
        {"dimension style", &DbHelp::dimStyleIdByName, "Plain", "PLAIN"},
    };
    for (const auto& c : cases) {
        const DnDbObjectId id = (drawing.*c.lookup)(c.present);
        EXPECT_TRUE(id.isValid()) << c.name;
        EXPECT_EQ((drawing.*c.lookup)(c.otherCase), id) << c.name;
        EXPECT_TRUE((drawing.*c.lookup)(HrString("NoSuchRecord")).isNull()) << c.name;
        EXPECT_TRUE((drawing.*c.lookup)(HrString()).isNull()) << c.name;
    }

    // recordIdOfObject goes by the kind of the object as well as its name. As a layer, "Wall" and
    // "wall" give the same record; as an entity, the very same name gives none.
    VkScoreObjectRule layer;
    layer.setKind(ObjectKind_Layer);
    layer.setName("Wall");
    EXPECT_EQ(drawing.recordIdOfObject(&layer), drawing.layerIdByName("Wall"));
    layer.setName("wall");
    EXPECT_EQ(drawing.recordIdOfObject(&layer), drawing.layerIdByName("Wall"));
    layer.setKind(ObjectKind_Entity);
    layer.setName("Wall");
    EXPECT_TRUE(drawing.recordIdOfObject(&layer).isNull());

    ScoreStringArray names;
    // Codes 9 and 14 list nothing and leave the array empty, while 10 lists the layers, with layer
    // "0" in front.
    drawing.listSymbolTable(names, 9);
    drawing.listSymbolTable(names, 14);
    EXPECT_EQ(names.count(), 0);
    drawing.listSymbolTable(names, 10);
    std::vector<std::string> layers;
    for (int i = 0; i < names.count(); ++i)
        layers.push_back(names.at(i).text());
    EXPECT_EQ(layers.front(), "0");
    EXPECT_NE(std::find(layers.begin(), layers.end(), "Wall"), layers.end());

    std::vector<DnDbObjectId> ids;
    EXPECT_TRUE(drawing.collectByLayer("Wall", ids));
    EXPECT_EQ(ids.size(), 2u);
    // `ids` still holds the two entities of the call before, and the count stays 2: the list is
    // replaced, not added to. An empty layer name is refused.
    EXPECT_TRUE(drawing.collectByLayer("wall", ids));
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_FALSE(drawing.collectByLayer(HrString(), ids));
}

TEST(MatchDrawing, ExtentsByHandleCreateNoIds) {
    DbHelp drawing;
    ASSERT_TRUE(drawing.readDrawing(DataPath("match_exam.dxf")));
    const DnDbHandle circle = OnLayer(drawing, "circle").handle();
    const DnDbHandle unknown(0xFFFFF);

    DnDbExtents extents;
    ASSERT_TRUE(drawing.extentsOfHandle(circle, extents));
    EXPECT_TRUE(extents.minPoint().isEqualTo({25, 0, 0}));
    EXPECT_TRUE(extents.maxPoint().isEqualTo({35, 10, 0}));
    EXPECT_FALSE(drawing.extentsOfHandle(unknown, extents));
    DnDbObjectId id;
    // This has to come after the failed extents lookup above. It asks the database without letting
    // it create an id, so the handle would be known by now if the lookup had registered it.
    EXPECT_EQ(drawing.database()->getObjectId(id, false, unknown), Dn::eUnknownHandle);
    EXPECT_TRUE(drawing.objectIdOfHandle(unknown).isNull());
    EXPECT_EQ(drawing.objectIdOfHandleChecked(circle), OnLayer(drawing, "circle"));

    SCalExtents box;
    EXPECT_FALSE(drawing.boxOfObject(box, DnDbHandle()));
    // An empty list is refused, but a list of handles that lead nowhere is not. Unknown and null
    // handles are passed over, so the mixed list gives the circle's width, 35 - 25 = 10. With the
    // unknown handle alone the call returns true and leaves an invalid box, in place of the one
    // from the call before, so callers must test isValid() as well.
    EXPECT_FALSE(drawing.boxOfObjects(box, {}));
    ASSERT_TRUE(drawing.boxOfObjects(box, {unknown, DnDbHandle(), circle}));
    EXPECT_DOUBLE_EQ(box.mWidth, 10.0);
    ASSERT_TRUE(drawing.boxOfObjects(box, {unknown}));
    EXPECT_FALSE(box.isValid());
}

TEST(MatchDrawing, BoxOutlineWidth) {
    const struct {
        SCalExtents box;
        double width;
    } cases[] = {
        {SCalExtents(DnDbExtents({0, 0, 0}, {10, 4, 0})), 0.3},
        {SCalExtents(DnDbExtents({0, 0, 0}, {40, 100, 0})), 2.5},
        {SCalExtents(DnDbExtents({-5, -5, 0}, {7, 7, 0})), 0.3},
    };
    DbHelp drawing;
    ASSERT_TRUE(drawing.createEmpty());
    // The outlines pile up in one drawing, and back() picks the one just added. The width depends
    // on the box: 0.3 for the 10 by 4 and the 12 by 12 box, 2.5 for the 40 by 100 one.
    for (const auto& c : cases) {
        drawing.addBoxOutline(c.box, 3);
        DnDbPolyline* outline = nullptr;
        ASSERT_EQ(dnOpenObject(outline, ModelSpace(drawing).back(), DnDb::kForRead), Dn::eOk);
        // Five vertices although a box has four corners, and the polyline is closed as well.
        // Vertex 2 is the corner opposite the start, at the box's maximum in x and y. The width is
        // the same at both ends of each segment.
        EXPECT_EQ(outline->numVerts(), 5);
        EXPECT_TRUE(outline->isClosed());
        EXPECT_EQ(outline->colorIndex(), 3);
        for (int i = 0; i < 5; ++i) {
            double start = 0, end = 0;
            outline->getWidthsAt(i, start, end);
            EXPECT_DOUBLE_EQ(start, c.width);
            EXPECT_DOUBLE_EQ(end, c.width);
        }
        DnGePoint2d corner;
        outline->getPointAt(2, corner);
        EXPECT_DOUBLE_EQ(corner.x, c.box.mMax.x);
        EXPECT_DOUBLE_EQ(corner.y, c.box.mMax.y);
        outline->close();
    }
    // Nothing may stay open: this covers the close() calls in the loop as well as what
    // addBoxOutline and the walks opened.
    EXPECT_EQ(drawing.database()->openObjectCount(), 0u);
}

// Objects made from the exam drawing's own entities, read a second time as the sample.
class MatchScans : public ::testing::Test {
protected:
    void SetUp() override {
        // The file is read into two databases, so an entity has the same handle in both, while ids
        // belong to one of them. Both reads come before Object(), which looks its entities up in
        // the sample.
        ASSERT_TRUE(mSample.readDrawing(DataPath("match_exam.dxf")));
        ASSERT_TRUE(mExam.readDrawing(DataPath("match_exam.dxf")));
        mCircle = Object("circle");
        mSquare = Object("square");
        mLine = Object("Wall");
    }

    // Makes an object from the first entity on the layer, taking the class name from that entity.
    // The pointer returned is borrowed: mObjects owns the object until the fixture goes.
    VkScoreObjectRule* Object(const char* layer) {
        const DnDbObjectId id = OnLayer(mSample, layer);
        auto* object = new VkScoreObjectRule();
        object->setEntityId(id);
        object->setEntityClassName(id);
        mObjects.emplace_back(object);
        return object;
    }

    // Class names of an object's candidates, every entry made, after clearing them.
    static std::vector<std::string> Taken(VkScoreObjectRule* object) {
        // candidates() lists just the entries already made, so those merely handed out have to be
        // made first. Clearing at the end lets a test scan again with the same objects and see the
        // new result alone.
        object->makeCandidates();
        std::vector<std::string> names;
        for (MatchEntry* entry : object->candidates()) {
            EXPECT_EQ(entry->objectRule(), object);
            EXPECT_FALSE(entry->handle().isNull());
            names.push_back(entry->className().text());
        }
        object->clearCandidates();
        return names;
    }

    using Names = std::vector<std::string>;

    // Members are destroyed in reverse order of declaration, so the objects in mObjects go before
    // the drawings their entities came from. Keep the drawings declared first.
    DbHelp mSample;
    DbExamHelp mExam;
    std::vector<std::unique_ptr<VkScoreObjectRule>> mObjects;
    VkScoreObjectRule* mCircle = nullptr;
    VkScoreObjectRule* mSquare = nullptr;
    VkScoreObjectRule* mLine = nullptr;
};

TEST_F(MatchScans, OffersHandEntriesOverOrDeleteThem) {
    ExtentBucket bucket;
    // Null places in the rules are passed over. A null entry, in contrast, is refused with false,
    // whereas an entry that no rule wants still counts as dealt with and gives true.
    bucket.rules = {nullptr, mCircle, mSquare};
    EXPECT_FALSE(bucket.offerToAll(nullptr));

    auto entry = [](const char* className) {
        auto* made = new MatchEntry();
        made->setHandle(DnDbHandle(0x99));
        made->setClassName(className);
        return made;
    };
    // Nobody takes a text: the entry is gone (the sanitizer sees a leak otherwise).
    EXPECT_TRUE(bucket.offerByClassName(entry("TEXT")));
    EXPECT_TRUE(mCircle->candidates().empty());
    EXPECT_TRUE(mSquare->candidates().empty());

    // An entry can belong to one object, so the first rule gets the entry itself and the next one
    // a copy with the same handle. Class plays no part here: a circle and a polyline both receive
    // the text.
    MatchEntry* shared = entry("TEXT");
    EXPECT_TRUE(bucket.offerToAll(shared));
    ASSERT_EQ(mCircle->candidates().size(), 1u);
    ASSERT_EQ(mSquare->candidates().size(), 1u);
    EXPECT_EQ(mCircle->candidates()[0], shared);
    EXPECT_NE(mSquare->candidates()[0], shared);
    EXPECT_EQ(mSquare->candidates()[0]->handle(), DnDbHandle(0x99));
    EXPECT_EQ(Taken(mSquare), Names{"TEXT"});
    EXPECT_EQ(Taken(mCircle), Names{"TEXT"});

    // By class name the entry goes to the square alone, whose entity is a lightweight polyline;
    // the circle's list stays empty.
    EXPECT_TRUE(bucket.offerByClassName(entry("LWPOLYLINE")));
    EXPECT_EQ(Taken(mCircle), Names{});
    EXPECT_EQ(Taken(mSquare), Names{"LWPOLYLINE"});
}

// Handed out, an entity becomes an entry of an object only when grouping uses it or
// the list is read; the list read is the one offers make, after what the object held.
TEST_F(MatchScans, HandedEntitiesAreMadeWhenUsed) {
    auto entry = [](uint64_t handle, const char* className) {
        auto* made = new MatchEntry();
        made->setHandle(DnDbHandle(handle));
        made->setClassName(className);
        return made;
    };
    ExtentBucket nobody;
    nobody.rules = {nullptr};
    EXPECT_TRUE(
        nobody.handOut(entry(0x98, "TEXT"))); // deleted: the sanitizer sees a leak otherwise
    EXPECT_FALSE(nobody.handOut(nullptr));

    ExtentBucket bucket;
    bucket.rules = {nullptr, mCircle, mSquare};
    // Placed by hand as an entry already made, with its object set, since Taken() checks that for
    // each entry. It takes position 0 of the square, ahead of the two handed out next.
    MatchEntry* held = entry(0x97, "LINE");
    held->setObjectRule(mSquare);
    mSquare->candidates().push_back(held);
    EXPECT_TRUE(bucket.handOut(entry(0x99, "TEXT")));
    EXPECT_TRUE(bucket.handOut(entry(0xA0, "CIRCLE")));
    // The bucket lets go of what it handed out before the objects are read, so the objects have to
    // keep the records alive by themselves.
    bucket.handed.reset();

    // The text is candidate 0 and the circle candidate 1. Counting and reading a record make no
    // entry, as madeCandidate shows. The first candidateAt(1, 5) makes it with position 5, a
    // second call returns the same entry, and index 2, one past the end, gives null.
    ASSERT_EQ(mCircle->candidateCount(), 2u);
    EXPECT_EQ(mCircle->candidateRecord(1)->handle, DnDbHandle(0xA0));
    EXPECT_EQ(mCircle->madeCandidate(1), nullptr);
    MatchEntry* made = mCircle->candidateAt(1, 5);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->objectRule(), mCircle);
    EXPECT_EQ(made->objectPosition(), 5);
    EXPECT_EQ(mCircle->candidateAt(1, 5), made);
    EXPECT_EQ(mCircle->candidateAt(2, 5), nullptr);

    // Kept by a group: the entries no group used go without being made.
    MatchGroup group(made);
    MatchRun run;
    // The group uses the circle's entry alone. Taken() below would make an entry from any record
    // still held, so its result shows that the text was dropped from the object and not merely
    // left unmade.
    mCircle->keepCandidatesOfGroups({&group}, run);
    EXPECT_EQ(mCircle->candidates(), std::vector<MatchEntry*>{made});
    EXPECT_EQ(Taken(mCircle), Names{"CIRCLE"});

    // Reading the list makes nothing; making every entry is a step of its own.
    ASSERT_EQ(mSquare->candidateCount(), 3u);
    EXPECT_EQ(mSquare->candidates(), std::vector<MatchEntry*>{held});
    EXPECT_EQ(Taken(mSquare), (Names{"LINE", "TEXT", "CIRCLE"}));
}

TEST_F(MatchScans, BucketScanOffersToEveryClass) {
    ExtentBucketArray buckets;
    auto* bucket = new ExtentBucket();
    // The bucket's box is 10 by 10 at the origin, while the circle and the square, also 10 by 10,
    // lie at x 25 and x 50. Both are offered all the same, so size counts here and place does not,
    // and each rule gets both classes.
    bucket->box.setFromExtents(DnDbExtents({0, 0, 0}, {10, 10, 0}));
    bucket->rules = {mCircle, mSquare};
    buckets.append(bucket);
    ASSERT_TRUE(mExam.scanIntoBuckets(buckets));
    EXPECT_EQ(Taken(mCircle), (Names{"CIRCLE", "LWPOLYLINE"}));
    EXPECT_EQ(Taken(mSquare), (Names{"CIRCLE", "LWPOLYLINE"}));

    DbExamHelp unbound;
    EXPECT_FALSE(unbound.scanIntoBuckets(buckets));
}

TEST_F(MatchScans, BoxScanTakesOwnClassWithinFiveUnits) {
    ExtentBucketArray buckets;
    auto* bucket = new ExtentBucket();
    // The bucket's box is 12 by 8 and the entities are 10 by 10, yet the cases below find them, so
    // this scan does not ask for equal size.
    bucket->box.setFromExtents(DnDbExtents({0, 0, 0}, {12, 8, 0}));
    bucket->rules = {mCircle, mSquare};
    buckets.append(bucket);
    // The exam circle spans (25, 0) to (35, 10), the square (50, 0) to (60, 10).
    const struct {
        const char* name;
        DnDbExtents range;
        Names circle, square;
    } cases[] = {
        {"both inside", {{25, 0, 0}, {60, 10, 0}}, {"CIRCLE"}, {"LWPOLYLINE"}},
        {"circle out by exactly 5", {{30, 0, 0}, {35, 10, 0}}, {"CIRCLE"}, {}},
        {"circle out by 5.001", {{30.001, 0, 0}, {35, 10, 0}}, {}, {}},
        {"circle out by 5 below and above", {{25, 5, 0}, {35, 5, 0}}, {"CIRCLE"}, {}},
        {"square out by 5 on the right", {{50, 0, 0}, {55, 10, 0}}, {}, {"LWPOLYLINE"}},
    };
    // The overhang is measured on each side. A range from x 30 leaves the circle, which starts at
    // 25, out by 5, and it is still taken; from 30.001 it is out by 5.001 and is not. With y from
    // 5 to 5 it overhangs by 5 both below and above and stays in. One bucket serves all cases
    // because Taken() empties the objects.
    for (const auto& c : cases) {
        ASSERT_TRUE(mExam.scanInBox(buckets, SCalExtents(c.range))) << c.name;
        EXPECT_EQ(Taken(mCircle), c.circle) << c.name;
        EXPECT_EQ(Taken(mSquare), c.square) << c.name;
    }
}

TEST_F(MatchScans, AxisScanTakesOwnClassOnTheLine) {
    XOrYBucketArray buckets;
    // The number is an offset from the reference point: 5 + 15 gives the horizontal line at y 20,
    // and 5 + 65 the vertical one at x 70. The circle's rule shares the first bucket but gets
    // nothing, as the entity there is a line.
    buckets.append(new XOrYBucket{true, 15.0, {mCircle, mLine}});
    buckets.append(new XOrYBucket{false, 65.0, {mLine}});
    // Reference (5, 5): the horizontal line at y 20 and the vertical one at x 70.
    ASSERT_TRUE(mExam.scanOnAxes(buckets, {5, 5, 0}));
    EXPECT_EQ(Taken(mCircle), Names{});
    EXPECT_EQ(Taken(mLine), (Names{"LINE", "LINE"}));
}

TEST_F(MatchScans, EntityByBoxAndItemCentreEstimate) {
    // The objects of one item, with their sample boxes.
    VkScoreRule item;
    // The sub-rules made from the entity carry the sample box that the estimate below needs, and
    // the parent link leads from an object to its item.
    for (VkScoreObjectRule* object : {mCircle, mSquare}) {
        object->createSubRulesFromEntity();
        object->setParent(&item.drawingRule());
    }
    const DnDbExtents circleBox({25, 0, 0}, {35, 10, 0});
    // A match needs the same box and the object's own class, and the object has to be of the
    // entity kind. The square's rule finds nothing at the circle's box, nor does the circle's rule
    // with a box 11 high instead of 10, or while its kind is layer.
    EXPECT_EQ(mExam.findEntityHandleByBox(circleBox, mCircle), OnLayer(mExam, "circle").handle());
    EXPECT_TRUE(mExam.findEntityHandleByBox(circleBox, mSquare).isNull());
    EXPECT_TRUE(
        mExam.findEntityHandleByBox(DnDbExtents({25, 0, 0}, {35, 11, 0}), mCircle).isNull());
    mCircle->setKind(ObjectKind_Layer);
    EXPECT_TRUE(mExam.findEntityHandleByBox(circleBox, mCircle).isNull());
    mCircle->setKind(ObjectKind_Entity);

    // Only the circle was found, 100 units up and right: the item's centre is
    // estimated from the whole sample box (25, 0) to (60, 10).
    auto* entry = new MatchEntry();
    entry->setObjectRule(mCircle);
    entry->setHandle(DnDbHandle(0x77));
    entry->setBox(SCalExtents(DnDbExtents({125, 100, 0}, {135, 110, 0})));
    mCircle->candidates().push_back(entry);
    MatchGroup group(entry);
    group.computeCentre(); // the item holds no object yet: nothing to estimate from
    EXPECT_TRUE(group.centre().isEqualTo({0, 0, 0}));
    item.objectRules().push_back(mCircle);
    item.objectRules().push_back(mSquare);
    group.computeCentre();
    // The whole sample box has its centre at ((25 + 60) / 2, (0 + 10) / 2) = (42.5, 5). The circle
    // was found 100 to the right and 100 up, which gives (142.5, 105). The group's own box stays
    // that of the entry found, 10 wide and not 35.
    EXPECT_TRUE(group.centre().isEqualTo({142.5, 105, 0}));
    EXPECT_DOUBLE_EQ(group.box().mWidth, 10.0);
    // The item does not own these objects.
    item.objectRules().clear();

    MatchGroup orphan(entry);
    // With no parent there is no way from the object to an item, so the group keeps its initial
    // centre and an invalid box.
    mCircle->setParent(nullptr);
    orphan.computeCentre();
    EXPECT_TRUE(orphan.centre().isEqualTo({0, 0, 0}));
    EXPECT_FALSE(orphan.box().isValid());
}

// The host with documents, for the current drawing and its variables.
class MatchDrawingHost : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the unique name over the X's in place, so it needs a writable string.
        // mRoot is set after it succeeds.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orv_match_host_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mRoot = pattern;
        // The folders and variables have to be in place before the host starts below. Permissions
        // are set to the owner alone, as the XDG rules require for the runtime folder.
        for (const char* name :
             {"DRAFTEON_REGISTRY_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
            std::filesystem::create_directories(mRoot / name);
            std::filesystem::permissions(mRoot / name, std::filesystem::perms::owner_all);
            setenv(name, (mRoot / name).c_str(), 1);
        }
        DnHostOptions options;
        options.headless = true;
        ASSERT_TRUE(DnHost::init(options));
    }

    void TearDown() override {
        // The host is shut down before its folders are removed. The error_code form keeps a failed
        // removal from throwing.
        DnHost::shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(mRoot, ignored);
    }

    // Reads a variable as a short: -1 means the drawing gives no value, -2 a value of another
    // type. The variables tested hold no negative numbers, so the two cannot be mistaken for
    // values. The buffer is released after the number has been copied out.
    static int16_t ShortVar(DbHelp& drawing, const char* name) {
        DnResBuf value;
        if (!drawing.getSysVar(name, value))
            return -1;
        const int16_t result = value.restype == kDnRtShort ? value.resval.rint : -2;
        dnResBufRelease(value);
        return result;
    }

    std::filesystem::path mRoot;
};

TEST_F(MatchDrawingHost, CurrentDocumentAndVariablesOfTheBoundDrawing) {
    DbHelp current;
    // With no document open there is nothing to attach, and the locked read is refused too; the
    // same read succeeds below once a document is open.
    EXPECT_FALSE(current.attachCurrentDocument());
    EXPECT_FALSE(current.hasDatabase());
    DbHelp locked;
    EXPECT_FALSE(locked.readDrawingLocked(DataPath("match_exam.dxf")));

    ASSERT_TRUE(dnDocManagerPtr()->appContextOpenDocument(Data("match_sample.dxf").c_str()));
    ASSERT_TRUE(current.attachCurrentDocument());
    EXPECT_FALSE(current.isOwned());
    EXPECT_EQ(std::string(current.fileName().text()), Data("match_sample.dxf"));

    // A side drawing answers with its own value, not with the current document's.
    DbExamHelp exam;
    ASSERT_TRUE(exam.readDrawingLocked(DataPath("match_exam.dxf")));
    EXPECT_EQ(ShortVar(current, "LUNITS"), 2);
    EXPECT_EQ(ShortVar(exam, "LUNITS"), 4);
    // The name may carry the header's $ prefix and be in any case; the paper's own 4 comes back,
    // not the 2 of the current document.
    EXPECT_EQ(ShortVar(exam, "$lunits"), 4);
    // The host's own settings are the same for every drawing.
    EXPECT_EQ(ShortVar(exam, "SAVETIME"), ShortVar(current, "SAVETIME"));
    EXPECT_NE(ShortVar(exam, "SAVETIME"), -1);
    EXPECT_EQ(ShortVar(exam, "NOSUCHVARIABLE"), -1);
    DbHelp unbound;
    EXPECT_EQ(ShortVar(unbound, "LUNITS"), -1);

    // Closing an attached drawing leaves the document's database alive.
    DnDbDatabase* database = current.database();
    current.close();
    EXPECT_FALSE(current.hasDatabase());
    EXPECT_EQ(dnDocManagerPtr()->curDocument()->database(), database);
    ASSERT_TRUE(current.attachCurrentDocument());
    DnGePoint3d lo, hi;
    EXPECT_TRUE(current.modelSpaceExtents(lo, hi));

    // The display may already hold vectors, so the four new ones are found by their distance from
    // the earlier count. The second starts at the lower right corner (3, 2) and the fourth ends at
    // (1, 2), closing the box; z 5 is drawn as 0.
    const size_t before = DnHost::display().vectors.size();
    DrawBoxOnScreen(DnDbExtents({1, 2, 5}, {3, 4, 5}), 1);
    ASSERT_EQ(DnHost::display().vectors.size(), before + 4);
    EXPECT_TRUE(DnHost::display().vectors[before + 1].from.isEqualTo({3, 2, 0}));
    EXPECT_TRUE(DnHost::display().vectors[before + 3].to.isEqualTo({1, 2, 0}));
}

// A variable the paper lacks reads as the file format's default, in whichever drawing
// is active: never as another drawing's value.
TEST_F(MatchDrawingHost, VariablesMissingFromAPaperTakeTheFormatsDefault) {
    // The sample holds $DIMDEC 2; the format's default is 4.
    ASSERT_TRUE(dnDocManagerPtr()->appContextOpenDocument(Data("grade_env_sample.dxf").c_str()));
    DnApDocument* sampleDocument = dnDocManagerPtr()->curDocument();
    DnResBuf own;
    own.restype = kDnRtShort;
    own.resval.rint = 7;
    // Set on the sample's database alone and under a name the format has no default for, so a
    // paper that returned 7 would be reading from the active drawing.
    ASSERT_EQ(sampleDocument->database()->setHeaderVar("ORVONLYHERE", own), Dn::eOk);
    DbHelp sample;
    ASSERT_TRUE(sample.attachCurrentDocument());
    EXPECT_EQ(ShortVar(sample, "DIMDEC"), 2);
    EXPECT_EQ(ShortVar(sample, "ORVONLYHERE"), 7);

    const struct {
        const char* file;
        int16_t dimdec, lunits;
    } cases[] = {
        {"grade_env_same.dxf", 2, 2},     {"grade_env_dimdec4.dxf", 4, 2},
        {"grade_env_nodimdec.dxf", 4, 2}, {"grade_env_r12.dxf", 4, 2},
        {"grade_env_noheader.dxf", 4, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Each paper is read first while the sample is the active document, then with the paper
        // itself opened. The results must be the same: the paper without $DIMDEC gives 4 both
        // times, never the sample's 2.
        for (bool active : {false, true}) {
            if (active) {
                ASSERT_TRUE(dnDocManagerPtr()->appContextOpenDocument(Data(c.file).c_str()));
            }
            DbExamHelp paper;
            ASSERT_TRUE(paper.readDrawing(DataPath(c.file)));
            EXPECT_EQ(ShortVar(paper, "DIMDEC"), c.dimdec) << "active " << active;
            EXPECT_EQ(ShortVar(paper, "$lunits"), c.lunits) << "active " << active;
            // Held by the sample only, with no default: the paper has no value.
            EXPECT_EQ(ShortVar(paper, "ORVONLYHERE"), -1) << "active " << active;
            EXPECT_NE(ShortVar(paper, "SAVETIME"), -1) << "active " << active;
            if (active) {
                // Closing the paper has to make the sample current again, since the next file's
                // first pass relies on the sample being the active drawing.
                ASSERT_TRUE(dnDocManagerPtr()->closeDocument(dnDocManagerPtr()->curDocument()));
                ASSERT_EQ(dnDocManagerPtr()->curDocument(), sampleDocument);
            }
        }
    }
}

} // namespace
