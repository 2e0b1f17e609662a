/*
 * Emulates registry keys and values on two text files, one per root. Nothing is cached: a call
 * turns its handle into a root and a path, loads and parses that root's whole file into a map, and
 * looks the folded path up there. Reads stop at that point, while changes go through modifyStore,
 * which holds a lock file across load, edit and write. The only state shared between calls in
 * memory is the set of live handles, guarded by a mutex. A handle holds a path and no pointer into
 * a map, so its key can vanish between calls and is looked up anew each time.
 */
#include "platform/win/WinRegistry.h"

#include "platform/win/Utf8.h"
#include "platform/win/WinInternal.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using dnwin::foldCase;

// The first line of a store file must equal this text exactly. Changing it makes parse refuse the
// files already written.
constexpr const char* kMagic = "DRAFTEON-KEYSTORE 1";
constexpr size_t kMaxStoreBytes = 64u * 1024u * 1024u;
// Counts raw bytes. Since encode can turn one byte into three characters, a value at this limit
// may take up to 3 MiB in the file.
constexpr size_t kMaxValueBytes = 1024u * 1024u;
constexpr size_t kMaxNameBytes = 16383;
constexpr size_t kMaxKeyPartBytes = 255;
constexpr size_t kMaxDepth = 512;

// Each root has its own store file and its own lock file, so a change under one does not wait for
// a change under the other.
enum class Root { CurrentUser, LocalMachine };

