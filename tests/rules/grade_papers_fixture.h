#pragma once
// Papers made from the sample part, matched and scored in the manual and the automatic
// order; what each detail earned, and the checks of a paper's marked copy.
#include "tests/rules/grade_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/db/entities/DnDbBlockReference.h"
#include "platform/db/entities/DnDbDimension.h"
#include "platform/db/entities/DnDbMText.h"
#include "rules/DbDiffExamHelp.h"
#include "rules/MatchCandidates.h"
#include "rules/VkScoreCmpSubRule.h"

namespace gradetest {

inline const char* const kItems[] = {"外形", "孔",   "小孔",   "销孔",
                                     "标记", "键槽", "中心线", "整洁"};
inline const char* const kFull = "完全匹配(SCORE_VALID)";
inline const char* const kPart = "部分匹配(SCORE_PART_VALID)";
inline const char* const kGrey = "UNDISPOSED";

// A detail that earns nothing: item, object index, detail type (-1: every detail
// of the object, which has no exam entity).
struct Miss {
    const char* item;
    int object;
    int type;
};

struct PaperCase {
    const char* file;
    double dx, dy;             // where the part was moved
    double holeDx;             // where the hole was moved within the part
    bool scored;               // toCompWork succeeds
    std::vector<float> scores; // in the order of the fixture's items
    std::vector<Miss> misses;
    std::map<std::string, std::string> marks; // label -> layer, where not full
    const char* grey = kGrey;                 // the layer of unmatched entities
};

inline std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The achieved score of every detail, by item, object and detail type.
using DetailScores = std::map<std::string, double>;

struct Result {
    bool scored = false;
    std::vector<float> items;
    DetailScores details;
};

class GradePapers : public GradeSample {
protected:
    Result collect(bool scored) {
        Result r;
        r.scored = scored;
        for (const std::string& name : items) {
            VkScoreRule* it = item(name.c_str());
            r.items.push_back(it ? it->achievedScore() : -1.0f);
            if (!it)
                continue;
            for (size_t i = 0; i < it->objectRules().size(); ++i) {
                for (VkScoreCmpSubRule* d : it->objectRules()[i]->subRules()) {
                    const std::string key =
                        name + "/" + std::to_string(i) + "/" + std::to_string(d->ruleKind());
                    r.details[key] = d->achievedScore();
                }
            }
        }
        return r;
    }

    Result manual(DbExamHelp& exam) {
        EXPECT_TRUE(sample->fillBuckets());
        EXPECT_TRUE(sample->collectExamCandidates(&exam));
        EXPECT_TRUE(sample->matchItemTopology());
        EXPECT_TRUE(sample->matchTopologyBetweenItems());
        sample->matchReferencedItems(&exam);
        sample->keepBestCandidates();
        sample->distributeCandidates();
        sample->resetAchievedScores();
        return collect(sample->toCompWork(&exam));
    }

    Result automatic(DbExamHelp& exam) {
        EXPECT_TRUE(sample->fillBuckets());
        EXPECT_TRUE(sample->collectExamCandidates(&exam));
        EXPECT_TRUE(sample->matchItemTopology());
        EXPECT_TRUE(sample->matchTopologyBetweenItems());
        sample->keepBestCandidates();
        sample->matchReferencedItems(&exam);
        sample->resetAchievedScores();
        return collect(sample->toCompWork(&exam));
    }

    // The expected score of a detail: its full score unless the row lists it.
    static double expected(const std::string& key, const PaperCase& c, VkScoreSampleRule& s) {
        const size_t a = key.find('/'), b = key.rfind('/');
        const std::string name = key.substr(0, a);
        const int object = std::stoi(key.substr(a + 1, b - a - 1));
        const int type = std::stoi(key.substr(b + 1));
        if (!c.scored)
            return 0.0;
        for (const Miss& m : c.misses) {
            if (name == m.item && object == m.object && (m.type == -1 || m.type == type))
                return 0.0;
        }
        VkScoreRule* it = s.findScoreRule(HrString(name.c_str()));
        for (VkScoreCmpSubRule* d : it->objectRules()[size_t(object)]->subRules()) {
            if (d->ruleKind() == type)
                return d->score();
        }
        return -1;
    }

