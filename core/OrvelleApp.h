#pragma once
// The plug-in's application object: turns the host's application messages into
// the load, unload and drawing-load handlers.

class COrvelleApp {
public:
    static constexpr int kDefaultSaveTime = 15;

    COrvelleApp() = default;
    virtual ~COrvelleApp();
    COrvelleApp(const COrvelleApp&) = delete;
    COrvelleApp& operator=(const COrvelleApp&) = delete;

    // Passes a host message to its handler; 0 for messages without one.
    int entryPoint(int message, void* packet);

    virtual int OnInitApp(void* packet);
    virtual int OnUnloadApp(void* packet);
    virtual int OnLoadDrawing(void* packet);
    virtual int OnUnloadDrawing(void* packet);
    virtual int OnInvokeSubroutine(void* packet);

    int savedSaveTime() const { return mSavedSaveTime; }
    bool isAlreadyLoaded() const { return mAlreadyLoaded; }
    bool isLoaded() const { return mMutex != nullptr; }

private:
    void registerApplication(void* module);

    int mSavedSaveTime = kDefaultSaveTime;
    // False when "SAVETIME" could not be read at load: then nothing is written back.
    bool mSaveTimeKnown = false;
    void* mMutex = nullptr;
    bool mAlreadyLoaded = false;
    void* mModule = nullptr;
};

// The module's one application object.
COrvelleApp& OrvelleApp();
