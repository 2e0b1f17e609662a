// Topology relations and their maps.
#include "rules/ScoreTopology.h"

#include <atomic>
#include <cmath>

#include "core/Log.h"
#include "core/RuleEnvironment.h"
#include "rules/ScoreRuleBase.h"
#include "rules/VkScoreRuleFiler.h"

namespace {

// Leading numbers of the records.
constexpr int32_t kRelationRecord = 0;
// The records nest: an object map (5) holds topo maps (4) and a key map (7) holds key topo maps
// (6), each with relations (0) inside. A reader takes only its own number, so changing one makes
// records already written unreadable.
constexpr int32_t kTopoMapRecord = 4;
constexpr int32_t kObjectMapRecord = 5;
constexpr int32_t kKeyTopoMapRecord = 6;
constexpr int32_t kKeyMapRecord = 7;

bool CanFile(VkScoreRuleFiler* filer) {
    return filer && IsKnownRecordVersion(filer->version());
}

// Keys of the two inner and outer map kinds on the stream.
bool WriteKey(VkScoreRuleFiler* filer, uint32_t key) {
    // Keys above 2147483647 go out as negative numbers and ReadKey() casts them back: 4294967295
    // is filed as -1.
    return filer->WriteInt(static_cast<int32_t>(key));
}
bool WriteKey(VkScoreRuleFiler* filer, const HrString& key) {
    return filer->WriteScoreString(key);
}
bool ReadKey(VkScoreRuleFiler* filer, uint32_t& key) {
    int32_t value = 0;
    if (!filer->ReadInt(value))
        return false;
    key = static_cast<uint32_t>(value);
    return true;
}
bool ReadKey(VkScoreRuleFiler* filer, HrString& key) {
    return filer->ReadScoreString(key);
}

// One writer and reader for the four map records: a leading kind, then
// "true, key, record" per entry, then "false, count".
template <class Map>
bool WriteMapRecord(VkScoreRuleFiler* filer, int32_t kind, const Map& entries) {
    // An empty map still gives a complete record: kind, false, 0. The values write records of
    // their own, which is how an outer map files its inner maps.
    if (!CanFile(filer) || !filer->WriteInt(kind))
        return false;
    for (const auto& [key, value] : entries) {
        if (!filer->WriteBool(true) || !WriteKey(filer, key) || !value->write(filer))
            return false;
    }
    return filer->WriteBool(false) && filer->WriteInt(static_cast<int32_t>(entries.size()));
}

// The old entries survive a wrong version or leading number, but once clearAll has run they are
// gone. A failure after that returns false with the entries read so far still in the map, owned by
// it.
template <class Value, class Map>
bool ReadMapRecord(VkScoreRuleFiler* filer, int32_t kind, Map& entries, void (*clearAll)(Map&)) {
    if (!CanFile(filer))
        return false;
    int32_t leading = -1;
    if (!filer->ReadInt(leading) || leading != kind)
        return false;
    clearAll(entries);
    int32_t read = 0;
    for (;;) {
        bool more = false;
        if (!filer->ReadBool(more))
            return false;
        if (!more)
            break;
        typename Map::key_type key{};
        if (!ReadKey(filer, key))
            return false;
        // The value belongs to this loop until it is in the map, so a failed read must delete it
        // here.
        auto* value = new Value();
        if (!value->read(filer)) {
            delete value;
            return false;
        }
        auto found = entries.find(key);
        // A repeated key keeps the later value, and the earlier one is deleted because the map
        // held its only owner.
        if (found != entries.end()) {
            delete found->second;
            found->second = value;
        } else {
            entries.emplace(key, value);
        }
        // Counts records, not distinct keys: two records under one key leave one entry but need a
        // closing count of 2.
        ++read;
    }
    int32_t count = -1;
    return filer->ReadInt(count) && count == read;
}

// The maps hold owning raw pointers, so clearing one without this loop would leak its values.
template <class Map> void DeleteAll(Map& entries) {
    for (auto& entry : entries)
        delete entry.second;
    entries.clear();
}

// Looks for a pair in either order, the order asked for first. A relation found the other way
// round is returned as stored, so its vector still runs from its own first point to its second,
// not in the order of the arguments.
template <class Outer, class A, class B>
ScoreTopoBase* FindIn(const Outer& outer, const A& a, const B& b) {
    auto first = outer.find(a);
    if (first != outer.end()) {
        auto second = first->second->entries().find(b);
        if (second != first->second->entries().end())
            return second->second;
    }
    first = outer.find(b);
    if (first != outer.end()) {
        auto second = first->second->entries().find(a);
        if (second != first->second->entries().end())
            return second->second;
    }
    return nullptr;
}

// Takes ownership of the relation only when it returns true; after false the caller still has to
// delete it. Only the order given is checked for a duplicate: with (a, b) present, (b, a) can
// still be added, and FindIn() then returns whichever matches the order asked for.
template <class Inner, class Outer, class Key>
bool AddTo(Outer& outer, const Key& a, const Key& b, ScoreTopoBase* relation) {
    if (!relation)
        return false;
    auto first = outer.find(a);
    if (first == outer.end()) {
        // The null check comes before this, so a refused relation does not leave an empty inner
        // map behind.
        first = outer.emplace(a, new Inner()).first;
    } else if (first->second->entries().count(b)) {
        return false;
    }
    first->second->entries().emplace(b, relation);
    return true;
}

} // namespace

