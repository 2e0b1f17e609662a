// Reading drawings written by an independent DXF writer (fixtures/make_fixtures.py).
#include "db_testutil.h"
#include "platform/db/entities/DnDbLine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Reads fixture drawings and text built in memory, then checks what the database makes of them.
// One parameterised test runs the same checks of tables, header variables and model space over
// seven format versions. Others cover text encodings, refused input, repeated handles, unknown
// entity kinds and a block that contains itself. The usual path is readDxfFile or readDxfBuffer,
// then ids from modelSpaceIds, then opening each object and closing it again. A refused read must
// give its reason through lastError and leave the loaded drawing as it was.
std::vector<std::string> modelSpaceNames(DnDbDatabase& db) {
    std::vector<std::string> names;
    for (DnDbObjectId id : modelSpaceIds(db)) {
        DnDbEntity* e = nullptr;
        if (dnOpenObject(e, id, DnDb::kForRead) != Dn::eOk)
            continue;
        names.push_back(e->isA()->dxfName());
        e->close();
    }
    return names;
}

// One fixture and what to expect of it. The modern flag is false for the R12 file alone and
// switches on the checks of content that the test expects from later versions.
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
    // The two extra entities go between the shared ones because the order is compared as well: R12
    // gives 7 names, each later version 9.
    if (c.modern)
        expected.insert(expected.end(), {"LWPOLYLINE", "LINE"});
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
    // The linetype is reachable by name and by id. Opening the id shows that both lead to the same
    // record.
    ASSERT_EQ(dnOpenObject(lt, walls->linetypeObjectId(), DnDb::kForRead), Dn::eOk);
    EXPECT_EQ(lt->name(), "DASHED");
    lt->close();
    walls->close();
    struct Flags {
        const char* name;
        bool off, frozen, locked;
        int color;
    };
    // Each of these layers has just one flag set, so a reader that mixes up off, frozen and locked
    // fails on at least one of them.
    for (const Flags& f :
         {Flags{"Hidden", true, false, false, 5}, Flags{"Frozen", false, true, false, 6},
          Flags{"Locked", false, false, true, 1}}) {
        auto* l = openRecord<DnDbLayerTableRecord>(db, db.layerTableId(), f.name);
        ASSERT_NE(l, nullptr) << f.name;
        EXPECT_EQ(l->isOff(), f.off) << f.name;
        EXPECT_EQ(l->isFrozen(), f.frozen) << f.name;
        EXPECT_EQ(l->isLocked(), f.locked) << f.name;
        EXPECT_EQ(l->color().colorIndex(), f.color) << f.name;
        l->close();
    }
    // Found ignoring case, as CAD programs find names.
    auto* otherCase = openRecord<DnDbLayerTableRecord>(db, db.layerTableId(), "walls");
    ASSERT_NE(otherCase, nullptr);
    EXPECT_EQ(otherCase->name(), "Walls");
    otherCase->close();

    // Text styles.
    auto* narrow = openRecord<DnDbTextStyleTableRecord>(db, db.textStyleTableId(), "Narrow");
    ASSERT_NE(narrow, nullptr);
    // One string takes both file names in turn, so each call has to replace the earlier content,
    // not add to it.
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
    // These settings are checked for the later versions only. The text style is held as an id and
    // has to be opened to learn its name.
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
    // An arrow block that is not set gives a null id, not an error.
    EXPECT_TRUE(dim->dimblk1().isNull());
    dim->close();

    // Header variables with their result-buffer types.
    DnResBuf rb;
    ASSERT_EQ(db.getHeaderVar("LUNITS", rb), Dn::eOk);
    EXPECT_EQ(rb.restype, kDnRtShort);
    EXPECT_EQ(rb.resval.rint, 2);
    // Variable names are found with or without the leading dollar sign and without regard to case.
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
    // Any record left open by a missing close above would show up here.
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

