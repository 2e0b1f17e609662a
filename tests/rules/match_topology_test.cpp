// Topology relations: direction codes, the two relation maps, their iterator
// and their records.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/HrString.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreRuleFiler.h"

namespace {

// Relations are built from two points, stored in maps under a pair of names or 32-bit keys,
// walked, changed and sent through a file, with results checked after each step. Direction codes
// come first, since the later tests use them to tell one stored relation from another. Relations
// are allocated raw: a map that accepts one keeps it, while a refused one stays with the test to
// delete. The record tests write with one filer and read with a second, so what they compare has
// passed through disk. Tables of named cases drive several tests, and the case name is printed on
// failure.
struct CodeCase {
    const char* name;
    DnGePoint3d first;
    DnGePoint3d second;
    int32_t code;
};

// The code is a sum of one term per axis. A level axis gives 1, 2 or 4 for x, y, z; a positive
// difference gives 8, 32 or 128, and a negative one 16, 64 or 256. The difference is first minus
// second, so (5, -3, 0) against the origin gives 8 + 64 + 4 = 76.
TEST(MatchTopology, DirectionCodeOfEveryAxisTerm) {
    const CodeCase cases[] = {
        {"same point", {1, 2, 3}, {1, 2, 3}, 7},
        {"right, level", {5, 0, 0}, {0, 0, 0}, 8 + 2 + 4},
        {"right and below", {5, -3, 0}, {0, 0, 0}, 8 + 64 + 4},
        {"left, above, behind", {-1, 1, -1}, {0, 0, 0}, 16 + 32 + 256},
        {"in front", {0, 0, 2}, {0, 0, 0}, 1 + 2 + 128},
        {"exactly 0.0001 is not level", {0.0001, -0.0001, 0.0001}, {0, 0, 0}, 8 + 64 + 128},
        {"0.00009 is level", {0.00009, -0.00009, 0.00009}, {0, 0, 0}, 7},
    };
    for (const CodeCase& c : cases) {
        ScoreTopoBase relation;
        relation.setFromPoints(c.first, c.second);
        EXPECT_EQ(relation.directionCode(), c.code) << c.name;
        // The vector keeps the exact difference even where the code calls the axis level: 0.00009
        // yields code 7 but is not rounded to zero.
        EXPECT_DOUBLE_EQ(relation.vector().dx, c.first.x - c.second.x) << c.name;
        EXPECT_DOUBLE_EQ(relation.vector().dy, c.first.y - c.second.y) << c.name;
        EXPECT_DOUBLE_EQ(relation.vector().dz, c.first.z - c.second.z) << c.name;
        // Setting again replaces the code instead of adding to it.
        relation.setFromPoints(c.first, c.second);
        EXPECT_EQ(relation.directionCode(), c.code) << c.name;
    }
}

TEST(MatchTopology, ToleranceVectorEquality) {
    // Default precision 1.0: a difference of exactly 1.0 still counts as equal.
    auto shifted = [](double d) {
        // Only dy moves away from its default, so a single axis beyond the precision must be
        // enough to make two vectors unequal.
        ToleranceVector v;
        v.dy += d;
        return v;
    };
    ToleranceVector removed;
    // The numbers stay at their defaults here, so the flag alone has to make the vectors differ.
    removed.setRemoved(true);
    const struct {
        const char* name;
        ToleranceVector other;
        bool equal;
    } cases[] = {
        {"defaults", ToleranceVector(), true},
        {"by 1.0", shifted(1.0), true},
        {"by -1.0", shifted(-1.0), true},
        {"by 1.0001", shifted(1.0001), false},
        {"removed flag only", removed, false},
        {"not a number", shifted(std::numeric_limits<double>::quiet_NaN()), false},
    };
    // Comparisons with a NaN are false, so equality has to require a difference within the
    // precision. A test for a difference beyond it would let the NaN case pass as equal.
    for (const auto& c : cases)
        EXPECT_EQ(ToleranceVector().equals(c.other), c.equal) << c.name;
}

TEST(MatchTopology, ExtentsCentre) {
    // The centre is the midpoint per axis: (2 + 4) / 2 = 3, (4 + 8) / 2 = 6, (6 + 10) / 2 = 8. A
    // box of a single point is not empty and returns that point.
    EXPECT_TRUE(extentsCentre(DnDbExtents({2, 4, 6}, {4, 8, 10})).isEqualTo({3, 6, 8}));
    EXPECT_TRUE(extentsCentre(DnDbExtents({5, 5, 5}, {5, 5, 5})).isEqualTo({5, 5, 5}));
    // Only x decides that a box is empty.
    EXPECT_TRUE(extentsCentre(DnDbExtents({3, 0, 0}, {1, 9, 9})).isEqualTo({0, 0, 0}));
    // Default extents give the origin too, so a caller cannot tell an empty box from one centred
    // on the origin by this result.
    EXPECT_TRUE(extentsCentre(DnDbExtents()).isEqualTo({0, 0, 0}));
}

// The caller owns the result until addRelation returns true. The flag is set after the points, so
// it ends as requested whatever setFromPoints does to it.
ScoreTopoBase* Relation(DnGePoint3d first, DnGePoint3d second, bool removed = false) {
    auto* relation = new ScoreTopoBase();
    relation->setFromPoints(first, second);
    relation->setRemoved(removed);
    return relation;
}

TEST(MatchTopology, KeyMapAddFindAndActivity) {
    ScoreKeyTopologyMap map;
    ScoreTopoBase* ab = Relation({5, 0, 0}, {0, 0, 0}, true);
    ASSERT_TRUE(map.addRelation("a", "b", ab));

    // The same order again is refused and leaves the stored relation alone.
    ScoreTopoBase* again = Relation({0, 0, 0}, {0, 0, 0});
    // The refused relation has code 7 and the stored one 8 + 2 + 4 = 14, so the code check below
    // would reveal an overwrite of the values as well as a swapped pointer.
    EXPECT_FALSE(map.addRelation("a", "b", again));
    delete again;
    EXPECT_EQ(map.findRelation("a", "b"), ab);
    EXPECT_EQ(ab->directionCode(), 14);

    // Found in the other order, as stored (not mirrored).
    EXPECT_EQ(map.findRelation("b", "a"), ab);
    // A caller asking for b, a gets the vector of a minus b, +5 and not -5, and has to account for
    // the order itself.
    EXPECT_DOUBLE_EQ(map.findRelation("b", "a")->vector().dx, 5.0);

    // Inactive until its vector is taken again; removed again on request.
    EXPECT_FALSE(map.isRelationActive("a", "b"));
    // Taking the vector again also clears the removed flag, so a relation meant to stay removed
    // must be flagged after this call.
    ab->updateVector();
    EXPECT_TRUE(map.isRelationActive("b", "a"));
    map.removeRelation("b", "a");
    EXPECT_FALSE(map.isRelationActive("a", "b"));
    // Removal only flags the relation. It stays in the map, can still be found and can be made
    // active again.
    EXPECT_NE(map.findRelation("a", "b"), nullptr);

    // Absent pairs: nothing found, nothing changes.
    map.removeRelation("a", "c");
    EXPECT_FALSE(map.isRelationActive("a", "c"));
    // Neither the removal nor the activity query may create an entry for the pair they looked up.
    EXPECT_EQ(map.findRelation("a", "c"), nullptr);

    // The opposite order is a pair of its own.
    ScoreTopoBase* ba = Relation({0, 0, 0}, {5, 0, 0});
    EXPECT_TRUE(map.addRelation("b", "a", ba));
    // The exact order wins and the opposite one is only a fallback. The query b, a, which returned
    // ab earlier, therefore returns ba once that pair exists.
    EXPECT_EQ(map.findRelation("a", "b"), ab);
    EXPECT_EQ(map.findRelation("b", "a"), ba);

    // Null relations and empty names are refused: an empty name is never found again.
    EXPECT_FALSE(map.addRelation("a", "d", nullptr));
    ScoreTopoBase* unnamed = Relation({0, 0, 0}, {1, 1, 1});
    // The same object can be offered twice because a refusal does not take ownership; the test
    // deletes it once at the end.
    EXPECT_FALSE(map.addRelation("", "d", unnamed));
    EXPECT_FALSE(map.addRelation("d", "", unnamed));
    delete unnamed;
}

TEST(MatchTopology, ObjectMapAddAndFind) {
    ScoreTopologyMap map;
    ScoreTopoBase* relation = Relation({1, 1, 0}, {0, 0, 0});
    ASSERT_TRUE(map.addRelation(0x2Fu, 0xFFFFFFF0u, relation));
    // The refused pointer is the one the map already holds, so here it must not be deleted after
    // the refusal.
    EXPECT_FALSE(map.addRelation(0x2Fu, 0xFFFFFFF0u, relation));
    // The key 0xFFFFFFF0 lies above the signed 32-bit range, and the fallback to the opposite
    // order works for it as it does for names.
    EXPECT_EQ(map.findRelation(0xFFFFFFF0u, 0x2Fu), relation);
    EXPECT_EQ(map.findRelation(0x2Fu, 0x30u), nullptr);
    // Only the low 32 bits of a handle form the key, so 0x123456789ABC becomes 0x56789ABC. Handles
    // that differ only in higher bits share a key.
    EXPECT_EQ(TopologyKeyOfHandle(DnDbHandle(0x123456789ABCull)), 0x56789ABCu);

    ScoreTopologyMap copy;
    copy.copyFrom(map);
    ScoreTopoBase* copied = copy.findRelation(0x2Fu, 0xFFFFFFF0u);
    ASSERT_NE(copied, nullptr);
    // The copy must hold a relation of its own with equal values; a shared pointer would leave two
    // maps holding one object.
    EXPECT_NE(copied, relation);
    EXPECT_EQ(copied->directionCode(), relation->directionCode());
}

// Names of every relation in iteration order, "first>second".
std::vector<std::string> Walk(const ScoreKeyTopologyMap* map) {
    std::vector<std::string> names;
    for (ScoreKeyTopologyIterator it(map); !it.atEnd(); it.next())
        names.push_back(std::string(it.firstName().text()) + ">" + it.secondName().text());
    return names;
}

TEST(MatchTopology, IteratorVisitsInKeyOrder) {
    // An iterator over no map starts at its end and still answers queries, with empty names and an
    // inactive state, so callers need no null check first.
    ScoreKeyTopologyIterator none(nullptr);
    EXPECT_TRUE(none.atEnd());
    EXPECT_TRUE(none.firstName().isEmpty());
    EXPECT_FALSE(none.isActive());

    ScoreKeyTopologyMap map;
    EXPECT_TRUE(Walk(&map).empty());
    ScoreKeyTopologyIterator empty(&map);
    EXPECT_TRUE(empty.atEnd());
    EXPECT_TRUE(empty.secondName().isEmpty());

    // The pairs go in out of order to show that the walk sorts by first name and then by second,
    // not by insertion.
    map.addRelation("b", "c", Relation({0, 0, 0}, {1, 0, 0}));
    map.addRelation("a", "c", Relation({0, 0, 0}, {1, 0, 0}, true));
    map.addRelation("a", "b", Relation({0, 0, 0}, {1, 0, 0}));
    EXPECT_EQ(Walk(&map), (std::vector<std::string>{"a>b", "a>c", "b>c"}));

    std::vector<bool> active;
    for (ScoreKeyTopologyIterator it(&map); !it.atEnd(); it.next())
        active.push_back(it.isActive());
    // The removed pair a>c is still visited and reported inactive, so a walk that wants live
    // relations has to ask isActive at each step.
    EXPECT_EQ(active, (std::vector<bool>{true, false, true}));
}

TEST(MatchTopology, RemovingAndRenamingItems) {
    // Each case changes its map, so each gets a fresh one. Here b is first in b>c and second in
    // a>b and d>b, which is why deleting or renaming an item takes both calls.
    auto filled = [] {
        auto map = std::make_unique<ScoreKeyTopologyMap>();
        map->addRelation("a", "b", Relation({0, 0, 0}, {1, 0, 0}));
        map->addRelation("a", "c", Relation({0, 0, 0}, {2, 0, 0}));
        map->addRelation("b", "c", Relation({0, 0, 0}, {3, 0, 0}));
        map->addRelation("d", "b", Relation({0, 0, 0}, {4, 0, 0}));
        return map;
    };
    const struct {
        const char* name;
        std::function<void(ScoreKeyTopologyMap&)> change;
        std::vector<std::string> left;
    } cases[] = {
        {"delete b",
         [](ScoreKeyTopologyMap& m) {
             // The first call drops b>c, the second a>b and d>b, leaving a>c.
             m.removeItemAsFirst("b");
             m.removeItemAsSecond("b");
         },
         {"a>c"}},
        {"delete c",
         [](ScoreKeyTopologyMap& m) {
             // No pair has c first, so this call must change nothing; the next one drops a>c and
             // b>c.
             m.removeItemAsFirst("c");
             m.removeItemAsSecond("c");
         },
         {"a>b", "d>b"}},
        {"delete an empty name",
         [](ScoreKeyTopologyMap& m) {
             m.removeItemAsFirst("");
             m.removeItemAsSecond("");
         },
         {"a>b", "a>c", "b>c", "d>b"}},
        {"rename b to e",
         [](ScoreKeyTopologyMap& m) {
             // The first call turns b>c into e>c, the second a>b into a>e and d>b into d>e. The
             // expected list is in the new key order, so renamed pairs must be sorted in again.
             m.renameFirst("b", "e");
             m.renameSecond("b", "e");
         },
         {"a>c", "a>e", "d>e", "e>c"}},
        {"rename a onto d",
         [](ScoreKeyTopologyMap& m) {
             // Here a>c becomes d>c, but a>b meets the existing d>b. A key holds one relation, so
             // four pairs become three.
             m.renameFirst("a", "d");
             m.renameSecond("a", "d");
         },
         {"b>c", "d>b", "d>c"}},
        {"rename to the same name",
         [](ScoreKeyTopologyMap& m) {
             // Old and new key coincide, so a rename that mistook the pair for a collision with
             // itself would lose it.
             m.renameFirst("b", "b");
             m.renameSecond("b", "b");
         },
         {"a>b", "a>c", "b>c", "d>b"}},
        {"rename to an empty name",
         [](ScoreKeyTopologyMap& m) {
             // An empty new name leaves the pairs as they are, in line with addRelation, which
             // refuses empty names.
             m.renameFirst("b", "");
             m.renameSecond("b", "");
         },
         {"a>b", "a>c", "b>c", "d>b"}},
    };
    for (const auto& c : cases) {
        auto map = filled();
        c.change(*map);
        EXPECT_EQ(Walk(map.get()), c.left) << c.name;
    }
    // Renaming moves the relation itself, values untouched.
    auto map = filled();
    ScoreTopoBase* dToB = map->findRelation("d", "b");
    map->renameSecond("b", "e");
    // The pointer taken before the rename is found under the new key, so pointers held by callers
    // survive a rename.
    EXPECT_EQ(map->findRelation("d", "e"), dToB);
}

// ---- records ----

class TopologyRecords : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "orv_topo_XXXXXX").string();
        // mkdtemp fills in the X characters in place, so it needs the writable buffer and pattern
        // holds the real name afterwards. Each test gets its own directory and cannot meet
        // another's stream.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mDir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(mDir); }

    // Writes with `fill`, then reads the stream back with `check`.
    void RoundTrip(const std::function<void(VkScoreRuleFiler&)>& fill,
                   const std::function<void(VkScoreRuleFiler&)>& check, int32_t readVersion = 3) {
        // Every call uses the same file name, so a second round trip in one test replaces the
        // first one's stream.
        const HrString path((mDir + "/stream.bin").c_str());
        VkScoreRuleFiler writer(false);
        // The version has to be set before fill runs, because the maps decide by it whether they
        // write at all.
        writer.setVersion(3);
        fill(writer);
        // A failed ASSERT returns from RoundTrip only; the test that called it carries on with its
        // next statement.
        ASSERT_TRUE(writer.Save(path));
        VkScoreRuleFiler reader(true);
        // The reader's version comes from the caller, not from the writer, which lets a stream
        // written as version 3 be read as version 4.
        reader.setVersion(readVersion);
        ASSERT_TRUE(reader.Load(path));
        check(reader);
    }

    std::string mDir;
};