    // Checks the layer and colour of every entity of the marked copy.
    void checkMarks(const fs::path& copy, const PaperCase& c) {
        DbHelp marked;
        ASSERT_TRUE(marked.readDrawing(HrString(copy.string().c_str())));
        DnDbDatabase* db = marked.database();
        for (const char* layer : {c.grey, kFull, kPart}) {
            DnDbObjectId id = marked.layerIdByName(HrString(layer));
            DnDbLayerTableRecord* rec = nullptr;
            ASSERT_EQ(dnOpenObject(rec, id, DnDb::kForRead), Dn::eOk) << layer;
            EXPECT_FALSE(rec->isOff() || rec->isFrozen() || rec->isLocked()) << layer;
            rec->close();
        }
        DnDbBlockTableRecord* space = nullptr;
        ASSERT_EQ(dnOpenObject(space, db->modelSpaceId(), DnDb::kForRead), Dn::eOk);
        const std::vector<DnDbObjectId> ids = space->entities();
        space->close();
        int labelled = 0;
        for (const DnDbObjectId& id : ids) {
            DnDbEntity* e = nullptr;
            ASSERT_EQ(dnOpenObject(e, id, DnDb::kForRead), Dn::eOk);
            const std::string cls = e->isA()->dxfName();
            std::string label;
            DnDbExtents box;
            if (auto* ref = DnDbBlockReference::cast(e)) {
                // The mark of the part has scale 1; the student's copy of it is larger.
                if (ref->blockName() == "标记" && ref->scaleFactors().sx == 1.0)
                    label = "mark";
                checkAttributes(ref, label.empty() ? c.grey : layerOf(label, c));
            } else if (e->getGeomExtents(box) == Dn::eOk) {
                DnGePoint3d centre = BoxCentre(box);
                centre.x -= c.dx;
                centre.y -= c.dy;
                if (cls == "CIRCLE" && std::abs(centre.x - 30 - c.holeDx) <= 0.01 &&
                    std::abs(centre.y - 30) <= 0.01)
                    label = "hole";
                else if (!(cls == "CIRCLE" && std::abs(centre.y - 30) <= 0.01 &&
                           std::abs(centre.x - 30) < 5))
                    label = LabelAt(centre, cls.c_str());
            }
            if (cls == "MTEXT") {
                EXPECT_EQ(DnDbMText::cast(e)->contents(), "红色文字 \\\\c3;原样");
            }
            if (auto* dim = DnDbDimension::cast(e))
                checkBlock(dim->dimBlockId(), c.grey, 8);
            const std::string layer = label.empty() ? c.grey : layerOf(label, c);
            const int colour = layer == kFull ? 3 : layer == kPart ? 1 : 8;
            EXPECT_EQ(e->layer(), layer) << c.file << " " << cls << " " << label;
            EXPECT_EQ(e->colorIndex(), colour) << c.file << " " << cls << " " << label;
            labelled += label.empty() ? 0 : 1;
            e->close();
        }
        EXPECT_GT(labelled, 0) << c.file;
        // The mark's shared definition ends on the layer of the reference marked
        // last: the matched one, marked after every unmatched entity.
        DnDbBlockTable* blocks = nullptr;
        ASSERT_EQ(db->getBlockTable(blocks, DnDb::kForRead), Dn::eOk);
        DnDbObjectId markBlock;
        blocks->getAt("标记", markBlock);
        blocks->close();
        checkBlock(markBlock, layerOf("mark", c), 0);
    }

    static std::string layerOf(const std::string& label, const PaperCase& c) {
        auto it = c.marks.find(label);
        return it == c.marks.end() ? kFull : it->second;
    }

    void checkBlock(DnDbObjectId block, const std::string& layer, int colour) {
        DnDbBlockTableRecord* rec = nullptr;
        ASSERT_EQ(dnOpenObject(rec, block, DnDb::kForRead), Dn::eOk);
        for (const DnDbObjectId& id : rec->entities()) {
            DnDbEntity* e = nullptr;
            ASSERT_EQ(dnOpenObject(e, id, DnDb::kForRead), Dn::eOk);
            EXPECT_EQ(e->layer(), layer);
            EXPECT_EQ(e->colorIndex(), colour);
            e->close();
        }
        rec->close();
    }

    // The host program opens the copy and lists its entities on the mark layers.
    void expectOpensInHost(const fs::path& copy) {
        const fs::path script = dir / "open.scr";
        std::ofstream(script) << "OPEN\n" << copy.string() << "\nLIST\n";
        const std::string command = std::string("'") + ORV_HOST_PROGRAM +
                                    "' --headless --script '" + script.string() + "' 2>&1";
        std::string output;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            size_t n = 0;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
                output.append(buffer, n);
            EXPECT_EQ(pclose(pipe), 0) << output;
        }
        EXPECT_NE(output.find("\tUNDISPOSED\t8\t"), std::string::npos) << output;
        EXPECT_NE(output.find(std::string("\t") + kFull + "\t3\t"), std::string::npos) << output;
    }

    void checkAttributes(DnDbBlockReference* ref, const std::string& layer) {
        for (size_t i = 0; i < ref->attributeCount(); ++i) {
            DnDbEntity* att = nullptr;
            ASSERT_EQ(dnOpenObject(att, ref->attributeId(i), DnDb::kForRead), Dn::eOk);
            EXPECT_EQ(att->layer(), layer);
            EXPECT_EQ(att->colorIndex(), 0);
            att->close();
        }
    }

    // The items whose scores a result holds, in order.
    std::vector<std::string> items{std::begin(kItems), std::end(kItems)};
};

} // namespace gradetest