namespace {

// Returns the value of group code 1, taken from the object's raw record, so it works without
// knowing the entity's class. A failed open returns a marker that matches no expected text, so the
// failure shows in the caller's comparison.
std::string textOf(DnDbDatabase& db, DnDbObjectId id) {
    DnDbObject* o = nullptr;
    if (dnOpenObject(o, id, DnDb::kForRead) != Dn::eOk)
        return "<not open>";
    // The text is copied into a string before the object is closed.
    std::string s(o->record().getString(1));
    o->close();
    return s;
}

std::string layerOf(DnDbDatabase& db, DnDbObjectId id) {
    DnDbEntity* e = nullptr;
    if (dnOpenObject(e, id, DnDb::kForRead) != Dn::eOk)
        return "<not open>";
    std::string s = e->layer();
    e->close();
    return s;
}

// The texts belong to the first entities of model space, in order. Entities after them are not
// compared.
struct TextCase {
    const char* file;
    const char* codePage;
    const char* layer;
    std::vector<const char*> texts;
};

TEST(DrawingText, CodePagesAndEscapesBecomeUtf8) {
    const TextCase cases[] = {
        {"gbk_r2000.dxf", "ANSI_936", "图层一", {"中文文字", "한 sign"}},
        {"escapes_r2000.dxf", "ANSI_1252", "层", {"图纸 café"}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.file);
        DnDbDatabase db(false);
        ASSERT_EQ(db.readDxfFile(fixture(c.file).c_str()), Dn::eOk) << db.lastError();
        EXPECT_EQ(db.codePage(), c.codePage);
        auto* layer = openRecord<DnDbLayerTableRecord>(db, db.layerTableId(), c.layer);
        ASSERT_NE(layer, nullptr);
        layer->close();
        auto ids = modelSpaceIds(db);
        // Checked before the loop, which indexes ids by the number of expected texts.
        ASSERT_GE(ids.size(), c.texts.size());
        for (size_t i = 0; i < c.texts.size(); ++i)
            EXPECT_EQ(textOf(db, ids[i]), c.texts[i]);
        EXPECT_EQ(layerOf(db, ids[0]), c.layer);
    }
}

TEST(DrawingText, OlderDoubleByteEscapes) {
    // Older writers put Asian characters as \M+N and two code-page bytes.
    const std::string dxf =
        "  0\nSECTION\n  2\nENTITIES\n  0\nTEXT\n  8\n0\n 10\n0.0\n 20\n0.0\n 40\n1.0\n"
        "  1\n\\M+5D6D0\\M+5CEC4 \\U+6587 \\M+9ZZZZ\n  0\nENDSEC\n  0\nEOF\n";
    DnDbDatabase db(false);
    // The last argument is a name for the input and need not be a file. DrawingErrors checks that
    // it turns up in the messages.
    ASSERT_EQ(db.readDxfBuffer(dxf.data(), dxf.size(), "old.dxf"), Dn::eOk) << db.lastError();
    auto ids = modelSpaceIds(db);
    ASSERT_EQ(ids.size(), 1u);
    // The bytes D6 D0 and CE C4 are the two characters in the Chinese code page, and U+6587 is the
    // second one again. The last escape has no hexadecimal digits, so it stays in the text as
    // written.
    EXPECT_EQ(textOf(db, ids[0]), "中文 文 \\M+9ZZZZ");
}

struct BadInput {
    const char* what;
    // A std::string and not a plain pointer, because some rows contain zero bytes and are built
    // with an explicit length.
    std::string content;
    Dn::ErrorStatus status;
    int line; // 0: no line in the message
};

TEST(DrawingErrors, RefusedWithReasonAndLineAndNothingChanges) {
    const std::string head = "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n";
    const BadInput cases[] = {
        {"empty", "", Dn::eNotDxfFile, 0},
        {"text", "hello world\nsecond line\n", Dn::eNotDxfFile, 0},
        {"dwg bytes", std::string("AC1015\0\0\0\0\0\0\x01\x02", 14), Dn::eDwgNotSupported, 0},
        {"damaged binary dxf", std::string("AutoCAD Binary DXF\n\x1a\0\0", 22) + "xx",
         Dn::eNotDxfFile, 0},
        {"cut after a code", head + "  8\n", Dn::eBadDxfFile, 7},
        {"bad group code", head + "abc\n0\n", Dn::eBadDxfFile, 7},
        {"huge group code", head + "999999\nx\n", Dn::eBadDxfFile, 7},
        {"no ENDSEC", head + "  8\n0\n", Dn::eBadDxfFile, 8},
        {"no section", "  0\nLINE\n  8\n0\n  0\nEOF\n", Dn::eBadDxfFile, 1},
        {"table without ENDTAB", "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n  0\nENDSEC\n",
         Dn::eBadDxfFile, 9},
        {"block without ENDBLK", "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  2\nB\n  0\nENDSEC\n",
         Dn::eBadDxfFile, 5},
    };
    // A good drawing is loaded first, so that each refused read has something to damage. Entity
    // count and file name must stay those of this drawing throughout the loop.
    DnDbDatabase db(false);
    ASSERT_EQ(db.readDxfFile(fixture("drawing_r2000.dxf").c_str()), Dn::eOk);
    const size_t before = modelSpaceIds(db).size();
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(db.readDxfBuffer(c.content.data(), c.content.size(), "exam.dxf"), c.status);
        EXPECT_NE(db.lastError().find("exam.dxf"), std::string::npos) << db.lastError();
        EXPECT_EQ(db.lastErrorLine(), c.line) << db.lastError();
        if (c.line) {
            EXPECT_NE(db.lastError().find("line " + std::to_string(c.line)), std::string::npos);
        }
        EXPECT_EQ(modelSpaceIds(db).size(), before);
        EXPECT_EQ(db.fileName(), fixture("drawing_r2000.dxf"));
    }
}

