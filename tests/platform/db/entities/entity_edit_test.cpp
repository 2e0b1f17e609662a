// New entities and changed properties reach the saved drawing.

#include "tests/platform/db/entities/entity_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// Saves to text and reads the text into a new database.
std::unique_ptr<DnDbDatabase> roundTrip(DnDbDatabase& db) {
    // EXPECT rather than ASSERT: the fatal macros return without a value, so they cannot be used
    // in a function that returns one. After a failed write or read the caller still gets a
    // database and goes on with it.
    std::string dxf;
    EXPECT_EQ(db.writeDxf(dxf), Dn::eOk);
    auto back = std::make_unique<DnDbDatabase>(false, true);
    EXPECT_EQ(back->readDxfBuffer(dxf.data(), dxf.size(), "saved"), Dn::eOk) << back->lastError();
    return back;
}

// Callers pass a newly made entity and must not go on using their pointer, since it is closed here
// before the return. They reach the entity again through its id, opening it anew.
DnDbObjectId append(DnDbDatabase& db, DnDbEntity* ent) {
    DnDbBlockTableRecord* ms = nullptr;
    EXPECT_EQ(dnOpenObject(ms, db.modelSpaceId(), DnDb::kForWrite), Dn::eOk);
    DnDbObjectId id;
    EXPECT_EQ(ms->appendEntity(id, ent), Dn::eOk);
    ent->close();
    ms->close();
    return id;
}

// Entity of a DXF kind in model space, in order of appearance.
DnDbObjectId nthOfKind(DnDbDatabase& db, const char* dxfName, int n = 0) {
    // Gives a null id when model space holds n or fewer entities of the kind.
    Opened<DnDbBlockTableRecord> ms(db.modelSpaceId());
    for (DnDbObjectId id : ms->entities()) {
        Opened<DnDbEntity> e(id);
        // The order of the tests matters: n goes down only when the name matches, so other kinds
        // are not counted. With n = 1 the first match compares 1 with 0 and leaves n at 0, and the
        // second match is returned.
        if (e && std::string(e->isA()->dxfName()) == dxfName && n-- == 0)
            return id;
    }
    return DnDbObjectId();
}

