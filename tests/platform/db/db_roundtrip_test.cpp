// Read, save, read again: nothing lost, no handle changed; saves are atomic.
#include "db_testutil.h"
#include "platform/db/entities/DnDbLine.h"
#include "platform/db/entities/DnDbPolyline.h"
#include "platform/db/entities/DnDbText.h"
#include "tests/CommandOutput.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

// Checks that drawings survive saving: unchanged ones come back as the same text, edited ones keep
// their handles, and a save that fails leaves the earlier file alone. The tests read a fixture or
// build a drawing, write it with writeDxf or saveAs, then read the result into a second database
// and compare. Where Python's ezdxf is installed, it reads the saved files too, as a second
// opinion that does not share code with this reader. Files go into a TempDir made for each test.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// \U+xxxx escapes compare without regard to the case of their digits.
std::string normalizeEscapes(std::string s) {
    // The four digits stand at i + 3 to i + 6. Taking 32 from 'a' to 'f' gives the capital, so
    // \U+4e2d equals \U+4E2D. The test against s.size() covers an escape cut off by the end of the
    // text.
    for (size_t i = s.find("\\U+"); i != std::string::npos; i = s.find("\\U+", i + 1))
        for (size_t k = i + 3; k < i + 7 && k < s.size(); ++k)
            if (s[k] >= 'a' && s[k] <= 'f')
                s[k] = char(s[k] - 32);
    return s;
}

// Shared by the unchanged and the edited round trip. A file added here must be reproduced exactly
// apart from the case of escape digits, and must have at least two entities in model space.
const char* const kFixtures[] = {
    "drawing_r12.dxf",           "drawing_r2000.dxf",
    "drawing_r2004.dxf",         "drawing_r2007.dxf",
    "drawing_r2010.dxf",         "drawing_r2013.dxf",
    "drawing_r2018.dxf",         "gbk_r2000.dxf",
    "escapes_r2000.dxf",         "duplicate_handles_r2000.dxf",
    "selfref_unknown_r2018.dxf", "cut_gbk_r12.dxf",
    "cut_gbk_r2000.dxf",         "cut_cp1252_r12.dxf",
    "cut_cp1252_r2000.dxf",
};

TEST(RoundTrip, UnchangedDrawingIsWrittenAsRead) {
    for (const char* f : kFixtures) {
        SCOPED_TRACE(f);
        DnDbDatabase db(false);
        ASSERT_EQ(db.readDxfFile(fixture(f).c_str()), Dn::eOk) << db.lastError();
        std::string out;
        ASSERT_EQ(db.writeDxf(out), Dn::eOk);
        // The whole text is compared, so order, spacing and number format have to survive as well,
        // not just the values.
        EXPECT_EQ(normalizeEscapes(out), normalizeEscapes(slurp(fixture(f))));
    }
}

TEST(RoundTrip, CommentsBetweenSectionsAreKept) {
    // Some writers put their name in a comment before the first section.
    const std::string dxf = "999\nwritten by a tool\n  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n"
                            "999\nlast words\n  0\nEOF\n";
    DnDbDatabase db(false);
    ASSERT_EQ(db.readDxfBuffer(dxf.data(), dxf.size()), Dn::eOk) << db.lastError();
    std::string out;
    ASSERT_EQ(db.writeDxf(out), Dn::eOk);
    // One comment stands before the first section and one after the last. Both must come back in
    // their places.
    EXPECT_EQ(out, dxf);
}

// The command gives 0 only if the interpreter starts and the import works, so a missing Python and
// a missing module both count as not present.
bool ezdxfPresent() {
    return std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0;
}

