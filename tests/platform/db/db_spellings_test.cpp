// Names that writers spell differently read back in one spelling: "ByLayer" and
// "ByBlock" whatever the file says (or when it says nothing), and layer and
// linetype names as their table records spell them; the end marker in any letter case.
#include "db_testutil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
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

// The end marker in the letter cases writers use; a file without one ends at its last section.
TEST(DbSpellings, EndMarkerInAnyLetterCase) {
    std::ifstream in(fixture("drawing_r12.dxf"), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.rfind("\nEOF\n");
    ASSERT_NE(at, std::string::npos);
    DnDbDatabase reference(false);
    ASSERT_EQ(reference.readDxfBuffer(text.data(), text.size()), Dn::eOk);
    for (const char* marker : {"EOF", "eof", "Eof", " eof ", ""}) {
        SCOPED_TRACE(marker);
        std::string variant = text.substr(0, at + 1);
        if (*marker)
            variant += std::string(marker) + "\n";
        else
            variant.resize(variant.size() - 4); // no "  0" line, no end marker
        DnDbDatabase db(false);
        ASSERT_EQ(db.readDxfBuffer(variant.data(), variant.size()), Dn::eOk) << db.lastError();
        EXPECT_EQ(modelSpaceIds(db).size(), modelSpaceIds(reference).size());
    }
    const std::string other = text.substr(0, at + 1) + "END\n";
    DnDbDatabase db(false);
    EXPECT_EQ(db.readDxfBuffer(other.data(), other.size()), Dn::eBadDxfFile);
}
