#pragma once
// The base of every settings class: shared access to the settings file
// "Orvelle.ini" through the profile functions. Each save and each load opens the
// file afresh and closes it on every path; nothing stays open between them.
#include "core/HrString.h"
#include "platform/win/WinProfile.h"

#include <vector>

class ScoreStringArray;

// Case-insensitive comparison of two texts (ASCII letters folded); 0 when equal.
int CompareTextNoCase(const char* a, const char* b);

class OptionsBase {
public:
    OptionsBase() = default;
    virtual ~OptionsBase();

    virtual bool save();
    virtual void resetDefaults() {}
    virtual bool load();
    virtual void apply() {}

    bool isModified() const { return mModified; }

    // While set, a save adds its edits to the list instead of writing the file, so a
    // whole settings set is written at once (the caller writes the list).
    void setSharedEdits(std::vector<ProfileEdit>* edits) { mSharedEdits = edits; }
    // Writes the edits in one go; true when nothing was refused.
    static bool writeEdits(const std::vector<ProfileEdit>& edits);

    // A name or value the settings file can hold as a key or value.
    static bool isStorableKey(const HrString& key);
    static bool isStorableValue(const HrString& value);
    void markModified() { mModified = true; }

protected:
    OptionsBase(const OptionsBase&) = default;
    OptionsBase& operator=(const OptionsBase&) = default;

    bool openFile();
    // Ends a load, or a save: the save's edits are written in one go when every one
    // of them could be stored, else none is (the file stays as it was).
    void closeFile();
    bool hasSection(const HrString& name);
    bool selectSection(const HrString& name);
    bool writeString(const HrString& key, const HrString& value);
    bool readString(const HrString& key, HrString& value);
    bool readSectionLines(ScoreStringArray& lines);
    bool clearSection();
    bool writeInt(const HrString& key, int value);
    bool writeHex(const HrString& key, int value);
    bool writeDouble(const HrString& key, double value);
    bool readInt(const HrString& key, int& value);
    bool readHex(const HrString& key, int& value);
    bool readDouble(const HrString& key, double& value);
    void assignBase(const OptionsBase& other);

    bool mModified = false;
    bool mOpen = false;
    bool mWriting = false;
    HrString mSection;
    HrString mFilePath;

private:
    std::vector<ProfileEdit> mEdits;
    bool mEditRefused = false;
    std::vector<ProfileEdit>* mSharedEdits = nullptr;
};
