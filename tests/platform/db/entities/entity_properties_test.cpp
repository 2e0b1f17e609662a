// Properties the detail comparisons and the marked copy read, against the values the
// generator wrote.

#include "tests/platform/db/entities/entity_fixture.h"

#include <cmath>

namespace {

// Opens the generated drawings with the database library and compares what the property getters
// return with numbers written out in the tests. A test builds an EntityDrawing, finds an entity by
// its layer name and reads it through an Opened holder. The drawing has to be declared before the
// holders: locals are destroyed in reverse order, so the holders close their entities first and
// the drawing's destructor then finds no object left open. Angles, lengths and directions that
// pass through arithmetic are compared with a small tolerance.
constexpr double kPi = 3.14159265358979323846;
// Expected angles are written in degrees and multiplied by this, because the getters return
// radians: 30 * kDeg is about 0.5236.
constexpr double kDeg = kPi / 180;

// The tolerance of 1e-9 lets a point pass that picked up rounding on its way from the entity's own
// frame to world coordinates.
bool same(const DnGePoint3d& a, double x, double y, double z) {
    return a.isEqualTo(DnGePoint3d(x, y, z), DnGeTol(1e-9, 1e-9));
}
// A separate overload for vectors, so that axes and normals are compared by their components,
// length included, and not just by direction.
bool same(const DnGeVector3d& a, double x, double y, double z) {
    return a.isEqualTo(DnGeVector3d(x, y, z), DnGeTol(1e-9, 1e-9));
}

TEST(EntityProperties, CommonPropertiesOfTheBase) {
    EntityDrawing d("entities_r2018.dxf");
    Opened<DnDbLine> line(d.find("K_LINE"));
    // Opened hands out its pointer unchecked and that pointer starts as null, so the test has to
    // stop here when the layer was not found.
    ASSERT_TRUE(line);
    EXPECT_EQ(line->colorIndex(), 1);
    EXPECT_EQ(line->linetype(), "DASHED");
    EXPECT_EQ(line->lineWeight(), 25);
    EXPECT_TRUE(same(line->startPoint(), 1, 2, 0));
    EXPECT_TRUE(same(line->endPoint(), 4, 6, 0));
}

TEST(EntityProperties, CurvesAndTheirDistances) {
    // The same numbers are expected from the R12 and the R2018 drawing, so a difference between
    // the two ways of storing an entity shows up as a failure in one pass.
    for (const char* file : {"entities_r12.dxf", "entities_r2018.dxf"}) {
        SCOPED_TRACE(file);
        EntityDrawing d(file);
        Opened<DnDbArc> arc(d.find("K_ARC"));
        ASSERT_TRUE(arc);
        EXPECT_DOUBLE_EQ(arc->radius(), 5);
        EXPECT_NEAR(arc->startAngle(), 30 * kDeg, 1e-12);
        EXPECT_NEAR(arc->endAngle(), 120 * kDeg, 1e-12);
        Opened<DnDbArc> flipped(d.find("K_ARCOCS"));
        ASSERT_TRUE(flipped);
        // With the normal (0,0,-1) the DXF axis rule points the entity's own X axis along world
        // -X, which turns a stored x of 3 into -3.
        EXPECT_TRUE(same(flipped->center(), -3, 0, 0)); // stored in its own frame as (3, 0)
        Opened<DnDbCircle> circle(d.find("K_CIRCLE"));
        ASSERT_TRUE(circle);
        EXPECT_DOUBLE_EQ(circle->radius(), 3);
        EXPECT_TRUE(same(circle->center(), 10, 10, 0));

        // Distance at a parameter: parameter i is vertex i; bulged segments run along their arc.
        struct {
            const char* layer;
            double param, dist;
        } cases[] = {
            {"K_POLY2D", 1.0, 3.0},
            {"K_POLY2D", 1.5, 5.0},
            {"K_POLY2D", 2.0, 7.0},
            {"K_POLY2DB", 2.0, 3.0 + 2 * kPi},
            {"K_POLY2DB", 3.0, 3.0 + 2 * kPi + 5.0},
            {"K_POLY3D", 1.0, 3.0},
            {"K_POLY3D", 2.0, 6.0},
        };
        // K_POLY2D has segments of 3 and 4, so parameter 1.5 gives 3 + 4 / 2 = 5. K_POLY2DB goes 3
        // along a line and then round a half circle of radius 2, which adds 2 * pi; its parameter
        // 3 is the start point again, reached over the closing segment of 5. The two segments of
        // K_POLY3D are 3 long each.
        for (const auto& c : cases) {
            Opened<DnDbCurve> cv(d.find(c.layer));
            ASSERT_TRUE(cv) << c.layer;
            // No distance along a curve is negative, so a getter that reports success without
            // writing its result fails the comparison below.
            double dist = -1;
            ASSERT_EQ(cv->getDistAtParam(c.param, dist), Dn::eOk) << c.layer;
            EXPECT_NEAR(dist, c.dist, 1e-9) << c.layer << " at " << c.param;
        }
        Opened<DnDbCurve> p3(d.find("K_POLY3D"));
        double dist = 0;
        // An open polyline of three vertices has parameters 0 to 2. A value past the end is
        // refused, not clamped to the full length.
        EXPECT_EQ(p3->getDistAtParam(2.5, dist), Dn::eInvalidInput); // beyond the end
    }
}

TEST(EntityProperties, TwoDAndThreeDPolylines) {
    EntityDrawing d("entities_r2000.dxf");
    Opened<DnDb2dPolyline> p2(d.find("K_POLY2D"));
    ASSERT_TRUE(p2);
    EXPECT_DOUBLE_EQ(p2->elevation(), 2.0);
    EXPECT_DOUBLE_EQ(p2->thickness(), 1.5);
    EXPECT_EQ(p2->polyType(), DnDb::k2dSimplePoly);
    EXPECT_FALSE(p2->isClosed());
    // Counts the vertices the polyline owns; three vertices make the two segments whose distances
    // are checked in CurvesAndTheirDistances.
    EXPECT_EQ(p2->subentCount(), 3u);
    Opened<DnDb2dPolyline> fit(d.find("K_POLY2DFIT"));
    // The curve type is kept with the polyline, so a spline-fitted one can be told from the plain
    // K_POLY2D above.
    EXPECT_EQ(fit->polyType(), DnDb::k2dCubicSplinePoly);
    Opened<DnDb2dPolyline> bulged(d.find("K_POLY2DB"));
    EXPECT_TRUE(bulged->isClosed());
    Opened<DnDb3dPolyline> p3(d.find("K_POLY3D"));
    ASSERT_TRUE(p3);
    EXPECT_EQ(p3->polyType(), DnDb::k3dSimplePoly);
    EXPECT_EQ(p3->curveVertices().size(), 3u);
}

TEST(EntityProperties, LightweightPolyline) {
    EntityDrawing d("entities_r2018.dxf");
    Opened<DnDbPolyline> pl(d.find("K_LWPOLY"));
    ASSERT_TRUE(pl);
    EXPECT_EQ(pl->numVerts(), 3);
    EXPECT_TRUE(pl->isClosed());
    // One bulged segment is enough to make this false; here it is the one that starts at vertex 1.
    EXPECT_FALSE(pl->isOnlyLines());
    EXPECT_DOUBLE_EQ(pl->elevation(), 1.25);
    EXPECT_DOUBLE_EQ(pl->constantWidth(), 0.5);
    EXPECT_TRUE(same(pl->normal(), 0, 0, 1));
    struct {
        double x, y, bulge;
    } verts[] = {{0, 0, 0}, {4, 0, 1}, {4, 2, 0}};
    // A bulge belongs to the vertex where its segment starts. It is the tangent of a quarter of
    // the arc's angle, so the 1 at vertex 1 means a half circle (tan 45 degrees) from (4,0) to
    // (4,2).
    for (int i = 0; i < 3; ++i) {
        DnGePoint2d p;
        double b = -1, sw = -1, ew = -1;
        ASSERT_EQ(pl->getPointAt(i, p), Dn::eOk);
        ASSERT_EQ(pl->getBulgeAt(i, b), Dn::eOk);
        ASSERT_EQ(pl->getWidthsAt(i, sw, ew), Dn::eOk);
        EXPECT_EQ(p, DnGePoint2d(verts[i].x, verts[i].y)) << i;
        EXPECT_DOUBLE_EQ(b, verts[i].bulge) << i;
        EXPECT_DOUBLE_EQ(sw, 0.5) << i; // the constant width
    }
    DnGePoint2d p;
    // Valid indices are 0 to 2. Both the first one past the end and a negative one have to be
    // reported as errors.
    EXPECT_EQ(pl->getPointAt(3, p), Dn::eInvalidInput);
    EXPECT_EQ(pl->getPointAt(-1, p), Dn::eInvalidInput);
    double dist = 0;
    ASSERT_EQ(pl->getDistAtParam(2.0, dist), Dn::eOk);
    // The first segment is 4 long. The second is a half circle over a chord of 2, so its radius is
    // 1 and its length pi. The closing segment starts at parameter 2 and adds nothing yet.
    EXPECT_NEAR(dist, 4 + kPi, 1e-9);

    Opened<DnDbPolyline> flipped(d.find("K_LWPOLYN"));
    EXPECT_TRUE(same(flipped->normal(), 0, 0, -1));
    EXPECT_TRUE(flipped->isOnlyLines());
    DnGePoint3d w;
    // Passing a DnGePoint3d picks the overload that answers in world coordinates, unlike the
    // DnGePoint2d one used above. The downward normal mirrors X, hence the -1.
    ASSERT_EQ(flipped->getPointAt(1, w), Dn::eOk);
    EXPECT_TRUE(same(w, -1, 0, 0));
}

TEST(EntityProperties, Ellipses) {
    EntityDrawing d("entities_r2000.dxf");
    Opened<DnDbEllipse> full(d.find("K_ELLIPSE"));
    ASSERT_TRUE(full);
    EXPECT_TRUE(same(full->majorAxis(), 4, 0, 0));
    // The minor axis is the normal crossed with the major axis, times the radius ratio: (0,0,1) x
    // (4,0,0) = (0,4,0), and half of that is (0,2,0).
    EXPECT_TRUE(same(full->minorAxis(), 0, 2, 0));
    EXPECT_DOUBLE_EQ(full->radiusRatio(), 0.5);
    EXPECT_NEAR(full->startAngle(), 0, 1e-12);
    EXPECT_NEAR(full->endAngle(), 2 * kPi, 1e-12);
    EXPECT_TRUE(same(full->normal(), 0, 0, 1));
    Opened<DnDbEllipse> half(d.find("K_ELLIPSEH"));
    // The sign matters for a partial ellipse, since it decides which half is drawn. Pointing to
    // -X, the sweep up to pi stays on the low side of x, in line with the box from 38 to 40 that
    // the extents test expects for this layer.
    EXPECT_TRUE(same(half->minorAxis(), -2, 0, 0));
    EXPECT_NEAR(half->endAngle(), kPi, 1e-12);
}

TEST(EntityProperties, SingleLineTexts) {
    for (const char* file : {"entities_r12.dxf", "entities_r2018.dxf"}) {
        SCOPED_TRACE(file);
        EntityDrawing d(file);
        Opened<DnDbText> t(d.find("K_TEXT"));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->textString(), "Hello");
        EXPECT_DOUBLE_EQ(t->height(), 2.5);
        EXPECT_NEAR(t->rotation(), 30 * kDeg, 1e-12);
        EXPECT_NEAR(t->oblique(), 15 * kDeg, 1e-12);
        EXPECT_EQ(t->horizontalMode(), DnDb::kTextLeft);
        EXPECT_EQ(t->verticalMode(), DnDb::kTextBase);
        // For left, baseline text the alignment point has to coincide with the position exactly,
        // so no tolerance is given.
        EXPECT_EQ(t->alignmentPoint().distanceTo(t->position()), 0.0);
        EXPECT_EQ(t->textStyleName(), "ROMANS");
        EXPECT_FALSE(t->textStyle().isNull());
        EXPECT_FALSE(t->isMirroredInX());

        Opened<DnDbText> c(d.find("K_TEXTC"));
        EXPECT_EQ(c->horizontalMode(), DnDb::kTextCenter);
        EXPECT_EQ(c->verticalMode(), DnDb::kTextVertMid);
        EXPECT_TRUE(c->isMirroredInX());
        EXPECT_FALSE(c->isMirroredInY());
        Opened<DnDbText> m(d.find("K_TEXTM"));
        EXPECT_EQ(m->horizontalMode(), DnDb::kTextAlign);
        EXPECT_TRUE(m->isMirroredInX() && m->isMirroredInY());
        // Aligned text is stretched between two points, so here the alignment point is a second,
        // separate one, 5 units from the position.
        EXPECT_NEAR(m->alignmentPoint().distanceTo(m->position()), 5.0, 1e-12);
    }
}

