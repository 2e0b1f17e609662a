// Names that writers spell differently read back in one spelling: "ByLayer" and
// "ByBlock" whatever the file says (or when it says nothing), and layer and
// linetype names as their table records spell them.
#include "db_testutil.h"

#include <gtest/gtest.h>

#include <string>

TEST(DbSpellings, OneDrawingWrittenThreeWaysReadsTheSame) {
    DnDbDatabase db(false);
    ASSERT_EQ(db.readDxfFile(fixture("spellings_r2000.dxf").c_str()), Dn::eOk);
    const std::vector<DnDbObjectId> ids = modelSpaceIds(db);
    const struct {
        const char* layer;
        const char* linetype;
    } expected[] = {
        {"Wall", "ByLayer"}, // "6 ByLayer"
        {"Wall", "ByLayer"}, // no group 6, layer "wall"
        {"Wall", "ByLayer"}, // "6 BYLAYER", layer "WALL"
        {"Wall", "ByBlock"}, {"Wall", "ByBlock"}, {"Wall", "Dashed"}, {"Wall", "Dashed"},
    };
    ASSERT_EQ(ids.size(), std::size(expected));
    for (size_t i = 0; i < ids.size(); ++i) {
        DnDbEntity* entity = nullptr;
        ASSERT_EQ(dnOpenObject(entity, ids[i], DnDb::kForRead), Dn::eOk);
        EXPECT_EQ(entity->layer(), expected[i].layer) << i;
        EXPECT_EQ(entity->linetype(), expected[i].linetype) << i;
        entity->close();
    }
}