TEST_F(TopologyRecords, KeyMapRoundTripKeepsEveryValue) {
    ScoreKeyTopologyMap map;
    // This relation has a name outside ASCII, the removed flag and no level axis, so each must
    // survive the file. The other two cover code 7 and differences negative on every axis.
    map.addRelation("左", "b", Relation({5, -3, 1}, {0, 0, 0}, true));
    map.addRelation("左", "c", Relation({0, 0, 0}, {0, 0, 0}));
    map.addRelation("b", "c", Relation({1, 2, 3}, {4, 5, 6}));
    RoundTrip([&](VkScoreRuleFiler& w) { EXPECT_TRUE(map.write(&w)); },
              [&](VkScoreRuleFiler& r) {
                  ScoreKeyTopologyMap back;
                  // The pair already in the map must be gone after reading: read replaces the
                  // contents, and a merge would show up in the Walk comparison.
                  back.addRelation("old", "gone", Relation({0, 0, 0}, {0, 0, 0}));
                  ASSERT_TRUE(back.read(&r));
                  EXPECT_EQ(Walk(&back), Walk(&map));
                  const ScoreTopoBase* relation = back.findRelation("左", "b");
                  ASSERT_NE(relation, nullptr);
                  EXPECT_TRUE(relation->isRemoved());
                  // The code for (5, -3, 1) is 8 + 64 + 128 = 200; being removed does not cost the
                  // relation its code, points or vector.
                  EXPECT_EQ(relation->directionCode(), 8 + 64 + 128);
                  EXPECT_TRUE(relation->firstPoint().isEqualTo({5, -3, 1}));
                  EXPECT_DOUBLE_EQ(relation->vector().dy, -3.0);
              });
}

