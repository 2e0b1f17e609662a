/*
 * Reads and edits profile files made of [section] headers and key=value lines. A file is parsed
 * into a Doc, whose Lines keep their stored text beside the parsed name and value. The reading
 * calls look names up there without regard to letter case and copy the answer into the caller's
 * buffer. The writing calls check their arguments first and pass an edit to modifyFile, which
 * locks, loads, edits and saves. Untouched lines are written back from their stored text, so
 * comments and spacing survive an edit.
 */
#include "platform/win/WinProfile.h"

#include "platform/win/Utf8.h"
#include "platform/win/WinInternal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

using dnwin::equalNoCase;
using dnwin::trimBlanks;

// A profile file bigger than this is not a settings file; it is refused, not parsed.
constexpr size_t kMaxFileBytes = 32u * 1024u * 1024u;
// Applies to files created here; a save does not force it, so an existing file keeps its mode.
constexpr unsigned kNewFileMode = 0644;

enum class LineKind { Blank, Comment, Header, Entry };

// `text` is what gets written, while name and value serve lookups only. To change an entry, build
// a new Line with parseLine so that they stay in step.
struct Line {
    std::string text; // as stored, without its line end
    LineKind kind = LineKind::Blank;
    std::string name;  // section name or key, trimmed
    std::string value; // trimmed
};

Line parseLine(std::string text) {
    Line line;
    // The trimmed copy has to be made before the original is moved into the line.
    std::string t = trimBlanks(text);
    line.text = std::move(text);
    if (t.empty()) {
        line.kind = LineKind::Blank;
    } else if (t[0] == ';' || t[0] == '#') {
        line.kind = LineKind::Comment;
    } else if (t[0] == '[') {
        line.kind = LineKind::Header;
        // What follows the first "]" is ignored, and without one the rest of the line is the name:
        // "[ Main ] x" and "[Main" both give "Main".
        size_t close = t.find(']');
        line.name =
            trimBlanks(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    } else {
        line.kind = LineKind::Entry;
        // The first "=" splits the line, so "a=b=c" has key "a" and value "b=c". A line without
        // "=" is a key with an empty value.
        size_t eq = t.find('=');
        if (eq == std::string::npos) {
            line.name = t;
        } else {
            line.name = trimBlanks(t.substr(0, eq));
            line.value = trimBlanks(t.substr(eq + 1));
        }
    }
    return line;
}

struct Doc {
    bool bom = false;
    bool crlf = false;
    std::vector<Line> lines;

    void parse(const std::string& data) {
        size_t pos = 0;
        // Data shorter than three bytes simply compares unequal. The mark is remembered so that
        // serialize can put it back, and skipped so that it does not become part of the first
        // line.
        if (data.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            bom = true;
            pos = 3;
        }
        while (pos < data.size()) {
            size_t end = data.find('\n', pos);
            std::string text =
                data.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            // A single CRLF line is enough to have the whole file written with CRLF.
            if (!text.empty() && text.back() == '\r') {
                text.pop_back();
                crlf = true;
            }
            // A stray NUL would split a line in the NUL-separated lists.
            text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
            lines.push_back(parseLine(std::move(text)));
            // The last line may lack a line end. A file that does end in one gets no extra empty
            // line, because the loop stops at the end of the data.
            if (end == std::string::npos)
                break;
            pos = end + 1;
        }
    }

    std::string serialize() const {
        std::string out = bom ? "\xEF\xBB\xBF" : "";
        const char* eol = crlf ? "\r\n" : "\n";
        for (const auto& l : lines) {
            out += l.text;
            out += eol;
        }
        return out;
    }

    // Index of the header of the first section of that name, or -1.
    long findSection(std::string_view name, size_t from = 0) const {
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].kind == LineKind::Header && equalNoCase(lines[i].name, name))
                return static_cast<long>(i);
        return -1;
    }
    // One past the last line of the section whose header is at `header`.
    size_t sectionEnd(long header) const {
        size_t i = static_cast<size_t>(header) + 1;
        while (i < lines.size() && lines[i].kind != LineKind::Header)
            ++i;
        return i;
    }
    // Where a new entry goes: after the last non-blank line of the section.
    size_t insertPoint(long header) const {
        size_t end = sectionEnd(header);
        // Keeps blank lines that separate sections below the new entry. With the header at 4,
        // entries at 5 and 6, a blank at 7 and the next header at 8, the result is 7. It does not
        // go above the line after the header.
        while (end > static_cast<size_t>(header) + 1 && lines[end - 1].kind == LineKind::Blank)
            --end;
        return end;
    }
    // Searches only the first section of that name. The pointer leads into `lines` and is valid
    // until the list changes.
    const Line* findEntry(std::string_view section, std::string_view key) const {
        long h = findSection(section);
        if (h < 0)
            return nullptr;
        for (size_t i = h + 1, end = sectionEnd(h); i < end; ++i)
            if (lines[i].kind == LineKind::Entry && equalNoCase(lines[i].name, key))
                return &lines[i];
        return nullptr;
    }
    long appendSection(std::string_view name) {
        // Going through parseLine fills in the kind and name, so findSection sees the new section
        // at once.
        lines.push_back(parseLine(std::string("[").append(name).append("]")));
        return static_cast<long>(lines.size() - 1);
    }
    void eraseSections(std::string_view name) {
        // After the erase, the line that followed the section sits at index h, so the search goes
        // on from h and not from h + 1.
        for (long h = findSection(name); h >= 0; h = findSection(name, h)) {
            size_t end = sectionEnd(h);
            lines.erase(lines.begin() + h, lines.begin() + static_cast<long>(end));
        }
    }
};

