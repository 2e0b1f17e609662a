// Hostile files: what is not a drawing is refused at once with the reason; handles never
// wrap; what reads saves the same twice.
#include "db_testutil.h"
#include "platform/db/entities/DnDbLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string r2000(const std::string& header, const std::string& entities) {
    return "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n" + header +
           "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n" + entities + "  0\nENDSEC\n  0\nEOF\n";
}

std::string line(const char* handle) {
    return std::string("  0\nLINE\n  5\n") + handle +
           "\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n1\n "
           "31\n0\n";
}

TEST(HostileFiles, NotRegularOrTooLargeIsRefusedBeforeReading) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string fifo = dir.path + "/pipe.dxf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    DnDbDatabase db(false);
    // Opening a pipe nobody writes to would wait for ever.
    EXPECT_EQ(db.readDxfFile(fifo.c_str()), Dn::eFileAccessErr);
    EXPECT_NE(db.lastError().find("pipe.dxf: not a regular file (a named pipe)"), std::string::npos)
        << db.lastError();

    // Sparse files: nothing of them is held; a drawing too large says its size, anything
    // else is refused for what its first line is.
    struct Big {
        const char* name;
        std::string head;
        off_t size;
        Dn::ErrorStatus status;
        const char* message;
    };
    const Big cases[] = {
        {"big.dxf", "  0\nSECTION\n  2\nHEADER\n", (off_t(1) << 31) + 1, Dn::eInputTooLarge,
         "2147483649 bytes"},
        {"junk.dxf", "just some text\n", off_t(3) << 30, Dn::eNotDxfFile, "not a DXF drawing"},
    };
    for (const Big& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.path + "/" + c.name;
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, c.head.data(), c.head.size()), ssize_t(c.head.size()));
        ASSERT_EQ(::ftruncate(fd, c.size), 0);
        ::close(fd);
        EXPECT_EQ(db.readDxfFile(path.c_str()), c.status);
        EXPECT_NE(db.lastError().find(c.message), std::string::npos) << db.lastError();
    }
}

// Every number reads to the bits a full conversion gives, the plain decimals read on a
// short path among them: near the bounds of digits, of 2^53 and of the fraction's length.
TEST(HostileFiles, NumbersReadAsTheFullConversion) {
    std::vector<std::string> texts = {"0",
                                      "-0",
                                      "0.0",
                                      "-0.000",
                                      "1",
                                      "12.5",
                                      "-123.456",
                                      "0.1",
                                      "0.3",
                                      "1.",
                                      ".5",
                                      "-.5",
                                      "1e5",
                                      "1.5E-3",
                                      "  7.25 ",
                                      "+3.5",
                                      "00012.5000",
                                      "9007199254740992",
                                      "9007199254740993",
                                      "-9007199254740991.0",
                                      "0.9007199254740993",
                                      "123456789012345678",
                                      "1234567890123456789",
                                      "12345678901234567890",
                                      "0.0000000000000000000001",
                                      "0.00000000000000000000001",
                                      "1.0000000000000000000000",
                                      "3.14159265358979323846",
                                      "--1",
                                      "1..2",
                                      "1.2.3",
                                      "-",
                                      "1-",
                                      "0x10",
                                      "1_0"};
    // Runs of eight digits are read together: such runs, and the bytes that end one (the
    // neighbours of the digits in the code table).
    for (const char* run :
         {"12345678", "-87654321.12345678", "1234567.8901234567", "0.12345678", "0.123456789012345",
          "12345678/", "1234567:8", "0.1234567/", "12345678.9:"})
        texts.emplace_back(run);
    // Coordinates as drawings write them: up to 17 significant digits.
    uint64_t state = 12345;
    for (int k = 0; k < 20000; ++k) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const double v =
            double(int64_t(state >> 11) % 2000000000000) / double(1 + (state & 0xffff));
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.*f", int(state >> 60) + 1, v);
        texts.emplace_back(buf);
        std::snprintf(buf, sizeof buf, "%.17g", v);
        texts.emplace_back(buf);
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::string trimmed = text;
        while (!trimmed.empty() && trimmed.front() == ' ')
            trimmed.erase(0, 1);
        char* end = nullptr;
        const double expected = std::strtod(trimmed.c_str(), &end);
        const bool whole = end != trimmed.c_str() && (*end == 0 || *end == ' ');
        double value = 7;
        const bool parsed = DnDbRecord::parseDouble(text, value);
        EXPECT_EQ(parsed, whole && text.find('x') == std::string::npos);
        if (parsed) {
            uint64_t got = 0, want = 0;
            std::memcpy(&got, &value, sizeof got);
            std::memcpy(&want, &expected, sizeof want);
            EXPECT_EQ(got, want) << value << " " << expected;
        }
    }
}