TEST(EntityProperties, BlockReferenceAndItsAttributes) {
    for (const char* file : {"entities_r12.dxf", "entities_r2018.dxf"}) {
        SCOPED_TRACE(file);
        EntityDrawing d(file);
        Opened<DnDbBlockReference> ref(d.find("K_INSERT"));
        ASSERT_TRUE(ref);
        EXPECT_EQ(ref->blockName(), "BLK");
        // The reference gives the id of its block definition. Opening that record and comparing
        // names shows that the id leads to the right block, not just that the stored name was
        // read.
        Opened<DnDbBlockTableRecord> blk(ref->blockTableRecord());
        ASSERT_TRUE(blk);
        EXPECT_EQ(blk->name(), "BLK");
        EXPECT_NEAR(ref->rotation(), kPi / 2, 1e-12);
        DnGeScale3d s = ref->scaleFactors();
        EXPECT_EQ(s.sx, 2.0);
        EXPECT_EQ(s.sy, 2.0);
        EXPECT_EQ(s.sz, 1.0);
        EXPECT_TRUE(same(ref->normal(), 0, 0, 1));
        // The loop below asks for attributes 0 and 1, so a wrong count must end the test first.
        ASSERT_EQ(ref->attributeCount(), 2u);

        struct {
            const char* tag;
            const char* text;
            int invisible, preset;
        } atts[] = {{"NAME", "Bolt", 1, 1}, {"CODE", "M8", 0, 0}};
        // Attributes come in the order of the table. The two rows differ in the invisible and
        // preset flags, so a getter that mixes up flag bits or returns a fixed value fails on one
        // of them.
        for (size_t i = 0; i < 2; ++i) {
            Opened<DnDbAttribute> a(ref->attributeId(i));
            ASSERT_TRUE(a);
            EXPECT_EQ(a->tag(), atts[i].tag);
            EXPECT_EQ(a->textString(), atts[i].text);
            EXPECT_EQ(a->isInvisible(), atts[i].invisible);
            EXPECT_EQ(a->isPreset(), atts[i].preset);
            EXPECT_EQ(a->isConstant(), 0);
            EXPECT_EQ(a->isVerifiable(), 0);
            EXPECT_FALSE(a->isMTextAttribute());
            EXPECT_DOUBLE_EQ(a->height(), 0.5);
        }
    }
}

