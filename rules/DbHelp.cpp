// Drawing access: binding, files, model space, entities and symbol tables.
#include "rules/DbHelp.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/Log.h"
#include "core/RuleEnvironment.h"
#include "core/ScoreStringArray.h"
#include "platform/db/DnDb.h"
#include "platform/db/entities/DnDbPolyline.h"
#include "platform/host/drafteon.h"
#include "platform/win/WinSystem.h"
#include "rules/DbHelpWalk.h"
#include "rules/VkScoreConfigRule.h"
#include "rules/VkScoreObjectRule.h"

namespace {

// Kinds of symbol-table score items.
constexpr int kLayerKind = 10;
constexpr int kTextStyleKind = 11;
constexpr int kDimStyleKind = 12;
constexpr int kLinetypeKind = 13;

// Outline widths: a fortieth of the box's larger side, never thinner than this.
constexpr double kOutlineWidthDivisor = 40.0;
constexpr double kMinOutlineWidth = 0.3;

// The member pointer picks the getter, so one body serves all four table classes and hands the
// table back as their common base. The table comes back open for read and the caller has to close
// it; null means there is nothing to close.
template <class Table>
DnDbSymbolTable* OpenTable(DnDbDatabase* database,
                           Dn::ErrorStatus (DnDbDatabase::*get)(Table*&, DnDb::OpenMode)) {
    Table* table = nullptr;
    return (database->*get)(table, DnDb::kForRead) == Dn::eOk ? table : nullptr;
}

// A null database gives null here, so the name lookups and listSymbolTable need no check of their
// own on an unbound object. A kind other than the four constants also gives null.
DnDbSymbolTable* OpenTableOfKind(DnDbDatabase* database, int kind) {
    if (!database)
        return nullptr;
    switch (kind) {
    case kLayerKind:
        return OpenTable(database, &DnDbDatabase::getLayerTable);
    case kTextStyleKind:
        return OpenTable(database, &DnDbDatabase::getTextStyleTable);
    case kDimStyleKind:
        return OpenTable(database, &DnDbDatabase::getDimStyleTable);
    case kLinetypeKind:
        return OpenTable(database, &DnDbDatabase::getLinetypeTable);
    default:
        return nullptr;
    }
}

// The record of that name, letter case ignored as CAD programs do (the exact
// spelling first when names differ only in case).
DnDbObjectId RecordIdByName(DnDbDatabase* database, int kind, const HrString& name) {
    if (name.isEmpty())
        return DnDbObjectId();
    DnDbSymbolTable* table = OpenTableOfKind(database, kind);
    if (!table)
        return DnDbObjectId();
    // The id is set back to null when the lookup fails, so that callers can test the id alone,
    // whatever getAt left in it.
    DnDbObjectId id;
    if (table->getAt(name.text(), id, false) != Dn::eOk)
        id = DnDbObjectId();
    table->close();
    return id;
}

} // namespace

// ---- walks ----

bool WalkModelSpace(DbHelp& drawing, const std::function<bool(DnDbEntity*)>& visit) {
    // False has two meanings: the walk could not start, or the visitor ended it by returning
    // false. A caller whose visitor stops on success, such as findEntityHandleByBox, must
    // therefore judge by what the visitor stored and not by this result.
    DnDbBlockTableRecord* space = drawing.openModelSpace(DnDb::kForRead);
    if (!space)
        return false;
    DnDbBlockTableRecordIterator* it = nullptr;
    const Dn::ErrorStatus status = space->newIterator(it, true, true);
    // The record is closed as soon as the iterator has been asked for, before the status is looked
    // at, so no return below leaves model space open.
    space->close();
    if (status != Dn::eOk || !it)
        return false;
    bool completed = true;
    for (; !it->done(); it->step()) {
        // An entity that cannot be opened is passed over without ending the walk, and the result
        // can still be true.
        DnDbEntity* entity = nullptr;
        if (it->getEntity(entity, DnDb::kForRead) != Dn::eOk || !entity)
            continue;
        // The walk opens and closes the entity itself. A visitor must not close it or keep the
        // pointer beyond the call; one that needs the entity later keeps its object id or handle,
        // as collectByLayer and eraseDuplicateHandles do.
        const bool goOn = visit(entity);
        entity->close();
        if (!goOn) {
            completed = false;
            break;
        }
    }
    delete it;
    return completed;
}

