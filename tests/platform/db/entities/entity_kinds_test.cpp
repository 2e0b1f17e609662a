// Every kind is read as its class, reports its DXF name and measures its extents.

#include "tests/platform/db/entities/entity_fixture.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace {

const char* const kAllVersions[] = {"entities_r12.dxf", "entities_r2000.dxf", "entities_r2018.dxf"};
const char* const kModern[] = {"entities_r2000.dxf", "entities_r2018.dxf"};

struct KindCase {
    const char* layer;
    const char* dxfName;
    const DnRxClass* (*kind)(); // the class the entity must be a kind of
    bool modernOnly;
};

const KindCase kKinds[] = {
    {"K_LINE", "LINE", &DnDbCurve::desc, false},
    {"K_CIRCLE", "CIRCLE", &DnDbCurve::desc, false},
    {"K_ARC", "ARC", &DnDbCurve::desc, false},
    {"K_POINT", "POINT", &DnDbPoint::desc, false},
    {"K_SOLID", "SOLID", &DnDbSolid::desc, false},
    {"K_TRACE", "TRACE", &DnDbSolid::desc, false},
    {"K_3DFACE", "3DFACE", &DnDbFace::desc, false},
    {"K_TEXT", "TEXT", &DnDbText::desc, false},
    {"K_POLY2D", "POLYLINE", &DnDb2dPolyline::desc, false},
    {"K_POLY3D", "POLYLINE", &DnDb3dPolyline::desc, false},
    {"K_INSERT", "INSERT", &DnDbBlockReference::desc, false},
    {"K_DIMROT", "DIMENSION", &DnDbRotatedDimension::desc, false},
    {"K_ELLIPSE", "ELLIPSE", &DnDbCurve::desc, true},
    {"K_SPLINE", "SPLINE", &DnDbCurve::desc, true},
    {"K_LWPOLY", "LWPOLYLINE", &DnDbCurve::desc, true},
    {"K_MTEXT", "MTEXT", &DnDbMText::desc, true},
    {"K_HATCH", "HATCH", &DnDbHatch::desc, true},
    // The generator writes aligned dimensions as rotated ones along the measured line.
    {"K_DIMALI", "DIMENSION", &DnDbRotatedDimension::desc, true},
    {"K_DIMANG", "DIMENSION", &DnDb2LineAngularDimension::desc, true},
    {"K_DIMANG3", "DIMENSION", &DnDb3PointAngularDimension::desc, true},
    {"K_DIMDIA", "DIMENSION", &DnDbDiametricDimension::desc, true},
    {"K_DIMRAD", "DIMENSION", &DnDbRadialDimension::desc, true},
    {"K_DIMORD", "DIMENSION", &DnDbOrdinateDimension::desc, true},
    {"K_DIMARC", "ARC_DIMENSION", &DnDbArcDimension::desc, true},
    {"K_LEADER", "LEADER", &DnDbCurve::desc, true},
    {"K_TOLERANCE", "TOLERANCE", &DnDbFcf::desc, true},
    {"K_XLINE", "XLINE", &DnDbCurve::desc, true},
    {"K_RAY", "RAY", &DnDbCurve::desc, true},
    {"K_MLINE", "MLINE", &DnDbMline::desc, true},
    {"K_VIEWPORT", "VIEWPORT", &DnDbViewport::desc, true},
    {"K_MESH", "MESH", &DnDbEntity::desc, true}, // no class of ours: kept and named
};

TEST(EntityKinds, EveryKindIsReadAsItsClassWithItsDxfName) {
    for (const char* file : kAllVersions) {
        EntityDrawing d(file);
        bool modern = std::string(file) != "entities_r12.dxf";
        for (const KindCase& c : kKinds) {
            if (c.modernOnly && !modern)
                continue;
            SCOPED_TRACE(std::string(file) + " " + c.layer);
            Opened<DnDbEntity> e(d.find(c.layer));
            ASSERT_TRUE(e);
            EXPECT_STREQ(e->isA()->dxfName(), c.dxfName);
            EXPECT_TRUE(e->isKindOf(c.kind()));
        }
    }
}

