// Ids, handles, opening and closing, tables, header variables, colours.
#include "db_testutil.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Exercises handle text, object opening and closing, symbol tables, header variables and colours
// of the drawing database. The object tests build or read a DnDbDatabase, take ids from
// modelSpaceIds or from a table id, open the objects with dnOpenObject and close them again.
// openObjectCount is shared by all opens of one database, so several tests end by checking that it
// is back at 0. recordNames serves the table tests by listing a table in iteration order. The last
// test gives each thread its own database.
TEST(DbHandle, TextConversion) {
    struct Case {
        const char* text;
        bool ok;
        uint64_t value;
        const char* back;
    };
    // The text is read as 1 to 16 hexadecimal digits: "1F" is 1 * 16 + 15 = 31, and sixteen F fill
    // all 64 bits. A blank before the digits and a carriage return after them are dropped. Lower
    // case is accepted but comes back in capitals.
    const Case cases[] = {
        {"0", true, 0, "0"},
        {"1F", true, 31, "1F"},
        {"ff", true, 255, "FF"},
        {" 2A\r", true, 42, "2A"},
        {"FFFFFFFFFFFFFFFF", true, ~0ull, "FFFFFFFFFFFFFFFF"},
        {"", false, 0, nullptr},
        {"12345678901234567", false, 0, nullptr},
        {"G1", false, 0, nullptr},
        {"-1", false, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool ok = false;
        DnDbHandle h = DnDbHandle::fromText(c.text, &ok);
        EXPECT_EQ(ok, c.ok);
        // A refused row has a null back text, so it must not reach the comparisons below.
        if (!c.ok)
            continue;
        EXPECT_EQ(h.value(), c.value);
        EXPECT_EQ(h.toText(), c.back);
    }
    // "1F" needs three bytes with its terminating zero, so a buffer of two is refused rather than
    // filled without the zero.
    char small[2];
    EXPECT_FALSE(DnDbHandle(0x1F).getIntoAsciiBuffer(small, sizeof small));
}

TEST(DbObjects, OpenCloseEraseRules) {
    DnDbDatabase db(false);
    ASSERT_EQ(db.readDxfFile(fixture("drawing_r2000.dxf").c_str()), Dn::eOk);
    auto ids = modelSpaceIds(db);
    ASSERT_GE(ids.size(), 3u);
    const DnDbObjectId id = ids[0];

    DnDbObject *w = nullptr, *w2 = nullptr, *r = nullptr;
    ASSERT_EQ(dnOpenObject(w, id, DnDb::kForWrite), Dn::eOk);
    // An object has one writer at a time. The refused open leaves the pointer null, so there is
    // nothing to close for it.
    EXPECT_EQ(dnOpenObject(w2, id, DnDb::kForWrite), Dn::eWasOpenForWrite);
    EXPECT_EQ(w2, nullptr);
    ASSERT_EQ(dnOpenObject(r, id, DnDb::kForRead), Dn::eOk);
    // The count is of opens, not of objects: the writer and the reader of the same id make 2.
    EXPECT_EQ(db.openObjectCount(), 2u);
    EXPECT_EQ(w->erase(), Dn::eOk);
    EXPECT_EQ(w->close(), Dn::eOk);
    EXPECT_EQ(r->close(), Dn::eOk);
    // Both opens have been given back by now, so one close too many is answered with a status and
    // does not push the count below 0.
    EXPECT_EQ(r->close(), Dn::eNotOpen);
    EXPECT_EQ(db.openObjectCount(), 0u);

    // Erased: not opened, not iterated, but still found by handle and opened on request.
    EXPECT_TRUE(id.isErased());
    EXPECT_EQ(dnOpenObject(r, id, DnDb::kForRead), Dn::eWasErased);
    ASSERT_EQ(dnOpenObject(r, id, DnDb::kForRead, true), Dn::eOk);
    // Changing the erased state needs an open for write. The refusal keeps the entity erased,
    // which is why the list below is still one shorter.
    EXPECT_EQ(r->erase(false), Dn::eWasNotOpenForWrite);
    r->close();
    auto after = modelSpaceIds(db);
    EXPECT_EQ(after.size(), ids.size() - 1);
    // The entities that remain keep their order, so the former second one now leads.
    EXPECT_EQ(after[0], ids[1]);

    // Typed open of the wrong kind leaves nothing open.
    DnDbLayerTableRecord* layer = nullptr;
    EXPECT_EQ(dnOpenObject(layer, ids[1], DnDb::kForRead), Dn::eNotThatKindOfClass);
    EXPECT_EQ(db.openObjectCount(), 0u);
    EXPECT_EQ(dnOpenObject(r, DnDbObjectId(), DnDb::kForRead), Dn::eNullObjectId);

    // A drawing with an open object is not replaced by another read.
    ASSERT_EQ(dnOpenObject(r, ids[1], DnDb::kForRead), Dn::eOk);
    EXPECT_EQ(db.readDxfFile(fixture("drawing_r12.dxf").c_str()), Dn::eInvalidInput);
    EXPECT_EQ(r->database(), &db);
    r->close();
    // The same call that was refused above succeeds as soon as the last open is closed.
    EXPECT_EQ(db.readDxfFile(fixture("drawing_r12.dxf").c_str()), Dn::eOk);
}

TEST(DbObjects, HandleLookupWithAndWithoutCreation) {
    DnDbDatabase db;
    DnDbObjectId id;
    EXPECT_EQ(db.getObjectId(id, false, DnDbHandle()), Dn::eNullHandle);
    const DnDbHandle missing(0xABCDEF);
    EXPECT_EQ(db.getObjectId(id, false, missing), Dn::eUnknownHandle);
    EXPECT_TRUE(id.isNull());
    // With creation allowed, a handle that no object has still gets an id. That id is valid and
    // knows its handle and database, but opening it reports eUnknownHandle.
    ASSERT_EQ(db.getObjectId(id, true, missing), Dn::eOk);
    EXPECT_TRUE(id.isValid());
    EXPECT_EQ(id.handle(), missing);
    EXPECT_EQ(id.database(), &db);
    DnDbObject* o = nullptr;
    EXPECT_EQ(dnOpenObject(o, id, DnDb::kForRead), Dn::eUnknownHandle);
    DnDbObjectId again;
    // The id made above is now registered, so a lookup without creation finds it and returns an
    // equal id, not a second one.
    ASSERT_EQ(db.getObjectId(again, false, missing), Dn::eOk);
    EXPECT_EQ(again, id);
    // The id of a table found by its handle.
    ASSERT_EQ(db.getObjectId(again, false, db.layerTableId().handle()), Dn::eOk);
    EXPECT_EQ(again, db.layerTableId());
}

// Lists the record names of a table in iteration order. An empty list stands both for an empty
// table and for one that could not be opened.
std::vector<std::string> recordNames(DnDbDatabase& db, DnDbObjectId table) {
    std::vector<std::string> names;
    DnDbSymbolTable* t = nullptr;
    if (dnOpenObject(t, table, DnDb::kForRead) != Dn::eOk)
        return names;
    DnDbSymbolTableIterator* it = nullptr;
    // The iterator is handed over to the caller, who deletes it below while the table is still
    // open.
    t->newIterator(it);
    for (; !it->done(); it->step()) {
        DnDbSymbolTableRecord* r = nullptr;
        if (it->getRecord(r, DnDb::kForRead) != Dn::eOk)
            continue;
        names.push_back(r->name());
        r->close();
    }
    delete it;
    t->close();
    return names;
}

TEST(DbTables, DefaultDrawingContent) {
    DnDbDatabase db;
    using V = std::vector<std::string>;
    EXPECT_EQ(recordNames(db, db.layerTableId()), V{"0"});
    // The extra parentheses are for the preprocessor, which would otherwise split the macro
    // arguments at the commas inside the braces. A list of one name does not need them.
    EXPECT_EQ(recordNames(db, db.linetypeTableId()), (V{"ByBlock", "ByLayer", "Continuous"}));
    EXPECT_EQ(recordNames(db, db.textStyleTableId()), V{"Standard"});
    EXPECT_EQ(recordNames(db, db.dimStyleTableId()), V{"Standard"});
    EXPECT_EQ(recordNames(db, db.blockTableId()), (V{"*Model_Space", "*Paper_Space"}));
    EXPECT_TRUE(db.fileName().empty());
    EXPECT_TRUE(modelSpaceIds(db).empty());

    // Built with false, the database starts without layers, yet its model and paper space already
    // have ids.
    DnDbDatabase empty(false);
    EXPECT_TRUE(recordNames(empty, empty.layerTableId()).empty());
    EXPECT_FALSE(empty.modelSpaceId().isNull());
    EXPECT_FALSE(empty.paperSpaceId().isNull());
}

TEST(DbTables, AddLayerKeepsOrderAndRefusesDuplicates) {
    DnDbDatabase db;
    // The seed is the next handle to be given out, so the layer added below must receive exactly
    // this one.
    const DnDbHandle seed = db.handseed();
    DnDbLayerTable* t = nullptr;
    ASSERT_EQ(db.getLayerTable(t, DnDb::kForRead), Dn::eOk);
    auto* rec = new DnDbLayerTableRecord;
    ASSERT_EQ(rec->setName("Marks"), Dn::eOk);
    // The refused add neither takes the record over nor uses up a handle: the same record is added
    // below and still gets the seed.
    EXPECT_EQ(t->add(rec), Dn::eWasNotOpenForWrite);
    t->close();
    ASSERT_EQ(db.getLayerTable(t, DnDb::kForWrite), Dn::eOk);
    DnDbObjectId id;
    // From here the drawing owns the record. It stays open after the add, so it is still edited
    // below and then ended with close, not delete.
    ASSERT_EQ(t->add(id, rec), Dn::eOk);
    EXPECT_EQ(id.handle(), seed);
    rec->setColor([] {
        DnCmColor c;
        c.setColorIndex(3);
        return c;
    }());
    rec->setIsOff(true);
    rec->close();
    auto* dup = new DnDbLayerTableRecord;
    dup->setName("Marks");
    // A refused record stays with the caller, who has to delete it.
    EXPECT_EQ(t->add(dup), Dn::eDuplicateKey);
    delete dup;
    t->close();
    EXPECT_EQ(recordNames(db, db.layerTableId()), (std::vector<std::string>{"0", "Marks"}));
    auto* back = openRecord<DnDbLayerTableRecord>(db, db.layerTableId(), "Marks");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isOff());
    EXPECT_EQ(back->color().colorIndex(), 3);
    // Names are kept unique on renaming too, not just on adding.
    EXPECT_EQ(back->setName("0"), Dn::eDuplicateKey);
    back->close();
    EXPECT_EQ(db.openObjectCount(), 0u);
}