// Numbers no drawing can use read as no number (the default), and are found in an entity's
// real-valued groups only: an integer or text group may say "nan".
TEST(HostileFiles, UnusableNumbersAreNoNumbers) {
    const struct {
        const char* text;
        bool unusable;
    } kNumbers[] = {
        {"nan", true},     {"NaN", true},    {"-nan", true},    {"nan(1)", true},
        {"inf", true},     {"-inf", true},   {"INF", true},     {"+infinity", true},
        {" inf\r", true},  {"1e999", true},  {"-1e309", true},  {"1e308", true},
        {"1.5e101", true}, {"1e100", false}, {"-123.5", false}, {"1e-999", false},
        {"0.0", false},    {"12", false},    {"", false},       {"abc", false},
    };
    for (const auto& n : kNumbers) {
        SCOPED_TRACE(n.text);
        EXPECT_EQ(DnDbRecord::isUnusableNumber(n.text), n.unusable);
        double value = 7;
        const bool parsed = DnDbRecord::parseDouble(n.text, value);
        EXPECT_TRUE(!parsed || std::isfinite(value));
        if (!parsed) {
            EXPECT_EQ(value, 7);
        }
    }
    // A long plain decimal is no number above the bound by its digits alone.
    EXPECT_TRUE(DnDbRecord::isUnusableNumber("1" + std::string(101, '0')));
    EXPECT_FALSE(DnDbRecord::isUnusableNumber("0." + std::string(120, '1')));

    DnDbDatabase db(false);
    const std::string text =
        r2000("", "  0\nLINE\n  5\n20\n  8\nnan\n  1\ninf\n 62\n1\n 10\n0\n 20\n0\n 11\n1\n "
                  "21\n-inf\n  0\nLINE\n  5\n21\n  8\n0\n 10\n1\n 20\n2\n");
    ASSERT_EQ(db.readDxfBuffer(text.data(), text.size()), Dn::eOk) << db.lastError();
    std::vector<int> found;
    DnDbBlockTableRecord* space = nullptr;
    ASSERT_EQ(dnOpenObject(space, db.modelSpaceId(), DnDb::kForRead), Dn::eOk);
    for (const DnDbObjectId& id : space->entities()) {
        DnDbEntity* entity = nullptr;
        ASSERT_EQ(dnOpenObject(entity, id, DnDb::kForRead), Dn::eOk);
        const int at = entity->record().firstUnusableNumber();
        found.push_back(at < 0 ? 0 : entity->record().codeAt(size_t(at)));
        // The line's end reads as its default.
        if (at >= 0) {
            EXPECT_EQ(entity->record().getDouble(21, 3.5), 3.5);
        }
        entity->close();
    }
    space->close();
    EXPECT_EQ(found, (std::vector<int>{21, 0}));
}