void DrawBoxOnScreen(const DnDbExtents& extents, int colourIndex) {
    const DnGePoint3d& lo = extents.minPoint();
    const DnGePoint3d& hi = extents.maxPoint();
    // The first corner is repeated as the fifth, so each of the four sides runs from corner i to i
    // + 1 without wrapping the index.
    const double corners[5][3] = {
        {lo.x, lo.y, 0}, {hi.x, lo.y, 0}, {hi.x, hi.y, 0}, {lo.x, hi.y, 0}, {lo.x, lo.y, 0}};
    for (int i = 0; i < 4; ++i)
        dnedGrDraw(corners[i], corners[i + 1], colourIndex, 0);
}

// ---- binding and files ----

DbHelp::~DbHelp() {
    // A database taken from the current document belongs to that document; only one made by
    // createEmpty or readInto is freed here.
    if (mOwned)
        delete mDatabase;
}

bool DbHelp::attachCurrentDocument() {
    // Closing first frees an owned drawing and expires its open token even when no document is
    // found, so a failed attach leaves the object unbound and not on its earlier drawing.
    close();
    DnApDocManager* manager = dnDocManagerPtr();
    DnApDocument* document = manager ? manager->curDocument() : nullptr;
    if (!document)
        return false;
    mDatabase = document->database();
    mOwned = false;
    mFileName = document->fileName();
    return mDatabase != nullptr;
}

bool DbHelp::createEmpty() {
    close();
    // close() has just set mChangesAtRead to kNotRead and nothing here changes it, so
    // unchangedSinceRead stays false for a drawing made this way.
    mDatabase = new DnDbDatabase(true, true);
    mOwned = true;
    return true;
}

uint64_t DbHelp::runMemory(uint64_t bytes, uint64_t lines) {
    constexpr uint64_t kMost = UINT64_MAX;
    // Both products stop at the largest value instead of wrapping, since a wrapped product would
    // make a huge drawing look small. For 1,000,000 bytes in 100,000 lines the estimates are
    // 10,000,000 and 5,500,000, and the first counts; with 400,000 lines the second is 22,000,000
    // and counts instead. The line estimate wins when lines average less than 5.5 bytes.
    const uint64_t byBytes = bytes > kMost / kRunMemoryFactor ? kMost : bytes * kRunMemoryFactor;
    const uint64_t byLines = lines > kMost / kRunMemoryPerLine ? kMost : lines * kRunMemoryPerLine;
    return std::max(byBytes, byLines);
}

bool DbHelp::readDrawing(const HrString& path) {
    return readInto(path, false);
}

bool DbHelp::readDrawingLocked(const HrString& path) {
    return readInto(path, true);
}