TEST(DrawingErrors, FilesRefusedByNameOrAbsence) {
    DnDbDatabase db(false);
    EXPECT_EQ(db.readDxfFile(fixture("missing.dxf").c_str()), Dn::eFileNotFound);
    EXPECT_NE(db.lastError().find("missing.dxf"), std::string::npos);
    // The extension is written in capitals here, and the answer is still the DWG status and not
    // that of a missing file.
    EXPECT_EQ(db.readDxfFile(fixture("drawing.DWG").c_str()), Dn::eDwgNotSupported);
    EXPECT_NE(db.lastError().find("drawing.DWG"), std::string::npos);
    // A directory exists but cannot be read as a file, so its status differs from that of a
    // missing path.
    EXPECT_EQ(db.readDxfFile(DB_FIXTURES_DIR), Dn::eFileAccessErr);
    EXPECT_EQ(db.readDxfFile(""), Dn::eInvalidInput);
}

TEST(DrawingSpecial, DuplicateHandlesAreKeptAndTheFirstIsFound) {
    DnDbDatabase db(false);
    ASSERT_EQ(db.readDxfFile(fixture("duplicate_handles_r2000.dxf").c_str()), Dn::eOk)
        << db.lastError();
    auto ids = modelSpaceIds(db);
    ASSERT_EQ(ids.size(), 3u);
    // Two objects may share a handle, but their ids stay distinct. Code that must tell such
    // objects apart has to compare ids, not handles.
    EXPECT_EQ(ids[0].handle(), ids[1].handle());
    EXPECT_NE(ids[0], ids[1]);
    DnDbObjectId found;
    ASSERT_EQ(db.getObjectId(found, false, ids[0].handle()), Dn::eOk);
    EXPECT_EQ(found, ids[0]);
}

// Handles in any order (some programs number their tables last): each finds its object, a
// repeated one the first in the file, and new objects get handles above all of them.
TEST(DrawingSpecial, HandlesInAnyOrderFindTheirFirstObject) {
    // Builds the smallest LINE the test needs, with the given handle as its group 5.
    auto line = [](const char* h) {
        return std::string("  0\nLINE\n  5\n") + h +
               "\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n";
    };
    // The order is neither rising nor falling, and "10" and "3A" each occur twice.
    const char* handles[] = {"3A", "10", "FFF0", "2B", "10", "11", "3A"};
    std::string text = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  0\nENDSEC\n"
                       "  0\nSECTION\n  2\nENTITIES\n";
    for (const char* h : handles)
        text += line(h);
    text += "  0\nENDSEC\n  0\nEOF\n";
    DnDbDatabase db(false);
    ASSERT_EQ(db.readDxfBuffer(text.data(), text.size(), "handles"), Dn::eOk) << db.lastError();
    auto ids = modelSpaceIds(db);
    // Repeated handles are not dropped: seven lines give seven ids.
    ASSERT_EQ(ids.size(), std::size(handles));
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(handles[i]);
        // Finds the first entry with the same text. For i = 4 ("10") it stops at 1, for i = 6
        // ("3A") at 0. It ends at i at the latest, since an entry equals itself.
        size_t first = 0;
        while (std::string(handles[first]) != handles[i])
            ++first;
        DnDbObjectId found;
        ASSERT_EQ(db.getObjectId(found, false, ids[i].handle()), Dn::eOk);
        EXPECT_EQ(found, ids[first]);
    }
    DnDbObjectId none;
    // 12 lies between the used handles 11 and 2B, so a lookup that settles for the nearest handle
    // would fail here.
    EXPECT_EQ(db.getObjectId(none, false, DnDbHandle(0x12)), Dn::eUnknownHandle);
    DnDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(dnOpenObject(ms, db.modelSpaceId(), DnDb::kForWrite), Dn::eOk);
    DnDbObjectId added;
    ASSERT_EQ(ms->appendEntity(added, new DnDbLine(DnGePoint3d(0, 0, 0), DnGePoint3d(1, 1, 0))),
              Dn::eOk);
    ms->close();
    // The text has no stored handle seed, so the next free handle has to come from the handles
    // themselves. FFF0 is the highest and stands in the middle of the file.
    EXPECT_GT(added.handle().value(), 0xFFF0u);
}

