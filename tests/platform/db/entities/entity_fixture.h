#pragma once

// Opens the generated entity drawings and finds their entities by layer.

#include "platform/db/DnDb.h"
#include "platform/db/entities/DnDbEntities.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// From the build's definition, not __FILE__: a compiler cache may hand the compiler
// relative source paths.
inline std::string entityFixture(const std::string& name) {
    return std::string(DB_ENTITY_FIXTURES_DIR) + "/" + name;
}

struct EntityDrawing {
    std::unique_ptr<DnDbDatabase> db;

    explicit EntityDrawing(const std::string& file) : db(new DnDbDatabase(false, true)) {
        Dn::ErrorStatus es = db->readDxfFile(entityFixture(file).c_str());
        EXPECT_EQ(es, Dn::eOk) << file << ": " << db->lastError();
    }
    ~EntityDrawing() { EXPECT_EQ(db->openObjectCount(), 0u); }

    // First entity on the layer in model space (or paper space); null id when none.
    DnDbObjectId find(const std::string& layer) const {
        for (DnDbObjectId space : {db->modelSpaceId(), db->paperSpaceId()}) {
            DnDbBlockTableRecord* btr = nullptr;
            if (dnOpenObject(btr, space, DnDb::kForRead) != Dn::eOk)
                continue;
            DnDbObjectId found;
            for (DnDbObjectId id : btr->entities()) {
                DnDbEntity* e = nullptr;
                if (dnOpenObject(e, id, DnDb::kForRead) != Dn::eOk)
                    continue;
                bool hit = e->layer() == layer;
                e->close();
                if (hit) {
                    found = id;
                    break;
                }
            }
            btr->close();
            if (!found.isNull())
                return found;
        }
        return DnDbObjectId();
    }
};

// An entity opened for read (or write) and closed when the holder goes.
template <class T> struct Opened {
    T* p = nullptr;
    Opened(DnDbObjectId id, DnDb::OpenMode mode = DnDb::kForRead) { dnOpenObject(p, id, mode); }
    ~Opened() {
        if (p)
            p->close();
    }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};