TEST_F(TopologyRecords, ObjectMapRoundTripAndUnknownVersion) {
    ScoreTopologyMap map;
    // As a signed 32-bit integer this key would be -2, so it checks that a key with the top bit
    // set comes back unchanged.
    map.addRelation(0xFFFFFFFEu, 7u, Relation({1, 0, 0}, {0, 0, 0}));
    RoundTrip([&](VkScoreRuleFiler& w) { EXPECT_TRUE(map.write(&w)); },
              [&](VkScoreRuleFiler& r) {
                  ScoreTopologyMap back;
                  ASSERT_TRUE(back.read(&r));
                  ASSERT_NE(back.findRelation(0xFFFFFFFEu, 7u), nullptr);
                  EXPECT_EQ(back.findRelation(0xFFFFFFFEu, 7u)->directionCode(), 14);
              });
    RoundTrip([&](VkScoreRuleFiler& w) { EXPECT_TRUE(map.write(&w)); },
              [&](VkScoreRuleFiler& r) {
                  ScoreTopologyMap back;
                  // The stream itself is sound; the reader's version 4 alone makes the map refuse
                  // it.
                  EXPECT_FALSE(back.read(&r));
              },
              4);
    VkScoreRuleFiler future(false);
    future.setVersion(4);
    // Writing refuses the unknown version just as reading does, and a null filer gives false
    // instead of being used.
    EXPECT_FALSE(map.write(&future));
    EXPECT_FALSE(map.write(nullptr));
    ScoreKeyTopologyMap keys;
    EXPECT_FALSE(keys.write(nullptr));
}