namespace {

// The lines of the file; for a binary drawing, whose tags are not lines, as many as an
// ASCII drawing of tags that short would have. As many as it has bytes when it cannot be read.
uint64_t CountLines(const char* path, uint64_t size) {
    // With O_NONBLOCK, opening a FIFO at this path returns at once and does not wait for a writer.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return size;
    std::vector<char> chunk(size_t(1) << 20);
    uint64_t lines = 0, at = 0;
    bool binary = false;
    for (;;) {
        // Each read names its own offset, so a read interrupted by a signal is simply repeated at
        // the same place with nothing counted twice.
        const ssize_t got = ::pread(fd, chunk.data(), chunk.size(), off_t(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // The signature can only stand at the very start, so it is looked for in the first chunk
        // alone, and the length test keeps the comparison within the bytes actually read.
        if (at == 0)
            binary = size_t(got) >= 18 && std::memcmp(chunk.data(), "AutoCAD Binary DXF", 18) == 0;
        lines += uint64_t(std::count(chunk.data(), chunk.data() + got, '\n'));
        at += uint64_t(got);
    }
    ::close(fd);
    // Stopping short of the expected size means a read error or a file that has shrunk. The byte
    // count is then the answer, because a file cannot have more lines than bytes, so the estimate
    // errs on the high side.
    if (at < size)
        return size;
    // A binary tag takes 3 bytes or more.
    return binary ? size / 3 * 2 : lines;
}

// Empty when the drawing at the path fits into the memory that can be had now (or its size
// is unknown: the reader then says what is wrong with it); else why it does not.
std::string MemoryRefusal(const char* path) {
    struct stat info {};
    MEMORYSTATUSEX memory{};
    // GlobalMemoryStatusEx learns the size of the structure from this field, so it has to be set
    // before the call.
    memory.dwLength = sizeof memory;
    if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode) || !GlobalMemoryStatusEx(&memory))
        return {};
    const uint64_t size = uint64_t(info.st_size);
    // A file no machine reads is the file's fault: the reader says so.
    if (size > DnDbDatabase::maxFileSize())
        return {};
    const uint64_t available = memory.ullAvailPhys;
    // A paper fits whatever its lines (a line takes one byte at least), or is too large
    // whatever they are; only one between is read through to count them.
    uint64_t need = DbHelp::runMemory(size, size);
    // Example with 1000 MiB available: a file of 18 MiB needs at most 18 * 55 = 990 MiB and passes
    // uncounted; one of 101 MiB needs at least 1010 MiB and is refused uncounted. One of 50 MiB
    // may need anything from 500 to 2750 MiB, so its lines are counted; 10 million of them come to
    // about 525 MiB, and it passes.
    if (need > available) {
        need = DbHelp::runMemory(size, 0);
        if (need <= available)
            need = DbHelp::runMemory(size, CountLines(path, size));
    }
    if (need <= available)
        return {};
    constexpr uint64_t kMiB = 1 << 20;
    // The need is rounded up and the free memory down, so the message always shows a need larger
    // than what is free, even when the two differ by a few bytes.
    return std::string(path) + ": the drawing is too large for the memory free now (" +
           std::to_string(size / kMiB) + " MiB; scoring it needs up to " +
           std::to_string(need / kMiB + (need % kMiB != 0)) + " MiB, and " +
           std::to_string(available / kMiB) + " MiB are free)";
}

} // namespace

// The steps are: drop the old drawing, check memory, lock if asked, read, clean up, unlock.
// mDatabase is set only after a successful read, and each failure from the memory check onward
// leaves the object unbound with the reason in mReadError.
bool DbHelp::readInto(const HrString& path, bool lockDocument) {
    mReadError = HrString();
    mReadOutOfMemory = false;
    if (path.isEmpty()) {
        mReadError = "no file name given";
        return false;
    }
    // The earlier drawing goes before memory is measured, so that what it held can count towards
    // the new one.
    close();
    // One drawing too large must not end the whole process, and every paper with it.
    if (const std::string refusal = MemoryRefusal(path.text()); !refusal.empty()) {
        mReadError = refusal.c_str();
        mReadOutOfMemory = true;
        return false;
    }
    auto* database = new DnDbDatabase(false, true);
    DnApDocManager* manager = lockDocument ? dnDocManagerPtr() : nullptr;
    DnApDocument* document = manager ? manager->curDocument() : nullptr;
    // When a lock is asked for, a missing manager leaves document null and ends here. That is why
    // manager can be used without another test when the document is unlocked below.
    if (lockDocument && (!document || !manager->lockDocument(document, kDnWrite))) {
        delete database;
        mReadError = "the current drawing is busy";
        return false;
    }
    const Dn::ErrorStatus status = database->readDxfFile(path.text());
    const bool read = status == Dn::eOk;
    mReadOutOfMemory = status == Dn::eOutOfMemory;
    if (read) {
        // The database is bound before the two clean-up calls because both work on mDatabase.
        mDatabase = database;
        mOwned = true;
        eraseDuplicateHandles();
        passOverUnusableEntities();
        // The count is taken after the clean-up, so erasing duplicates and unusable entities
        // belongs to the reading and does not make the drawing look changed.
        mChangesAtRead = database->changeCount();
    } else {
        mReadError = database->lastError().c_str();
    }
    // A lock that was taken is given back whether or not the read succeeded.
    const bool unlocked = !lockDocument || manager->unlockDocument(document);
    if (!read || !unlocked) {
        if (read)
            mReadError = "the current drawing could not be unlocked";
        // The binding is cleared along with the delete; otherwise the next close() or the
        // destructor would free the same database a second time.
        mDatabase = nullptr;
        mOwned = false;
        delete database;
        return false;
    }
    return true;
}

