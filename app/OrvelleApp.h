#pragma once
// The plug-in's application object: turns the host's application messages into
// the load, unload and drawing-load handlers.

// The host's automatic-save interval found at load. An interval that could not
// be read is never written back: the host keeps what it has.
class SavedSaveTime {
public:
    static constexpr int kDefault = 15;
    void remember(bool read, int value) {
        mKnown = read;
        mValue = read ? value : kDefault;
    }
    // False when there is nothing to restore.
    bool valueToRestore(int& value) const {
        if (mKnown)
            value = mValue;
        return mKnown;
    }
    int value() const { return mValue; }

private:
    int mValue = kDefault;
    bool mKnown = false;
};

class COrvelleApp {
public:
    COrvelleApp() = default;
    virtual ~COrvelleApp();
    COrvelleApp(const COrvelleApp&) = delete;
    COrvelleApp& operator=(const COrvelleApp&) = delete;

    // Passes a host message to its handler; 0 for messages without one. Nothing is thrown back
    // into the host: a load that throws is undone and refused, an unload always finishes.
    int entryPoint(int message, void* packet) noexcept;

    virtual int OnInitApp(void* packet);
    virtual int OnUnloadApp(void* packet) noexcept;
    virtual int OnLoadDrawing(void* packet);
    virtual int OnUnloadDrawing(void* packet);
    virtual int OnInvokeSubroutine(void* packet);

    int savedSaveTime() const { return mSaveTime.value(); }
    bool isAlreadyLoaded() const { return mAlreadyLoaded; }
    bool isLoaded() const { return mMutex != nullptr; }

private:
    int dispatch(int message, void* packet);
    void registerApplication(void* module);

    SavedSaveTime mSaveTime;
    void* mMutex = nullptr;
    bool mAlreadyLoaded = false;
    void* mModule = nullptr;
};

// The module's one application object.
COrvelleApp& OrvelleApp();