// Opens each file with the independent writer and runs its audit; returns its report.
int ezdxfAudit(const std::vector<std::string>& files, std::string& report) {
    // The exit status is the number of files with errors, so 0 means that all passed. A file that
    // cannot be read at all ends the script with an exception, which is also not 0. The script is
    // passed inside double quotes, so it must not contain any itself, nor a dollar sign or a
    // backquote.
    std::string script = "import sys, ezdxf\n"
                         "bad = 0\n"
                         "for f in sys.argv[1:]:\n"
                         "    doc = ezdxf.readfile(f)\n"
                         "    a = doc.audit()\n"
                         "    if a.has_errors:\n"
                         "        bad += 1\n"
                         "        print(f, [str(e.message) for e in a.errors])\n"
                         "sys.exit(bad)\n";
    std::string cmd = "/usr/bin/python3 -c \"" + script + "\"";
    // Single quotes keep a path with blanks together as one argument. A path that itself has a
    // single quote would break the command.
    for (const std::string& f : files)
        cmd += " '" + f + "'";
    cmd += " 2>&1";
    return RunCommand(cmd, report);
}

// Gives the creation of each record class the same signature, so that it fits the function pointer
// in Kind. The caller owns the record until an add succeeds.
template <class Record> DnDbSymbolTableRecord* Make() {
    return new Record;
}

// Each kind of table record made in code, added to a drawing of each version: the independent
// reader keeps every one (it drops a broken record with a warning), and the records are still
// there when it has saved the drawing again.
TEST(RoundTrip, RecordsMadeInCodeAreWhole) {
    // Pairs a table with the class of its records. The table is a pointer to a member function, so
    // the same row can be used on the edited drawing and on the one read back.
    struct Kind {
        DnDbObjectId (DnDbDatabase::*table)() const;
        DnDbSymbolTableRecord* (*make)();
        const char* name;
        const char* ezdxfTable; // the independent reader's table of the kind
    };
    const Kind kinds[] = {
        {&DnDbDatabase::viewportTableId, &Make<DnDbViewportTableRecord>, "MadeVport", "viewports"},
        {&DnDbDatabase::linetypeTableId, &Make<DnDbLinetypeTableRecord>, "MadeLtype", "linetypes"},
        {&DnDbDatabase::layerTableId, &Make<DnDbLayerTableRecord>, "MadeLayer", "layers"},
        {&DnDbDatabase::textStyleTableId, &Make<DnDbTextStyleTableRecord>, "MadeStyle", "styles"},
        {&DnDbDatabase::viewTableId, &Make<DnDbViewTableRecord>, "MadeView", "views"},
        {&DnDbDatabase::ucsTableId, &Make<DnDbUCSTableRecord>, "MadeUcs", "ucs"},
        {&DnDbDatabase::regAppTableId, &Make<DnDbRegAppTableRecord>, "MADE_APP", "appids"},
        {&DnDbDatabase::dimStyleTableId, &Make<DnDbDimStyleTableRecord>, "MadeDim", "dimstyles"},
        {&DnDbDatabase::blockTableId, &Make<DnDbBlockTableRecord>, "MadeBlock", "block_records"},
    };
    // The skip comes first here, because the reading back further down depends on a file that
    // ezdxf writes.
    if (!ezdxfPresent())
        GTEST_SKIP() << "python3-ezdxf is not installed";
    TempDir dir;
    for (const char* f : {"drawing_r12.dxf", "drawing_r2000.dxf"}) {
        SCOPED_TRACE(f);
        DnDbDatabase db(false);
        ASSERT_EQ(db.readDxfFile(fixture(f).c_str()), Dn::eOk) << db.lastError();
        std::string wanted;
        for (const Kind& k : kinds) {
            SCOPED_TRACE(k.name);
            DnDbSymbolTable* table = nullptr;
            // The parentheses around db.*k.table are required, since a call binds more tightly
            // than the member pointer operator.
            ASSERT_EQ(dnOpenObject(table, (db.*k.table)(), DnDb::kForWrite), Dn::eOk);
            DnDbSymbolTableRecord* rec = k.make();
            ASSERT_EQ(rec->setName(k.name), Dn::eOk);
            ASSERT_EQ(table->add(rec), Dn::eOk);
            rec->close();
            // A record of another kind would be written as a broken entry of this table.
            DnDbSymbolTableRecord* other =
                k.make == kinds[0].make ? kinds[1].make() : kinds[0].make();
            // The wrong record is a linetype for the viewport table and a viewport for each other
            // table, so it never fits by chance.
            ASSERT_EQ(other->setName("Other"), Dn::eOk);
            EXPECT_EQ(table->add(other), Dn::eNotThatKindOfClass);
            // The refused add did not take the record over, so it is deleted here.
            delete other;
            table->close();
            // Each entry becomes an argument of its own, such as layers:MadeLayer, which the
            // script splits at the colon into table and record name. The names have no blanks, so
            // they need no quotes.
            wanted += std::string(" ") + k.ezdxfTable + ":" + k.name;
        }
        const std::string path = dir.path + "/" + f, again = dir.path + "/again_" + f;
        ASSERT_EQ(db.saveAs(path.c_str()), Dn::eOk) << db.lastError();

        // The first argument is the file to read, the second the place to save it again, and the
        // rest are the records to look for. The second file is written before the exit status is
        // set, even if records are gone.
        const std::string script = "import sys, ezdxf\n"
                                   "doc = ezdxf.readfile(sys.argv[1])\n"
                                   "gone = [a for a in sys.argv[3:] if not getattr(doc, "
                                   "a.split(':')[0]).has_entry(a.split(':')[1])]\n"
                                   "print(gone)\n"
                                   "doc.saveas(sys.argv[2])\n"
                                   "sys.exit(1 if gone else 0)\n";
        const std::string cmd = "/usr/bin/python3 -c \"" + script + "\" '" + path + "' '" + again +
                                "'" + wanted + " 2>&1";
        std::string report;
        EXPECT_EQ(RunCommand(cmd, report), 0) << report;

        // This reads the file that ezdxf wrote, not our own, so a record that it had read but did
        // not write again would be missed here.
        DnDbDatabase back(false);
        ASSERT_EQ(back.readDxfFile(again.c_str()), Dn::eOk) << back.lastError();
        for (const Kind& k : kinds) {
            DnDbSymbolTable* table = nullptr;
            ASSERT_EQ(dnOpenObject(table, (back.*k.table)(), DnDb::kForRead), Dn::eOk);
            EXPECT_TRUE(table->has(k.name)) << k.name;
            table->close();
        }
    }
}

