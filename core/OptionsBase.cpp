/*
 * Reads and writes the settings file one section at a time through the profile calls. load() or
 * save() sets the mode and the path, selectSection() picks the section, and the read, write and
 * clear methods refuse to work without both. In writing mode changes gather in mEdits until
 * closeFile() passes them on as one batch, or drops them all if one was refused. The typed methods
 * convert to and from text and go through writeString and readString.
 */
#include "core/OptionsBase.h"

#include "core/Folders.h"
#include "core/ScoreStringArray.h"
#include "core/ScoreUtils.h"
#include "platform/win/windows.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr DWORD kValueSize = 4094; // a value keeps at most 4093 units
constexpr std::size_t kFirstListSize = 4096;
constexpr std::size_t kMaxListSize = 64u << 20; // a list that never fits is given up

// Calls read(buffer, size) with a growing buffer until the result fits; false when
// it never does or memory runs out.
template <class Read> bool ReadGrowing(std::vector<char>& buffer, Read read) {
    // Doubles from 4096 bytes to 64 MiB, at most 15 attempts.
    for (std::size_t size = kFirstListSize; size <= kMaxListSize; size *= 2) {
        try {
            buffer.assign(size, '\0');
        } catch (...) {
            return false;
        }
        // A successful call may leave the last error untouched, and a stale ERROR_MORE_DATA would
        // look like a buffer that is too small.
        SetLastError(ERROR_SUCCESS);
        // The three bytes held back stay zero, so a walk over the entries still meets an empty one
        // at the end.
        read(buffer.data(), static_cast<DWORD>(size - 3));
        DWORD error = GetLastError();
        // Other errors end the loop as well; a buffer left untouched is all zeros and reads as an
        // empty list.
        if (error != ERROR_MORE_DATA && error != ERROR_INSUFFICIENT_BUFFER)
            return true;
    }
    return false;
}

} // namespace

int CompareTextNoCase(const char* a, const char* b) {
    return HrString(a ? a : "").compareNoCase(HrString(b ? b : ""));
}

OptionsBase::~OptionsBase() {
    mOpen = false;
    mSection.clear();
    mFilePath.clear();
}

// Only enters writing mode; nothing reaches the file before closeFile(). Edits and a refusal left
// from an earlier round are forgotten.
bool OptionsBase::save() {
    if (mFilePath.isEmpty() && !openFile())
        return false;
    mWriting = true;
    mModified = true;
    mEdits.clear();
    mEditRefused = false;
    return true;
}

bool OptionsBase::writeEdits(const std::vector<ProfileEdit>& edits) {
    if (edits.empty())
        return true;
    HrString path = GetIniFilePath();
    return !path.isEmpty() && WritePrivateProfileEdits(edits, path.text()) != 0;
}

// Refuses keys that would not read back as themselves: "a=b" with value 1 would become the line
// a=b=1, which is key a with value b=1. Leading blanks are skipped first, so they cannot hide a
// ';', '#' or '['.
bool OptionsBase::isStorableKey(const HrString& key) {
    const char* text = key.text();
    if (!text || !*text)
        return false;
    while (*text == ' ' || *text == '\t')
        ++text;
    if (!*text || *text == ';' || *text == '#' || *text == '[')
        return false;
    return !std::strpbrk(text, "=\r\n") && isStorableValue(key);
}

// A line break would turn the rest of the value into a line of its own. Null passes, as
// writeString stores it as empty text.
bool OptionsBase::isStorableValue(const HrString& value) {
    return !value.text() || !std::strpbrk(value.text(), "\r\n");
}

// Enters reading mode without reading anything yet. While mWriting is false, writeString and
// clearSection change the file at once.
bool OptionsBase::load() {
    if (mFilePath.isEmpty() && !openFile())
        return false;
    mModified = false;
    mWriting = false;
    return true;
}

bool OptionsBase::openFile() {
    HrString path = GetIniFilePath();
    if (path.isEmpty())
        return false;
    // The file is made by the first save, in one write.
    mOpen = true;
    // No handle is held: mOpen only means that the path is known, and each profile call gets that
    // path.
    mFilePath = path;
    return true;
}

void OptionsBase::closeFile() {
    // One refused edit discards the whole batch, so the file never receives part of a save.
    if (mWriting && !mEditRefused) {
        // With mSharedEdits set, the edits go behind those already gathered there and the file is
        // not touched here.
        if (mSharedEdits)
            mSharedEdits->insert(mSharedEdits->end(), mEdits.begin(), mEdits.end());
        else
            writeEdits(mEdits);
    }
    mEdits.clear();
    mEditRefused = false;
    mOpen = false;
    mSection.clear();
    mFilePath.clear();
}

bool OptionsBase::hasSection(const HrString& name) {
    if (!mOpen)
        return false;
    // While writing, any name is accepted, since the section need not be in the file yet.
    if (mWriting)
        return true;
    if (name.isEmpty())
        return false;
    std::vector<char> buffer;
    const char* file = mFilePath.text();
    if (!ReadGrowing(buffer,
                     [file](char* b, DWORD n) { GetPrivateProfileSectionNames(b, n, file); }))
        return false;
    // The names stand one after another, each ended by a zero, with an empty one last: in
    // "Main\0Scan\0\0" entry moves 5 bytes twice and then stops.
    for (const char* entry = buffer.data(); *entry; entry += std::strlen(entry) + 1)
        if (CompareTextNoCase(entry, name.text()) == 0)
            return true;
    return false;
}