bool DbHelp::unchangedSinceRead() const {
    return mOwned && mDatabase && mChangesAtRead != kNotRead &&
           mDatabase->changeCount() == mChangesAtRead && mDatabase->openObjectCount() == 0;
}

bool DbHelp::saveAs(const HrString& path) {
    if (path.isEmpty() || !mDatabase)
        return false;
    // The database writes a temporary file beside the target and renames it.
    return mDatabase->saveAs(path.text()) == Dn::eOk;
}

// The error text and the out-of-memory flag are left as they are, so the reason for a failed read
// can still be asked after closing.
void DbHelp::close() {
    if (mOwned)
        delete mDatabase;
    mOwned = false;
    mDatabase = nullptr;
    mChangesAtRead = kNotRead;
    mFileName.clear();
    // Replacing the token drops the only strong reference kept here, so weak pointers handed out
    // by openToken() for the closed drawing expire.
    mOpenToken = std::make_shared<char>(0);
}

HrString DbHelp::fileName() const {
    if (!mDatabase)
        return HrString();
    return HrString(mDatabase->fileName().c_str());
}

// ---- model space and entities ----

DnDbBlockTableRecord* DbHelp::openModelSpace(int openMode) {
    if (!mDatabase)
        return nullptr;
    // By the database's own id: writers spell the block "*Model_Space", "*MODEL_SPACE"
    // or, in R12 files, "$MODEL_SPACE".
    DnDbBlockTableRecord* space = nullptr;
    // Any value other than kForWrite opens for read, so an unexpected mode cannot give write
    // access.
    const DnDb::OpenMode mode = openMode == DnDb::kForWrite ? DnDb::kForWrite : DnDb::kForRead;
    if (dnOpenObject(space, mDatabase->modelSpaceId(), mode) != Dn::eOk)
        return nullptr;
    return space;
}

namespace {

// Whether every coordinate of the box is held to well within the precision: beyond 2^48
// precisions the doubles lie further apart than a sixteenth of it, and a drawing moved by such
// a corner would lose the digits of all its other entities.
bool IsWithinMatchReach(const DnDbExtents& box, double precision) {
    // For a precision of 0.01 the reach is 0.01 * 2^48, about 2.8e12 drawing units.
    const double reach = std::ldexp(precision, 48);
    // The test is written as "not within reach" because comparisons with NaN are false: a box with
    // a NaN coordinate is thereby left out, where a plain "greater than" test would let it in.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(box.minPoint()[i]) <= reach && std::fabs(box.maxPoint()[i]) <= reach))
            return false;
    return true;
}

} // namespace

ModelSpaceBox::ModelSpaceBox(DbHelp& drawing)
    : mDrawing(drawing), mPrecision(CurrentMatchPrecision()) {}

ModelSpaceBox::~ModelSpaceBox() {
    // Entities beyond the log cap are reported as one number at the end, which is why this stands
    // in the destructor. The drawing has to outlive this object, since its file name is asked for
    // here.
    if (const size_t more = mLeftOut.unwritten())
        WriteLogAlways(mDrawing.fileName() + ": 另有 " + std::to_string(more).c_str() +
                       " 个实体太远，在匹配精度下无法匹配，不参与对齐和图纸范围");
}