TEST(RoundTrip, EditedDrawingKeepsHandlesAndOpensElsewhere) {
    TempDir dir;
    std::vector<std::string> saved;
    for (const char* f : kFixtures) {
        SCOPED_TRACE(f);
        DnDbDatabase db(false);
        ASSERT_EQ(db.readDxfFile(fixture(f).c_str()), Dn::eOk) << db.lastError();
        auto ids = modelSpaceIds(db);
        // One entity is erased and another is changed, so two are the least that this test can
        // work with.
        ASSERT_GE(ids.size(), 2u);
        // Erase the first entity, add a layer, recolour the second entity onto it.
        DnDbEntity* e = nullptr;
        ASSERT_EQ(dnOpenObject(e, ids[0], DnDb::kForWrite), Dn::eOk);
        e->erase();
        e->close();
        DnDbLayerTable* lt = nullptr;
        ASSERT_EQ(db.getLayerTable(lt, DnDb::kForWrite), Dn::eOk);
        // Chinese names where the code page holds them (the independent reader does not
        // resolve escapes in layer names).
        const std::string layerName =
            db.codePage() == "ANSI_936" || db.version() >= "AC1021" ? "匹配" : "Matched";
        auto* layer = new DnDbLayerTableRecord;
        layer->setName(layerName);
        DnDbObjectId layerId;
        ASSERT_EQ(lt->add(layerId, layer), Dn::eOk);
        layer->close();
        lt->close();
        ASSERT_EQ(dnOpenObject(e, ids[1], DnDb::kForWrite), Dn::eOk);
        ASSERT_EQ(e->setLayer(layerId), Dn::eOk);
        e->setColorIndex(3);
        e->close();

        std::string path = dir.path + "/" + f;
        ASSERT_EQ(db.saveAs(path.c_str()), Dn::eOk) << db.lastError();
        // A successful save makes the new path the file name of the drawing.
        EXPECT_EQ(db.fileName(), path);
        if (std::string(f) != "selfref_unknown_r2018.dxf")
            saved.push_back(path); // its cycle is meant

        DnDbDatabase back(false);
        ASSERT_EQ(back.readDxfFile(path.c_str()), Dn::eOk) << back.lastError();
        EXPECT_EQ(back.version(), db.version());
        EXPECT_EQ(back.codePage(), db.codePage());
        auto backIds = modelSpaceIds(back);
        ASSERT_EQ(backIds.size(), ids.size() - 1);
        // ids[0] was erased, so entry i of the file read back matches ids[i + 1]. Handles are
        // compared because the ids belong to two different databases.
        for (size_t i = 0; i < backIds.size(); ++i)
            EXPECT_EQ(backIds[i].handle(), ids[i + 1].handle());
        DnDbEntity* moved = nullptr;
        ASSERT_EQ(dnOpenObject(moved, backIds[0], DnDb::kForRead), Dn::eOk);
        EXPECT_EQ(moved->layer(), layerName);
        EXPECT_EQ(moved->colorIndex(), 3);
        moved->close();
        auto* l = openRecord<DnDbLayerTableRecord>(back, back.layerTableId(), layerName.c_str());
        ASSERT_NE(l, nullptr);
        // The version codes have equal length, so comparing them as text puts them in order. The
        // layer's handle is compared only for versions after AC1009.
        if (db.version() > "AC1009") {
            EXPECT_EQ(l->handle(), layerId.handle());
        }
        l->close();
        // Saving what was read back gives the same text.
        std::string a, b;
        db.writeDxf(a);
        back.writeDxf(b);
        // The edited drawing in memory and the one read from its file must write the same text,
        // which would show an edit that was saved only in part.
        EXPECT_EQ(a, b);
    }
    // Placed after the loop, so that the checks above run even where Python or ezdxf is missing.
    if (!ezdxfPresent())
        GTEST_SKIP() << "python3-ezdxf is not installed";
    std::string report;
    EXPECT_EQ(ezdxfAudit(saved, report), 0) << report;
}

