// Reading drawings written by an independent DXF writer (fixtures/make_fixtures.py).
#include "platform/db/DnDb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string fixture(const std::string& name) { return std::string(DB_FIXTURES_DIR) + "/" + name; }

std::vector<std::string> modelSpaceNames(DnDbDatabase& db) {
    std::vector<std::string> names;
    DnDbBlockTableRecord* ms = nullptr;
    if (dnOpenObject(ms, db.modelSpaceId(), DnDb::kForRead) != Dn::eOk) return names;
    DnDbBlockTableRecordIterator* it = nullptr;
    ms->newIterator(it);
    for (; !it->done(); it->step()) {
        DnDbEntity* e = nullptr;
        if (it->getEntity(e, DnDb::kForRead) != Dn::eOk) continue;
        names.push_back(e->isA()->dxfName());
        e->close();
    }
    delete it;
    ms->close();
    return names;
}

template <class T>
T* openRecord(DnDbDatabase& db, DnDbObjectId table, const char* name) {
    DnDbSymbolTable* t = nullptr;
    if (dnOpenObject(t, table, DnDb::kForRead) != Dn::eOk) return nullptr;
    T* rec = nullptr;
    t->getAt(name, rec, DnDb::kForRead);
    t->close();
    return rec;
}

struct VersionCase {
    const char* file;
    const char* acadver;
    bool modern;
};

class DrawingVersions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(DrawingVersions, TablesHeaderAndModelSpace) {
    const VersionCase& c = GetParam();
    DnDbDatabase db(false);
    ASSERT_EQ(db.readDxfFile(fixture(c.file).c_str()), Dn::eOk) << db.lastError();
    EXPECT_EQ(db.version(), c.acadver);
    EXPECT_EQ(db.fileName(), fixture(c.file));

    std::vector<std::string> expected = {"LINE", "CIRCLE", "ARC", "TEXT"};
    if (c.modern) expected.insert(expected.end(), {"LWPOLYLINE", "LINE"});
    expected.insert(expected.end(), {"POLYLINE", "INSERT", "POINT"});
    EXPECT_EQ(modelSpaceNames(db), expected);

    // Layers.
    auto* walls = openRecord<DnDbLayerTableRecord>(db, db.layerTableId(), "Walls");
    ASSERT_NE(walls, nullptr);
    EXPECT_EQ(walls->color().colorIndex(), 3);
    EXPECT_EQ(walls->linetypeName(), "DASHED");
    EXPECT_FALSE(walls->isOff());
    EXPECT_EQ(walls->lineWeight(), c.modern ? 50 : DnDb::kLnWtByLwDefault);
    DnDbLinetypeTableRecord* lt = nullptr;
    ASSERT_EQ(dnOpenObject(lt, walls->linetypeObjectId(), DnDb::kForRead), Dn::eOk);
    EXPECT_EQ(lt->name(), "DASHED");
    lt->close();
    walls->close();
    struct Flags { const char* name; bool off, frozen, locked; int color; };
    for (const Flags& f : {Flags{"Hidden", true, false, false, 5}, Flags{"Frozen", false, true, false, 6},
                           Flags{"Locked", false, false, true, 1}}) {
        auto* l = openRecord<DnDbLayerTableRecord>(db, db.layerTableId(), f.name);
        ASSERT_NE(l, nullptr) << f.name;
        EXPECT_EQ(l->isOff(), f.off) << f.name;
        EXPECT_EQ(l->isFrozen(), f.frozen) << f.name;
        EXPECT_EQ(l->isLocked(), f.locked) << f.name;
        EXPECT_EQ(l->color().colorIndex(), f.color) << f.name;
        l->close();
    }
    EXPECT_EQ(openRecord<DnDbLayerTableRecord>(db, db.layerTableId(), "walls"), nullptr); // case counts

    // Text styles.
    auto* narrow = openRecord<DnDbTextStyleTableRecord>(db, db.textStyleTableId(), "Narrow");
    ASSERT_NE(narrow, nullptr);
    std::string s;
    EXPECT_EQ(narrow->fileName(s), Dn::eOk);
    EXPECT_EQ(s, "romans.shx");
    EXPECT_EQ(narrow->bigFontFileName(s), Dn::eOk);
    EXPECT_EQ(s, "gbcbig.shx");
    EXPECT_DOUBLE_EQ(narrow->xScale(), 0.8);
    EXPECT_EQ(narrow->isShapeFile(), 0);
    narrow->close();
    auto* shapes = openRecord<DnDbTextStyleTableRecord>(db, db.textStyleTableId(), "Shapes");
    ASSERT_NE(shapes, nullptr);
    EXPECT_EQ(shapes->isShapeFile(), 1);
    shapes->close();