// The result is also the file's name inside the store folder. With another name, loadStore would
// find no file and report an empty store.
const char* rootFileName(Root r) {
    return r == Root::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

// An empty name means the key's unnamed value, which callers reach with a null or empty value
// name.
struct Value {
    std::string name;
    DWORD type = REG_NONE;
    // Raw bytes as the caller passed them, with no terminator added. For REG_DWORD it holds
    // exactly four bytes, lowest first, and dwordOf relies on that.
    std::string data;
};

struct Key {
    std::string path; // as first written
    // Kept in the order they were added. No two names in one key are equal when letter case is
    // ignored: RegSetValueEx replaces on a match and parse refuses a duplicate.
    std::vector<Value> values;
};

// Keyed by the folded path; "" is the root key, which always exists.
using Store = std::map<std::string, Key>;

// ---- encoding ---------------------------------------------------------------------------

bool mustEscape(unsigned char c) {
    // These bytes have a meaning in the file: blanks and control bytes part tokens and lines, "%"
    // starts an escape, "\" parts path pieces and "@" marks the unnamed value. Bytes from 0x80 up
    // pass unchanged, so UTF-8 text stays readable.
    return c <= 0x20 || c == 0x7F || c == '%' || c == '\\' || c == '/' || c == '@';
}

// Makes one token without blanks or line ends, so "a b" becomes "a%20b". An empty input gives an
// empty token.
std::string encode(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 4);
    for (unsigned char c : s) {
        if (mustEscape(c)) {
            out += '%';
            out += dnwin::hexDigit(c >> 4);
            out += dnwin::hexDigit(c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The strict reverse of encode. On false, `out` may hold the part decoded so far and must not be
// used.
bool decode(std::string_view s, std::string& out) {
    out.clear();
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        size_t run = i;
        // Plain bytes are copied in runs. The run ends at "%" or at a byte encode would have
        // escaped, and the check below tells the two apart.
        while (run < s.size() && s[run] != '%' && !mustEscape(static_cast<unsigned char>(s[run])))
            ++run;
        out.append(s.data() + i, run - i);
        i = run;
        if (i == s.size())
            break;
        // An escape needs two more characters after "%". In "%4" i is 0 and the size is 2, so 0 +
        // 2 >= 2 refuses it, while "%41" has size 3 and passes.
        if (s[i] != '%' || i + 2 >= s.size())
            return false; // a raw byte that must have been escaped, or a cut escape
        int hi = dnwin::hexValue(s[i + 1]), lo = dnwin::hexValue(s[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 3;
    }
    return true;
}

std::string typeName(DWORD type) {
    switch (type) {
    case REG_SZ:
        return "sz";
    case REG_EXPAND_SZ:
        return "expand_sz";
    case REG_BINARY:
        return "binary";
    case REG_MULTI_SZ:
        return "multi_sz";
    case REG_DWORD:
        return "dword";
    default:
        // Types without a word of their own keep their number, so type 11 is written as "t11" and
        // parseType reads it back.
        return std::string(1, 't').append(std::to_string(type));
    }
}

// `type` is set only when the result is true.
bool parseType(const std::string& s, DWORD& type) {
    static const std::pair<const char*, DWORD> names[] = {{"sz", REG_SZ},
                                                          {"expand_sz", REG_EXPAND_SZ},
                                                          {"binary", REG_BINARY},
                                                          {"multi_sz", REG_MULTI_SZ},
                                                          {"dword", REG_DWORD}};
    for (const auto& [n, t] : names)
        if (s == n) {
            type = t;
            return true;
        }
    // At most "t" and ten digits, enough for 4294967295. The bound also keeps the sum below from
    // overflowing 64 bits, so the range check after the loop can be trusted to see the real
    // number.
    if (s.size() < 2 || s.size() > 11 || s[0] != 't')
        return false;
    unsigned long long v = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + static_cast<unsigned>(s[i] - '0');
    }
    if (v > 0xFFFFFFFFull)
        return false;
    type = static_cast<DWORD>(v);
    return true;
}

// Lowest byte first, whatever the machine's own byte order: 258 becomes the bytes 2, 1, 0, 0.
std::string dwordData(DWORD v) {
    std::string d(4, '\0');
    for (int i = 0; i < 4; ++i)
        d[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return d;
}

// Needs at least four bytes in `d`. RegSetValueEx refuses a REG_DWORD of any other size and parse
// builds the data with dwordData, so stored values meet this.
DWORD dwordOf(const std::string& d) {
    DWORD v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<DWORD>(static_cast<unsigned char>(d[i])) << (8 * i);
    return v;
}

// ---- paths ------------------------------------------------------------------------------

// Splits a key path at "\" or "/", dropping empty parts. False for a part that is too long.
bool splitPath(std::string_view path, std::vector<std::string>& parts) {
    // Leading, trailing and doubled separators vanish: "\A//B\" gives "A" and "B". An empty path
    // gives no parts and so names the base key itself.
    parts.clear();
    std::string cur;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!cur.empty())
                parts.push_back(std::move(cur));
            // A moved-from string has an unspecified value, so it is cleared before the next part
            // is gathered.
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        parts.push_back(std::move(cur));
    // A path of too many parts is refused as well, which also bounds the recursion in ensureKey
    // for one such path.
    if (parts.size() > kMaxDepth)
        return false;
    for (const auto& p : parts)
        if (p.size() > kMaxKeyPartBytes)
            return false;
    return true;
}

// Writes "\" between parts whichever separator the caller used. An empty base, which is the root,
// adds no leading separator; the folded lookups depend on this single form.
std::string joinPath(const std::string& base, const std::vector<std::string>& parts) {
    std::string out = base;
    for (const auto& p : parts) {
        if (!out.empty())
            out += '\\';
        out += p;
    }
    return out;
}

// "A\B\C" gives "A\B", and "A" gives "", the root. That is where ensureKey's climb ends.
std::string parentOf(const std::string& path) {
    size_t cut = path.rfind('\\');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string lastPart(const std::string& path) {
    size_t cut = path.rfind('\\');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Adds the key and any missing ancestors; true when the key itself was new.
bool ensureKey(Store& store, const std::string& path) {
    // Looked up without regard to case, but stored as spelled. If "Software" exists, adding
    // "software\New" leaves the old key's spelling alone and gives the new key the path
    // "software\New".
    std::string folded = foldCase(path);
    if (store.count(folded))
        return false;
    // Ancestors go in first, so a stored key always has its whole chain of parents. childrenOf
    // needs that: it would not show a grandchild whose parent is absent.
    if (!path.empty())
        ensureKey(store, parentOf(path));
    store[folded].path = path;
    return true;
}

// Direct children only. The pointers lead into `store` and hold only while it lives and those keys
// are not erased.
std::vector<const Key*> childrenOf(const Store& store, const std::string& foldedPath) {
    std::vector<const Key*> out;
    // The trailing "\" keeps siblings out: for "a" the prefix "a\" matches "a\b" but not "ab".
    // Keys sharing a prefix lie next to each other in the map, so the scan can stop at the first
    // mismatch.
    std::string prefix = foldedPath.empty() ? "" : foldedPath + "\\";
    for (auto it = store.lower_bound(prefix); it != store.end(); ++it) {
        const std::string& k = it->first;
        if (k.compare(0, prefix.size(), prefix) != 0)
            break;
        // The size test drops the root key itself when the prefix is empty. The search for a
        // further "\" drops deeper keys, so under "a" the key "a\b" counts and "a\b\c" does not.
        if (k.size() > prefix.size() && k.find('\\', prefix.size()) == std::string::npos)
            out.push_back(&it->second);
    }
    // The map orders by folded path, where "\" sorts between characters; order by name.
    std::sort(out.begin(), out.end(), [](const Key* a, const Key* b) {
        return foldCase(lastPart(a->path)) < foldCase(lastPart(b->path));
    });
    return out;
}

// ---- store files ------------------------------------------------------------------------

std::string storeFolder() {
    // The explicit folder wins, then XDG_CONFIG_HOME if it is an absolute path, then .config under
    // HOME. With none of them the result is empty, which the callers report as
    // ERROR_PATH_NOT_FOUND.
    if (const char* dir = std::getenv("DRAFTEON_REGISTRY_DIR"); dir && *dir)
        return dir;
    std::string base;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
        base = x;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        return std::string();
    return base + "/drafteon/registry";
}

// Creates each level from the left: "/a/b" first yields an empty piece, which is skipped, then
// "/a", then "/a/b". New folders are open to their owner only.
DWORD makeFolders(const std::string& path) {
    std::string cur;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        cur = path.substr(0, next);
        if (!cur.empty() && ::mkdir(cur.c_str(), 0700) != 0 && errno != EEXIST)
            return dnwin::errnoToError(errno);
        pos = next + 1;
    }
    // mkdir reports EEXIST for a plain file too, so the final path is checked to be a folder.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return ERROR_PATH_NOT_FOUND;
    return ERROR_SUCCESS;
}

// The store's folder must be ours and closed to others: anyone who can write in it could put
// links or pipes in place of the store and its lock.
DWORD checkPrivate(const std::string& folder) {
    // lstat does not follow a link, so a link in the folder's place fails the S_ISDIR test below
    // even when it leads to a good folder.
    struct stat st;
    // A folder that does not exist yet is no error: for a reader it means an empty store, and
    // modifyStore has created it before asking.
    if (::lstat(folder.c_str(), &st) != 0)
        return errno == ENOENT ? ERROR_SUCCESS : dnwin::errnoToError(errno);
    // 022 are the write bits of group and others: mode 0755 passes, 0775 is refused.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 022) != 0)
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

// A key is a "K" line followed by its "V" lines, such as "K Software\Demo" and "V Size dword 10".
// The order comes from the map, so parents precede their children.
std::string serialize(const Store& store) {
    std::string out = std::string(kMagic) + "\n";
    for (const auto& [folded, key] : store) {
        // The root has no "K" line. Its folded path "" sorts first, so its values directly follow
        // the first line, where parse still has the root as current key.
        if (!folded.empty()) {
            out += "K ";
            bool first = true;
            std::vector<std::string> parts;
            splitPath(key.path, parts);
            for (const auto& p : parts) {
                if (!first)
                    out += '\\';
                out += encode(p);
                first = false;
            }
            out += '\n';
        }
        for (const auto& v : key.values) {
            out += "V ";
            // A bare "@" is the unnamed value. A value really named "@" is escaped to "%40", so
            // the two cannot be confused.
            out += v.name.empty() ? "@" : encode(v.name);
            out += ' ';
            out += typeName(v.type);
            out += ' ';
            out += v.type == REG_DWORD ? std::to_string(dwordOf(v.data)) : encode(v.data);
            out += '\n';
        }
    }
    out += "END\n";
    return out;
}

// Accepts only a complete, well-formed file. On false, `store` may be partly filled and must be
// dropped.
bool parse(const std::string& text, Store& store) {
    store.clear();
    store[""];
    std::vector<std::string_view> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            return false; // every record ends with a line end; a cut file fails here
        lines.push_back(std::string_view(text).substr(pos, end - pos));
        pos = end + 1;
    }
    if (lines.size() < 2 || lines.front() != kMagic || lines.back() != "END")
        return false;
    // Values before the first "K" line belong to the root. The pointer stays good while keys are
    // added, because std::map never moves its elements.
    Key* current = &store[""];
    // Holds only the keys that had their own "K" line. The store cannot tell this, since ensureKey
    // also adds ancestors: "K A\B" followed by "K A" is allowed, "K A" twice is not.
    std::set<std::string> listed;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        std::string_view l = lines[i];
        if (l.compare(0, 2, "K ") == 0) {
            std::vector<std::string> parts;
            std::string decoded;
            size_t start = 2;
            // The bound includes the end of the line, so a missing last part is seen as empty and
            // refused: both "K " and "K A\" fail.
            while (start <= l.size()) {
                size_t sep = l.find('\\', start);
                if (sep == std::string::npos)
                    sep = l.size();
                if (!decode(l.substr(start, sep - start), decoded) || decoded.empty() ||
                    decoded.size() > kMaxKeyPartBytes)
                    return false;
                parts.push_back(decoded);
                start = sep + 1;
            }
            if (parts.size() > kMaxDepth)
                return false;
            std::string path = joinPath("", parts);
            if (!listed.insert(foldCase(path)).second)
                return false; // the same key twice
            ensureKey(store, path);
            current = &store[foldCase(path)];
        } else if (l.compare(0, 2, "V ") == 0) {
            // Name and type hold no raw blank, so the first two blanks after "V " part the three
            // tokens. The data may be empty, as in "V @ sz " with its closing blank.
            size_t s1 = l.find(' ', 2);
            size_t s2 = s1 == std::string::npos ? s1 : l.find(' ', s1 + 1);
            if (s2 == std::string::npos)
                return false;
            Value v;
            std::string_view nameTok = l.substr(2, s1 - 2);
            if (nameTok != "@" && (!decode(nameTok, v.name) || v.name.empty()))
                return false;
            if (!parseType(std::string(l.substr(s1 + 1, s2 - s1 - 1)), v.type))
                return false;
            std::string dataTok(l.substr(s2 + 1));
            if (v.type == REG_DWORD) {
                // Ten digits at most, so strtoull cannot overflow and the check after it catches
                // values such as 4294967296.
                if (dataTok.empty() || dataTok.size() > 10 ||
                    dataTok.find_first_not_of("0123456789") != std::string::npos)
                    return false;
                unsigned long long n = std::strtoull(dataTok.c_str(), nullptr, 10);
                if (n > 0xFFFFFFFFull)
                    return false;
                v.data = dwordData(static_cast<DWORD>(n));
            } else if (!decode(dataTok, v.data) || v.data.size() > kMaxValueBytes) {
                return false;
            }
            for (const auto& other : current->values)
                if (dnwin::equalNoCase(other.name, v.name))
                    return false;
            current->values.push_back(std::move(v));
        } else {
            return false;
        }
    }
    return true;
}

// Takes no lock itself: modifyStore calls it with the lock held, the reading calls without one.
DWORD loadStore(Root root, Store& store) {
    std::string folder = storeFolder();
    if (folder.empty())
        return ERROR_PATH_NOT_FOUND;
    if (DWORD err = checkPrivate(folder); err != ERROR_SUCCESS)
        return err;
    std::string text;
    switch (dnwin::readWholeFile(folder + "/" + rootFileName(root), text, kMaxStoreBytes)) {
    // No file yet means an empty store that still has its root key, so opening a root works before
    // anything was written.
    case dnwin::ReadResult::Missing:
        store.clear();
        store[""];
        return ERROR_SUCCESS;
    case dnwin::ReadResult::Ok:
        return parse(text, store) ? ERROR_SUCCESS : ERROR_REGISTRY_CORRUPT;
    case dnwin::ReadResult::TooLarge:
        return ERROR_REGISTRY_CORRUPT;
    default:
        return ERROR_CANTREAD;
    }
}

// Runs `edit` on the store under the root's lock; writes the store back when the edit
// succeeds and changed something.
template <class Edit> DWORD modifyStore(Root root, Edit edit) {
    std::string folder = storeFolder();
    if (folder.empty())
        return ERROR_PATH_NOT_FOUND;
    if (DWORD err = makeFolders(folder); err != ERROR_SUCCESS)
        return err;
    if (DWORD err = checkPrivate(folder); err != ERROR_SUCCESS)
        return err;
    dnwin::FileLock lock;
    std::string base = folder + "/" + rootFileName(root);
    if (DWORD err = lock.lockSeparate(base + ".lock", 0600); err != ERROR_SUCCESS)
        return err;
    Store store;
    // Loading must come after locking. A store read earlier could lack another process's change,
    // and writing it back would undo that change.
    if (DWORD err = loadStore(root, store); err != ERROR_SUCCESS)
        return err;
    bool changed = false;
    DWORD err = edit(store, changed);
    if (err != ERROR_SUCCESS || !changed)
        return err;
    return dnwin::writeFileAtomic(base, serialize(store), 0600, true);
}

// ---- handles ----------------------------------------------------------------------------

struct KeyHandle {
    Root root;
    std::string path; // original spelling
    REGSAM access;
};

// Guards liveHandles(), which must be called only with this mutex held.
std::mutex gHandlesMutex;
std::set<KeyHandle*>& liveHandles() {
    static std::set<KeyHandle*> handles;
    return handles;
}

// A copy of what the handle says. It lets a call do its file work without the mutex, even if
// another thread closes the handle meanwhile.
struct Resolved {
    Root root = Root::CurrentUser;
    std::string path;
    REGSAM access = 0;
};

bool resolve(HKEY key, Resolved& out) {
    if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) {
        out.root = key == HKEY_CURRENT_USER ? Root::CurrentUser : Root::LocalMachine;
        out.path.clear();
        out.access = KEY_ALL_ACCESS;
        return true;
    }
    std::lock_guard<std::mutex> guard(gHandlesMutex);
    auto* h = reinterpret_cast<KeyHandle*>(key);
    // The pointer is looked up in the set before it is read, so an unknown or closed handle is
    // refused without touching its memory.
    if (!liveHandles().count(h))
        return false;
    out.root = h->root;
    out.path = h->path;
    out.access = h->access;
    return true;
}

// The caller owns the result and must pass it to RegCloseKey.
HKEY newHandle(Root root, const std::string& path, REGSAM access) {
    auto* h = new KeyHandle{root, path, access};
    std::lock_guard<std::mutex> guard(gHandlesMutex);
    liveHandles().insert(h);
    return reinterpret_cast<HKEY>(h);
}

// The key named by handle + sub-key; false when a part is too long.
bool target(const Resolved& r, LPCSTR subKey, std::string& path) {
    std::vector<std::string> parts;
    // A null or empty sub-key names the handle's own key. With "Software" open, "Demo/UI" gives
    // "Software\Demo\UI".
    if (!splitPath(subKey ? subKey : "", parts))
        return false;
    path = joinPath(r.path, parts);
    return true;
}

// Keeps an allocation failure from leaving the C-style calls as an exception, including one raised
// inside an edit.
template <class F> LSTATUS noThrow(F f) {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

} // namespace

// Never creates a key. The access mask is only stored in the new handle here; the value and
// enumeration calls test it later.
LSTATUS RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result) {
    return noThrow([&]() -> LSTATUS {
        if (result == nullptr)
            return ERROR_INVALID_PARAMETER;
        *result = nullptr;
        Resolved r;
        if (!resolve(key, r))
            return ERROR_INVALID_HANDLE;
        std::string path;
        if (!target(r, subKey, path))
            return ERROR_INVALID_PARAMETER;
        Store store;
        if (DWORD err = loadStore(r.root, store); err != ERROR_SUCCESS)
            return err;
        // Tested apart from the target, so the caller can tell a deleted base key from a sub-key
        // that does not exist.
        if (!store.count(foldCase(r.path)))
            return ERROR_KEY_DELETED;
        auto it = store.find(foldCase(path));
        if (it == store.end())
            return ERROR_FILE_NOT_FOUND;
        *result = newHandle(r.root, it->second.path, access);
        return ERROR_SUCCESS;
    });
}

LSTATUS RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access,
                       LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition) {
    return noThrow([&]() -> LSTATUS {
        if (result == nullptr)
            return ERROR_INVALID_PARAMETER;
        *result = nullptr;
        Resolved r;
        if (!resolve(key, r))
            return ERROR_INVALID_HANDLE;
        std::string path;
        if (!target(r, subKey, path))
            return ERROR_INVALID_PARAMETER;
        bool created = false;
        std::string spelled;
        DWORD err = modifyStore(r.root, [&](Store& store, bool& changed) -> DWORD {
            // Must precede ensureKey, which would otherwise bring a deleted base key back as a
            // missing ancestor.
            if (!store.count(foldCase(r.path)))
                return ERROR_KEY_DELETED;
            created = ensureKey(store, path);
            changed = created;
            // The key may already exist under another spelling; the handle takes the stored one.
            spelled = store[foldCase(path)].path;
            return ERROR_SUCCESS;
        });
        if (err != ERROR_SUCCESS)
            return err;
        *result = newHandle(r.root, spelled, access);
        if (disposition)
            *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    });
}

LSTATUS RegSetValueEx(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data,
                      DWORD byteCount) {
    return noThrow([&]() -> LSTATUS {
        Resolved r;
        if (!resolve(key, r))
            return ERROR_INVALID_HANDLE;
        if (!(r.access & KEY_SET_VALUE))
            return ERROR_ACCESS_DENIED;
        std::string name = valueName ? valueName : "";
        // Null data is fine with a count of 0 and stores an empty value. A REG_DWORD must be four
        // bytes because serialize reads exactly four.
        if ((data == nullptr && byteCount > 0) || byteCount > kMaxValueBytes ||
            name.size() > kMaxNameBytes || (type == REG_DWORD && byteCount != 4))
            return ERROR_INVALID_PARAMETER;
        std::string bytes(reinterpret_cast<const char*>(data), data ? byteCount : 0);
        return modifyStore(r.root, [&](Store& store, bool& changed) -> DWORD {
            auto it = store.find(foldCase(r.path));
            if (it == store.end())
                return ERROR_KEY_DELETED;
            for (auto& v : it->second.values) {
                // A match keeps the name as first spelled and its place in the list. When type and
                // bytes are the same, `changed` stays false and the file is not rewritten.
                if (dnwin::equalNoCase(v.name, name)) {
                    changed = v.type != type || v.data != bytes;
                    v.type = type;
                    v.data = bytes;
                    return ERROR_SUCCESS;
                }
            }
            it->second.values.push_back(Value{name, type, bytes});
            changed = true;
            return ERROR_SUCCESS;
        });
    });
}

// With null data and a byteCount, it reports the size needed and succeeds, so a caller can ask
// first and allocate then.
LSTATUS RegQueryValueEx(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data,
                        LPDWORD byteCount) {
    return noThrow([&]() -> LSTATUS {
        Resolved r;
        if (!resolve(key, r))
            return ERROR_INVALID_HANDLE;
        if (!(r.access & KEY_QUERY_VALUE))
            return ERROR_ACCESS_DENIED;
        if (data != nullptr && byteCount == nullptr)
            return ERROR_INVALID_PARAMETER;
        Store store;
        if (DWORD err = loadStore(r.root, store); err != ERROR_SUCCESS)
            return err;
        auto it = store.find(foldCase(r.path));
        if (it == store.end())
            return ERROR_KEY_DELETED;
        std::string name = valueName ? valueName : "";
        for (const auto& v : it->second.values) {
            if (!dnwin::equalNoCase(v.name, name))
                continue;
            if (type)
                *type = v.type;
            DWORD size = static_cast<DWORD>(v.data.size());
            // Nothing is copied in part. For a 4-byte value and room for 2, *byteCount becomes 4
            // and the data stays untouched, though the type has been given.
            if (data != nullptr && *byteCount < size) {
                *byteCount = size;
                return ERROR_MORE_DATA;
            }
            if (data != nullptr)
                std::memcpy(data, v.data.data(), size);
            if (byteCount)
                *byteCount = size;
            return ERROR_SUCCESS;
        }
        return ERROR_FILE_NOT_FOUND;
    });
}

// The index follows childrenOf's name order in a freshly loaded store, so keys added or deleted
// between two calls shift what an index means.
LSTATUS RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD, LPSTR keyClass,
                     LPDWORD classLength, LPFILETIME lastWriteTime) {
    return noThrow([&]() -> LSTATUS {
        Resolved r;
        if (!resolve(key, r))
            return ERROR_INVALID_HANDLE;
        if (!(r.access & KEY_ENUMERATE_SUB_KEYS))
            return ERROR_ACCESS_DENIED;
        if (name == nullptr || nameLength == nullptr)
            return ERROR_INVALID_PARAMETER;
        Store store;
        if (DWORD err = loadStore(r.root, store); err != ERROR_SUCCESS)
            return err;
        if (!store.count(foldCase(r.path)))
            return ERROR_KEY_DELETED;
        auto children = childrenOf(store, foldCase(r.path));
        if (index >= children.size())
            return ERROR_NO_MORE_ITEMS;
        std::string child = lastPart(children[index]->path);
        // nameLength counts the terminator on the way in but not on the way out: "Demo" needs 5
        // and returns 4. When the room is too small, it is left unchanged.
        if (child.size() + 1 > *nameLength)
            return ERROR_MORE_DATA;
        std::memcpy(name, child.c_str(), child.size() + 1);
        *nameLength = static_cast<DWORD>(child.size());
        if (keyClass && classLength && *classLength > 0)
            keyClass[0] = '\0';
        // The store keeps no class, and no write time either, so both are reported as empty or
        // zero.
        if (classLength)
            *classLength = 0;
        if (lastWriteTime)
            *lastWriteTime = FILETIME{0, 0};
        return ERROR_SUCCESS;
    });
}

