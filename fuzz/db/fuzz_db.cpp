// Whatever the input, reading must end with success or a clear error; a drawing that was
// read must save, and the saved text must read again into the same number of objects.
#include "platform/db/DnDb.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// Calls the read accessors on the model space and drops their results, since only a crash or a
// stall matters here. Whatever is opened must be closed again, because the target aborts at its
// end if an object is still open.
static void walk(DnDbDatabase& db) {
    DnDbBlockTableRecord* ms = nullptr;
    if (dnOpenObject(ms, db.modelSpaceId(), DnDb::kForRead) != Dn::eOk)
        return;
    DnDbBlockTableRecordIterator* it = nullptr;
    ms->newIterator(it);
    // Entities that fail to open count towards the 10000 too, so a huge drawing cannot hold up the
    // run.
    for (int n = 0; !it->done() && n < 10000; it->step(), ++n) {
        DnDbEntity* e = nullptr;
        if (it->getEntity(e, DnDb::kForRead) != Dn::eOk)
            continue;
        DnDbExtents ext;
        e->getGeomExtents(ext);
        (void)e->record().firstUnusableNumber();
        (void)e->layer();
        (void)e->color();
        e->close();
    }
    delete it;
    ms->close();
    DnResBuf rb;
    for (const char* v : {"LUNITS", "INSBASE", "CLAYER", "ANGBASE", "HANDSEED"}) {
        db.getHeaderVar(v, rb);
        dnResBufRelease(rb);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DnDbDatabase db(false);
    if (db.readDxfBuffer(reinterpret_cast<const char*>(data), size, "fuzz.dxf") != Dn::eOk) {
        // Refusing the input is a valid outcome only when an error text comes with it.
        if (db.lastError().empty())
            std::abort();
        return 0;
    }
    walk(db);
    std::string out;
    if (db.writeDxf(out) != Dn::eOk)
        std::abort();
    DnDbDatabase again(false);
    if (again.readDxfBuffer(out.data(), out.size(), "again.dxf") != Dn::eOk) {
        std::fprintf(stderr, "saved drawing does not read: %s\n", again.lastError().c_str());
        std::abort();
    }
    std::string out2;
    again.writeDxf(out2);
    // The first save may differ from the input, but saving what was read back from it must give
    // the same bytes.
    if (out2 != out) {
        std::fprintf(stderr, "second save differs\n");
        std::abort();
    }
    if (db.openObjectCount() != 0)
        std::abort();
    return 0;
}
