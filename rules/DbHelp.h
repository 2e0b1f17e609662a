#pragma once
// Drawing access: one object holds one drawing database, either the current
// document's (not owned) or a drawing file read into a side database it owns,
// and offers the walks and lookups the rule tree, the matching engine, the
// commands and the views need. DbSampleHelp sets up the sample's frame;
// DbExamHelp holds the exam's origin matrices and scans it into match entries.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/HrString.h"
#include "core/SCalExtents.h"
#include "platform/db/DnDbCore.h"
#include "platform/db/DnDbObjectId.h"
#include "platform/db/DnResBuf.h"
#include "platform/ge/DnDbExtents.h"
#include "platform/ge/DnGeMatrix3d.h"
#include "platform/ge/DnGePoint3d.h"

class DnDbBlockTableRecord;
class DnDbDatabase;
class DbExamHelp;
class DnDbEntity;
class ExtentBucketArray;
class ScoreStringArray;
class VkScoreConfigRule;
class VkScoreObjectRule;
class XOrYBucketArray;

// Draws the outline of the extents as four temporary vectors (z 0); nothing is
// added to any drawing.
// Opens the drawing in a side database; null when it cannot be opened (why says so).
DbExamHelp* OpenExamDrawing(const HrString& path, HrString* why = nullptr);
void CloseExamDrawing(DbExamHelp* help);

void DrawBoxOnScreen(const DnDbExtents& extents, int colourIndex);

class DbHelp {
public:
    DbHelp() = default;
    virtual ~DbHelp();
    // The exam drawing's access, or null: asked per detail compared.
    virtual DbExamHelp* asExam() { return nullptr; }
    DbHelp(const DbHelp&) = delete;
    DbHelp& operator=(const DbHelp&) = delete;

    // ---- binding and files (bind an unbound object only) ----
    bool hasDatabase() const { return mDatabase != nullptr; }
    DnDbDatabase* database() const { return mDatabase; }
    bool isOwned() const { return mOwned; }
    bool attachCurrentDocument();
    bool createEmpty();
    // A drawing file into an owned side database; erases later entities that
    // repeat an earlier handle. False, and nothing bound, when it cannot be read:
    // readError() then says why (it names the file). A drawing the machine's memory
    // cannot hold now (runMemory) is refused before it is read.
    bool readDrawing(const HrString& path);
    // The same while the current document is locked for write.
    bool readDrawingLocked(const HrString& path);
    bool saveAs(const HrString& path);
    // Why the last read failed; empty after a read that succeeded.
    const HrString& readError() const { return mReadError; }
    // The last read failed for want of memory (refused before reading, or run out while
    // reading): the file itself may be sound.
    bool readFailedForMemory() const { return mReadOutOfMemory; }
    // The drawing is one this object read and nothing has opened it for write, changed a
    // variable or kept an object open since: it is still exactly the file as read.
    bool unchangedSinceRead() const;
    // A paper's whole run (read, scored, its marked copy written, read again by the result
    // dialog, exported) was measured at 36 to 44 bytes of memory per line of its file, and
    // at up to 8.1 times its size for papers as CAD programs write them (compact lines take
    // more per byte). A quarter or so more is kept in hand, so that a paper admitted finishes.
    static constexpr uint64_t kRunMemoryFactor = 10;
    static constexpr uint64_t kRunMemoryPerLine = 55;
    // The memory the whole run of a paper of this size and number of lines may take.
    static uint64_t runMemory(uint64_t bytes, uint64_t lines);
    void close();
    // The database's own file name; empty when unbound.
    HrString fileName() const;