TEST(EntityEdit, NewEntitiesAreSavedWithTheirValues) {
    DnDbDatabase db;
    // A framed box as the match views draw it: five corners, width 0.3, closed, colour 3.
    auto* pl = new DnDbPolyline();
    const DnGePoint2d corners[] = {{0, 0}, {10, 0}, {10, 4}, {0, 4}, {0, 0}};
    // Each index equals the number of vertices so far, so each call adds at the end.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(pl->addVertexAt(i, corners[i], 0.0, 0.3, 0.3), Dn::eOk);
    // Index 9 is past the end of the five vertices. The call must fail and add nothing, which the
    // count of 5 after the round trip confirms.
    EXPECT_EQ(pl->addVertexAt(9, DnGePoint2d(1, 1)), Dn::eInvalidInput);
    // The extra vertex has another bulge and no widths given. Once it is removed, corners, bulges
    // and widths must line up by index again, as the loop over the saved polyline checks.
    ASSERT_EQ(pl->addVertexAt(1, DnGePoint2d(5, -1), 0.5), Dn::eOk); // inserted in the middle
    ASSERT_EQ(pl->removeVertexAt(1), Dn::eOk);
    pl->setClosed(true);
    append(db, pl);
    {
        // append() closed the polyline, so it is opened again by id. This also tests a change to
        // an entity already in the database, and the braces end w's life before the next append.
        Opened<DnDbPolyline> w(nthOfKind(db, "LWPOLYLINE"), DnDb::kForWrite);
        ASSERT_EQ(w->setColorIndex(3), Dn::eOk);
    }
    append(db, new DnDbLine(DnGePoint3d(1, 2, 3), DnGePoint3d(4, 5, 6)));
    append(db, new DnDbCircle(DnGePoint3d(7, 8, 0), DnGeVector3d::kZAxis, 2.5));
    DnDbObjectId standard;
    {
        DnDbTextStyleTable* t = nullptr;
        ASSERT_EQ(db.getTextStyleTable(t, DnDb::kForRead), Dn::eOk);
        t->getAt("Standard", standard);
        t->close();
    }
    // The text mixes Chinese and ASCII characters to show that both survive being written and
    // read.
    append(db, new DnDbText(DnGePoint3d(1, 1, 0), "标注 A", standard, 3.5, 0.5));

    auto back = roundTrip(db);
    Opened<DnDbPolyline> p(nthOfKind(*back, "LWPOLYLINE"));
    ASSERT_TRUE(p);
    ASSERT_EQ(p->numVerts(), 5);
    for (int i = 0; i < 5; ++i) {
        DnGePoint2d v;
        // The starting values differ from the expected 0.0 and 0.3, so a getter that leaves its
        // outputs untouched fails the test.
        double b = -1, sw = 0, ew = 0;
        p->getPointAt(i, v);
        p->getBulgeAt(i, b);
        p->getWidthsAt(i, sw, ew);
        EXPECT_EQ(v, corners[i]) << i;
        EXPECT_EQ(b, 0.0);
        EXPECT_EQ(sw, 0.3);
        EXPECT_EQ(ew, 0.3);
    }
    EXPECT_TRUE(p->isClosed());
    EXPECT_EQ(p->colorIndex(), 3);
    Opened<DnDbLine> l(nthOfKind(*back, "LINE"));
    EXPECT_TRUE(l->startPoint() == DnGePoint3d(1, 2, 3));
    EXPECT_TRUE(l->endPoint() == DnGePoint3d(4, 5, 6));
    Opened<DnDbCircle> c(nthOfKind(*back, "CIRCLE"));
    EXPECT_TRUE(c->center() == DnGePoint3d(7, 8, 0));
    EXPECT_EQ(c->radius(), 2.5);
    Opened<DnDbText> t(nthOfKind(*back, "TEXT"));
    EXPECT_EQ(t->textString(), "标注 A");
    EXPECT_EQ(t->height(), 3.5);
    // DXF stores this angle in degrees, so 0.5 radians is converted on the way out and back and
    // may differ in the last digits. The other numbers need no conversion and are compared
    // exactly.
    EXPECT_NEAR(t->rotation(), 0.5, 1e-12);
    EXPECT_EQ(t->textStyleName(), "Standard");
    EXPECT_TRUE(t->position() == DnGePoint3d(1, 1, 0));
}