// Extended data is the writing application's and is never judged, save the columns a
// multiline text keeps there: its width and gutter are read from them.
TEST(HostileFiles, UnusableNumbersInExtendedDataCountOnlyForTextColumns) {
    const std::string xdata = "1001\nACAD\n1000\nnote\n1010\n1e200\n1020\n0\n1030\n0\n";
    const struct {
        const char* name;
        std::string entity; // after "  0\n"
        int found;          // code of the first unusable number; 0 for none
    } kCases[] = {
        {"unset",
         "LINE\n  5\n20\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n" + xdata +
             "1040\n1.797693134862316e+308\n",
         0},
        {"nan and 1e200",
         "CIRCLE\n  5\n20\n  8\n0\n 10\n0\n 20\n0\n 40\n1\n" + xdata +
             "1040\nnan\n1001\nOTHER\n1041\n1e200\n1042\n-inf\n",
         0},
        {"own number still counts",
         "LINE\n  5\n20\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\nnan\n" + xdata, 21},
        {"text columns",
         "MTEXT\n  5\n20\n  8\n0\n 10\n0\n 20\n0\n 40\n2.5\n  1\nABC\n" + xdata +
             "1001\nACAD\n1000\nACAD_MTEXT_COLUMN_INFO_BEGIN\n1070\n75\n1070\n2\n"
             "1070\n49\n1040\n1e200\n1000\nACAD_MTEXT_COLUMN_INFO_END\n1040\nnan\n",
         1040},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        DnDbDatabase db(false);
        const std::string text = r2000("", "  0\n" + c.entity);
        ASSERT_EQ(db.readDxfBuffer(text.data(), text.size()), Dn::eOk) << db.lastError();
        DnDbBlockTableRecord* space = nullptr;
        ASSERT_EQ(dnOpenObject(space, db.modelSpaceId(), DnDb::kForRead), Dn::eOk);
        ASSERT_EQ(space->entities().size(), 1u);
        DnDbEntity* entity = nullptr;
        ASSERT_EQ(dnOpenObject(entity, space->entities()[0], DnDb::kForRead), Dn::eOk);
        const int at = entity->record().firstUnusableNumber();
        EXPECT_EQ(at < 0 ? 0 : entity->record().codeAt(size_t(at)), c.found);
        if (c.found == 1040) {
            EXPECT_EQ(entity->record()[size_t(at)].value(), "1e200");
        }
        entity->close();
        space->close();
    }
}

