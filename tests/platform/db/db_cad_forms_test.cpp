// Drawings as CAD programs write them: sections the database does not model, and where a
// refused drawing went wrong.
#include "db_testutil.h"
#include "platform/db/entities/DnDbMText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// The section must bring its own SECTION and ENDSEC tags and end with a line break, because it is
// pasted between the header and the entities. Group codes are padded to three places as the writer
// pads them, which the byte comparison needs.
std::string withSection(const std::string& section) {
    return "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  0\nENDSEC\n" + section +
           "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  5\n20\n100\nAcDbEntity\n  8\n0\n"
           "100\nAcDbLine\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n1.0\n 31\n0.0\n"
           "  0\nENDSEC\n  0\nEOF\n";
}

TEST(ExtraSections, KeptWholeAndWrittenBackUnchanged) {
    struct Case {
        const char* what;
        std::string section;
    };
    const Case cases[] = {
        {"a thumbnail: size and binary chunks only",
         "  0\nSECTION\n  2\nTHUMBNAILIMAGE\n 90\n6\n310\n424D0600\n310\nFFEE\n  0\nENDSEC\n"},
        {"data with its own tags before its first record",
         "  0\nSECTION\n  2\nACDSDATA\n 70\n2\n 71\n6\n  0\nACDSSCHEMA\n 90\n0\n  1\n"
         "AcDb3DSolid_ASM_Data\n  2\nAcDbDs::ID\n280\n10\n 91\n8\n  0\nACDSRECORD\n 90\n0\n"
         "  2\nAcDbDs::ID\n280\n10\n320\n20\n  0\nENDSEC\n"},
        {"an empty section", "  0\nSECTION\n  2\nOWNDATA\n  0\nENDSEC\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = withSection(c.section);
        DnDbDatabase db(false);
        ASSERT_EQ(db.readDxfBuffer(text.data(), text.size(), "extra.dxf"), Dn::eOk)
            << db.lastError();
        auto ids = modelSpaceIds(db);
        // The extra section must add no entity; only the line with handle 20 is in model space.
        // Stopping here on a wrong count also protects the access to ids[0].
        ASSERT_EQ(ids.size(), 1u);
        EXPECT_EQ(ids[0].handle().toText(), "20");
        std::string out;
        ASSERT_EQ(db.writeDxf(out), Dn::eOk);
        // Byte for byte, so the writer may not drop the section, move it, reformat its tags or add
        // sections and header variables of its own.
        EXPECT_EQ(out, text);
    }
}

TEST(ExtraSections, RefusedDrawingsSayTheSectionAndTheGroupCode) {
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    const std::string head = "  0\nSECTION\n  2\n";
    const Case cases[] = {
        {"entities", head + "ENTITIES\n 70\n1\n  0\nENDSEC\n  0\nEOF\n",
         "line 5: section ENTITIES: an entity (group code 0) was expected, found group code 70 "
         "\"1\""},
        {"tables", head + "TABLES\n  0\nLINE\n  0\nENDSEC\n  0\nEOF\n",
         "line 5: section TABLES: a table was expected, found group code 0 \"LINE\""},
        {"objects", head + "OBJECTS\n330\n0\n  0\nENDSEC\n  0\nEOF\n",
         "line 5: section OBJECTS: an object (group code 0) was expected, found group code 330"},
        {"between sections", head + "OWN\n  0\nENDSEC\n 62\n7\n  0\nEOF\n",
         "line 7: between sections: a section (group code 0) was expected, found group code 62"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DnDbDatabase db(false);
        EXPECT_EQ(db.readDxfBuffer(c.text.data(), c.text.size(), "bad.dxf"), Dn::eBadDxfFile);
        // Searched for and not compared whole, since the error text may have more around the
        // message, such as the file name.
        EXPECT_NE(db.lastError().find(c.message), std::string::npos) << db.lastError();
    }
}

} // namespace

namespace {

// Binary DXF made here from a list of tags, beside its ASCII twin: codes of one byte (255
// and two more for larger ones) in the oldest form, two bytes after; each value as its code
// calls for.
using Tags = std::vector<std::pair<int, std::string>>;

// Tells how the value of a group code is stored: 'd' an 8-byte real, 'h', 'i' and 'q' integers of
// 2, 4 and 8 bytes, 'b' one byte, 'x' a binary chunk, 's' text. binaryOf writes by it and listOf
// uses it to find the numbers, so a wrong range here affects both.
char kindOf(int c) {
    if ((c >= 10 && c <= 59) || (c >= 110 && c <= 149) || (c >= 210 && c <= 239) ||
        (c >= 1010 && c <= 1059))
        return 'd';
    // The last range stops at 1070 because 1071 holds a 4-byte integer and is caught by the next
    // test.
    if ((c >= 60 && c <= 79) || (c >= 170 && c <= 179) || (c >= 270 && c <= 289) ||
        (c >= 370 && c <= 389) || (c >= 1060 && c <= 1070))
        return 'h';
    if ((c >= 90 && c <= 99) || c == 1071)
        return 'i';
    if (c >= 160 && c <= 169)
        return 'q';
    if (c >= 290 && c <= 299)
        return 'b';
    if (c >= 310 && c <= 319)
        return 'x';
    // Everything else is text, including handles such as code 5 and the subclass markers of code
    // 100.
    return 's';
}

// Copies the bytes as they lie in memory. Binary DXF stores the low byte first, so the result is
// right on a little-endian machine.
template <class T> void putRaw(std::string& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

std::string binaryOf(const Tags& tags, int codeBytes) {
    // The length is given because the signature ends with a zero byte, at which a plain C string
    // would stop: 18 letters and blanks, CR, LF, 0x1A and 0 make 22.
    std::string out("AutoCAD Binary DXF\r\n\x1a\0", 22);
    for (const auto& [code, v] : tags) {
        // In the one-byte form a code below 255 is its own byte. A larger one is announced by 255:
        // 1001 becomes FF E9 03.
        if (codeBytes == 2)
            putRaw(out, int16_t(code));
        else if (code < 255)
            out += char(code);
        else
            out += char(255), putRaw(out, int16_t(code));
        switch (kindOf(code)) {
        case 'd':
            putRaw(out, std::stod(v));
            break;
        case 'h':
            putRaw(out, int16_t(std::stoi(v)));
            break;
        case 'i':
            putRaw(out, int32_t(std::stol(v)));
            break;
        case 'q':
            putRaw(out, int64_t(std::stoll(v)));
            break;
        case 'b':
            out += char(std::stoi(v));
            break;
        case 'x':
            // The value is written as hex digits, two for each byte, after a length byte: "424DFF"
            // gives 3, 42, 4D, FF. It needs an even number of digits and at most 255 bytes.
            out += char(v.size() / 2);
            for (size_t k = 0; k < v.size(); k += 2)
                out += char(std::stoi(v.substr(k, 2), nullptr, 16));
            break;
        default:
            out += v;
            // Text has no length in front; the reader finds its end by this zero byte.
            out += '\0';
        }
    }
    return out;
}

// Codes are written without padding, so the twin begins with "0" and not with the padded "  0" of
// the writer.
std::string asciiOf(const Tags& tags) {
    std::string out;
    for (const auto& [code, v] : tags)
        out += std::to_string(code) + "\n" + v + "\n";
    return out;
}

// Model-space entities: handle, kind, and every tag with numbers compared as numbers.
struct Seen {
    std::string handle, kind;
    std::vector<std::pair<int, std::string>> tags;
    // Compares handle, kind and the tags in their order, which lets whole lists be compared with
    // one check.
    bool operator==(const Seen&) const = default;
};

std::vector<Seen> listOf(DnDbDatabase& db) {
    std::vector<Seen> out;
    for (DnDbObjectId id : modelSpaceIds(db)) {
        DnDbEntity* e = nullptr;
        // An entity that cannot be opened is left out, so callers check the length of the list as
        // well.
        if (dnOpenObject(e, id, DnDb::kForRead) != Dn::eOk)
            continue;
        Seen s{id.handle().toText(), e->isA()->dxfName(), {}};
        for (const DnDbTag& t : e->record()) {
            std::string v(t.value());
            // Both sides pass through the same conversion, so "2" and "2.0" both become
            // "2.000000". Six decimals are kept, so a smaller difference is not seen here. Text
            // and binary chunks are compared as written.
            if (kindOf(t.code) != 's' && kindOf(t.code) != 'x')
                v = std::to_string(std::stod(v));
            s.tags.emplace_back(t.code, v);
        }
        // The tags have been copied into s by now, so the entity is no longer needed.
        e->close();
        out.push_back(s);
    }
    return out;
}

// Builds one drawing in two versions. The older one has handles but no subclass markers, thumbnail
// or polyline, and carries extended data on its line instead.
Tags drawingTags(bool r12) {
    Tags t = {{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, r12 ? "AC1009" : "AC1015"}};
    if (!r12)
        t.insert(t.end(), {{9, "$DWGCODEPAGE"}, {3, "ANSI_1252"}, {9, "$HANDSEED"}, {5, "40"}});
    // $EXTMAX is more than filler: the test of damaged drawings looks for its name to cut the data
    // inside the real that follows.
    t.insert(t.end(), {{9, "$LUNITS"},
                       {70, "2"},
                       {9, "$EXTMAX"},
                       {10, "12.5"},
                       {20, "0.1"},
                       {30, "0.0"},
                       {0, "ENDSEC"}});
    if (!r12)
        t.insert(
            t.end(),
            {{0, "SECTION"}, {2, "THUMBNAILIMAGE"}, {90, "3"}, {310, "424DFF"}, {0, "ENDSEC"}});
    t.insert(t.end(), {{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {5, "20"}});
    if (!r12)
        t.insert(t.end(), {{100, "AcDbEntity"}, {100, "AcDbLine"}});
    // The numbers include 0.1, 1e+20 and a third with 16 digits, whose doubles must come through
    // reading and saving without losing a bit.
    t.insert(t.end(), {{8, "Walls"},
                       {62, "1"},
                       {10, "0.1"},
                       {20, "-2.5"},
                       {30, "0.0"},
                       {11, "1e+20"},
                       {21, "4.0"},
                       {31, "0.3333333333333333"}});
    if (r12) // extended data: group codes above 254
        t.insert(t.end(), {{1001, "ORVAPP"}, {1000, "mark"}, {1070, "-7"}, {1040, "2.25"}});
    t.insert(t.end(), {{0, "TEXT"}, {5, "21"}});
    if (!r12)
        t.insert(t.end(), {{100, "AcDbEntity"}, {100, "AcDbText"}});
    // The byte E4 is a letter with an umlaut in code page 1252 and is not valid UTF-8 by itself,
    // so the text must go back to the same single byte.
    t.insert(t.end(),
             {{8, "0"}, {10, "1.0"}, {20, "2.0"}, {30, "0.0"}, {40, "2.5"}, {1, "B\xE4ume"}});
    // Only the newer version has this third entity, hence the counts of 2 and 3 in the test.
    if (!r12)
        t.insert(t.end(), {{0, "LWPOLYLINE"},
                           {5, "22"},
                           {100, "AcDbEntity"},
                           {8, "0"},
                           {100, "AcDbPolyline"},
                           {90, "2"},
                           {70, "1"},
                           {10, "0.0"},
                           {20, "0.0"},
                           {10, "5.0"},
                           {20, "5.0"}});
    t.insert(t.end(), {{0, "ENDSEC"}, {0, "EOF"}});
    return t;
}

TEST(BinaryDxf, ReadLikeItsAsciiTwinAndSavedBackAsItCame) {
    for (bool r12 : {true, false}) {
        SCOPED_TRACE(r12 ? "one-byte group codes (R12)" : "two-byte group codes (R2000)");
        TempDir dir;
        const Tags tags = drawingTags(r12);
        const std::string bin = binaryOf(tags, r12 ? 1 : 2);
        const std::string binPath = dir.path + "/drawing.dxf";
        const std::string asciiPath = dir.path + "/twin.dxf";
        { std::ofstream(binPath, std::ios::binary) << bin; }
        { std::ofstream(asciiPath, std::ios::binary) << asciiOf(tags); }

        DnDbDatabase fromBinary(false), fromAscii(false);
        ASSERT_EQ(fromBinary.readDxfFile(binPath.c_str()), Dn::eOk) << fromBinary.lastError();
        ASSERT_EQ(fromAscii.readDxfFile(asciiPath.c_str()), Dn::eOk) << fromAscii.lastError();
        const auto seen = listOf(fromBinary);
        // Checked before the lists are compared, because two empty lists would also be equal.
        ASSERT_EQ(seen.size(), r12 ? 2u : 3u);
        EXPECT_EQ(seen, listOf(fromAscii));
        EXPECT_EQ(fromBinary.version(), r12 ? "AC1009" : "AC1015");
        DnResBuf rb;
        ASSERT_EQ(fromBinary.getHeaderVar("LUNITS", rb), Dn::eOk);
        EXPECT_EQ(rb.resval.rint, 2);
        dnResBufRelease(rb);

        // Saved back in binary form, byte for byte; ASCII stays ASCII.
        const std::string saved = dir.path + "/saved.dxf";
        // No format is named: the database must remember that it was read from binary data, and
        // with which width of group codes.
        ASSERT_EQ(fromBinary.saveAs(saved.c_str()), Dn::eOk) << fromBinary.lastError();
        std::ifstream in(saved, std::ios::binary);
        std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Stricter than comparing entities: header variables, the thumbnail and each real must
        // return with the same bytes and in the same order.
        EXPECT_EQ(back, bin);
        DnDbDatabase again(false);
        ASSERT_EQ(again.readDxfFile(saved.c_str()), Dn::eOk) << again.lastError();
        EXPECT_EQ(listOf(again), seen);
        std::string text;
        ASSERT_EQ(fromAscii.writeDxf(text), Dn::eOk);
        // A text drawing starts with a padded group code 0, a binary one with the signature, so
        // four characters tell them apart.
        EXPECT_EQ(text.substr(0, 4), "  0\n");
    }
}

TEST(BinaryDxf, DamagedBinaryDrawingsAreRefusedWithTheTag) {
    const std::string good = binaryOf(drawingTags(false), 2);
    struct Case {
        const char* what;
        std::string data;
        const char* message;
    };
    // From "$EXTMAX", 7 letters, a zero byte and the two-byte code 10 take 10 bytes, so adding 12
    // leaves 2 of the 8 bytes of the real. "Walls" is cut to "Wa" without its zero byte. The last
    // case ends after the group code of the first ENDSEC, before its text.
    const Case cases[] = {
        {"cut inside a real", good.substr(0, good.find("$EXTMAX") + 12), "ends inside a value"},
        {"cut inside a text", good.substr(0, good.find("Walls") + 2), "ends inside a text"},
        {"no end of section", good.substr(0, good.find("ENDSEC")), "tag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DnDbDatabase db(false);
        EXPECT_EQ(db.readDxfBuffer(c.data.data(), c.data.size(), "bin.dxf"), Dn::eBadDxfFile);
        EXPECT_NE(db.lastError().find(c.message), std::string::npos) << db.lastError();
        // Binary data has no lines, so the place is given as a tag after the file name.
        EXPECT_NE(db.lastError().find("bin.dxf: tag "), std::string::npos) << db.lastError();
    }
}

} // namespace

namespace {

// The extended data goes last, after the text, and must be empty or made of complete lines.
std::string mtext(const char* handle, const char* x, const char* text, const std::string& xdata) {
    return std::string("  0\nMTEXT\n  5\n") + handle +
           "\n100\nAcDbEntity\n  8\n0\n100\nAcDbMText\n 10\n" + x +
           "\n 20\n0.0\n 30\n0.0\n 40\n2.5\n 41\n50.0\n 71\n1\n  1\n" + text + "\n" + xdata;
}

TEST(LinkedColumns, BelongToTheirFirstTextAndAreSavedUnchanged) {
    // The two 1005 tags hold the handles of the further columns, A1 and A3, in reading order. The
    // text that carries the list is the first column and is not named in it.
    const std::string columns =
        "1001\nACAD\n1000\nACAD_MTEXT_COLUMN_INFO_BEGIN\n1070\n75\n1070\n1\n"
        "1070\n76\n1070\n3\n1000\nACAD_MTEXT_COLUMN_INFO_END\n"
        "1000\nACAD_MTEXT_COLUMNS_BEGIN\n1070\n47\n1070\n3\n1005\nA1\n"
        "1005\nA3\n1000\nACAD_MTEXT_COLUMNS_END\n";
    // A line with handle A2 stands between the second and third columns, so they must be found by
    // handle and not by following one another.
    const std::string text =
        "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nENTITIES\n" +
        mtext("A0", "0.0", "First column, ", columns) + mtext("A1", "62.5", "second, ", "") +
        "  0\nLINE\n  5\nA2\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n0.0\n 20\n0.0\n"
        " 30\n0.0\n 11\n1.0\n 21\n1.0\n 31\n0.0\n" +
        mtext("A3", "125.0", "third.", "") +
        // A text listing one that lists it back: neither loses the other's place.
        mtext("B0", "0.0", "Loop",
              "1001\nACAD\n1000\nACAD_MTEXT_COLUMNS_BEGIN\n1005\nB1\n"
              "1000\nACAD_MTEXT_COLUMNS_END\n") +
        mtext("B1", "0.0", "back",
              "1001\nACAD\n1000\nACAD_MTEXT_COLUMNS_BEGIN\n1005\nB0\n"
              "1000\nACAD_MTEXT_COLUMNS_END\n") +
        "  0\nENDSEC\n  0\nEOF\n";
    DnDbDatabase db(false);
    ASSERT_EQ(db.readDxfBuffer(text.data(), text.size(), "columns.dxf"), Dn::eOk) << db.lastError();
    std::vector<std::string> listed;
    for (DnDbObjectId id : modelSpaceIds(db))
        listed.push_back(id.handle().toText());
    // A1 and A3 are no longer listed separately, and neither is B1. B1 names B0 in turn, but B0
    // comes first and keeps its place.
    EXPECT_EQ(listed, (std::vector<std::string>{"A0", "A2", "B0"}));

    DnDbMText* first = nullptr;
    ASSERT_EQ(dnOpenObject(first, modelSpaceIds(db)[0], DnDb::kForRead), Dn::eOk);
    // The parts are joined in the order of the list with nothing put between them; the blanks come
    // from the texts themselves.
    EXPECT_EQ(first->contents(), "First column, second, third.");
    EXPECT_EQ(first->text(), "First column, second, third.");
    first->close();
    DnDbMText* loop = nullptr;
    // Index 2 is B0, as the list above shows.
    ASSERT_EQ(dnOpenObject(loop, modelSpaceIds(db)[2], DnDb::kForRead), Dn::eOk);
    // Each text is taken once, so the circle ends after "back" and does not start again with
    // "Loop".
    EXPECT_EQ(loop->contents(), "Loopback");
    loop->close();

    std::string out;
    ASSERT_EQ(db.writeDxf(out), Dn::eOk);
    // Joining affects only what is read through the first text. The file gets all the separate
    // texts back, each with its own words, handle and place among the entities.
    EXPECT_EQ(out, text);
}

} // namespace