// True when the box was taken in, false when it lies out of reach and left the total untouched.
// The caller can so leave the same entity out of its own work.
bool ModelSpaceBox::add(const DnDbEntity& entity, const DnDbExtents& box) {
    if (!IsWithinMatchReach(box, mPrecision)) {
        if (!mLeftOut.next())
            return false;
        const DnGePoint3d& lo = box.minPoint();
        const DnGePoint3d& hi = box.maxPoint();
        // Four numbers in %g form take at most 13 characters each, about 63 with the punctuation,
        // so the text fits the buffer whole.
        char where[160];
        std::snprintf(where, sizeof where, "(%g, %g) - (%g, %g)", lo.x, lo.y, hi.x, hi.y);
        const HrString line = mDrawing.fileName() + ": 实体 " + entity.isA()->dxfName() + " " +
                              entity.handle().toText().c_str() + " 的范围 " + where +
                              " 太远，在匹配精度下无法匹配，不参与对齐和图纸范围";
        mLeftOut.write(line);
        return false;
    }
    const DnGePoint3d& a = box.minPoint();
    const DnGePoint3d& b = box.maxPoint();
    // The first box is copied and not merged, so the starting values of mLo and mHi never count as
    // a point of the drawing.
    if (!mAny) {
        mLo = a;
        mHi = b;
        mAny = true;
        return true;
    }
    // Only x and y grow; z stays that of the first box. Boxes (0, 0) - (10, 5) and (-2, 1) - (4,
    // 8) together give (-2, 0) - (10, 8).
    mLo.x = std::min(mLo.x, a.x);
    mLo.y = std::min(mLo.y, a.y);
    mHi.x = std::max(mHi.x, b.x);
    mHi.y = std::max(mHi.y, b.y);
    return true;
}

bool ModelSpaceBox::get(DnGePoint3d& minPoint, DnGePoint3d& maxPoint) const {
    // A box shrunk to a single point is refused like an empty one, since it has no side to measure
    // or align by. The output points are not touched in either case.
    if (!mAny || mLo.isEqualTo(mHi))
        return false;
    minPoint = mLo;
    maxPoint = mHi;
    return true;
}

bool DbHelp::modelSpaceExtents(DnGePoint3d& minPoint, DnGePoint3d& maxPoint) {
    if (!mDatabase)
        return false;
    ModelSpaceBox whole(*this);
    // An entity without extents is skipped and the visitor never stops the walk, so false here
    // means only that model space could not be walked.
    const bool walked = WalkModelSpace(*this, [&](DnDbEntity* entity) {
        DnDbExtents box;
        if (entity->getGeomExtents(box) == Dn::eOk)
            whole.add(*entity, box);
        return true;
    });
    return walked && whole.get(minPoint, maxPoint);
}

bool DbHelp::modelSpaceBox(SCalExtents& box) {
    DnGePoint3d lo, hi;
    if (!modelSpaceExtents(lo, hi))
        return false;
    box.setFromExtents(DnDbExtents(lo, hi));
    return true;
}

bool DbHelp::extentsOfHandle(const DnDbHandle& handle, DnDbExtents& extents) {
    // Looked up without creating an id: a measurement must not grow the database.
    const DnDbObjectId id = objectIdOfHandle(handle);
    if (id.isNull())
        return false;
    DnDbEntity* entity = nullptr;
    if (dnOpenObject(entity, id, DnDb::kForRead) != Dn::eOk || !entity)
        return false;
    // The box is measured into a local, so the caller's extents keep their old value when the
    // measurement fails.
    DnDbExtents box;
    const bool measured = entity->getGeomExtents(box) == Dn::eOk;
    entity->close();
    if (measured)
        extents = box;
    return measured;
}

bool DbHelp::boxOfObject(SCalExtents& box, const DnDbHandle& handle) {
    DnDbExtents extents;
    if (handle.isNull() || !extentsOfHandle(handle, extents))
        return false;
    box.setFromExtents(extents);
    return true;
}

bool DbHelp::boxOfObjects(SCalExtents& box, const std::vector<DnDbHandle>& handles) {
    if (handles.empty())
        return false;
    DnDbExtents all;
    for (const DnDbHandle& handle : handles) {
        DnDbExtents one;
        if (!handle.isNull() && extentsOfHandle(handle, one))
            all.addExt(one);
    }
    box.setFromExtents(all);
    return true;
}

DnDbObjectId DbHelp::objectIdOfHandle(const DnDbHandle& handle) const {
    DnDbObjectId id;
    if (!mDatabase || mDatabase->getObjectId(id, false, handle) != Dn::eOk)
        return DnDbObjectId();
    return id;
}

DnDbObjectId DbHelp::objectIdOfHandleChecked(const DnDbHandle& handle) const {
    return objectIdOfHandle(handle);
}