TEST(EntityProperties, MultilineAttribute) {
    EntityDrawing d("entities_r2018.dxf");
    Opened<DnDbBlockReference> ref(d.find("K_INSERTML"));
    ASSERT_TRUE(ref);
    ASSERT_EQ(ref->attributeCount(), 1u);
    Opened<DnDbAttribute> a(ref->attributeId(0));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->isMTextAttribute());
    EXPECT_TRUE(a->lockPositionInBlock());
    EXPECT_EQ(a->tag(), "NAME");
    EXPECT_EQ(a->mtextAttributeContents(), "First\\PSecond");
    // The multiline text is handed over as an object of its own that belongs to the caller, which
    // is why it is deleted below and not closed like an entity of the drawing.
    DnDbMText* mt = a->getMTextAttribute();
    ASSERT_NE(mt, nullptr);
    EXPECT_EQ(mt->contents(), "First\\PSecond");
    EXPECT_DOUBLE_EQ(mt->textHeight(), 0.5);
    delete mt;
}

TEST(EntityProperties, MultilineText) {
    EntityDrawing d("entities_r2018.dxf");
    Opened<DnDbMText> m(d.find("K_MTEXT"));
    ASSERT_TRUE(m);
    // contents() keeps the formatting codes as stored, while text() strips them and turns the
    // paragraph code \P into a line feed.
    EXPECT_EQ(m->contents(), "Line one\\PLine two");
    EXPECT_EQ(m->text(), "Line one\nLine two");
    EXPECT_EQ(m->attachment(), DnDb::kMiddleCenter);
    EXPECT_EQ(m->flowDirection(), DnDb::kLtoR);
    EXPECT_NEAR(m->rotation(), kPi / 2, 1e-12);
    // Direction and rotation describe the same turn: 90 degrees from the X axis is the vector
    // (0,1,0).
    EXPECT_TRUE(same(m->direction(), 0, 1, 0));
    EXPECT_EQ(m->textStyleName(), "ROMANS");
    EXPECT_FALSE(m->textStyle().isNull());
    // Metric model: ascent = height, descent = one line gap of 5/3 height plus 0.2 height.
    EXPECT_DOUBLE_EQ(m->height(), 2.0);
    EXPECT_DOUBLE_EQ(m->ascent(), 2.0);
    // This comes to 3.3333 + 0.4 = 3.7333. Together with the ascent of 2 the text is 5.7333 high,
    // which is the 2 * 43 / 15 that the extents test expects across this turned text.
    EXPECT_NEAR(m->descent(), 2.0 * 5 / 3 + 0.4, 1e-12);
    EXPECT_TRUE(m->backgroundFillOn());
    DnCmColor fill;
    ASSERT_EQ(m->getBackgroundFillColor(fill), Dn::eOk);
    EXPECT_EQ(fill.colorIndex(), 3);
    double scale = 0;
    ASSERT_EQ(m->getBackgroundScaleFactor(scale), Dn::eOk);
    EXPECT_DOUBLE_EQ(scale, 1.5);
    DnCmTransparency tr;
    EXPECT_NE(m->getBackgroundTransparency(tr), Dn::eOk); // none written

    Opened<DnDbMText> plain(d.find("K_MTEXTCOL"));
    EXPECT_FALSE(plain->backgroundFillOn());
    // Without a background fill the colour getter has to return an error, so callers must look at
    // the status before they use the colour.
    EXPECT_NE(plain->getBackgroundFillColor(fill), Dn::eOk);
    EXPECT_EQ(plain->text(), "red and blue");
    int n = -1;
    // These start with values that differ from the expected ones, so that a getter which leaves
    // its argument untouched is noticed.
    bool autoH = true, reversed = true;
    double gutter = -1;
    plain->getColumnCount(n);
    // Text without columns reports a count of 0, not 1.
    EXPECT_EQ(n, 0);

    Opened<DnDbMText> cols(d.find("K_MTEXTCOLS"));
    ASSERT_TRUE(cols);
    EXPECT_EQ(cols->getColumnCount(n), Dn::eOk);
    EXPECT_EQ(n, 2);
    cols->getColumnAutoHeight(autoH);
    cols->getColumnFlowReversed(reversed);
    cols->getColumnGutterWidth(gutter);
    EXPECT_FALSE(autoH);
    EXPECT_FALSE(reversed);
    EXPECT_DOUBLE_EQ(gutter, 2.0);
}