// A closed outline added to model space, as the match views add one around a box.
TEST(RoundTrip, AppendedEntityIsSavedWithItsHandle) {
    TempDir dir;
    std::vector<std::string> saved;
    for (const char* source : {"", "drawing_r2018.dxf", "gbk_r2000.dxf"}) {
        SCOPED_TRACE(source);
        // The empty name selects a new drawing with default content. For the other two the
        // database starts empty and is filled from the fixture.
        DnDbDatabase db(*source == 0);
        if (*source) {
            ASSERT_EQ(db.readDxfFile(fixture(source).c_str()), Dn::eOk);
        }
        const size_t before = modelSpaceIds(db).size();
        DnDbBlockTableRecord* ms = nullptr;
        ASSERT_EQ(dnOpenObject(ms, db.modelSpaceId(), DnDb::kForRead), Dn::eOk);
        auto* pl = new DnDbPolyline;
        // Five points for four corners: the last repeats the first, and the outline is marked
        // closed as well.
        const DnGePoint2d corners[] = {{0, 0}, {10, 0}, {10, 4}, {0, 4}, {0, 0}};
        for (int i = 0; i < 5; ++i)
            pl->addVertexAt(i, corners[i], 0.0, 0.3, 0.3);
        pl->setClosed(true);
        pl->setColorIndex(1);
        // The refused append leaves the polyline with the test, unchanged, so the same object can
        // be appended below.
        EXPECT_EQ(ms->appendEntity(pl), Dn::eWasNotOpenForWrite);
        ms->close();
        ASSERT_EQ(dnOpenObject(ms, db.modelSpaceId(), DnDb::kForWrite), Dn::eOk);
        DnDbObjectId id;
        ASSERT_EQ(ms->appendEntity(id, pl), Dn::eOk);
        // The polyline already belongs to the drawing, so it is not entered twice. The count of
        // before + 1 after reading back confirms this.
        EXPECT_EQ(ms->appendEntity(pl), Dn::eAlreadyInDb);
        pl->close();
        ms->close();
        EXPECT_EQ(db.openObjectCount(), 0u);
        // The seed has to move past the handle just given, or the next object would get the same
        // one.
        EXPECT_GT(db.handseed(), id.handle());

        const std::string path = dir.path + "/appended" + std::to_string(saved.size()) + ".dxf";
        ASSERT_EQ(db.saveAs(path.c_str()), Dn::eOk) << db.lastError();
        saved.push_back(path);
        DnDbDatabase back(false);
        ASSERT_EQ(back.readDxfFile(path.c_str()), Dn::eOk) << back.lastError();
        auto ids = modelSpaceIds(back);
        ASSERT_EQ(ids.size(), before + 1);
        // A new entity goes to the end of model space and keeps its handle through the file.
        EXPECT_EQ(ids.back().handle(), id.handle());
        DnDbEntity* e = nullptr;
        ASSERT_EQ(dnOpenObject(e, ids.back(), DnDb::kForRead), Dn::eOk);
        EXPECT_STREQ(e->isA()->dxfName(), "LWPOLYLINE");
        EXPECT_EQ(e->colorIndex(), 1);
        DnDbExtents ext;
        ASSERT_EQ(e->getGeomExtents(ext), Dn::eOk);
        // The corners are 10 apart. Half of the 0.3 line width on each side would make 10.3, so
        // the tolerance of 0.62 accepts extents with or without the width.
        EXPECT_NEAR(ext.maxPoint().x - ext.minPoint().x, 10.0, 0.31 * 2);
        e->close();
    }
    if (!ezdxfPresent())
        GTEST_SKIP() << "python3-ezdxf is not installed";
    std::string report;
    EXPECT_EQ(ezdxfAudit(saved, report), 0) << report;
}