// ---- direction code and box centre ----

DnGePoint3d extentsCentre(const DnDbExtents& extents) {
    const DnGePoint3d& lo = extents.minPoint();
    const DnGePoint3d& hi = extents.maxPoint();
    // Minimum above maximum marks a box without content, which gives a default point instead of a
    // midpoint.
    if (hi.x < lo.x)
        return DnGePoint3d();
    return DnGePoint3d((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
}

// ---- ToleranceVector ----

void ToleranceVector::setDifference(const DnGePoint3d& a, const DnGePoint3d& b) {
    // The difference is a minus b: x of 5 and 2 gives dx = 3, and swapping the points flips the
    // sign. Setting a difference also makes a removed vector active again.
    dx = a.x - b.x;
    dy = a.y - b.y;
    dz = a.z - b.z;
    mRemoved = false;
}

bool ToleranceVector::equals(const ToleranceVector& other) const {
    if (mRemoved != other.mRemoved)
        return false;
    // Each axis is compared on its own, not the distance: with a precision of 0.5, differences of
    // 0.5 on all three axes still match.
    const double p = CurrentMatchPrecision();
    // A difference of exactly p still counts as equal.
    // (a NaN difference is never equal)
    return std::fabs(dx - other.dx) <= p && std::fabs(dy - other.dy) <= p &&
           std::fabs(dz - other.dz) <= p;
}

// ---- ScoreTopoBase ----

namespace {

// One count for all relations together. It shows that some relation was edited, not which one.
std::atomic<uint64_t> gRelationEdits{0};

} // namespace

uint64_t TopologyRelationEdits() {
    return gRelationEdits.load(std::memory_order_acquire);
}

void ScoreTopoBase::edited() {
    gRelationEdits.fetch_add(1, std::memory_order_acq_rel);
}

// Keeps the points and the vector, so a removed relation can be made active again with false.
void ScoreTopoBase::setRemoved(bool removed) {
    mVector.setRemoved(removed);
    edited();
}

// The removed state comes along as well, since it is part of the vector.
void ScoreTopoBase::copy(const ScoreTopoBase& other) {
    edited();
    mDirectionCode = other.mDirectionCode;
    mVector = other.mVector;
    mFirst = other.mFirst;
    mSecond = other.mSecond;
}

// The order of the points matters: vector and direction code both describe first relative to
// second. The code is worked out from the new vector, so the vector has to be set before it.
void ScoreTopoBase::setFromPoints(const DnGePoint3d& first, const DnGePoint3d& second) {
    edited();
    mFirst = first;
    mSecond = second;
    mVector.setDifference(first, second);
    mDirectionCode = TopologyDirectionCode(mVector.dx, mVector.dy, mVector.dz);
}

// Works the vector out afresh from the stored points; a removed relation becomes active again
// through this.
const ToleranceVector& ScoreTopoBase::updateVector() {
    edited();
    mVector = ToleranceVector();
    mVector.setDifference(mFirst, mSecond);
    return mVector;
}

// The order of the values is the record format and must stay in step with read().
bool ScoreTopoBase::write(VkScoreRuleFiler* filer) const {
    return CanFile(filer) && filer->WriteInt(kRelationRecord) && filer->WriteDouble(mVector.dx) &&
           filer->WriteDouble(mVector.dy) && filer->WriteDouble(mVector.dz) &&
           filer->WriteBool(mVector.isRemoved()) && filer->WriteInt(mDirectionCode) &&
           filer->WriteDnGePoint3d(mFirst) && filer->WriteDnGePoint3d(mSecond);
}

bool ScoreTopoBase::read(VkScoreRuleFiler* filer) {
    if (!CanFile(filer))
        return false;
    int32_t kind = -1;
    // Everything is read into locals first, so a damaged or short record leaves the relation as it
    // was and counts no edit.
    ToleranceVector vector;
    bool removed = false;
    int32_t code = 0;
    DnGePoint3d first, second;
    if (!filer->ReadInt(kind) || kind != kRelationRecord || !filer->ReadDouble(vector.dx) ||
        !filer->ReadDouble(vector.dy) || !filer->ReadDouble(vector.dz) ||
        !filer->ReadBool(removed) || !filer->ReadInt(code) || !filer->ReadDnGePoint3d(first) ||
        !filer->ReadDnGePoint3d(second))
        return false;
    // a vector that is not a number would accept any pair: the record is damaged
    if (!std::isfinite(vector.dx) || !std::isfinite(vector.dy) || !std::isfinite(vector.dz))
        return false;
    vector.setRemoved(removed);
    edited();
    mVector = vector;
    mDirectionCode = code;
    mFirst = first;
    mSecond = second;
    return true;
}

// ---- inner maps ----

namespace {

// Picks the record number by key type: maps keyed by number file as 4, those keyed by name as 6.
template <class Key> constexpr int32_t kInnerRecord = kKeyTopoMapRecord;
template <> constexpr int32_t kInnerRecord<uint32_t> = kTopoMapRecord;

} // namespace

template <class Key> void RelationMap<Key>::clear() {
    DeleteAll(mEntries);
}

// A deep copy: each relation gets a twin, so the two maps can be changed and deleted
// independently. The caller owns the result.
template <class Key> RelationMap<Key>* RelationMap<Key>::clone() const {
    auto* copy = new RelationMap();
    for (const auto& [key, relation] : mEntries) {
        auto* twin = new ScoreTopoBase();
        twin->copy(*relation);
        copy->mEntries.emplace(key, twin);
    }
    return copy;
}

template <class Key> bool RelationMap<Key>::write(VkScoreRuleFiler* filer) const {
    return WriteMapRecord(filer, kInnerRecord<Key>, mEntries);
}

template <class Key> bool RelationMap<Key>::read(VkScoreRuleFiler* filer) {
    return ReadMapRecord<ScoreTopoBase>(filer, kInnerRecord<Key>, mEntries, &DeleteAll);
}

// The member templates are defined in this file, so other files can link only against the key
// types instantiated here. A new key type needs its own line.
template class RelationMap<uint32_t>;
template class RelationMap<HrString>;

namespace {

// One count for the maps of both kinds: no two states of any maps share a value.
uint64_t NextTopologyGeneration() {
    // Counts up before returning, so the first value given out is 1. The count is atomic, so two
    // threads cannot draw the same number.
    static std::atomic<uint64_t> generations{0};
    return ++generations;
}

} // namespace

// ---- ScoreTopologyMap ----

ScoreTopologyMap::~ScoreTopologyMap() {
    clear();
}

ScoreTopologyMap::ScoreTopologyMap() : mGeneration(NextTopologyGeneration()) {}

// Draws a fresh number instead of adding one to its own, so a number seen on one map cannot turn
// up on another.
void ScoreTopologyMap::changed() {
    mGeneration = NextTopologyGeneration();
}

void ScoreTopologyMap::clear() {
    DeleteAll(mEntries);
    changed();
}

void ScoreTopologyMap::copyFrom(const ScoreTopologyMap& other) {
    if (&other == this)
        return;
    clear();
    for (const auto& [key, inner] : other.mEntries)
        mEntries.emplace(key, inner->clone());
}

bool ScoreTopologyMap::write(VkScoreRuleFiler* filer) const {
    return WriteMapRecord(filer, kObjectMapRecord, mEntries);
}

bool ScoreTopologyMap::read(VkScoreRuleFiler* filer) {
    // Marked before reading, because a read that fails halfway may already have emptied the map.
    changed();
    return ReadMapRecord<TopoMap>(filer, kObjectMapRecord, mEntries, &DeleteAll);
}

bool ScoreTopologyMap::addRelation(uint32_t a, uint32_t b, ScoreTopoBase* relation) {
    // A refused relation leaves the map untouched, so its generation stays too.
    if (!AddTo<TopoMap>(mEntries, a, b, relation))
        return false;
    changed();
    return true;
}

ScoreTopoBase* ScoreTopologyMap::findRelation(uint32_t a, uint32_t b) const {
    return FindIn(mEntries, a, b);
}

// ---- ScoreKeyTopologyMap ----

ScoreKeyTopologyMap::~ScoreKeyTopologyMap() {
    clear();
}

uint64_t ScoreKeyTopologyMap::nextGeneration() {
    return NextTopologyGeneration();
}

void ScoreKeyTopologyMap::clear() {
    changed();
    DeleteAll(mEntries);
}

// The check for itself is needed: clear() would otherwise delete the entries about to be copied.
void ScoreKeyTopologyMap::copyFrom(const ScoreKeyTopologyMap& other) {
    if (&other == this)
        return;
    clear();
    for (const auto& [key, inner] : other.mEntries)
        mEntries.emplace(key, inner->clone());
    // clear() signalled the change before the new entries came in; this call signals it again for
    // the filled map.
    changed();
}

bool ScoreKeyTopologyMap::write(VkScoreRuleFiler* filer) const {
    // Logged before anything else, also when there is no filer.
    WriteLog("保存拓扑数据...", 1);
    return WriteMapRecord(filer, kKeyMapRecord, mEntries);
}

bool ScoreKeyTopologyMap::read(VkScoreRuleFiler* filer) {
    changed();
    return ReadMapRecord<KeyTopoMap>(filer, kKeyMapRecord, mEntries, &DeleteAll);
}

bool ScoreKeyTopologyMap::addRelation(const HrString& a, const HrString& b,
                                      ScoreTopoBase* relation) {
    // An empty name could never be found or removed again.
    if (a.isEmpty() || b.isEmpty())
        return false;
    // Unlike the map keyed by number, this signals a change even when the relation is then refused
    // as null or duplicate. The caller keeps ownership in that case.
    changed();
    return AddTo<KeyTopoMap>(mEntries, a, b, relation);
}

ScoreTopoBase* ScoreKeyTopologyMap::findRelation(const HrString& a, const HrString& b) const {
    if (a.isEmpty() || b.isEmpty())
        return nullptr;
    return FindIn(mEntries, a, b);
}

// Only flags the relation: the entry stays, so findRelation() still returns it and the pair in
// this order cannot be added again. The edit count of the relations moves, not the generation of
// the map.
void ScoreKeyTopologyMap::removeRelation(const HrString& a, const HrString& b) {
    if (ScoreTopoBase* relation = findRelation(a, b))
        relation->setRemoved(true);
}

// False both for a pair that is unknown and for one flagged as removed.
bool ScoreKeyTopologyMap::isRelationActive(const HrString& a, const HrString& b) const {
    const ScoreTopoBase* relation = findRelation(a, b);
    return relation && !relation->isRemoved();
}

namespace {

// Puts the value at `found` under `key`, where it replaces (and deletes) any value there.
template <class Map> void MoveTo(Map& map, typename Map::iterator found, const HrString& key) {
    // The pointer is taken out first, because erasing ends the life of the entry and its iterator.
    auto* moved = found->second;
    map.erase(found);
    auto [target, placed] = map.emplace(key, moved);
    if (!placed) {
        delete target->second;
        target->second = moved;
    }
}

// Calls change on every inner map, then drops the inner maps it left empty.
template <class Change>
void ChangeEachInner(std::map<HrString, KeyTopoMap*>& outer, Change change) {
    // The iterator moves on only when nothing was erased; erase() already returns the next entry,
    // and a further step would skip one.
    for (auto it = outer.begin(); it != outer.end();) {
        change(it->second->entries());
        if (it->second->entries().empty()) {
            delete it->second;
            it = outer.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace

// Drops every relation filed under this name as first. Relations that have it as second stay, so
// removing an item completely takes removeItemAsSecond() as well.
void ScoreKeyTopologyMap::removeItemAsFirst(const HrString& name) {
    if (name.isEmpty())
        return;
    changed();
    auto found = mEntries.find(name);
    if (found == mEntries.end())
        return;
    delete found->second;
    mEntries.erase(found);
}

// The name can sit in any inner map, so all of them are searched, and those left empty are
// dropped.
void ScoreKeyTopologyMap::removeItemAsSecond(const HrString& name) {
    if (name.isEmpty())
        return;
    changed();
    ChangeEachInner(mEntries, [&](std::map<HrString, ScoreTopoBase*>& inner) {
        auto found = inner.find(name);
        if (found != inner.end()) {
            delete found->second;
            inner.erase(found);
        }
    });
}

// Moves the whole inner map and does not merge: with A holding X and Y, and B holding Z, renaming
// A to B leaves B with X and Y, and the relation of B and Z is deleted.
void ScoreKeyTopologyMap::renameFirst(const HrString& oldName, const HrString& newName) {
    if (oldName.isEmpty() || newName.isEmpty() || oldName == newName)
        return;
    changed();
    auto found = mEntries.find(oldName);
    if (found != mEntries.end())
        MoveTo(mEntries, found, newName);
}

// Replaces within each inner map: where both names occur, the relation under the old name wins and
// the other is deleted. Renaming an item everywhere takes renameFirst() too.
void ScoreKeyTopologyMap::renameSecond(const HrString& oldName, const HrString& newName) {
    if (oldName.isEmpty() || newName.isEmpty() || oldName == newName)
        return;
    changed();
    ChangeEachInner(mEntries, [&](std::map<HrString, ScoreTopoBase*>& inner) {
        auto found = inner.find(oldName);
        if (found != inner.end())
            MoveTo(inner, found, newName);
    });
}

// ---- ScoreKeyTopologyIterator ----

ScoreKeyTopologyIterator::~ScoreKeyTopologyIterator() {
    mMap = nullptr;
    mValid = false;
}

void ScoreKeyTopologyIterator::settle() {
    // Skips inner maps without entries (only a rule file can bring one in).
    const auto& outer = mMap->entries();
    while (mOuter != outer.end() && mOuter->second->entries().empty())
        ++mOuter;
    mValid = mOuter != outer.end();
    // Set only when an outer entry is left; at the end there is no inner map to point into.
    if (mValid)
        mInner = mOuter->second->entries().begin();
}

// Keeps a pointer to the map without owning it, plus iterators into it. The map must outlive the
// walk, and erasing the current entry or inner map breaks it; start again after such a change.
void ScoreKeyTopologyIterator::start(const ScoreKeyTopologyMap* map) {
    mMap = map;
    mValid = false;
    if (!mMap)
        return;
    mOuter = mMap->entries().begin();
    settle();
}

bool ScoreKeyTopologyIterator::atEnd() const {
    return !mMap || !mValid;
}

// Goes through the current inner map first and then to the next outer entry: A with X and Y, then
// B with Z, gives A-X, A-Y, B-Z. At the end it does nothing.
void ScoreKeyTopologyIterator::next() {
    if (atEnd())
        return;
    if (++mInner != mOuter->second->entries().end())
        return;
    ++mOuter;
    settle();
}

// The end check comes first because the iterators do not point at an entry there; the caller gets
// an empty name.
HrString ScoreKeyTopologyIterator::firstName() const {
    return atEnd() ? HrString() : mOuter->first;
}

HrString ScoreKeyTopologyIterator::secondName() const {
    return atEnd() ? HrString() : mInner->first;
}

// Removed relations are not skipped by the walk, so a caller that wants only active ones has to
// ask here.
bool ScoreKeyTopologyIterator::isActive() const {
    return !atEnd() && mInner->second && !mInner->second->isRemoved();
}