TEST(EntityProperties, Hatches) {
    EntityDrawing d("entities_r2000.dxf");
    struct {
        const char* layer;
        bool solid;
        const char* pattern;
        DnDb::HatchPatternType type;
        double angle, scale, space;
        bool dbl;
        int loops;
        double elevation;
        DnDb::HatchStyle style;
    } cases[] = {
        {"K_HATCH", true, "SOLID", DnDb::kPreDefined, 0, 1, 1, false, 1, 0.5, DnDb::kNormal},
        {"K_HATCHP", false, "ANSI31", DnDb::kPreDefined, kPi / 4, 2, 1, false, 2, 0, DnDb::kOuter},
        {"K_HATCHU", false, "_USER", DnDb::kUserDefined, 0, 1, 0.75, true, 1, 0, DnDb::kOuter},
    };
    // The rows cover a solid fill, a named pattern and a user-defined one. Line spacing and the
    // double flag carry their own values just in the user-defined row; the other two expect the
    // defaults 1 and false. The elevation of 0.5 is also the z of the K_HATCH box in the extents
    // test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layer);
        Opened<DnDbHatch> h(d.find(c.layer));
        ASSERT_TRUE(h);
        EXPECT_EQ(h->isSolidFill(), c.solid);
        EXPECT_EQ(h->patternName(), c.pattern);
        EXPECT_EQ(h->patternType(), c.type);
        EXPECT_NEAR(h->patternAngle(), c.angle, 1e-12);
        EXPECT_DOUBLE_EQ(h->patternScale(), c.scale);
        EXPECT_DOUBLE_EQ(h->patternSpace(), c.space);
        EXPECT_EQ(h->patternDouble(), c.dbl);
        EXPECT_EQ(h->numLoops(), c.loops);
        EXPECT_DOUBLE_EQ(h->elevation(), c.elevation);
        EXPECT_FALSE(h->associative());
        EXPECT_EQ(h->hatchStyle(), c.style);
    }
}