TEST(EntityKinds, ClassTreeFollowsTheUsualCadTree) {
    EXPECT_TRUE(DnDbAttribute::desc()->isDerivedFrom(DnDbText::desc()));
    EXPECT_TRUE(DnDbAttributeDefinition::desc()->isDerivedFrom(DnDbText::desc()));
    for (auto k :
         {DnDbLine::desc(), DnDbArc::desc(), DnDbCircle::desc(), DnDbEllipse::desc(),
          DnDbSpline::desc(), DnDbPolyline::desc(), DnDb2dPolyline::desc(), DnDb3dPolyline::desc()})
        EXPECT_TRUE(k->isDerivedFrom(DnDbCurve::desc())) << k->name();
    for (auto k : {DnDbAlignedDimension::desc(), DnDbRotatedDimension::desc(),
                   DnDb2LineAngularDimension::desc(), DnDb3PointAngularDimension::desc(),
                   DnDbDiametricDimension::desc(), DnDbRadialDimension::desc(),
                   DnDbOrdinateDimension::desc(), DnDbArcDimension::desc(),
                   DnDbRadialDimensionLarge::desc()})
        EXPECT_TRUE(k->isDerivedFrom(DnDbDimension::desc())) << k->name();
    EXPECT_FALSE(DnDbText::desc()->isDerivedFrom(DnDbCurve::desc()));
    EXPECT_FALSE(DnDbHatch::desc()->isDerivedFrom(DnDbCurve::desc()));
}

struct BoxCase {
    const char* layer;
    double x0, y0, z0, x1, y1, z1;
    bool modernOnly;
};

// Boxes worked out by hand from the generator's values.
const BoxCase kBoxes[] = {
    {"K_LINE", 1, 2, 0, 4, 6, 0, false},
    {"K_CIRCLE", 7, 7, 0, 13, 13, 0, false},
    {"K_ARC", -2.5, 2.5, 0, 4.330127018922193, 5, 0, false},                   // 30..120 degrees
    {"K_ARC0", 22.5, 15.669872981077807, 0, 25, 24.330127018922195, 0, false}, // through 0 degrees
    {"K_ARCOCS", -4, 0, 0, -3, 1, 0, false},                                   // normal (0,0,-1)
    {"K_POINT", 7, 8, 9, 7, 8, 9, false},
    {"K_SOLID", 0, 0, 0, 2, 3, 0, false},
    {"K_TRACE", 1, 1, 0, 3, 2, 0, false},
    {"K_3DFACE", 0, 0, 0, 1, 1, 3, false},
    // "Hello", height 2.5, rotated 30, slanted 15 degrees at (1,1).
    {"K_TEXT", 0.3301270189221934, 0.5, 0, 7.629165124598852, 7.25, 0, false},
    {"K_TEXTC", 8.8, -1.4, 0, 11.2, 1.0, 0, false},     // middle centre, mirrored
    {"K_TEXTM", 0, -5.0 / 6, 0, 5, 25.0 / 6, 0, false}, // aligned over 5 units
    {"K_POLY2D", 0, 0, 2, 3, 4, 2, false},
    {"K_POLY2DB", 0, 0, 0, 5, 4, 0, false}, // half circle to x = 5
    {"K_POLY3D", 0, 0, 0, 1, 2, 5, false},
    // BLK turned 90 and doubled, with its visible attribute "M8" below.
    {"K_INSERT", 48, 44.9, 0, 52, 54, 0, false},
    {"K_INSERT45", -1, 499, 0, 1.4142135623730951, 501.4142135623731, 0,
     false},                                          // exact, not corner by corner
    {"K_INSERTLOOP", 0, 100, 0, 1, 101, 0, false},    // the self reference is left out
    {"K_INSERTNEST", -12, 199, 0, -9, 201, 0, false}, // mirrored nested block
    {"K_ELLIPSE", 16, -2, 0, 24, 2, 0, true},
    {"K_ELLIPSEH", 38, -4, 0, 40, 4, 0, true},
    {"K_SPLINE", 0, -2, 0, 8, 4, 0, true},    // control points
    {"K_SPLINEFIT", 0, 0, 0, 10, 5, 0, true}, // fit points only
    {"K_LWPOLY", 0, 0, 1.25, 5, 2, 1.25, true},
    {"K_LWPOLYN", -1, 0, 0, 0, 0, 0, true},
    // Two lines of 8 characters at height 2, middle centre, turned 90 degrees.
    {"K_MTEXT", 100 - 43.0 / 15, 95.2, 0, 100 + 43.0 / 15, 104.8, 0, true},
    {"K_HATCH", 0, 0, 0.5, 10, 10, 0.5, true},
    {"K_HATCHP", 0, 0, 0, 15, 10, 0, true}, // arc edge out to x = 15
    {"K_DIMNOBLK", 0, 0, 0, 6, 3, 0, true}, // definition points
    {"K_LEADER", 0, 0, 0, 8, 3, 0, true},
    {"K_VIEWPORT", 1, 1, 0, 9, 7, 0, true},
    {"K_MESH", 0, 0, 0, 1, 1, 1, true},
};