enum class Load { Ok, Missing, Failed };

// Failed comes with the last error set. Missing sets none here and leaves the Doc empty: the
// readers report it themselves, and modifyFile goes on with the empty Doc.
Load loadDoc(LPCSTR fileName, Doc& doc) {
    std::string data;
    switch (dnwin::readWholeFile(fileName, data, kMaxFileBytes)) {
    case dnwin::ReadResult::Ok:
        doc.parse(data);
        return Load::Ok;
    case dnwin::ReadResult::Missing:
        return Load::Missing;
    case dnwin::ReadResult::TooLarge:
        SetLastError(ERROR_INVALID_DATA);
        return Load::Failed;
    default:
        SetLastError(ERROR_CANTREAD);
        return Load::Failed;
    }
}

// Copies a NUL-separated list the way the profile calls do: when it does not fit, as much
// as fits in size - 2 bytes (at a character boundary), two NULs, and size - 2 returned.
DWORD copyList(const std::vector<std::string>& items, LPSTR buffer, DWORD size) {
    // Without a buffer the result is 0, not the size needed.
    if (buffer == nullptr || size == 0) {
        SetLastError(items.empty() ? ERROR_SUCCESS : ERROR_MORE_DATA);
        return 0;
    }
    std::string all;
    for (const auto& s : items) {
        all += s;
        all += '\0';
    }
    // The extra byte is the NUL that ends the list. Items "a" and "bc" take 5 bytes with their own
    // NULs, so a size of 6 fits and returns 5. A size of 5 keeps "a", NUL, "b", adds two NULs and
    // returns 3.
    if (all.size() + 1 <= size) {
        std::memcpy(buffer, all.data(), all.size());
        buffer[all.size()] = '\0';
        // An empty list gets two NULs when there is room, for readers that look for a double NUL.
        if (all.empty() && size > 1)
            buffer[1] = '\0';
        SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(all.size());
    }
    SetLastError(ERROR_MORE_DATA);
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    // The cut can fall short of size - 2 when a character would be split. The rest is zeroed, so
    // the returned size - 2 covers only written bytes: with size 10 and a cut at 7, three zero
    // bytes follow and the result is 8.
    size_t n = dnwin::utf8CutLength(all, size - 2);
    std::memcpy(buffer, all.data(), n);
    std::memset(buffer + n, 0, size - n);
    return size - 2;
}