LSTATUS RegQueryInfoKey(HKEY key, LPSTR keyClass, LPDWORD classLength, LPDWORD, LPDWORD subKeys,
                        LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                        LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                        LPDWORD securityDescriptorSize, LPFILETIME lastWriteTime) {
    return noThrow([&]() -> LSTATUS {
        Resolved r;
        if (!resolve(key, r))
            return ERROR_INVALID_HANDLE;
        if (!(r.access & KEY_QUERY_VALUE))
            return ERROR_ACCESS_DENIED;
        Store store;
        if (DWORD err = loadStore(r.root, store); err != ERROR_SUCCESS)
            return err;
        auto it = store.find(foldCase(r.path));
        if (it == store.end())
            return ERROR_KEY_DELETED;
        auto children = childrenOf(store, foldCase(r.path));
        DWORD maxChild = 0, maxName = 0, maxData = 0;
        for (const Key* c : children)
            maxChild = std::max<DWORD>(maxChild, static_cast<DWORD>(lastPart(c->path).size()));
        // Name lengths leave out the terminator, so a buffer for RegEnumKeyEx needs one byte more.
        // Data lengths are the stored bytes, with a terminator only if the writer included one.
        for (const auto& v : it->second.values) {
            maxName = std::max<DWORD>(maxName, static_cast<DWORD>(v.name.size()));
            maxData = std::max<DWORD>(maxData, static_cast<DWORD>(v.data.size()));
        }
        if (keyClass && classLength && *classLength > 0)
            keyClass[0] = '\0';
        if (classLength)
            *classLength = 0;
        if (subKeys)
            *subKeys = static_cast<DWORD>(children.size());
        if (maxSubKeyLength)
            *maxSubKeyLength = maxChild;
        if (maxClassLength)
            *maxClassLength = 0;
        if (values)
            *values = static_cast<DWORD>(it->second.values.size());
        if (maxValueNameLength)
            *maxValueNameLength = maxName;
        if (maxValueLength)
            *maxValueLength = maxData;
        if (securityDescriptorSize)
            *securityDescriptorSize = 0;
        if (lastWriteTime)
            *lastWriteTime = FILETIME{0, 0};
        return ERROR_SUCCESS;
    });
}