TEST(DrawingSpecial, UnknownKindsKeepTheirNameAndSelfReferenceEnds) {
    DnDbDatabase db(false);
    ASSERT_EQ(db.readDxfFile(fixture("selfref_unknown_r2018.dxf").c_str()), Dn::eOk)
        << db.lastError();
    auto ids = modelSpaceIds(db);
    ASSERT_EQ(ids.size(), 2u);
    DnDbEntity* mesh = nullptr;
    ASSERT_EQ(dnOpenObject(mesh, ids[1], DnDb::kForRead), Dn::eOk);
    // The kind keeps the name it has in the file and still counts as an entity, so it can be
    // opened through the entity class.
    EXPECT_STREQ(mesh->isA()->dxfName(), "MESH");
    EXPECT_TRUE(mesh->isKindOf(DnDbEntity::desc()));
    mesh->close();

    DnDbBlockTableRecord* loop = openRecord<DnDbBlockTableRecord>(db, db.blockTableId(), "Loop");
    ASSERT_NE(loop, nullptr);
    DnDbExtents ext;
    // The line of the block is measured; the reference to itself is cut off.
    ASSERT_EQ(loop->getBlockExtents(DnGeMatrix3d(), ext), Dn::eOk);
    EXPECT_DOUBLE_EQ(ext.minPoint().x, 0.0);
    EXPECT_GE(ext.maxPoint().x, 2.0);
    loop->close();
    DnDbEntity* ref = nullptr;
    ASSERT_EQ(dnOpenObject(ref, ids[0], DnDb::kForRead), Dn::eOk);
    ref->getGeomExtents(ext); // must return, whatever it measures
    ref->close();
    EXPECT_EQ(db.openObjectCount(), 0u);
}

} // namespace

namespace {

// Inputs that once broke the reader: each must read or fail cleanly, and what reads must
// save into text that reads again and saves the same.
TEST(DrawingFuzzFindings, ReadSaveReadIsStable) {
    const std::string dir = fixture("fuzz");
    std::vector<std::string> files;
    // Each file in the directory is a case, so a new finding is covered by putting its file there.
    for (const auto& e : std::filesystem::directory_iterator(dir))
        files.push_back(e.path().string());
    // Without this check an empty directory would pass without testing anything.
    ASSERT_FALSE(files.empty());
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        DnDbDatabase db(false);
        // Refusing a file is a valid outcome here, provided that a reason is given.
        if (db.readDxfFile(f.c_str()) != Dn::eOk) {
            EXPECT_FALSE(db.lastError().empty());
            continue;
        }
        std::string a, b;
        ASSERT_EQ(db.writeDxf(a), Dn::eOk);
        DnDbDatabase again(false);
        ASSERT_EQ(again.readDxfBuffer(a.data(), a.size(), "saved"), Dn::eOk) << again.lastError();
        again.writeDxf(b);
        // The two saves are compared with each other and not with the input, because the reader
        // may tidy damaged input the first time. From then on the text must not change.
        EXPECT_EQ(a, b);
    }
}

} // namespace
