#pragma once
// Calls from another thread into objects of the GUI thread.
//
// Qt orders the two threads of such a call inside its own code, which the thread sanitizer
// cannot see; in its build both sides also tell it that order, so it sees what each side
// wrote before. Nothing changes in other builds.
#include <functional>

class QObject;

// Runs work on the GUI thread and waits for it: at once when called there (or when no
// application exists), else as a queued call that the GUI thread's event loop takes. What the
// work throws is thrown again on the calling thread.
void RunOnGuiThreadAndWait(const std::function<void()>& work);

// Queues work for the thread of receiver and returns at once; dropped with receiver.
void PostToObjectThread(QObject* receiver, std::function<void()> work);
