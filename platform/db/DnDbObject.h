#pragma once

#include "platform/db/DnDbCore.h"
#include "platform/db/DnDbObjectId.h"
#include "platform/db/DnDbRecord.h"
#include "platform/db/DnRxObject.h"

// Base of every object of a drawing. The database owns the objects it holds (never delete
// one); callers open them by id (dnOpenObject), use them and close them again. An object
// made with new and not (yet) added to a database is owned by its maker, who deletes it.
class DnDbObject : public DnRxObject {
    DNRX_DECLARE_MEMBERS(DnDbObject)
public:
    DnDbObject() = default;
    explicit DnDbObject(DnDbRecord&& rec) : mRecord(std::move(rec)) {}
    ~DnDbObject() override;
    DnDbObject(const DnDbObject&) = delete;
    DnDbObject& operator=(const DnDbObject&) = delete;

    DnDbObjectId objectId() const { return DnDbObjectId(mStub); }
    DnDbHandle handle() const;
    DnDbDatabase* database() const;
    DnDbObjectId ownerId() const;

    bool isErased() const;
    bool isReadEnabled() const { return mReaders > 0 || mWriter; }
    bool isWriteEnabled() const { return mWriter; }
    // Ends one open (read or write). eNotOpen when the object is not open.
    Dn::ErrorStatus close();
    // Erases (or un-erases) an object open for write; erased objects are skipped by
    // iterators, not found by name and not saved.
    Dn::ErrorStatus erase(bool erasing = true);

    // The tags of the object (see DnDbRecord.h).
    DnDbRecord& record() { return mRecord; }
    const DnDbRecord& record() const { return mRecord; }

    // Called once after the reader has filled the record and added the object.
    virtual void recordLoaded() {}

    // For the database's own use.
    DnDbDetail::Stub* stub() const { return mStub; }
    void setStub(DnDbDetail::Stub* s) { mStub = s; }
    bool openFor(DnDb::OpenMode mode);

protected:
    DnDbRecord mRecord;

private:
    DnDbDetail::Stub* mStub = nullptr;
    uint32_t mReaders = 0;
    bool mWriter = false;
};

// Opens the object of an id. Errors: eNullObjectId, eUnknownHandle (id without object),
// eWasErased (unless openErased), eWasOpenForWrite (a second open for write).
Dn::ErrorStatus dnOpenObject(DnDbObject*& obj, DnDbObjectId id, DnDb::OpenMode mode,
                             bool openErased = false);

// Typed open: eNotThatKindOfClass (and nothing stays open) when the object is not a T.
template <class T>
Dn::ErrorStatus dnOpenObject(T*& obj, DnDbObjectId id, DnDb::OpenMode mode,
                             bool openErased = false) {
    obj = nullptr;
    DnDbObject* o = nullptr;
    Dn::ErrorStatus es = dnOpenObject(o, id, mode, openErased);
    if (es != Dn::eOk)
        return es;
    T* t = T::cast(o);
    if (!t) {
        o->close();
        return Dn::eNotThatKindOfClass;
    }
    obj = t;
    return Dn::eOk;
}
