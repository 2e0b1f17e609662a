#include "platform/ui/GuiCall.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

#if defined(__SANITIZE_THREAD__)
#define ORV_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORV_THREAD_SANITIZER 1
#endif
#endif

#ifdef ORV_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace {

void handOver([[maybe_unused]] const void* at) {
#ifdef ORV_THREAD_SANITIZER
    __tsan_release(const_cast<void*>(at));
#endif
}

void takeOver([[maybe_unused]] const void* at) {
#ifdef ORV_THREAD_SANITIZER
    __tsan_acquire(const_cast<void*>(at));
#endif
}

// The waiting side of one call: done once the call is gone, run or dropped unrun (Qt drops
// the calls still queued when the application ends).
struct Waiter {
    std::mutex mutex;
    std::condition_variable gone;
    bool done = false;
    // What the call threw, thrown again on the waiting side.
    std::exception_ptr thrown;
};

// The call Qt carries to the other thread. Qt moves it into the call object it queues,
// and that move is the poster's last write before the post: the hand-off starts there,
// at the call's own address, which the running thread knows before it reads anything of
// it. Qt frees the call on either side, run or not; the freeing thread takes over first.
class HandedCall {
public:
    HandedCall(std::function<void()> work, std::shared_ptr<Waiter> waiter)
        : mWork(std::move(work)), mWaiter(std::move(waiter)) {}
    HandedCall(HandedCall&& other) noexcept
        : mWork(std::move(other.mWork)), mWaiter(std::move(other.mWaiter)) {
        handOver(this);
    }
    HandedCall(const HandedCall&) = delete;
    HandedCall& operator=(const HandedCall&) = delete;
    HandedCall& operator=(HandedCall&&) = delete;
    ~HandedCall() {
        takeOver(this);
        if (!mWaiter)
            return;
        std::lock_guard lock(mWaiter->mutex);
        mWaiter->done = true;
        mWaiter->gone.notify_all();
    }

    // Nothing the work throws may unwind through Qt's event loop: the waiting thread gets it,
    // and a call nobody waits for ends with it.
    void operator()() {
        takeOver(this);
        try {
            mWork();
        } catch (...) {
            if (mWaiter)
                mWaiter->thrown = std::current_exception();
        }
        handOver(this);
    }

private:
    std::function<void()> mWork;
    std::shared_ptr<Waiter> mWaiter;
};

} // namespace

void RunOnGuiThreadAndWait(const std::function<void()>& work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    // Waits on a lock of its own rather than Qt's, which the thread sanitizer cannot see.
    auto waiter = std::make_shared<Waiter>();
    QMetaObject::invokeMethod(app, HandedCall(std::cref(work), waiter), Qt::QueuedConnection);
    std::unique_lock lock(waiter->mutex);
    waiter->gone.wait(lock, [&] { return waiter->done; });
    if (waiter->thrown)
        std::rethrow_exception(waiter->thrown);
}

void PostToObjectThread(QObject* receiver, std::function<void()> work) {
    QMetaObject::invokeMethod(receiver, HandedCall(std::move(work), nullptr), Qt::QueuedConnection);
}
