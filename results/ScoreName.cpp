#include "results/ScoreName.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

struct ScoreName::Entry {
    std::atomic<uint32_t> refs{1};
    HrString text;
};

namespace {

std::string_view viewOf(const HrString& s) {
    return s.text() ? std::string_view(s.text(), std::size_t(s.length())) : std::string_view();
}

// Looking up and dropping the last reference happen under the lock; a copy adds a
// reference without it and a release that is not the last drops one without it, which is
// safe because a reference is held throughout.
struct NameTable {
    std::mutex lock;
    std::unordered_map<std::string_view, ScoreName::Entry*> entries;
};

NameTable& table() {
    // Never destroyed: names may be held by objects that outlive any static.
    static NameTable* t = new NameTable();
    return *t;
}

const HrString& emptyText() {
    static const HrString* empty = new HrString();
    return *empty;
}

} // namespace

ScoreName::ScoreName(const HrString& text) {
    const std::string_view key = viewOf(text);
    if (key.empty())
        return;
    NameTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    if (auto found = t.entries.find(key); found != t.entries.end()) {
        mEntry = found->second;
        mEntry->refs.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    auto entry = std::make_unique<Entry>();
    if (!entry->text.assign(key.data(), key.size()))
        return;
    t.entries.emplace(viewOf(entry->text), entry.get());
    mEntry = entry.release();
}

ScoreName::ScoreName(const ScoreName& other) : mEntry(other.mEntry) {
    if (mEntry)
        mEntry->refs.fetch_add(1, std::memory_order_relaxed);
}

ScoreName& ScoreName::operator=(const ScoreName& other) {
    if (mEntry != other.mEntry) {
        ScoreName held(other);
        std::swap(mEntry, held.mEntry);
    }
    return *this;
}

ScoreName& ScoreName::operator=(ScoreName&& other) noexcept {
    if (this != &other) {
        release();
        mEntry = other.mEntry;
        other.mEntry = nullptr;
    }
    return *this;
}

void ScoreName::release() {
    if (!mEntry)
        return;
    // Not the last reference: no one can drop the entry meanwhile.
    for (uint32_t refs = mEntry->refs.load(std::memory_order_relaxed); refs > 1;)
        if (mEntry->refs.compare_exchange_weak(refs, refs - 1, std::memory_order_acq_rel)) {
            mEntry = nullptr;
            return;
        }
    NameTable& t = table();
    {
        std::lock_guard<std::mutex> guard(t.lock);
        if (mEntry->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) {
            mEntry = nullptr;
            return;
        }
        t.entries.erase(viewOf(mEntry->text));
    }
    delete mEntry;
    mEntry = nullptr;
}

const HrString& ScoreName::text() const {
    return mEntry ? mEntry->text : emptyText();
}

int ScoreName::entryCount() {
    NameTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    return int(t.entries.size());
}