// Reading notes whether a real number it read could be unusable, wherever it stands, so that
// a drawing of plain numbers is not walked again for them.
TEST(HostileFiles, ReadingNotesNumbersThatMayBeUnusable) {
    const std::string polyline = "  0\nPOLYLINE\n  5\n20\n  8\n0\n 66\n1\n 10\n0\n 20\n0\n"
                                 "  0\nVERTEX\n  5\n21\n  8\n0\n 10\n0\n 20\n";
    const std::string seqend = "  0\nSEQEND\n  5\n22\n  8\n0\n";
    const std::string block =
        "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  2\nB\n  8\n0\n 10\n0\n 20\n0\n"
        "  0\nCIRCLE\n  8\n0\n 10\ninf\n 20\n0\n 40\n1\n  0\nENDBLK\n  8\n0\n"
        "  0\nENDSEC\n  0\nEOF\n";
    const struct {
        const char* what;
        std::string text;
        bool may;
    } kCases[] = {
        {"plain numbers", r2000("  9\n$LTSCALE\n 40\n1e-05\n", line("20")), false},
        {"a layer named nan", r2000("", "  0\nLINE\n  5\n20\n  8\nnan\n 10\n0\n 20\n0\n"), false},
        {"an exponent", r2000("", "  0\nLINE\n  5\n20\n  8\n0\n 10\n1E-05\n 20\n0\n"), true},
        {"a long decimal",
         r2000("", "  0\nLINE\n  5\n20\n  8\n0\n 10\n1" + std::string(101, '0') + "\n"), true},
        {"nan in a vertex", r2000("", polyline + "nan\n" + seqend), true},
        {"a plain vertex", r2000("", polyline + "-2.5\n" + seqend), false},
        {"inf in a block", block, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        DnDbDatabase db(false);
        ASSERT_EQ(db.readDxfBuffer(c.text.data(), c.text.size()), Dn::eOk) << db.lastError();
        EXPECT_EQ(db.readNumbersMayBeUnusable(), c.may);
    }
}

// Reading notes whether two objects came with one handle, so that a drawing of distinct
// handles is not walked again for entities that share one.
TEST(HostileFiles, ReadingNotesHandlesThatRepeat) {
    const std::string blockLine =
        "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  5\n30\n  2\nB\n  8\n0\n 10\n0\n 20\n0\n" +
        line("20") + "  0\nENDBLK\n  5\n31\n  8\n0\n  0\nENDSEC\n";
    const struct {
        const char* what;
        std::string text;
        bool may;
    } kCases[] = {
        {"distinct handles", r2000("", line("20") + line("21")), false},
        {"no handles", r2000("", "  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n"), false},
        {"one handle twice", r2000("", line("20") + line("21") + line("20")), true},
        {"one spelled two ways", r2000("", line("2A") + line("02a")), true},
        {"a block's entity and a model-space one",
         "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  0\nENDSEC\n" + blockLine +
             "  0\nSECTION\n  2\nENTITIES\n" + line("20") + "  0\nENDSEC\n  0\nEOF\n",
         true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        DnDbDatabase db(false);
        ASSERT_EQ(db.readDxfBuffer(c.text.data(), c.text.size()), Dn::eOk) << db.lastError();
        EXPECT_EQ(db.readHandlesMayRepeat(), c.may);
    }
    // A database that was not read says it may.
    EXPECT_TRUE(DnDbDatabase(false).readHandlesMayRepeat());
}

TEST(HostileFiles, CarriageReturnLineEndsAreNamed) {
    const std::string text = "  0\rSECTION\r  2\rENTITIES\r  0\rENDSEC\r  0\rEOF\r";
    DnDbDatabase db(false);
    EXPECT_EQ(db.readDxfBuffer(text.data(), text.size(), "mac.dxf"), Dn::eNotDxfFile);
    EXPECT_NE(db.lastError().find("CR alone"), std::string::npos) << db.lastError();
}

TEST(HostileFiles, HandlesThatLeaveNoRoomAreRefused) {
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"seed at the top", r2000("  9\n$HANDSEED\n  5\nFFFFFFFFFFFFFFFF\n", line("20"))},
        {"handle at the top", r2000("", line("FFFFFFFFFFFFFFFF"))},
        {"handle just below the top", r2000("", line("FFFFFFFFFFFFFFF0"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DnDbDatabase db(false);
        EXPECT_EQ(db.readDxfBuffer(c.text.data(), c.text.size(), "wrap.dxf"), Dn::eBadDxfFile);
        EXPECT_NE(db.lastError().find("leave no room for new objects"), std::string::npos)
            << db.lastError();
    }
}

TEST(HostileFiles, NewHandlesAreNeverNullNorTaken) {
    // The seed points at a handle an object has already; a made-up id sits just above it.
    const std::string text = r2000("  9\n$HANDSEED\n  5\n30\n", line("30") + line("31"));
    DnDbDatabase db(false);
    ASSERT_EQ(db.readDxfBuffer(text.data(), text.size(), "seed.dxf"), Dn::eOk) << db.lastError();
    DnDbObjectId madeUp;
    ASSERT_EQ(db.getObjectId(madeUp, true, DnDbHandle(0x32)), Dn::eOk);
    DnDbObjectId far;
    ASSERT_EQ(db.getObjectId(far, true, DnDbHandle(~uint64_t(0))), Dn::eOk);
    DnDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(dnOpenObject(ms, db.modelSpaceId(), DnDb::kForWrite), Dn::eOk);
    std::vector<uint64_t> seen;
    for (int i = 0; i < 3; ++i) {
        auto* l = new DnDbLine;
        DnDbObjectId id;
        ASSERT_EQ(ms->appendEntity(id, l), Dn::eOk);
        l->close();
        seen.push_back(id.handle().value());
    }
    ms->close();
    EXPECT_EQ(seen, (std::vector<uint64_t>{0x33, 0x34, 0x35}));
}

TEST(HostileFiles, ManyBlocksOfAPlainR12FileKeepTheirNames) {
    // Without a BLOCK_RECORD table the records come from the blocks; a name repeated in
    // another case is the same record, a repeated name gets a record of its own.
    std::string text = "  0\nSECTION\n  2\nBLOCKS\n";
    for (const char* n : {"Door", "WINDOW", "door", "Door"})
        text += std::string("  0\nBLOCK\n  2\n") + n + "\n 70\n0\n 10\n0\n 20\n0\n  0\nENDBLK\n";
    text += "  0\nENDSEC\n  0\nEOF\n";
    DnDbDatabase db(false);
    ASSERT_EQ(db.readDxfBuffer(text.data(), text.size(), "r12.dxf"), Dn::eOk) << db.lastError();
    DnDbBlockTable* bt = nullptr;
    ASSERT_EQ(db.getBlockTable(bt, DnDb::kForRead), Dn::eOk);
    std::vector<std::string> names;
    for (DnDbObjectId id : bt->records()) {
        DnDbBlockTableRecord* r = nullptr;
        ASSERT_EQ(dnOpenObject(r, id, DnDb::kForRead), Dn::eOk);
        names.push_back(r->name());
        r->close();
    }
    bt->close();
    std::string out;
    ASSERT_EQ(db.writeDxf(out), Dn::eOk);
    EXPECT_EQ(names,
              (std::vector<std::string>{"Door", "WINDOW", "door", "*Model_Space", "*Paper_Space"}));
    EXPECT_EQ(out, text);
}

// Names are looked up as CAD programs look them up: letter case ignored, the exact
// spelling first where a file holds names that differ only in case.
TEST(HostileFiles, NamesAreFoundIgnoringCase) {
    std::string text = "  0\nSECTION\n  2\nBLOCKS\n";
    for (const char* n : {"Door", "WINDOW", "door"})
        text += std::string("  0\nBLOCK\n  2\n") + n + "\n 70\n0\n 10\n0\n 20\n0\n  0\nENDBLK\n";
    text += "  0\nENDSEC\n  0\nEOF\n";
    DnDbDatabase db(false);
    ASSERT_EQ(db.readDxfBuffer(text.data(), text.size(), "r12.dxf"), Dn::eOk) << db.lastError();
    DnDbBlockTable* bt = nullptr;
    ASSERT_EQ(db.getBlockTable(bt, DnDb::kForWrite), Dn::eOk);
    const std::vector<DnDbObjectId>& records = bt->records();
    const struct {
        const char* name;
        DnDbObjectId id;
    } cases[] = {
        {"Door", records[0]},
        {"door", records[2]},
        {"DOOR", records[0]},
        {"window", records[1]},
        {"Window", records[1]},
        {"*MODEL_SPACE", db.modelSpaceId()},
        {"*paper_space", db.paperSpaceId()},
        {"Doors", DnDbObjectId()},
        {"", DnDbObjectId()},
    };
    for (const auto& c : cases) {
        DnDbObjectId id;
        EXPECT_EQ(bt->getAt(c.name, id), c.id.isNull() ? Dn::eKeyNotFound : Dn::eOk) << c.name;
        EXPECT_EQ(id, c.id) << c.name;
    }
    // An erased record is passed over, unless erased ones are asked for: the next of its
    // name in another case stands for it.
    DnDbObject* door = nullptr;
    ASSERT_EQ(dnOpenObject(door, records[0], DnDb::kForWrite), Dn::eOk);
    ASSERT_EQ(door->erase(), Dn::eOk);
    door->close();
    for (const char* name : {"Door", "DOOR", "door"}) {
        DnDbObjectId id;
        EXPECT_EQ(bt->getAt(name, id), Dn::eOk) << name;
        EXPECT_EQ(id, records[2]) << name;
        EXPECT_EQ(bt->getAt(name, id, true), Dn::eOk) << name;
        EXPECT_EQ(id, std::string(name) == "door" ? records[2] : records[0]) << name;
    }
    // A new record may not take a name another has in another case.
    auto* twin = new DnDbBlockTableRecord;
    ASSERT_EQ(twin->setName("wINDOW"), Dn::eOk);
    EXPECT_EQ(bt->add(twin), Dn::eDuplicateKey);
    delete twin;
    bt->close();
}

} // namespace

namespace {

TEST(HostileFiles, SaveKeepsTheUmaskAndRemovesStaleTemporaries) {
    TempDir dir;
    const std::string target = dir.path + "/exam.dxf";
    pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string stale = target + ".orvtmp-" + std::to_string(gone) + "-00000000deadbeef";
    { std::ofstream(stale) << "half a drawing"; }
    mode_t old = umask(027);
    DnDbDatabase db;
    Dn::ErrorStatus es = db.saveAs(target.c_str());
    umask(old);
    ASSERT_EQ(es, Dn::eOk) << db.lastError();
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_NE(stat(stale.c_str(), &st), 0) << "a stale temporary file is left";
}

} // namespace
