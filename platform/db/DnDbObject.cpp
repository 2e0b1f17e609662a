/*
 * Ids and objects share one Stub, which holds the handle, owner, database and erased flag that
 * both report. An open goes from id to stub to object, and openFor then counts it in the object
 * and in the database; close takes back one such count. Erasing needs an open for write and only
 * sets the flag in the stub.
 */
#include "platform/db/DnDbInternal.h"

using namespace DnDbDetail;

const DnRxClass* DnRxObject::desc() {
    static const DnRxClass c("DnRxObject", "", nullptr);
    return &c;
}

DNRX_DEFINE_MEMBERS(DnDbObject, DnRxObject, "")

const DnDbObjectId DnDbObjectId::kNull{};

bool DnDbObjectId::isErased() const {
    return mStub && mStub->erased;
}
DnDbHandle DnDbObjectId::handle() const {
    return mStub ? DnDbHandle(mStub->handle) : DnDbHandle();
}
DnDbDatabase* DnDbObjectId::database() const {
    return mStub ? mStub->db : nullptr;
}

DnDbObject::~DnDbObject() = default;

DnDbHandle DnDbObject::handle() const {
    return mStub ? DnDbHandle(mStub->handle) : DnDbHandle();
}
DnDbDatabase* DnDbObject::database() const {
    return mStub ? mStub->db : nullptr;
}
DnDbObjectId DnDbObject::ownerId() const {
    return DnDbObjectId(mStub ? mStub->owner : nullptr);
}
bool DnDbObject::isErased() const {
    return mStub && mStub->erased;
}

// Only a second writer is refused: readers and one writer may hold the object together. The change
// counter rises at the open for write, whether or not anything is then altered.
bool DnDbObject::openFor(DnDb::OpenMode mode) {
    if (mode == DnDb::kForWrite) {
        if (mWriter)
            return false;
        mWriter = true;
        if (mStub && mStub->db)
            ++implOf(mStub->db).changes;
    } else {
        ++mReaders;
    }
    if (mStub && mStub->db)
        ++implOf(mStub->db).openCount;
    return true;
}

Dn::ErrorStatus DnDbObject::close() {
    // A write open is ended first: a caller that opened for write closes once.
    if (mWriter)
        mWriter = false;
    else if (mReaders > 0)
        --mReaders;
    else
        return Dn::eNotOpen;
    // Reached only when an open was really ended, so a surplus close does not lower the database's
    // count.
    if (mStub && mStub->db)
        --implOf(mStub->db).openCount;
    return Dn::eOk;
}

Dn::ErrorStatus DnDbObject::erase(bool erasing) {
    if (!mStub)
        return Dn::eNotInDatabase;
    if (!mWriter)
        return Dn::eWasNotOpenForWrite;
    mStub->erased = erasing;
    // Name lookup passes over erased records, so the table must learn that its index no longer
    // fits, on un-erasing too.
    if (DnDbSymbolTableRecord::cast(this))
        if (auto* t = implOf(mStub->db).table(ownerId()))
            t->nameIndexChanged();
    return Dn::eOk;
}

Dn::ErrorStatus dnOpenObject(DnDbObject*& obj, DnDbObjectId id, DnDb::OpenMode mode,
                             bool openErased) {
    obj = nullptr;
    Stub* s = id.stub();
    if (!s)
        return Dn::eNullObjectId;
    // An id made for a handle that no object has owns a stub without an object.
    if (!s->obj)
        return Dn::eUnknownHandle;
    if (s->erased && !openErased)
        return Dn::eWasErased;
    if (!s->obj->openFor(mode))
        return Dn::eWasOpenForWrite;
    obj = s->obj;
    return Dn::eOk;
}