// Tags the reader cannot keep in its short form (a value of 64 KiB or more, codes far outside
// the usual ones) in one object of more tags than a block of the tag store holds, so that its
// tags are moved to a new block while it is read: all of them come back as they were.
TEST(RoundTrip, UnusualTagsInAVeryLongObjectAreKept) {
    // 70000 characters are more than 64 KiB, which is 65536.
    const std::string longValue(70000, 'x');
    std::string dxf = "  0\nSECTION\n  2\nENTITIES\n  0\nTHING\n  5\nA1\n  1\n" + longValue +
                      "\n5000\nfar code\n-100\nnegative code\n";
    const int points = 40000;
    for (int i = 0; i < points; ++i)
        dxf += " 10\n" + std::to_string(i) + ".5\n 20\n-" + std::to_string(i) + "\n";
    // The extra "y" makes the last value differ from the first, so a mix-up of the two long values
    // is noticed.
    dxf += "  1\n" + longValue + "y\n  0\nENDSEC\n  0\nEOF\n";
    DnDbDatabase db(false);
    ASSERT_EQ(db.readDxfBuffer(dxf.data(), dxf.size()), Dn::eOk) << db.lastError();
    std::string out;
    ASSERT_EQ(db.writeDxf(out), Dn::eOk);
    // Compared with == inside EXPECT_TRUE, because EXPECT_EQ would print both very long texts on
    // failure.
    EXPECT_TRUE(out == dxf) << "the saved text differs";

    DnDbObjectId id;
    ASSERT_EQ(db.getObjectId(id, false, DnDbHandle(0xA1)), Dn::eOk);
    DnDbObject* o = nullptr;
    ASSERT_EQ(dnOpenObject(o, id, DnDb::kForRead), Dn::eOk);
    const DnDbRecord& r = o->record();
    // Two tags for each point and five others: the handle, the two long values and the two unusual
    // codes. The tag with the kind, code 0, is not counted.
    ASSERT_EQ(r.size(), size_t(5 + 2 * points));
    // Code 1 occurs twice in this object, and the lookup by code gives the first.
    EXPECT_EQ(r.getString(1), longValue);
    EXPECT_EQ(r.getString(5000), "far code");
    EXPECT_EQ(r.getString(-100), "negative code");
    // The long value with the "y" is the last tag, so the one before it is the second coordinate
    // of the last point, i = 39999.
    EXPECT_EQ(r.stringAt(int(r.size()) - 2), "-39999");
    EXPECT_EQ(r[r.size() - 1].value(), longValue + "y");
    o->close();
}