DnDbHandle DbHelp::findEntityHandleByBox(const DnDbExtents& extents, VkScoreObjectRule* object) {
    if (!object || !mDatabase)
        return DnDbHandle();
    const int32_t kind = object->kind();
    if (kind != ObjectKind_Entity && kind != ObjectKind_Included && kind != ObjectKind_CentreLine)
        return DnDbHandle();
    DnDbHandle found;
    // The result of the walk is not used: it is false exactly when a match stopped it, and also
    // when it could not start. A null handle tells the caller that nothing was found.
    WalkModelSpace(*this, [&](DnDbEntity* entity) {
        DnDbExtents box;
        if (entity->getGeomExtents(box) != Dn::eOk)
            return true;
        if (!box.minPoint().isEqualTo(extents.minPoint()) ||
            !box.maxPoint().isEqualTo(extents.maxPoint()))
            return true;
        if (!object->isClassOfTag(HrString(entity->isA()->dxfName())))
            return true;
        found = entity->handle();
        return false;
    });
    return found;
}

bool DbHelp::collectByLayer(const HrString& layerName, std::vector<DnDbObjectId>& ids) {
    if (layerName.isEmpty())
        return false;
    // Ids are added behind those the vector already holds. A layer without entities still gives
    // true; false means an empty name or a model space that could not be walked.
    return WalkModelSpace(*this, [&](DnDbEntity* entity) {
        if (HrString(entity->layer().c_str()) == layerName)
            ids.push_back(entity->objectId());
        return true;
    });
}

bool DbHelp::appendToModelSpace(DnDbEntity* entity, DnDbObjectId& id) {
    if (!mDatabase || !entity)
        return false;
    DnDbBlockTableRecord* space = openModelSpace(DnDb::kForWrite);
    if (!space)
        return false;
    const Dn::ErrorStatus status = space->appendEntity(id, entity);
    // Only the record is closed here. After a successful append the entity is still open, and the
    // caller closes it as addBoxOutline does.
    space->close();
    return status == Dn::eOk;
}

void DbHelp::addBoxOutline(const SCalExtents& box, uint16_t colourIndex) {
    const DnGePoint2d corners[5] = {{box.mMin.x, box.mMin.y},
                                    {box.mMax.x, box.mMin.y},
                                    {box.mMax.x, box.mMax.y},
                                    {box.mMin.x, box.mMax.y},
                                    {box.mMin.x, box.mMin.y}};
    // A box of 100 by 60 gets a width of 100 / 40 = 2.5; one of 8 by 4 would get 0.2 and is raised
    // to 0.3. The minimum takes over when the larger side is below 12.
    double width = std::max(box.mWidth, box.mHeight) / kOutlineWidthDivisor;
    if (width < kMinOutlineWidth)
        width = kMinOutlineWidth;
    auto* outline = new DnDbPolyline();
    for (int i = 0; i < 5; ++i)
        outline->addVertexAt(i, corners[i], 0.0, width, width);
    outline->setClosed(true);
    outline->setColorIndex(colourIndex, true);
    // Once appended, the outline belongs to the drawing and is only closed; when the append fails
    // it is still ours and must be deleted.
    DnDbObjectId id;
    if (appendToModelSpace(outline, id))
        outline->close();
    else
        delete outline;
}

bool DbHelp::containsHandle(const std::vector<DnDbHandle>& handles, const DnDbHandle& handle) {
    return std::find(handles.begin(), handles.end(), handle) != handles.end();
}

void DbHelp::eraseDuplicateHandles() {
    // Exam entities are known by handle: of entities that share one only the
    // first in model-space order may stay. The handles are sorted with their
    // walk positions: no set of thousands of nodes per paper.
    // A drawing read with every handle once has nothing to erase: no walk.
    if (!mDatabase || !mDatabase->readHandlesMayRepeat())
        return;
    std::vector<std::pair<uint64_t, size_t>> handles;
    std::vector<DnDbObjectId> ids;
    WalkModelSpace(*this, [&](DnDbEntity* entity) {
        const DnDbObjectId id = entity->objectId();
        if (!id.isValid())
            return true;
        // The second number is the index this id is about to get in ids, so it must be taken
        // before the push_back.
        handles.emplace_back(id.handle().value(), ids.size());
        ids.push_back(id);
        return true;
    });
    // Pairs sort by handle and then by position, so equal handles end up side by side with the
    // earliest first, and all but the first of each run are repeats. Handles A, B, A, A at
    // positions 0 to 3 sort to (A,0) (A,2) (A,3) (B,1), which marks 2 and 3.
    std::sort(handles.begin(), handles.end());
    std::vector<size_t> repeated;
    for (size_t i = 1; i < handles.size(); ++i) {
        if (handles[i].first == handles[i - 1].first)
            repeated.push_back(handles[i].second);
    }
    // Back into walk order, so that the repeats are erased in the order they stand in model space.
    std::sort(repeated.begin(), repeated.end());
    for (size_t at : repeated) {
        DnDbObject* object = nullptr;
        if (dnOpenObject(object, ids[at], DnDb::kForWrite) == Dn::eOk && object) {
            object->erase();
            object->close();
        }
    }
}

