#pragma once

// Small helpers shared by the database tests.
#include "platform/db/DnDb.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// A folder of its own in the test run's temporary folder, removed with all it holds.
class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/dbtestXXXXXX";
        if (mkdtemp(tmpl.data()))
            path = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;
};

inline std::string fixture(const std::string& name) {
    return std::string(DB_FIXTURES_DIR) + "/" + name;
}

// Ids of model space in order (erased skipped).
inline std::vector<DnDbObjectId> modelSpaceIds(DnDbDatabase& db) {
    std::vector<DnDbObjectId> ids;
    DnDbBlockTableRecord* ms = nullptr;
    if (dnOpenObject(ms, db.modelSpaceId(), DnDb::kForRead) != Dn::eOk)
        return ids;
    DnDbBlockTableRecordIterator* it = nullptr;
    ms->newIterator(it);
    for (; !it->done(); it->step()) {
        DnDbObjectId id;
        it->getEntityId(id);
        ids.push_back(id);
    }
    delete it;
    ms->close();
    return ids;
}

template <class T>
T* openRecord(DnDbDatabase& db, DnDbObjectId table, const char* name,
              DnDb::OpenMode mode = DnDb::kForRead) {
    DnDbSymbolTable* t = nullptr;
    if (dnOpenObject(t, table, DnDb::kForRead) != Dn::eOk)
        return nullptr;
    T* rec = nullptr;
    t->getAt(name, rec, mode);
    t->close();
    return rec;
}
