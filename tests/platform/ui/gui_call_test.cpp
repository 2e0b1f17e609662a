// Calls from a worker thread into the GUI thread: where they run, what the caller sees
// afterwards, and that a call Qt drops unrun (as when the application ends) never leaves
// its caller waiting.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/ui/GuiCall.h"
#include "tests/platform/ui/modal_fixture.h"

namespace {

// The modal tests' fixture: its one application is the GUI thread's.
class GuiCallTest : public ModalFixture {
public:
    // Runs the event loop until the worker has ended.
    static void runUntilDone(std::thread& worker, const std::atomic<bool>& done) {
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        worker.join();
    }
};

TEST_F(GuiCallTest, RunsOnTheGuiThreadAndTheCallerSeesWhatItWrote) {
    const Qt::HANDLE gui = QThread::currentThreadId();
    std::vector<Qt::HANDLE> ranOn;
    std::vector<int> seen;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 20; ++i) {
            std::vector<int> values;
            RunOnGuiThreadAndWait([&] {
                ranOn.push_back(QThread::currentThreadId());
                values.assign(100, i);
            });
            seen.push_back(values.size() == 100 ? values.back() : -1);
        }
        done = true;
    });
    runUntilDone(worker, done);
    ASSERT_EQ(ranOn.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(ranOn[i], gui);
        EXPECT_EQ(seen[i], i);
    }
}

TEST_F(GuiCallTest, OnTheGuiThreadItRunsAtOnce) {
    bool ran = false;
    RunOnGuiThreadAndWait([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST_F(GuiCallTest, ACallDroppedUnrunStillEndsTheWait) {
    std::atomic<bool> ran{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        RunOnGuiThreadAndWait([&] { ran = true; });
        done = true;
    });
    // The GUI thread never takes the call: it throws it away, as an ending application does.
    while (!done) {
        QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    EXPECT_FALSE(ran);
}

TEST_F(GuiCallTest, APostRunsLaterOnTheReceiversThreadAndDiesWithIt) {
    struct Case {
        bool deleteReceiver;
        bool runs;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        auto receiver = std::make_unique<QObject>();
        std::atomic<int> runs{0};
        Qt::HANDLE ranOn = nullptr;
        std::thread poster([&] {
            PostToObjectThread(receiver.get(), [&] {
                ranOn = QThread::currentThreadId();
                ++runs;
            });
        });
        poster.join();
        EXPECT_EQ(runs, 0) << "posted calls never run inline";
        if (c.deleteReceiver)
            receiver.reset();
        QCoreApplication::processEvents();
        EXPECT_EQ(runs, c.runs ? 1 : 0) << "receiver deleted: " << c.deleteReceiver;
        if (c.runs) {
            EXPECT_EQ(ranOn, QThread::currentThreadId());
        }
    }
}

} // namespace