std::vector<std::string> sectionNames(const Doc& doc) {
    std::vector<std::string> names;
    for (const auto& l : doc.lines) {
        if (l.kind != LineKind::Header)
            continue;
        bool seen = false;
        // A repeated section is listed once, in its first spelling: "Main" followed by "MAIN"
        // gives "Main".
        for (const auto& n : names)
            seen = seen || equalNoCase(n, l.name);
        if (!seen)
            names.push_back(l.name);
    }
    return names;
}

std::vector<std::string> sectionItems(const Doc& doc, const std::string& section, bool keysOnly) {
    std::vector<std::string> out;
    long h = doc.findSection(section);
    if (h < 0)
        return out;
    // Comments and blank lines are left out. Full items are the stored text trimmed only at its
    // ends, so "  a = 1 " is returned as "a = 1".
    for (size_t i = h + 1, end = doc.sectionEnd(h); i < end; ++i)
        if (doc.lines[i].kind == LineKind::Entry)
            out.push_back(keysOnly ? doc.lines[i].name : trimBlanks(doc.lines[i].text));
    return out;
}

// A line break or "]" in the name would make the written header read back as something else. An
// empty name is accepted.
bool validSection(LPCSTR s) {
    return s != nullptr && !dnwin::hasLineBreak(s) && std::strchr(s, ']') == nullptr;
}

// Refuses keys that would not read back as the same entry: "=" would move the split, and a leading
// ";", "#" or "[" would turn the line into a comment or header. The key must not be null, and an
// empty one passes.
bool validKey(LPCSTR k) {
    if (dnwin::hasLineBreak(k) || std::strchr(k, '=') != nullptr)
        return false;
    std::string t = trimBlanks(k);
    return t.empty() || (t[0] != ';' && t[0] != '#' && t[0] != '[');
}

void setKey(Doc& doc, const std::string& sec, const std::string& k, const std::string& v) {
    long h = doc.findSection(sec);
    if (h < 0)
        h = doc.appendSection(sec);
    for (size_t i = h + 1, end = doc.sectionEnd(h); i < end; ++i) {
        Line& l = doc.lines[i];
        if (l.kind == LineKind::Entry && equalNoCase(l.name, k)) {
            // An entry that already has the value is left alone, which keeps its spacing and lets
            // modifyFile skip the save. A bare key without "=" is rewritten even for an empty
            // value, so "a" becomes "a=". The key keeps the spelling found in the file, and only
            // the first match is changed.
            if (l.value != v || l.text.find('=') == std::string::npos)
                l = parseLine(l.name + "=" + v);
            return;
        }
    }
    doc.lines.insert(doc.lines.begin() + static_cast<long>(doc.insertPoint(h)),
                     parseLine(k + "=" + v));
}

void replaceSection(Doc& doc, const std::string& sec, const std::vector<Line>& body) {
    long h = doc.findSection(sec);
    if (h < 0) {
        h = doc.appendSection(sec);
    } else {
        // Later duplicates of the section go too, so it holds exactly these lines.
        size_t end = doc.sectionEnd(h);
        // Copied because the header line is erased below and then rebuilt with its original text.
        std::string header = doc.lines[h].text;
        doc.lines.erase(doc.lines.begin() + h + 1, doc.lines.begin() + static_cast<long>(end));
        // With the first section fully gone, eraseSections removes just the later duplicates. They
        // lie at or after h, so h is still the right place to put the header back.
        doc.lines.erase(doc.lines.begin() + h);
        doc.eraseSections(sec);
        doc.lines.insert(doc.lines.begin() + h, parseLine(header));
    }
    doc.lines.insert(doc.lines.begin() + h + 1, body.begin(), body.end());
}