TEST(EntityProperties, OwnColoursOfAnnotations) {
    EntityDrawing d("entities_r2018.dxf");
    Opened<DnDbDimension> dim(d.find("K_DIMROT"));
    ASSERT_TRUE(dim);
    // The three colours differ on purpose in the expected values, so a getter that returns its
    // neighbour's colour is caught.
    EXPECT_EQ(dim->dimclrd().colorIndex(), 1);
    EXPECT_EQ(dim->dimclre().colorIndex(), 2);
    EXPECT_EQ(dim->dimclrt().colorIndex(), 3);
    EXPECT_FALSE(dim->dimBlockId().isNull());
    Opened<DnDbDimension> noBlock(d.find("K_DIMNOBLK"));
    // A dimension without a block is a valid entity: its block id is null, and callers have to
    // check for that before opening it.
    EXPECT_TRUE(noBlock->dimBlockId().isNull());
    EXPECT_TRUE(noBlock->dimclrd().isByBlock()); // neither an override nor a style value
    Opened<DnDbLeader> leader(d.find("K_LEADER"));
    ASSERT_TRUE(leader);
    EXPECT_EQ(leader->dimclrd().colorIndex(), 5);
    EXPECT_EQ(leader->numVertices(), 3);
    Opened<DnDbFcf> fcf(d.find("K_TOLERANCE"));
    ASSERT_TRUE(fcf);
    EXPECT_EQ(fcf->dimclrd().colorIndex(), 4);
    // The tolerance frame has two colours of its own, 4 and 6, so each getter is tested for
    // itself.
    EXPECT_EQ(fcf->dimclrt().colorIndex(), 6);
}

} // namespace
