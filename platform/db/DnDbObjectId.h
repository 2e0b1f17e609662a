#pragma once

#include "platform/db/DnDbCore.h"

class DnDbDatabase;
class DnDbObject;
namespace DnDbDetail {
struct Stub;
}

// Identifies one object of one open database; valid only while that database lives.
// Never store ids: store handles and look them up again (DnDbDatabase::getObjectId).
class DnDbObjectId {
public:
    constexpr DnDbObjectId() = default;
    static const DnDbObjectId kNull;

    bool isNull() const { return mStub == nullptr; }
    // True for a non-null id, also when its object is erased or was never read.
    bool isValid() const { return mStub != nullptr; }
    bool isErased() const;
    DnDbHandle handle() const;
    DnDbDatabase* database() const;

    friend bool operator==(DnDbObjectId a, DnDbObjectId b) { return a.mStub == b.mStub; }
    friend bool operator<(DnDbObjectId a, DnDbObjectId b) { return a.mStub < b.mStub; }

    // For the database's own use.
    explicit DnDbObjectId(DnDbDetail::Stub* s) : mStub(s) {}
    DnDbDetail::Stub* stub() const { return mStub; }

private:
    DnDbDetail::Stub* mStub = nullptr;
};