TEST(EntityEdit, OwnVertexWidthsKeepTheConstantWidthOfTheOthers) {
    EntityDrawing d("entities_r2018.dxf");
    {
        Opened<DnDbPolyline> pl(d.find("K_LWPOLY"), DnDb::kForWrite);
        ASSERT_TRUE(pl);
        // The drawing's polyline has three vertices, so index 3 adds a fourth at the end, the only
        // one given widths of its own.
        ASSERT_EQ(pl->addVertexAt(3, DnGePoint2d(0, 2), 0.0, 1.0, 2.0), Dn::eOk);
        // One constant width can no longer describe the polyline, so it reads 0. The 0.5 it stood
        // for must now be held by each older vertex, as the table below expects.
        EXPECT_EQ(pl->constantWidth(), 0.0);
    }
    auto back = roundTrip(*d.db);
    Opened<DnDbPolyline> pl(nthOfKind(*back, "LWPOLYLINE"));
    ASSERT_EQ(pl->numVerts(), 4);
    const double widths[4][2] = {{0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {1.0, 2.0}};
    for (int i = 0; i < 4; ++i) {
        double sw = 0, ew = 0;
        pl->getWidthsAt(i, sw, ew);
        EXPECT_EQ(sw, widths[i][0]) << i;
        EXPECT_EQ(ew, widths[i][1]) << i;
    }
    double b = 0;
    // The bulge that the drawing gives vertex 1 must stay with that vertex.
    pl->getBulgeAt(1, b);
    EXPECT_EQ(b, 1.0);
}

TEST(EntityEdit, NewEntitiesPassTheIndependentWritersAudit) {
    if (access("/usr/bin/python3", X_OK) != 0)
        GTEST_SKIP() << "no /usr/bin/python3";
    DnDbDatabase db;
    auto* pl = new DnDbPolyline();
    pl->addVertexAt(0, DnGePoint2d(0, 0), 1.0, 0.3, 0.3);
    pl->addVertexAt(1, DnGePoint2d(4, 0));
    pl->setClosed(true);
    append(db, pl);
    append(db, new DnDbLine(DnGePoint3d(0, 0, 0), DnGePoint3d(1, 1, 0)));
    append(db, new DnDbCircle(DnGePoint3d(0, 0, 0), DnGeVector3d::kZAxis, 1));
    // A null style id is passed here, so text without a chosen style must also give a file that
    // passes the audit.
    append(db, new DnDbText(DnGePoint3d(0, 0, 0), "x", DnDbObjectId(), 1, 0));
    std::string path = testing::TempDir() + "entity_audit.dxf";
    ASSERT_EQ(db.saveAs(path.c_str()), Dn::eOk);
    // The script exits with 0 only if the audit finds no errors and model space holds the four
    // entities appended above. An exception, such as a failed import, also gives a nonzero code.
    std::string cmd = "/usr/bin/python3 -c \"import sys, ezdxf; d = ezdxf.readfile(sys.argv[1]); "
                      "a = d.audit(); n = len(d.modelspace()); "
                      "sys.exit(0 if not a.has_errors and n == 4 else 1)\" " +
                      path + " 2>/dev/null";
    int rc = std::system(cmd.c_str());
    // A failed run may only mean that the module is missing. Importing it alone tells that case,
    // which skips the test, from a real audit failure, which reaches the check below.
    if (rc != 0 && std::system("/usr/bin/python3 -c 'import ezdxf' 2>/dev/null") != 0)
        GTEST_SKIP() << "ezdxf not installed";
    EXPECT_EQ(rc, 0);
    std::remove(path.c_str());
}

TEST(EntityEdit, MarkedCopyChangesReachTheSavedDrawing) {
    EntityDrawing d("entities_r2018.dxf");
    DnDbObjectId insertId = d.find("K_INSERT"), polyId = d.find("K_POLY2D"),
                 mtextId = d.find("K_MTEXTCOL");
    {
        // Only the reference itself is changed here. Its attributes must take the same layer and
        // colour, which is checked after the round trip, as it is for the vertices of the 2D
        // polyline.
        Opened<DnDbBlockReference> ref(insertId, DnDb::kForWrite);
        ASSERT_TRUE(ref);
        ASSERT_EQ(ref->setLayer("0"), Dn::eOk);
        ASSERT_EQ(ref->setColorIndex(3), Dn::eOk);
        Opened<DnDb2dPolyline> poly(polyId, DnDb::kForWrite);
        ASSERT_EQ(poly->setColorIndex(1), Dn::eOk);
        Opened<DnDbDimension> dim(d.find("K_DIMNOBLK"), DnDb::kForWrite);
        DnCmColor red;
        red.setColorIndex(1);
        ASSERT_EQ(dim->setDimclrd(red), Dn::eOk); // no overrides yet: the list is made
        ASSERT_EQ(dim->setDimclre(red), Dn::eOk);
        ASSERT_EQ(dim->setDimclrt(red), Dn::eOk);
        Opened<DnDbDimension> dimWithList(d.find("K_DIMROT"), DnDb::kForWrite);
        ASSERT_EQ(dimWithList->setDimclrt(red), Dn::eOk); // an override that exists is replaced
        Opened<DnDbFcf> fcf(d.find("K_TOLERANCE"), DnDb::kForWrite);
        ASSERT_EQ(fcf->setDimclrd(red), Dn::eOk);
        ASSERT_EQ(fcf->setDimclrt(red), Dn::eOk);
        Opened<DnDbLeader> leader(d.find("K_LEADER"), DnDb::kForWrite);
        ASSERT_EQ(leader->setDimclrd(red), Dn::eOk);
        // Long contents are split over several tags, never inside a character.
        Opened<DnDbMText> mt(mtextId, DnDb::kForWrite);
        // Each repeat is 8 bytes in UTF-8 (3 + 3 + 1 + 1), 960 in all. A cut at byte 250, for
        // example, would come after 31 repeats and 2 bytes, inside a three-byte character.
        std::string longText;
        for (int i = 0; i < 120; ++i)
            longText += "汉字ab";
        mt->setContents(longText);
        EXPECT_EQ(mt->contents(), longText);
    }
    auto back = roundTrip(*d.db);
    // Returns the first entity on the layer, or a null id, so it suits layers that hold a single
    // entity.
    auto findIn = [&](const char* layer) {
        Opened<DnDbBlockTableRecord> ms(back->modelSpaceId());
        for (DnDbObjectId id : ms->entities()) {
            Opened<DnDbEntity> e(id);
            if (e && e->layer() == layer)
                return id;
        }
        return DnDbObjectId();
    };
    // The reference moved to layer "0": find it by its block instead.
    DnDbObjectId ref2;
    {
        Opened<DnDbBlockTableRecord> ms(back->modelSpaceId());
        for (DnDbObjectId id : ms->entities()) {
            Opened<DnDbBlockReference> r(id);
            if (r && r->blockName() == "BLK" && r->colorIndex() == 3)
                ref2 = id;
        }
    }
    ASSERT_FALSE(ref2.isNull());
    {
        Opened<DnDbBlockReference> r(ref2);
        // The count must hold before the loop asks for attributes 0 and 1.
        ASSERT_EQ(r->attributeCount(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            Opened<DnDbAttribute> a(r->attributeId(i));
            EXPECT_EQ(a->layer(), "0");
            EXPECT_EQ(a->colorIndex(), 3);
        }
    }
    Opened<DnDb2dPolyline> poly(findIn("K_POLY2D"));
    ASSERT_TRUE(poly);
    for (size_t i = 0; i < poly->subentCount(); ++i) {
        Opened<DnDbVertex> v(poly->subentId(i));
        EXPECT_EQ(v->colorIndex(), 1);
    }
    Opened<DnDbDimension> dim(findIn("K_DIMNOBLK"));
    EXPECT_EQ(dim->dimclrd().colorIndex(), 1);
    EXPECT_EQ(dim->dimclre().colorIndex(), 1);
    EXPECT_EQ(dim->dimclrt().colorIndex(), 1);
    Opened<DnDbDimension> dim2(findIn("K_DIMROT"));
    // Only the text colour was set on this dimension. The values 1 and 2 for the other two come
    // from the drawing's own list and show that replacing one override keeps its neighbours.
    EXPECT_EQ(dim2->dimclrd().colorIndex(), 1);
    EXPECT_EQ(dim2->dimclre().colorIndex(), 2);
    EXPECT_EQ(dim2->dimclrt().colorIndex(), 1);
    Opened<DnDbFcf> fcf(findIn("K_TOLERANCE"));
    EXPECT_EQ(fcf->dimclrd().colorIndex(), 1);
    EXPECT_EQ(fcf->dimclrt().colorIndex(), 1);
    Opened<DnDbLeader> leader(findIn("K_LEADER"));
    EXPECT_EQ(leader->dimclrd().colorIndex(), 1);
    Opened<DnDbMText> mt(findIn("K_MTEXTCOL"));
    std::string longText;
    for (int i = 0; i < 120; ++i)
        longText += "汉字ab";
    EXPECT_EQ(mt->contents(), longText);
}

} // namespace
