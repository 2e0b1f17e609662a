#pragma once
// The launcher program: no window of its own; it chooses an installed host, launches it
// with the plug-in and ends, whatever the outcome (every outcome was shown as a message).
#include <chrono>

// The interface language of the launcher's boxes and of the host it starts.
constexpr const char* kLauncherLocale = "zh-CN";

class CVkOrvelleRunApp {
public:
    // --headless: offscreen platform, every message printed, none waits for an answer.
    // --pause MS: the pause between two looks at the host (tests shorten it).
    // False for options it does not know.
    bool parseArguments(int argc, char** argv);
    bool isHeadless() const { return mHeadless; }
    // Runs the whole launcher; always false (the program ends when it returns).
    bool InitInstance();

private:
    bool mHeadless = false;
    std::chrono::milliseconds mPause{1000};
};
