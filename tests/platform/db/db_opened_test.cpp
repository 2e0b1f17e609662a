// The scope guard of an open object: however the scope ends, the object is closed
// exactly once, and a failed or refused open leaves nothing open.
#include "db_testutil.h"
#include "platform/db/DnDbOpened.h"
#include "platform/db/entities/DnDbCircle.h"
#include "platform/db/entities/DnDbLine.h"

#include <gtest/gtest.h>

namespace {

// An object nobody holds open can be opened for write.
bool IsClosed(DnDbObjectId id) {
    DnDbOpened<> writer(id, DnDb::kForWrite);
    return writer.status() == Dn::eOk;
}

} // namespace

TEST(DbOpened, ClosesOnceHoweverTheScopeEnds) {
    DnDbDatabase db(false);
    ASSERT_EQ(db.readDxfFile(fixture("spellings_r2000.dxf").c_str()), Dn::eOk);
    const DnDbObjectId line = modelSpaceIds(db).at(0);

    {
        DnDbOpened<DnDbLine> opened(line, DnDb::kForWrite);
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened.status(), Dn::eOk);
        EXPECT_TRUE(opened->isWriteEnabled());
        EXPECT_FALSE(IsClosed(line));
    }
    EXPECT_TRUE(IsClosed(line));

    auto leaveEarly = [&](bool early) {
        DnDbOpened<> opened(line, DnDb::kForRead);
        if (early)
            return 1;
        return opened ? 2 : 0;
    };
    EXPECT_EQ(leaveEarly(true), 1);
    EXPECT_EQ(leaveEarly(false), 2);
    EXPECT_TRUE(IsClosed(line));

    // refused opens hold nothing
    DnDbOpened<DnDbCircle> wrongKind(line, DnDb::kForRead);
    EXPECT_FALSE(wrongKind);
    EXPECT_EQ(wrongKind.status(), Dn::eNotThatKindOfClass);
    EXPECT_TRUE(IsClosed(line));
    DnDbOpened<> none(DnDbObjectId(), DnDb::kForRead);
    EXPECT_FALSE(none);
    EXPECT_EQ(none.status(), Dn::eNullObjectId);

    // an object opened elsewhere is taken over and closed with the scope
    DnDbObject* raw = nullptr;
    ASSERT_EQ(dnOpenObject(raw, line, DnDb::kForWrite), Dn::eOk);
    { DnDbOpened<> adopted(raw); }
    EXPECT_TRUE(IsClosed(line));

    // closed early, the guard never closes again: another reader keeps its open
    {
        DnDbOpened<> other(line, DnDb::kForRead);
        {
            DnDbOpened<> early(line, DnDb::kForRead);
            early.close();
            EXPECT_FALSE(early);
        }
        EXPECT_TRUE(other->isReadEnabled());
    }
    EXPECT_TRUE(IsClosed(line));
}