void ExpectBox(const EntityDrawing& d, const BoxCase& c) {
    Opened<DnDbEntity> e(d.find(c.layer));
    ASSERT_TRUE(e);
    DnDbExtents ext;
    ASSERT_EQ(e->getGeomExtents(ext), Dn::eOk);
    EXPECT_NEAR(ext.minPoint().x, c.x0, 1e-9);
    EXPECT_NEAR(ext.minPoint().y, c.y0, 1e-9);
    EXPECT_NEAR(ext.minPoint().z, c.z0, 1e-9);
    EXPECT_NEAR(ext.maxPoint().x, c.x1, 1e-9);
    EXPECT_NEAR(ext.maxPoint().y, c.y1, 1e-9);
    EXPECT_NEAR(ext.maxPoint().z, c.z1, 1e-9);
}

TEST(EntityExtents, EachKindHasItsExactBox) {
    for (const char* file : kAllVersions) {
        EntityDrawing d(file);
        bool modern = std::string(file) != "entities_r12.dxf";
        for (const BoxCase& c : kBoxes) {
            if (c.modernOnly && !modern)
                continue;
            SCOPED_TRACE(std::string(file) + " " + c.layer);
            ExpectBox(d, c);
        }
    }
}

// Every boundary kind a hatch may have: arcs and elliptic arcs either way round, a rational
// spline (measured by its control points), bulged polylines closed and open.
TEST(EntityExtents, HatchBoundariesOfEveryKind) {
    const BoxCase cases[] = {
        {"K_HATCH_ARCS", -5, 0, 0, 15, 10, 0, true},
        {"K_HATCH_ELLIPSE", 21.860589701950147, -5, 0, 37.045733635644723, 5, 0, true},
        {"K_HATCH_ELLIPSECW", 128.2, -3.8162125018121782, 0, 131.8, 6, 0, true},
        {"K_HATCH_SPLINE", 50, -4, 0, 70, 12, 0, true},
        {"K_HATCH_BULGES", 80, -2.5, 2, 90, 8, 2, true},
        {"K_HATCH_OPEN", 100, -1.5, 0, 110, 8, 0, true},
    };
    EntityDrawing d("hatch_edges.dxf");
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.layer);
        ExpectBox(d, c);
    }
}

TEST(EntityExtents, UnboundedAndUnresolvableEntitiesFail) {
    EntityDrawing d("entities_r2018.dxf");
    for (const char* layer : {"K_XLINE", "K_RAY", "K_INSERTMISSING"}) {
        Opened<DnDbEntity> e(d.find(layer));
        ASSERT_TRUE(e) << layer;
        DnDbExtents ext;
        EXPECT_NE(e->getGeomExtents(ext), Dn::eOk) << layer;
    }
}

TEST(EntityExtents, DimensionsAreMeasuredThroughTheirBlock) {
    EntityDrawing d("entities_r2018.dxf");
    for (const char* layer : {"K_DIMROT", "K_DIMALI", "K_DIMANG", "K_DIMANG3", "K_DIMDIA",
                              "K_DIMRAD", "K_DIMORD", "K_DIMARC"}) {
        SCOPED_TRACE(layer);
        Opened<DnDbDimension> dim(d.find(layer));
        ASSERT_TRUE(dim);
        ASSERT_FALSE(dim->dimBlockId().isNull());
        DnDbExtents own, block;
        ASSERT_EQ(dim->getGeomExtents(own), Dn::eOk);
        ASSERT_EQ(dnDbBlockExtentsIn(dim->dimBlockId(), block, DnGeMatrix3d::kIdentity, 0),
                  Dn::eOk);
        EXPECT_TRUE(own.minPoint().isEqualTo(block.minPoint()));
        EXPECT_TRUE(own.maxPoint().isEqualTo(block.maxPoint()));
    }
}

