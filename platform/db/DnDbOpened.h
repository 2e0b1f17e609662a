#pragma once
// An object opened for the life of a scope: closed however the scope is left, so no
// early return forgets the close.
#include "platform/db/DnDbObject.h"

template <class T = DnDbObject> class DnDbOpened {
public:
    // Opens by id; status() tells why nothing is open.
    DnDbOpened(DnDbObjectId id, DnDb::OpenMode mode, bool openErased = false) {
        mStatus = dnOpenObject(mObject, id, mode, openErased);
    }
    // Takes over an object some other call opened (null: nothing to close).
    explicit DnDbOpened(T* alreadyOpen) : mObject(alreadyOpen), mStatus(Dn::eOk) {}
    ~DnDbOpened() { close(); }
    DnDbOpened(const DnDbOpened&) = delete;
    DnDbOpened& operator=(const DnDbOpened&) = delete;

    Dn::ErrorStatus status() const { return mStatus; }
    explicit operator bool() const { return mObject != nullptr; }
    T* get() const { return mObject; }
    T* operator->() const { return mObject; }

    // Closes before the scope ends; the guard is empty afterwards.
    void close() {
        if (mObject)
            mObject->close();
        mObject = nullptr;
    }

private:
    T* mObject = nullptr;
    Dn::ErrorStatus mStatus = Dn::eNotOpen;
};