// Runs `edit` on the file under its lock and saves the result atomically.
template <class Edit> BOOL modifyFile(LPCSTR fileName, bool createIfMissing, Edit edit) {
    try {
        // Held until the function returns, so loading, editing and saving form one step for others
        // that take this lock.
        dnwin::FileLock lock;
        DWORD err = lock.lockFile(fileName, createIfMissing, kNewFileMode);
        // Only the deleting edits pass createIfMissing as false, and for them a missing file is
        // already the wanted result.
        if (err == ERROR_FILE_NOT_FOUND && !createIfMissing) {
            SetLastError(ERROR_SUCCESS);
            return TRUE; // nothing to delete
        }
        if (err != ERROR_SUCCESS) {
            SetLastError(err);
            return FALSE;
        }
        Doc doc;
        if (loadDoc(fileName, doc) == Load::Failed)
            return FALSE;
        // Compared with the serialized form and not the raw bytes, so a mere difference in line
        // ends or a missing final one does not cause a save.
        std::string before = doc.serialize();
        edit(doc);
        std::string after = doc.serialize();
        if (after != before) {
            err = dnwin::writeFileAtomic(fileName, after, kNewFileMode);
            if (err != ERROR_SUCCESS) {
                SetLastError(err);
                return FALSE;
            }
        }
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}

} // namespace

DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                              DWORD size, LPCSTR fileName) {
    if (fileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    try {
        Doc doc;
        Load state = loadDoc(fileName, doc);
        // A null section asks for the section names, and a null key for the keys of one section.
        // Both come back as a NUL-separated list.
        if (section == nullptr || key == nullptr) {
            std::vector<std::string> items;
            if (state == Load::Ok)
                items = section == nullptr ? sectionNames(doc)
                                           : sectionItems(doc, trimBlanks(section), true);
            DWORD n = copyList(items, buffer, size);
            // Has to follow copyList, which sets the last error itself.
            if (state == Load::Missing)
                SetLastError(ERROR_FILE_NOT_FOUND);
            return n;
        }
        std::string value = defaultValue ? defaultValue : "";
        const Line* entry =
            state == Load::Ok ? doc.findEntry(trimBlanks(section), trimBlanks(key)) : nullptr;
        // An entry that is present wins even when its value is empty: "key=" gives an empty
        // string, not the default.
        if (entry)
            value = entry->value;
        bool cut = false;
        DWORD n = dnwin::copyText(value, buffer, size, &cut);
        SetLastError(state == Load::Missing ? ERROR_FILE_NOT_FOUND
                     : cut                  ? ERROR_MORE_DATA
                                            : ERROR_SUCCESS);
        return n;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        if (buffer && size)
            buffer[0] = '\0';
        return 0;
    }
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
    if (section == nullptr || key == nullptr || fileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return static_cast<UINT>(defaultValue);
    }
    try {
        Doc doc;
        if (loadDoc(fileName, doc) != Load::Ok)
            return static_cast<UINT>(defaultValue);
        const Line* entry = doc.findEntry(trimBlanks(section), trimBlanks(key));
        SetLastError(ERROR_SUCCESS);
        if (entry == nullptr)
            return static_cast<UINT>(defaultValue);
        // Reads an optional sign and the digits after it, and stops at the first other character:
        // "12ab" gives 12. An entry without leading digits, such as "abc", gives 0 and not the
        // default.
        const char* s = entry->value.c_str();
        bool negative = *s == '-';
        if (*s == '-' || *s == '+')
            ++s;
        unsigned long long v = 0;
        // Keeps the low 32 bits at each step, so long numbers wrap: 4294967297 gives 1.
        for (; *s >= '0' && *s <= '9'; ++s)
            v = (v * 10 + static_cast<unsigned>(*s - '0')) & 0xFFFFFFFFull;
        UINT r = static_cast<UINT>(v);
        // Negation in unsigned arithmetic: "-5" gives 4294967291, which reads as -5 when converted
        // to INT.
        return negative ? 0u - r : r;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return static_cast<UINT>(defaultValue);
    }
}

DWORD GetPrivateProfileSection(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName) {
    if (section == nullptr || fileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    try {
        Doc doc;
        Load state = loadDoc(fileName, doc);
        std::vector<std::string> items;
        // Asks for whole entries, so each item holds the key together with its value.
        if (state == Load::Ok)
            items = sectionItems(doc, trimBlanks(section), false);
        DWORD n = copyList(items, buffer, size);
        if (state == Load::Missing)
            SetLastError(ERROR_FILE_NOT_FOUND);
        return n;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}

DWORD GetPrivateProfileSectionNames(LPSTR buffer, DWORD size, LPCSTR fileName) {
    // The null section selects the list of section names.
    return GetPrivateProfileString(nullptr, nullptr, nullptr, buffer, size, fileName);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    // validSection also refuses a null section. A null key or value is allowed, because it asks
    // for a deletion.
    if (fileName == nullptr || !validSection(section) || (key && !validKey(key)) ||
        (value && dnwin::hasLineBreak(value))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string sec = trimBlanks(section);
    // Without a key, all sections of that name are removed, and a missing file is not created.
    if (key == nullptr)
        return modifyFile(fileName, false, [&](Doc& doc) { doc.eraseSections(sec); });
    std::string k = trimBlanks(key);
    if (value == nullptr) {
        return modifyFile(fileName, false, [&](Doc& doc) {
            long h = doc.findSection(sec);
            if (h < 0)
                return;
            // The section end is computed again on each turn, because an erase moves it. After an
            // erase, i already points at the next line and must not advance, so adjacent
            // duplicates of the key go too.
            for (size_t i = h + 1; i < doc.sectionEnd(h);) {
                if (doc.lines[i].kind == LineKind::Entry && equalNoCase(doc.lines[i].name, k))
                    doc.lines.erase(doc.lines.begin() + static_cast<long>(i));
                else
                    ++i;
            }
        });
    }
    std::string v = trimBlanks(value);
    return modifyFile(fileName, true, [&](Doc& doc) { setKey(doc, sec, k, v); });
}

BOOL WritePrivateProfileSection(LPCSTR section, LPCSTR lines, LPCSTR fileName) {
    if (fileName == nullptr || !validSection(section)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string sec = trimBlanks(section);
    if (lines == nullptr)
        return modifyFile(fileName, false, [&](Doc& doc) { doc.eraseSections(sec); });
    std::vector<Line> body;
    try {
        // The list is a run of NUL-terminated strings ended by an empty one, as in "a=1", "b=2",
        // "".
        for (const char* p = lines; *p; p += std::strlen(p) + 1) {
            Line l = parseLine(p);
            // A header or line break inside an item would start another section or line in the
            // file. The list is parsed before the file is locked, so a refused item changes
            // nothing.
            if (dnwin::hasLineBreak(p) || l.kind == LineKind::Header) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            // Blank items are dropped; comments are kept as given.
            if (l.kind != LineKind::Blank)
                body.push_back(std::move(l));
        }
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return modifyFile(fileName, true, [&](Doc& doc) { replaceSection(doc, sec, body); });
}

BOOL WritePrivateProfileEdits(const std::vector<ProfileEdit>& edits, LPCSTR fileName) {
    if (fileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Every edit is checked before the file is touched: one refused edit leaves it as it was.
    for (const ProfileEdit& e : edits) {
        // An edit that clears a section has its key and value ignored. An empty key is refused
        // here because validKey lets it through.
        bool ok = validSection(e.section.c_str()) &&
                  (e.clearSection ||
                   (!e.key.empty() && validKey(e.key.c_str()) && !dnwin::hasLineBreak(e.value)));
        if (!ok) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    // The edits share one lock and one save, and run in the order given: clearing a section and
    // then setting a key leaves just that key in it. Clearing keeps the header, and adds one if
    // the section was absent.
    return modifyFile(fileName, true, [&](Doc& doc) {
        for (const ProfileEdit& e : edits) {
            std::string sec = trimBlanks(e.section);
            if (e.clearSection)
                replaceSection(doc, sec, {});
            else
                setKey(doc, sec, trimBlanks(e.key), trimBlanks(e.value));
        }
    });
}