TEST(DbEntities, LayerAndColourReachSubEntities) {
    DnDbDatabase db(false);
    ASSERT_EQ(db.readDxfFile(fixture("drawing_r2018.dxf").c_str()), Dn::eOk);
    DnDbEntity* insert = nullptr;
    DnDbEntity* truecolor = nullptr;
    // Two entities stay open for write after this loop: the first INSERT, and the first entity
    // with a true colour that was not taken as the insert. The rest are closed at once, or the
    // count at the end would not be 0.
    for (DnDbObjectId id : modelSpaceIds(db)) {
        DnDbEntity* e = nullptr;
        ASSERT_EQ(dnOpenObject(e, id, DnDb::kForWrite), Dn::eOk);
        if (std::string(e->isA()->dxfName()) == "INSERT" && !insert)
            insert = e;
        else if (e->color().isByColor() && !truecolor)
            truecolor = e;
        else
            e->close();
    }
    ASSERT_NE(truecolor, nullptr);
    EXPECT_EQ(truecolor->color().red(), 255);
    EXPECT_EQ(truecolor->color().green(), 128);
    EXPECT_EQ(truecolor->color().blue(), 0);
    truecolor->close();

    ASSERT_NE(insert, nullptr);
    ASSERT_EQ(insert->subentCount(), 1u);
    // The drawing has a layer "Hidden", but the plain call refuses it, with another status than
    // for a missing name. The two extra arguments let the change through.
    EXPECT_EQ(insert->setLayer("Hidden"), Dn::eInvalidInput);
    EXPECT_EQ(insert->setLayer("NoSuchLayer"), Dn::eKeyNotFound);
    ASSERT_EQ(insert->setLayer("Hidden", true, true), Dn::eOk);
    ASSERT_EQ(insert->setColorIndex(1), Dn::eOk);
    DnDbEntity* attrib = nullptr;
    // The attribute is opened while its insert is still open for write, so the new layer and
    // colour must have reached it without waiting for the insert to close.
    ASSERT_EQ(dnOpenObject(attrib, insert->subentId(0), DnDb::kForRead), Dn::eOk);
    EXPECT_EQ(attrib->layer(), "Hidden");
    EXPECT_EQ(attrib->colorIndex(), 1);
    EXPECT_STREQ(attrib->isA()->dxfName(), "ATTRIB");
    attrib->close();
    EXPECT_EQ(insert->colorIndex(), 1);
    insert->close();
    EXPECT_EQ(db.openObjectCount(), 0u);
}

