// The till console typed as a waiter types it: Enter between the fields,
// F-keys and Ctrl-keys to the window, tablet jobs arriving in between.
#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include "tests/window/window_fixture.h"

namespace {

using tltest::WindowTest;

// Waiter 1 is at table 12 with "3" typed; a tablet order of waiter 2 for
// table 11 runs; Enter then books article 3 on table 12 under waiter 1.
TEST_F(WindowTest, ATabletJobLeavesTheConsoleAsTheWaiterLeftIt) {
    log_in("1", "1111");
    type("12");
    key(Qt::Key_Return);
    type("3");
    ASSERT_EQ(edit("Edit1")->text(), "3");

    tablet({"D;11;2;11;2"});
    EXPECT_EQ(booked(11, "11"), 2) << "the tablet job was booked";
    EXPECT_EQ(edit("Edit14")->text(), "1");
    EXPECT_EQ(edit("Edit16")->text(), "12");
    EXPECT_EQ(edit("Edit1")->text(), "3");
    EXPECT_EQ(focus_name(), "Edit1");

    key(Qt::Key_Return);
    EXPECT_EQ(booked(12, "3"), 1);
    EXPECT_EQ(waiter_of(12, "3"), 1);
    EXPECT_EQ(booked(11, "3"), 0);
    EXPECT_EQ(ops->ctx.till.waiter_no, 1);
    EXPECT_EQ(ops->ctx.till.table_no, 12);
}

}  // namespace
