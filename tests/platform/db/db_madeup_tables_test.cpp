// Drawings lacking tables: what is added to the tables made up for them must be saved.
#include "db_testutil.h"
#include "platform/db/entities/DnDbLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Binary mode keeps line ends as they are, so comparisons with written text are byte for byte. A
// file that cannot be opened gives an empty string.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Case {
    const char* file;
    const char* version;
};

// The version is both what the reader must report and the switch for later checks, compared as
// text: "AC1015" > "AC1009" holds, so only the last case has its handles checked.
const Case kCases[] = {
    {"entities_only.dxf", "AC1009"}, // no header, no tables
    {"no_tables_r12.dxf", "AC1009"}, // header and blocks, no tables
    {"drawing_r2000.dxf", "AC1015"}, // tables of its own: the count must follow
};

// Returns the count the table states in its group 70, not the number of layers it holds. A table
// that cannot be opened and a missing group both give -1, which as size_t can never match a real
// count.
int tableCount(DnDbDatabase& db) {
    DnDbLayerTable* t = nullptr;
    if (db.getLayerTable(t, DnDb::kForRead) != Dn::eOk)
        return -1;
    int n = t->record().getInt(70, -1);
    t->close();
    return n;
}

// Counts by walking the table, independently of group 70, so the two can be checked against each
// other. The iterator is the caller's to delete, done here before the table is closed.
size_t layerCount(DnDbDatabase& db) {
    DnDbLayerTable* t = nullptr;
    if (db.getLayerTable(t, DnDb::kForRead) != Dn::eOk)
        return 0;
    size_t n = 0;
    DnDbSymbolTableIterator* it = nullptr;
    t->newIterator(it);
    for (; !it->done(); it->step())
        ++n;
    delete it;
    t->close();
    return n;
}

TEST(MadeUpTables, AddedLayerSurvivesSave) {
    TempDir tmp;
    const std::string& dir = tmp.path;
    std::vector<std::string> saved;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        const std::string src = fixture(c.file);
        DnDbDatabase db(false);
        ASSERT_EQ(db.readDxfFile(src.c_str()), Dn::eOk) << db.lastError();
        EXPECT_EQ(db.version(), c.version);
        // Written before any edit: made-up tables must not show in the output, and later
        // differences can then come only from the additions.
        std::string unchanged;
        ASSERT_EQ(db.writeDxf(unchanged), Dn::eOk);
        EXPECT_EQ(unchanged, slurp(src));
        // Taken before the additions, to show below that the saved seed has moved past it.
        const DnDbHandle seed = db.handseed();

        DnDbLayerTable* lt = nullptr;
        ASSERT_EQ(db.getLayerTable(lt, DnDb::kForWrite), Dn::eOk);
        auto* layer = new DnDbLayerTableRecord;
        layer->setName("Marked");
        DnCmColor red;
        red.setColorIndex(1);
        layer->setColor(red);
        DnDbObjectId layerId;
        // Once added, the layer is closed rather than deleted; its id is what the line below
        // refers to.
        ASSERT_EQ(lt->add(layerId, layer), Dn::eOk);
        layer->close();
        lt->close();
        DnDbBlockTableRecord* ms = nullptr;
        ASSERT_EQ(dnOpenObject(ms, db.modelSpaceId(), DnDb::kForWrite), Dn::eOk);
        auto* line = new DnDbLine;
        line->setEndPoint({4, 3, 0});
        ASSERT_EQ(line->setLayer(layerId), Dn::eOk);
        DnDbObjectId lineId;
        ASSERT_EQ(ms->appendEntity(lineId, line), Dn::eOk);
        line->close();
        ms->close();

        const std::string path = dir + "/" + c.file;
        ASSERT_EQ(db.saveAs(path.c_str()), Dn::eOk) << db.lastError();
        saved.push_back(path);
        const std::string text = slurp(path);
        // Subclass markers such as AcDbLine do not belong in an R12 file, so the new layer and
        // line must be written without them.
        if (std::string(c.version) == "AC1009") {
            EXPECT_EQ(text.find("AcDb"), std::string::npos);
        }

        // A fresh database sees only what reached the file, not what the first one still holds in
        // memory.
        DnDbDatabase back(false);
        ASSERT_EQ(back.readDxfFile(path.c_str()), Dn::eOk) << back.lastError();
        EXPECT_EQ(back.version(), c.version);
        auto* l = openRecord<DnDbLayerTableRecord>(back, back.layerTableId(), "Marked");
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->color().colorIndex(), 1);
        if (std::string(c.version) > "AC1009") {
            EXPECT_EQ(l->handle(), layerId.handle());
        }
        l->close();
        EXPECT_EQ(size_t(tableCount(back)), layerCount(back));
        auto ids = modelSpaceIds(back);
        ASSERT_FALSE(ids.empty());
        DnDbEntity* e = nullptr;
        // The line was appended last, so it must also come back last in model space.
        ASSERT_EQ(dnOpenObject(e, ids.back(), DnDb::kForRead), Dn::eOk);
        EXPECT_EQ(e->layer(), "Marked");
        e->close();
        if (std::string(c.version) > "AC1009") {
            EXPECT_EQ(ids.back().handle(), lineId.handle());
            EXPECT_LT(seed.value(), back.handseed().value());
        }
        std::string again;
        ASSERT_EQ(back.writeDxf(again), Dn::eOk);
        EXPECT_EQ(again, text);
    }
    // This outside check runs only where Python can import ezdxf; elsewhere the test ends without
    // it.
    if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0) {
        // The script exits with the number of drawings that have errors, so 0 means all passed.
        std::string cmd = "/usr/bin/python3 -c \"import sys, ezdxf\n"
                          "bad = 0\n"
                          "for f in sys.argv[1:]:\n"
                          "    a = ezdxf.readfile(f).audit()\n"
                          "    if a.has_errors:\n"
                          "        bad += 1\n"
                          "        print(f, [str(e.message) for e in a.errors])\n"
                          "sys.exit(bad)\n\"";
        for (const std::string& f : saved)
            cmd += " '" + f + "'";
        // Python's own error output joins the pipe, so a traceback also lands in the report.
        cmd += " 2>&1";
        std::string report;
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[512];
        while (fgets(buf, sizeof buf, p))
            report += buf;
        int rc = pclose(p);
        EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << report;
    }
}

} // namespace