TEST_F(TopologyRecords, DamagedRecordsAreRefused) {
    // Writes one relation by hand in record order: kind, vector, a flag, direction code, then the
    // two points. The code 14 fits the points, 8 + 2 + 4, so with the defaults and kind 0 the body
    // is valid and a case spoils one value at a time.
    auto relationBody = [](VkScoreRuleFiler& w, int32_t kind, double dx = 1.0) {
        w.WriteInt(kind);
        w.WriteDouble(dx);
        w.WriteDouble(0.0);
        w.WriteDouble(0.0);
        w.WriteBool(false);
        w.WriteInt(14);
        w.WriteDnGePoint3d({1, 0, 0});
        w.WriteDnGePoint3d({0, 0, 0});
    };
    const struct {
        const char* name;
        std::function<void(VkScoreRuleFiler&)> fill;
        bool ok;
    } cases[] = {
        {"one entry, count 1",
         [&](VkScoreRuleFiler& w) {
             // The sound layout the other cases depart from: map kind 4, then true before an entry
             // with its key and relation, false to end the entries, and their count last.
             w.WriteInt(4), w.WriteBool(true), w.WriteInt(9), relationBody(w, 0),
                 w.WriteBool(false), w.WriteInt(1);
         },
         true},
        {"count one more than the entries",
         [&](VkScoreRuleFiler& w) {
             // The closing count is checked against the entries read: one entry with a count of 2
             // fails even though every entry was readable.
             w.WriteInt(4), w.WriteBool(true), w.WriteInt(9), relationBody(w, 0),
                 w.WriteBool(false), w.WriteInt(2);
         },
         false},
        {"relation kind 1",
         [&](VkScoreRuleFiler& w) {
             // Only the relation kind differs from the sound record, so the refusal must come from
             // it.
             w.WriteInt(4), w.WriteBool(true), w.WriteInt(9), relationBody(w, 1),
                 w.WriteBool(false), w.WriteInt(1);
         },
         false},
        {"a vector that is not a number",
         [&](VkScoreRuleFiler& w) {
             // The count and the layout are right, so read has to examine the number itself and
             // not just whether it could be read.
             w.WriteInt(4), w.WriteBool(true), w.WriteInt(9),
                 relationBody(w, 0, std::numeric_limits<double>::quiet_NaN()), w.WriteBool(false),
                 w.WriteInt(1);
         },
         false},
        {"map kind of the item map",
         [&](VkScoreRuleFiler& w) { w.WriteInt(6), w.WriteBool(false), w.WriteInt(0); }, false},
        {"cut after the key",
         [&](VkScoreRuleFiler& w) { w.WriteInt(4), w.WriteBool(true), w.WriteInt(9); }, false},
    };
    for (const auto& c : cases) {
        // RoundTrip runs both callbacks before it returns, so capturing the loop's case by
        // reference holds. Each case reads into a new map, so nothing carries over from the one
        // before.
        RoundTrip(c.fill, [&](VkScoreRuleFiler& r) {
            TopoMap map;
            EXPECT_EQ(map.read(&r), c.ok) << c.name;
        });
    }
}

} // namespace