namespace {

// The text of the entity's first unusable number, with its group code; empty when it has none
// (nor has any of its sub-entities).
std::string UnusableNumberIn(const DnDbRecord& record) {
    const int at = record.firstUnusableNumber();
    if (at < 0)
        return {};
    return std::to_string(record.codeAt(size_t(at))) + " = " +
           std::string(record[size_t(at)].value());
}

std::string UnusableNumberOf(DnDbEntity* entity) {
    // The entity's own record is looked at before its sub-entities, and the first bad number ends
    // the search: one is enough, as the whole entity is erased for it.
    if (std::string own = UnusableNumberIn(entity->record()); !own.empty())
        return own;
    for (size_t i = 0; i < entity->subentCount(); ++i) {
        DnDbObject* sub = nullptr;
        if (dnOpenObject(sub, entity->subentId(i), DnDb::kForRead) != Dn::eOk || !sub)
            continue;
        std::string found = UnusableNumberIn(sub->record());
        sub->close();
        if (!found.empty())
            return found;
    }
    return {};
}

} // namespace

int DbHelp::passOverUnusableEntities() {
    // Reading looked at every number already.
    if (!mDatabase || !mDatabase->readNumbersMayBeUnusable())
        return 0;
    DnDbBlockTable* blocks = nullptr;
    if (mDatabase->getBlockTable(blocks, DnDb::kForRead) != Dn::eOk || !blocks)
        return 0;
    // Entities are gathered first, with their log text made while they are open, and erased only
    // after every iterator is gone. Erasing in the loop would change a block while it is being
    // walked and an entity that is still open for read.
    std::vector<std::pair<DnDbObjectId, std::string>> unusable;
    DnDbSymbolTableIterator* it = nullptr;
    const Dn::ErrorStatus status = blocks->newIterator(it);
    blocks->close();
    if (status != Dn::eOk || !it)
        return 0;
    for (; !it->done(); it->step()) {
        DnDbSymbolTableRecord* record = nullptr;
        if (it->getRecord(record, DnDb::kForRead) != Dn::eOk || !record)
            continue;
        auto* block = DnDbBlockTableRecord::cast(record);
        DnDbBlockTableRecordIterator* entities = nullptr;
        if (block && block->newIterator(entities) == Dn::eOk && entities) {
            for (; !entities->done(); entities->step()) {
                DnDbEntity* entity = nullptr;
                if (entities->getEntity(entity, DnDb::kForRead) != Dn::eOk || !entity)
                    continue;
                std::string number = UnusableNumberOf(entity);
                if (!number.empty())
                    unusable.emplace_back(entity->objectId(),
                                          std::string(entity->isA()->dxfName()) + " " +
                                              entity->handle().toText() + ": " + number);
                entity->close();
            }
            delete entities;
        }
        record->close();
    }
    delete it;
    const HrString paper(mDatabase->fileName().c_str());
    CappedLogLines told;
    for (const auto& [id, what] : unusable) {
        // The object is opened again by its id, now for write, because the walk had it open for
        // read only and has closed it since.
        DnDbObject* object = nullptr;
        if (dnOpenObject(object, id, DnDb::kForWrite) == Dn::eOk && object) {
            object->erase();
            object->close();
        }
        if (told.next())
            told.write(paper + ": 实体 " + what.c_str() + " 不是可用的数值，评分时略过该实体");
    }
    if (const size_t more = told.unwritten())
        WriteLogAlways(paper + ": 另有 " + std::to_string(more).c_str() +
                       " 个实体含不可用的数值，评分时略过这些实体");
    return int(unusable.size());
}