// A drawing of several megabytes is written out in pieces: the file holds exactly the text
// the drawing makes, and a write that fails part way keeps the previous file and leaves no
// temporary file.
TEST(RoundTrip, LargeSaveIsWrittenInPieces) {
    TempDir dir;
    DnDbDatabase db(false);
    ASSERT_EQ(db.readDxfFile(fixture("gbk_r2000.dxf").c_str()), Dn::eOk) << db.lastError();
    DnDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(dnOpenObject(ms, db.modelSpaceId(), DnDb::kForWrite), Dn::eOk);
    // Lines and texts take turns, the texts at even i. The many entities bring the drawing above
    // the size checked below.
    for (int i = 0; i < 24000; ++i) {
        DnDbEntity* e =
            i % 2
                ? static_cast<DnDbEntity*>(new DnDbLine(DnGePoint3d(i, 0, 0), DnGePoint3d(i, 1, 0)))
                : new DnDbText(DnGePoint3d(i, 2, 0), ("零件 " + std::to_string(i)).c_str());
        ASSERT_EQ(ms->appendEntity(e), Dn::eOk);
        e->close();
    }
    ms->close();
    std::string text;
    ASSERT_EQ(db.writeDxf(text), Dn::eOk);
    // 5 << 19 is 2621440 bytes, well above the file size limit set further down, so that save is
    // sure to hit the limit part way.
    ASSERT_GT(text.size(), size_t(5) << 19); // more than two pieces
    const std::string target = dir.path + "/big.dxf";
    ASSERT_EQ(db.saveAs(target.c_str()), Dn::eOk) << db.lastError();
    EXPECT_EQ(slurp(target), text);

    { std::ofstream(target, std::ios::binary | std::ios::trunc) << "previous"; }
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, which allows the old value to be put
    // back without special rights.
    small.rlim_cur = rlim_t(3) << 19; // one and a half megabytes
    // Writing past the limit raises SIGXFSZ, which would end the test program. When it is ignored,
    // the write fails with an error instead, and the save can report it.
    auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Dn::ErrorStatus es = db.saveAs(target.c_str());
    // The limit and the signal handler apply to the whole process, so both are put back before any
    // check that could write output or leave the test.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_EQ(es, Dn::eWriteFailed);
    EXPECT_NE(db.lastError().find("big.dxf: File too large"), std::string::npos) << db.lastError();
    EXPECT_EQ(slurp(target), "previous");
    size_t files = 0;
    for (auto& entry : fs::directory_iterator(dir.path))
        (void)entry, ++files;
    EXPECT_EQ(files, 1u);
}

TEST(RoundTrip, SaveIsAtomicAndRefusesDwg) {
    TempDir dir;
    DnDbDatabase db;
    const std::string target = dir.path + "/a.dxf";
    { std::ofstream(target) << "previous"; }
    EXPECT_EQ(db.saveAs((dir.path + "/a.dwg").c_str()), Dn::eDwgNotSupported);
    EXPECT_EQ(db.saveAs(""), Dn::eInvalidInput);
    // The missing directories are not created for the caller. The check leaves open which error is
    // reported.
    EXPECT_NE(db.saveAs((dir.path + "/no/such/dir/a.dxf").c_str()), Dn::eOk);
    // None of the three refused saves may have touched the file that was there before.
    EXPECT_EQ(slurp(target), "previous");
    ASSERT_EQ(db.saveAs(target.c_str()), Dn::eOk);
    size_t files = 0;
    for (auto& entry : fs::directory_iterator(dir.path))
        (void)entry, ++files;
    EXPECT_EQ(files, 1u); // no temporary file left behind
    // The new drawing was never read from a file, so this shows that default content alone makes a
    // readable one.
    DnDbDatabase back(false);
    EXPECT_EQ(back.readDxfFile(target.c_str()), Dn::eOk) << back.lastError();
}

} // namespace
