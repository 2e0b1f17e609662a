#pragma once
// Shared helpers of the rule-tree and detail tests: the application context with its
// registries, sample drawings read from DXF, and the expected bytes of records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/FixedByteBuffer.h"
#include "core/HrString.h"
#include "core/ScoreAppContext.h"
#include "platform/db/DnDb.h"
#include "platform/db/entities/DnDbLine.h"
#include "rules/DbHelp.h"
#include "rules/SubRuleCreatorRegistry.h"
#include "rules/VkScoreRuleFiler.h"
#include "tests/ScratchFolder.h"

namespace treetest {

// The context holds the two registries; its settings go to a scratch folder.
inline ScoreAppContext* Context() {
    if (ScoreAppContext* context = ScoreAppContext::get())
        return context;
    // A folder of the test process's own in the run's temporary folder, removed at exit.
    static const ScratchFolder home("orv_tree_tests");
    setenv("XDG_DATA_HOME", home.path.c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.path.c_str(), 1);
    setenv("DRAFTEON_REGISTRY_DIR", home.path.c_str(), 1);
    ScoreAppContext::create();
    return ScoreAppContext::get();
}

// Switches on exactly the given detail kinds, in this order.
inline void EnableKinds(std::initializer_list<int32_t> types) {
    ScoreAppContext* context = Context();
    SubRuleCreatorRegistry* enabled = context->enabledSubRuleCreators();
    enabled->clear();
    for (int32_t type : types) {
        VkTempRule* entry = context->subRuleCreators()->findCreator(type);
        ASSERT_NE(entry, nullptr) << type;
        enabled->addCreator(entry->creator(), type);
    }
}

// A drawing read from the test data folder; entities are found by layer name or by
// the start x of a line.
class Drawing {
public:
    explicit Drawing(const std::string& path) : mDb(false) {
        mStatus = mDb.readDxfFile(path.c_str());
    }
    bool isOpen() const { return mStatus == Dn::eOk; }
    DnDbDatabase& db() { return mDb; }

    std::vector<DnDbObjectId> modelSpace() {
        std::vector<DnDbObjectId> ids;
        DnDbBlockTableRecord* space = nullptr;
        if (dnOpenObject(space, mDb.modelSpaceId(), DnDb::kForRead) != Dn::eOk)
            return ids;
        ids = space->entities();
        space->close();
        return ids;
    }

    DnDbObjectId byLayer(const char* layer) {
        for (const DnDbObjectId& id : modelSpace()) {
            DnDbEntity* entity = nullptr;
            if (dnOpenObject(entity, id, DnDb::kForRead) != Dn::eOk)
                continue;
            const bool hit = entity->layer() == layer;
            entity->close();
            if (hit)
                return id;
        }
        return DnDbObjectId();
    }

    DnDbObjectId lineStartingAt(double x) {
        for (const DnDbObjectId& id : modelSpace()) {
            DnDbLine* line = nullptr;
            if (dnOpenObject(line, id, DnDb::kForRead) != Dn::eOk)
                continue;
            const bool hit = line->startPoint().x == x;
            line->close();
            if (hit)
                return id;
        }
        return DnDbObjectId();
    }

private:
    DnDbDatabase mDb;
    Dn::ErrorStatus mStatus = Dn::eNotImplemented;
};

// Expected stream bytes, built value by value.
class Bytes {
public:
    Bytes& raw(const void* p, size_t n) {
        auto* b = static_cast<const uint8_t*>(p);
        mBytes.insert(mBytes.end(), b, b + n);
        return *this;
    }
    Bytes& i32(int32_t v) { return raw(&v, 4); }
    Bytes& f64(double v) { return raw(&v, 8); }
    Bytes& ruleType(int32_t v) { return i32(1).i32(v); }
    Bytes& integer(int32_t v) { return i32(3).i32(v); }
    Bytes& dbl(double v) { return i32(9).f64(v); }
    Bytes& boolean(bool v) {
        const uint8_t b = v ? 1 : 0;
        return i32(8).raw(&b, 1);
    }
    Bytes& str(const char* text) {
        const int32_t n = text && *text ? static_cast<int32_t>(std::strlen(text)) + 1 : 0;
        const uint8_t form = 0;
        i32(2).raw(&form, 1).i32(n);
        return n ? raw(text, n) : *this;
    }
    Bytes& point(double x, double y, double z) { return i32(5).f64(x).f64(y).f64(z); }
    Bytes& extents(const DnDbExtents& e) {
        return i32(4)
            .f64(e.minPoint().x)
            .f64(e.minPoint().y)
            .f64(e.minPoint().z)
            .f64(e.maxPoint().x)
            .f64(e.maxPoint().y)
            .f64(e.maxPoint().z);
    }
    Bytes& handle(uint64_t h) {
        return i32(6).i32(static_cast<int32_t>(h & 0xFFFFFFFFu)).i32(static_cast<int32_t>(h >> 32));
    }
    Bytes& matrix(const DnGeMatrix3d& m) {
        i32(7);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                f64(m.entry[r][c]);
        return *this;
    }
    // The base record every node starts with.
    Bytes& base(const char* tag, double score, bool objectived) {
        return ruleType(1).str(tag).dbl(score).boolean(objectived);
    }
    // The common record of a detail item, up to its repeated type code.
    Bytes& detailHead(const char* tag, int32_t dxf, int32_t type, double score = 1.0) {
        return base(tag, score, false)
            .ruleType(4)
            .integer(dxf)
            .dbl(0.0)
            .point(0, 0, 0)
            .point(0, 0, 0)
            .ruleType(type);
    }
    const std::vector<uint8_t>& bytes() const { return mBytes; }

private:
    std::vector<uint8_t> mBytes;
};

// Everything a writer holds, blocks concatenated as a file would hold them.
inline std::vector<uint8_t> Written(const VkScoreRuleFiler& filer) {
    std::vector<uint8_t> out;
    for (int i = 0; i < filer.blockCount(); ++i) {
        const FixedByteBuffer* block = filer.block(i);
        out.insert(out.end(), block->data, block->data + block->size);
    }
    return out;
}

inline std::string ScratchFile(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "_" + name))
        .string();
}

// Saves a writer and loads the file into a reader of the same version.
inline bool Reload(VkScoreRuleFiler& writer, VkScoreRuleFiler& reader) {
    const std::string path = ScratchFile("tree_reload.bin");
    const bool ok = writer.Save(HrString(path.c_str())) && reader.Load(HrString(path.c_str()));
    reader.setVersion(writer.version());
    std::filesystem::remove(path);
    return ok;
}

// A reader over the given bytes.
inline bool LoadBytes(VkScoreRuleFiler& reader, const std::vector<uint8_t>& bytes,
                      int32_t version) {
    const std::string path = ScratchFile("tree_bytes.bin");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    const bool ok = reader.Load(HrString(path.c_str()));
    reader.setVersion(version);
    std::filesystem::remove(path);
    return ok;
}

// An exam drawing's access object bound to no drawing, for code that only needs
// one to be given.
inline DbHelp* UnusedDrawing() {
    static DbExamHelp unbound;
    return &unbound;
}

inline std::string DataFile(const char* name) {
    return std::string(ORV_TEST_DATA_DIR) + "/" + name;
}

} // namespace treetest