// ---- symbol tables and system variables ----

void DbHelp::listSymbolTable(ScoreStringArray& list, int kind) {
    DnDbSymbolTable* table = OpenTableOfKind(mDatabase, kind);
    if (!table)
        return;
    DnDbSymbolTableIterator* it = nullptr;
    const Dn::ErrorStatus status = table->newIterator(it);
    table->close();
    if (status != Dn::eOk || !it)
        return;
    // Names are added to what the list already holds, and records without a name are left out.
    for (; !it->done(); it->step()) {
        DnDbSymbolTableRecord* record = nullptr;
        if (it->getRecord(record, DnDb::kForRead) != Dn::eOk)
            continue;
        std::string name;
        if (record->getName(name) == Dn::eOk && !name.empty())
            list.add(HrString(name.c_str()));
        record->close();
    }
    delete it;
}

DnDbObjectId DbHelp::recordIdByName(int kind, const HrString& name) {
    return RecordIdByName(mDatabase, kind, name);
}

DnDbObjectId DbHelp::layerIdByName(const HrString& name) {
    return RecordIdByName(mDatabase, kLayerKind, name);
}

DnDbObjectId DbHelp::linetypeIdByName(const HrString& name) {
    return RecordIdByName(mDatabase, kLinetypeKind, name);
}

DnDbObjectId DbHelp::textStyleIdByName(const HrString& name) {
    return RecordIdByName(mDatabase, kTextStyleKind, name);
}

DnDbObjectId DbHelp::dimStyleIdByName(const HrString& name) {
    return RecordIdByName(mDatabase, kDimStyleKind, name);
}

DnDbObjectId DbHelp::recordIdOfObject(VkScoreObjectRule* object) {
    if (!object)
        return DnDbObjectId();
    // The object's kind doubles as the table kind, so an object that is not a symbol-table item
    // falls through to the null id.
    return RecordIdByName(mDatabase, object->kind(), object->name());
}

bool DbHelp::getSysVar(const HrString& name, DnResBuf& value) {
    if (!mDatabase || name.isEmpty())
        return false;
    // The drawing's own value, or the file format's default where its header lacks the
    // variable; never the active document's, which is the sample in automatic scoring.
    DnResBuf own;
    const Dn::ErrorStatus status = mDatabase->getHeaderVar(name.text(), own);
    if (status == Dn::eOk) {
        value = own;
        return true;
    }
    // Only an unknown name may go on to the host; any other failure ends the search, so a header
    // that could not be read is not answered for with a value from elsewhere.
    if (status != Dn::eKeyNotFound)
        return false;
    // A variable of no known drawing default: another drawing that holds it would answer
    // for this one through the host.
    DnApDocManager* manager = dnDocManagerPtr();
    DnApDocument* current = manager ? manager->curDocument() : nullptr;
    // If the active document is another drawing and its header holds the variable, the answer is
    // false: the host would return that drawing's value as if it were this one's.
    if (current && current->database() && current->database() != mDatabase) {
        DnResBuf other;
        const bool held = current->database()->getHeaderVar(name.text(), other) == Dn::eOk;
        // Only whether the other drawing has the variable matters, so whatever the lookup put into
        // the buffer is released at once.
        dnResBufRelease(other);
        if (held)
            return false;
    }
    // The host's own settings hold for every drawing.
    DnResBuf hostValue;
    if (dnedGetVar(name.text(), &hostValue) != kDnRtNorm)
        return false;
    value = hostValue;
    return true;
}

// ---- DbSampleHelp ----

bool DbSampleHelp::initConfigRule(VkScoreConfigRule* config) {
    DnGePoint3d lo, hi;
    if (!config || !hasDatabase() || !modelSpaceExtents(lo, hi))
        return false;
    config->setBasePoint(lo);
    // Both axes start at the base point, lie in its z plane and are as long as the box's sides,
    // not unit vectors. A box (10, 20) - (430, 317) gives the Y axis (0, 297, 0) and the X axis
    // (420, 0, 0).
    config->setYAxis(DnGePoint3d(lo.x, hi.y, lo.z) - lo);
    config->setXAxis(DnGePoint3d(hi.x, lo.y, lo.z) - lo);
    return true;
}