TEST(EntityExtents, ADeepFanOfReferencesEndsAndRepeatsItself) {
    EntityDrawing d("entities_r2000.dxf");
    Opened<DnDbEntity> e(d.find("K_INSERTFAN"));
    ASSERT_TRUE(e);
    DnDbExtents a, b;
    Dn::ErrorStatus first = e->getGeomExtents(a);
    EXPECT_EQ(e->getGeomExtents(b), first);
    EXPECT_TRUE(a.minPoint().isEqualTo(b.minPoint()));
    EXPECT_TRUE(a.maxPoint().isEqualTo(b.maxPoint()));
}

TEST(EntityExtents, ChineseTextCountsFullWidth) {
    EntityDrawing d("entities_gbk.dxf");
    Opened<DnDbText> t(d.find("K_图层"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->textString(), "中文AB");
    DnDbExtents ext;
    ASSERT_EQ(t->getGeomExtents(ext), Dn::eOk);
    // Two full-width and two narrow characters at height 2: (2 * 1.0 + 2 * 0.6) * 2.
    EXPECT_NEAR(ext.maxPoint().x - ext.minPoint().x, 6.4, 1e-9);
    EXPECT_NEAR(ext.minPoint().y, -0.4, 1e-9);
    EXPECT_NEAR(ext.maxPoint().y, 2.0, 1e-9);

    // Two ideographs at height 1, hanging from the top-left corner (0, 10).
    Opened<DnDbMText> m(d.find("K_MTEXT"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->contents(), "汉字");
    DnDbExtents mext;
    ASSERT_EQ(m->getGeomExtents(mext), Dn::eOk);
    EXPECT_TRUE(mext.minPoint().isEqualTo(DnGePoint3d(0, 8.8, 0), DnGeTol(1e-9, 1e-9)));
    EXPECT_TRUE(mext.maxPoint().isEqualTo(DnGePoint3d(2, 10, 0), DnGeTol(1e-9, 1e-9)));
}

// A circle in the world's plane measured for its own box takes a short way: the box is the
// general way's to the bit (the general way runs for any other matrix, an equal copy of the
// identity among them), for centres and radii near and far, zeros of either sign, and on
// a box that holds a point already.
TEST(EntityExtents, APlaneCircleBoxIsTheGeneralOneToTheBit) {
    const double coordinates[] = {0.0,      -0.0,   1.0,    -1.0,  3.4,     1e9 + 0.3,
                                  -123.456, 1e-300, 5e-324, 1e300, -7.25e8, 0.1};
    const double radii[] = {1.0, 1e-9, 3.4, 1e9, 1e300, 5e-324, 0.1, 0.0, -2.0};
    const DnGeMatrix3d identity = DnGeMatrix3d::kIdentity; // another address: the general way
    auto bits = [](const DnDbExtents& e) {
        std::vector<uint64_t> out;
        for (const DnGePoint3d& p : {e.minPoint(), e.maxPoint()})
            for (int i = 0; i < 3; ++i) {
                const double v = p[i];
                uint64_t b = 0;
                std::memcpy(&b, &v, sizeof b);
                out.push_back(b);
            }
        return out;
    };
    for (double x : coordinates)
        for (double y : {0.0, -0.0, 2.5, -1e9 - 0.7})
            for (double z : {0.0, -0.0, 7.5})
                for (double r : radii)
                    for (bool held : {false, true}) {
                        DnDbCircle circle(DnGePoint3d(x, y, z), DnGeVector3d::kZAxis, r);
                        DnDbExtents quick, general;
                        if (held) {
                            quick.addPoint(DnGePoint3d(5, 5, 5));
                            general.addPoint(DnGePoint3d(5, 5, 5));
                        }
                        ASSERT_EQ(circle.extentsIn(quick, DnGeMatrix3d::kIdentity, 0), Dn::eOk);
                        ASSERT_EQ(circle.extentsIn(general, identity, 0), Dn::eOk);
                        EXPECT_EQ(bits(quick), bits(general))
                            << x << " " << y << " " << z << " r " << r << " held " << held;
                    }
}

} // namespace