LSTATUS RegDeleteKey(HKEY key, LPCSTR subKey) {
    return noThrow([&]() -> LSTATUS {
        Resolved r;
        if (!resolve(key, r))
            return ERROR_INVALID_HANDLE;
        if (subKey == nullptr)
            return ERROR_INVALID_PARAMETER;
        // An empty sub-key names the handle's own key, which is then the one deleted unless it is
        // a root.
        std::string path;
        if (!target(r, subKey, path))
            return ERROR_INVALID_PARAMETER;
        if (path.empty())
            return ERROR_ACCESS_DENIED; // a root is never deleted
        return modifyStore(r.root, [&](Store& store, bool& changed) -> DWORD {
            auto it = store.find(foldCase(path));
            if (it == store.end())
                return ERROR_FILE_NOT_FOUND;
            // Only a key without children goes, together with its values. Erasing a parent alone
            // would leave keys without an ancestor, which ensureKey never allows.
            if (!childrenOf(store, it->first).empty())
                return ERROR_ACCESS_DENIED;
            store.erase(it);
            changed = true;
            return ERROR_SUCCESS;
        });
    });
}

LSTATUS RegDeleteValue(HKEY key, LPCSTR valueName) {
    return noThrow([&]() -> LSTATUS {
        Resolved r;
        if (!resolve(key, r))
            return ERROR_INVALID_HANDLE;
        if (!(r.access & KEY_SET_VALUE))
            return ERROR_ACCESS_DENIED;
        std::string name = valueName ? valueName : "";
        return modifyStore(r.root, [&](Store& store, bool& changed) -> DWORD {
            auto it = store.find(foldCase(r.path));
            if (it == store.end())
                return ERROR_KEY_DELETED;
            auto& vals = it->second.values;
            for (auto v = vals.begin(); v != vals.end(); ++v) {
                if (dnwin::equalNoCase(v->name, name)) {
                    // Erasing invalidates the iterator, so the loop must end here. Names are
                    // unique within a key, so no second match is left behind.
                    vals.erase(v);
                    changed = true;
                    return ERROR_SUCCESS;
                }
            }
            return ERROR_FILE_NOT_FOUND;
        });
    });
}

LSTATUS RegCloseKey(HKEY key) {
    // The two roots are fixed handles that were never allocated, so closing them does nothing and
    // they stay usable.
    if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE)
        return ERROR_SUCCESS;
    auto* h = reinterpret_cast<KeyHandle*>(key);
    {
        std::lock_guard<std::mutex> guard(gHandlesMutex);
        // Whoever removes the handle from the set is the one to delete it. A second close of the
        // same handle finds nothing and gets an error instead of freeing it twice.
        if (!liveHandles().erase(h))
            return ERROR_INVALID_HANDLE;
    }
    delete h;
    return ERROR_SUCCESS;
}