    // Dimension style.
    auto* dim = openRecord<DnDbDimStyleTableRecord>(db, db.dimStyleTableId(), "Exam");
    ASSERT_NE(dim, nullptr);
    EXPECT_DOUBLE_EQ(dim->dimexe(), 1.25);
    EXPECT_DOUBLE_EQ(dim->dimexo(), 0.625);
    EXPECT_DOUBLE_EQ(dim->dimasz(), 2.5);
    EXPECT_DOUBLE_EQ(dim->dimtxt(), 3.5);
    EXPECT_DOUBLE_EQ(dim->dimgap(), 0.8);
    EXPECT_DOUBLE_EQ(dim->dimscale(), 2.0);
    EXPECT_FALSE(dim->dimtih());
    EXPECT_FALSE(dim->dimtoh());
    EXPECT_TRUE(dim->dimtix());
    EXPECT_TRUE(dim->dimsoxd());
    if (c.modern) {
        EXPECT_EQ(dim->dimatfit(), 1);
        EXPECT_EQ(dim->dimtmove(), 2);
        EXPECT_TRUE(dim->dimupt());
        EXPECT_TRUE(dim->dimtofl());
        DnDbTextStyleTableRecord* ts = nullptr;
        ASSERT_EQ(dnOpenObject(ts, dim->dimtxsty(), DnDb::kForRead), Dn::eOk);
        EXPECT_EQ(ts->name(), "Narrow");
        ts->close();
    }
    EXPECT_TRUE(dim->dimblk1().isNull());
    dim->close();

    // Header variables with their result-buffer types.
    DnResBuf rb;
    ASSERT_EQ(db.getHeaderVar("LUNITS", rb), Dn::eOk);
    EXPECT_EQ(rb.restype, kDnRtShort);
    EXPECT_EQ(rb.resval.rint, 2);
    ASSERT_EQ(db.getHeaderVar("$luprec", rb), Dn::eOk);
    EXPECT_EQ(rb.resval.rint, 3);
    ASSERT_EQ(db.getHeaderVar("ANGBASE", rb), Dn::eOk);
    EXPECT_EQ(rb.restype, kDnRtAngle);
    EXPECT_DOUBLE_EQ(rb.resval.rreal, 0.5);
    ASSERT_EQ(db.getHeaderVar("INSBASE", rb), Dn::eOk);
    EXPECT_EQ(rb.restype, kDnRtPoint);
    EXPECT_DOUBLE_EQ(rb.resval.rpoint[0], 1.5);
    EXPECT_DOUBLE_EQ(rb.resval.rpoint[1], 2.5);
    if (c.modern) {
        ASSERT_EQ(db.getHeaderVar("INSUNITS", rb), Dn::eOk);
        EXPECT_EQ(rb.resval.rint, 4);
    }
    ASSERT_EQ(db.getHeaderVar("TEXTSTYLE", rb), Dn::eOk);
    EXPECT_EQ(rb.restype, kDnRtText);
    EXPECT_STREQ(rb.resval.rstring, "Standard");
    dnResBufRelease(rb);
    EXPECT_EQ(db.getHeaderVar("NOSUCHVARIABLE", rb), Dn::eKeyNotFound);
    EXPECT_EQ(db.openObjectCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DrawingVersions,
                         ::testing::Values(VersionCase{"drawing_r12.dxf", "AC1009", false},
                                           VersionCase{"drawing_r2000.dxf", "AC1015", true},
                                           VersionCase{"drawing_r2004.dxf", "AC1018", true},
                                           VersionCase{"drawing_r2007.dxf", "AC1021", true},
                                           VersionCase{"drawing_r2010.dxf", "AC1024", true},
                                           VersionCase{"drawing_r2013.dxf", "AC1027", true},
                                           VersionCase{"drawing_r2018.dxf", "AC1032", true}));

} // namespace