    // ---- model space and entities ----
    // The caller closes the record; null on failure.
    DnDbBlockTableRecord* openModelSpace(int openMode);
    bool modelSpaceExtents(DnGePoint3d& minPoint, DnGePoint3d& maxPoint);
    bool modelSpaceBox(SCalExtents& box);
    bool extentsOfHandle(const DnDbHandle& handle, DnDbExtents& extents);
    bool boxOfObject(SCalExtents& box, const DnDbHandle& handle);
    bool boxOfObjects(SCalExtents& box, const std::vector<DnDbHandle>& handles);
    DnDbObjectId objectIdOfHandle(const DnDbHandle& handle) const;
    DnDbObjectId objectIdOfHandleChecked(const DnDbHandle& handle) const;
    // The first model-space entity with exactly this box and the object's class.
    DnDbHandle findEntityHandleByBox(const DnDbExtents& extents, VkScoreObjectRule* object);
    DnDbHandle findEntityHandleByBox(VkScoreObjectRule* object, const DnDbExtents& extents) {
        return findEntityHandleByBox(extents, object);
    }
    bool collectByLayer(const HrString& layerName, std::vector<DnDbObjectId>& ids);
    // Takes the entity over on success; on failure it stays the caller's.
    bool appendToModelSpace(DnDbEntity* entity, DnDbObjectId& id);
    // A closed rectangle around the box in model space, its width at least 0.3.
    void addBoxOutline(const SCalExtents& box, uint16_t colourIndex);
    void eraseDuplicateHandles();
    // Erases every entity (of any block) that holds a number no drawing can use ("nan",
    // "inf", 1e308), noting each in the log: the drawing is graded as without it. The
    // number of entities erased.
    int passOverUnusableEntities();
    static bool containsHandle(const std::vector<DnDbHandle>& handles, const DnDbHandle& handle);

    // ---- symbol tables (kinds 10 layers, 11 text styles, 12 dimension styles,
    // 13 linetypes) and system variables ----
    void listSymbolTable(ScoreStringArray& list, int kind);
    // The record of that name in the table of the kind, letter case ignored.
    DnDbObjectId recordIdByName(int kind, const HrString& name);
    DnDbObjectId layerIdByName(const HrString& name);
    DnDbObjectId linetypeIdByName(const HrString& name);
    DnDbObjectId textStyleIdByName(const HrString& name);
    DnDbObjectId dimStyleIdByName(const HrString& name);
    DnDbObjectId recordIdOfObject(VkScoreObjectRule* object);
    // The variable of the bound drawing from its own header, the file format's default
    // where the header lacks it; the host's own settings (not of any drawing) from the host.
    bool getSysVar(const HrString& name, DnResBuf& value);

    // Expires when the drawing now attached is closed (or another is attached), so
    // that whoever keeps an id into it can tell the id no longer leads anywhere.
    std::weak_ptr<const void> openToken() const { return mOpenToken; }

protected:
    bool readInto(const HrString& path, bool lockDocument);

private:
    bool mOwned = false;
    std::shared_ptr<const void> mOpenToken = std::make_shared<char>(0);
    DnDbDatabase* mDatabase = nullptr;
    // The drawing's change count just after this object read it; kNotRead otherwise.
    static constexpr uint64_t kNotRead = UINT64_MAX;
    uint64_t mChangesAtRead = kNotRead;
    HrString mFileName;
    HrString mReadError;
    bool mReadOutOfMemory = false;
};

class DbSampleHelp : public DbHelp {
public:
    DbSampleHelp() = default;
    ~DbSampleHelp() override = default;

    // Base point at the lower-left corner of model space, axes along its sides.
    bool initConfigRule(VkScoreConfigRule* config);
};

class DbExamHelp : public DbHelp {
public:
    DbExamHelp() = default;
    ~DbExamHelp() override = default;
    DbExamHelp* asExam() final { return this; }

    bool prepareOriginMatrices();
    const DnGeMatrix3d& toOriginMatrix() const { return mToOrigin; }
    const DnGeMatrix3d& fromOriginMatrix() const { return mFromOrigin; }

    // Every model-space entity that finds a bucket becomes a match entry offered
    // to it. False when model space cannot be walked or no entry can be had.
    bool scanIntoBuckets(ExtentBucketArray& buckets);
    // Only entities inside the range grown by 5 units, offered by class.
    bool scanInBox(ExtentBucketArray& buckets, const SCalExtents& range);
    bool scanOnAxes(XOrYBucketArray& buckets, const DnGePoint3d& reference);

private:
    enum class ScanKind { Buckets, InBox, OnAxes };
    bool scan(ScanKind kind, ExtentBucketArray* extentBuckets, XOrYBucketArray* axisBuckets,
              const SCalExtents* range, const DnGePoint3d* reference);

    DnGeMatrix3d mToOrigin;
    DnGeMatrix3d mFromOrigin;
    // The model-space box of the last full scan, while the drawing it walked is
    // still attached and unchanged: scoring places its origin by it without
    // walking model space again.
    struct ScannedBox {
        std::weak_ptr<const void> drawing;
        uint64_t changes = 0;
        bool found = false;
        DnGePoint3d lo, hi;
    };
    bool scannedBoxHolds() const;
    ScannedBox mScanned;
};