bool OptionsBase::selectSection(const HrString& name) {
    if (!mOpen)
        return false;
    if (hasSection(name)) {
        mSection = name;
        return true;
    }
    // Without this, later calls would act on the section selected before.
    mSection.clear();
    return false;
}

bool OptionsBase::writeString(const HrString& key, const HrString& value) {
    if (!mOpen || mSection.isEmpty() || key.isEmpty())
        return false;
    // The section name is checked too, as a ']' or line break in it would end its header early.
    if (!isStorableKey(key) || !isStorableValue(value) || !isStorableValue(mSection) ||
        std::strchr(mSection.text(), ']')) {
        mEditRefused = true;
        return false;
    }
    if (!mWriting)
        return WritePrivateProfileString(mSection.text(), key.text(),
                                         value.text() ? value.text() : "", mFilePath.text()) != 0;
    mEdits.push_back({mSection.text(), key.text(), value.text() ? value.text() : "", false});
    return true;
}

// value is both default and result: its text on entry comes back when the key is missing, and the
// method still returns true.
bool OptionsBase::readString(const HrString& key, HrString& value) {
    if (!mOpen || mSection.isEmpty() || key.isEmpty())
        return false;
    // room for 4093 units of the longest characters, then cut to 4093 units
    std::vector<char> buffer(3 * kValueSize + 2, '\0');
    DWORD n = GetPrivateProfileString(mSection.text(), key.text(), value.text() ? value.text() : "",
                                      buffer.data(), static_cast<DWORD>(buffer.size() - 1),
                                      mFilePath.text());
    // The limit is 4093 units and a non-ASCII character takes two, so 2046 of them fit and a
    // 2047th is dropped.
    value.assign(buffer.data(), HrString::fitBytes(buffer.data(), n, kValueSize - 1));
    return true;
}

bool OptionsBase::readSectionLines(ScoreStringArray& lines) {
    if (!mOpen || mSection.isEmpty())
        return false;
    // From here on the old lines are gone, even if reading then fails; a refused add leaves the
    // list partly filled.
    lines.removeAll();
    std::vector<char> buffer;
    const char* section = mSection.text();
    const char* file = mFilePath.text();
    if (!ReadGrowing(buffer, [section, file](char* b, DWORD n) {
            GetPrivateProfileSection(section, b, n, file);
        }))
        return false;
    for (const char* entry = buffer.data(); *entry; entry += std::strlen(entry) + 1)
        if (lines.add(HrString(entry)) < 0)
            return false;
    return true;
}

bool OptionsBase::clearSection() {
    if (!mOpen || mSection.isEmpty())
        return false;
    if (mWriting) {
        // The true flag marks the clearing of a whole section. It is queued in call order, ahead
        // of values written afterwards.
        mEdits.push_back({mSection.text(), "", "", true});
        return true;
    }
    // Two zeros form an empty list, which replaces the section's lines with none.
    static const char kNoLines[2] = {'\0', '\0'};
    return WritePrivateProfileSection(mSection.text(), kNoLines, mFilePath.text()) == 1;
}

bool OptionsBase::writeInt(const HrString& key, int value) {
    return writeString(key, HrString::fromInt(value));
}

bool OptionsBase::writeHex(const HrString& key, int value) {
    return writeString(key, HrString::fromHex(value));
}

bool OptionsBase::writeDouble(const HrString& key, double value) {
    // "%f" without the locale: the file always holds a point
    char text[512];
    // Gives 0.500000 for 0.5; the largest double needs 309 digits, a point, 6 decimals and perhaps
    // a sign, 317 characters in all.
    auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    if (r.ec != std::errc())
        return false;
    HrString s;
    s.assign(text, static_cast<std::size_t>(r.ptr - text));
    return writeString(key, s);
}

bool OptionsBase::readInt(const HrString& key, int& value) {
    // The current value serves as the default, so a missing key gives it back. A key with an empty
    // value returns false and leaves value alone; true means that text was found, not that it was
    // a number.
    HrString text = HrString::fromInt(value);
    if (!readString(key, text) || text.isEmpty())
        return false;
    text.toInt(value);
    return true;
}

bool OptionsBase::readHex(const HrString& key, int& value) {
    HrString text = HrString::fromHex(value);
    if (!readString(key, text) || text.isEmpty())
        return false;
    text.toHex(value);
    return true;
}

bool OptionsBase::readDouble(const HrString& key, double& value) {
    HrString text = HrString::fromDouble(value);
    if (!readString(key, text) || text.isEmpty())
        return false;
    ParseDouble(text, value);
    return true;
}

// Pending edits, the refusal and mSharedEdits are not copied, so what other has gathered is passed
// on by other alone.
void OptionsBase::assignBase(const OptionsBase& other) {
    mModified = other.mModified;
    mOpen = other.mOpen;
    mWriting = other.mWriting;
    mSection = other.mSection;
    mFilePath = other.mFilePath;
}