TEST(DbHeader, DefaultsAndSetting) {
    DnDbDatabase db(false); // holds no header variables at all
    struct Case {
        const char* name;
        int16_t type;
        double value;
    };
    const Case cases[] = {
        {"LUNITS", kDnRtShort, 2},  {"LUPREC", kDnRtShort, 4},   {"AUNITS", kDnRtShort, 0},
        {"ANGBASE", kDnRtAngle, 0}, {"INSUNITS", kDnRtShort, 0}, {"LTSCALE", kDnRtReal, 1},
    };
    DnResBuf rb;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(db.getHeaderVar(c.name, rb), Dn::eOk);
        EXPECT_EQ(rb.restype, c.type);
        // Shorts are held in rint, reals and angles in rreal. Converting the short to double lets
        // one column of the table serve both.
        EXPECT_EQ(c.type == kDnRtShort ? double(rb.resval.rint) : rb.resval.rreal, c.value);
    }
    ASSERT_EQ(db.getHeaderVar("CLAYER", rb), Dn::eOk);
    EXPECT_STREQ(rb.resval.rstring, "0");

    DnResBuf v;
    v.restype = kDnRtShort;
    v.resval.rint = 5;
    ASSERT_EQ(db.setHeaderVar("LUPREC", v), Dn::eOk);
    ASSERT_EQ(db.getHeaderVar("$LUPREC", rb), Dn::eOk);
    EXPECT_EQ(rb.resval.rint, 5);
    // This turns v from a short into a text buffer, which is also what makes the LUNITS call below
    // fail.
    dnResBufSetText(v, "Walls");
    // This database has no layers, so the name is stored without being looked up.
    ASSERT_EQ(db.setHeaderVar("CLAYER", v), Dn::eOk);
    ASSERT_EQ(db.getHeaderVar("CLAYER", rb), Dn::eOk);
    EXPECT_STREQ(rb.resval.rstring, "Walls");
    EXPECT_EQ(db.setHeaderVar("LUNITS", v), Dn::eInvalidInput); // text into a short
    dnResBufRelease(v);
    dnResBufRelease(rb);
}

TEST(DbColor, PackedValueAndIndex) {
    struct Case {
        uint16_t index;
        DnCmColor::Method method;
        uint16_t back;
    };
    // 0 and 256 stand for by-block and by-layer. An index above 256 falls back to by-layer, so 300
    // comes back as 256.
    for (const Case& c : {Case{0, DnCmColor::kByBlock, 0}, Case{256, DnCmColor::kByLayer, 256},
                          Case{1, DnCmColor::kByACI, 1}, Case{255, DnCmColor::kByACI, 255},
                          Case{300, DnCmColor::kByLayer, 256}}) {
        DnCmColor col;
        col.setColorIndex(c.index);
        EXPECT_EQ(col.colorMethod(), c.method) << c.index;
        EXPECT_EQ(col.colorIndex(), c.back) << c.index;
        DnCmColor copy;
        // The packed value must carry the method as well as the index, or the copy would not
        // compare equal.
        copy.setColor(col.color());
        EXPECT_EQ(copy, col) << c.index;
    }
    DnCmColor rgb;
    rgb.setRGB(255, 0, 0);
    EXPECT_EQ(rgb.colorIndex(), 1); // nearest index of pure red
    DnCmColor aci;
    aci.setColorIndex(1);
    // Both colours answer index 1, yet they differ, because the way a colour was given is part of
    // its value.
    EXPECT_NE(rgb, aci);
}

TEST(DbThreads, SeveralDatabasesReadAtOnce) {
    std::vector<std::thread> threads;
    std::vector<size_t> counts(4, 0);
    // counts has its full size before the first thread starts, and each thread writes its own
    // element, so no lock is needed. A failed read leaves 0 there, which the check at the end
    // reports.
    for (size_t i = 0; i < counts.size(); ++i)
        threads.emplace_back([i, &counts] {
            DnDbDatabase db(false);
            if (db.readDxfFile(fixture(i % 2 ? "gbk_r2000.dxf" : "drawing_r2018.dxf").c_str()) ==
                Dn::eOk)
                counts[i] = modelSpaceIds(db).size();
        });
    // All threads must be joined before counts is read, and a thread that is still joinable when
    // destroyed would end the program.
    for (auto& t : threads)
        t.join();
    for (size_t i = 0; i < counts.size(); ++i)
        EXPECT_EQ(counts[i], i % 2 ? 2u : 9u);
}

} // namespace
