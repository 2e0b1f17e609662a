/*
 * Runs a host command from its number by sending the command's name to the host main window. The
 * identity table is reduced while compiling to the rows that have an identifier, and one callback
 * is generated per row. At run time an identifier leads to its text entry, the entry's address
 * leads back to the identifier, and that picks the callback which sends the text. buildCommandMap
 * has to run before the first dispatch, since the constructor fills only the address map.
 */
#include "core/CommandEngine.h"

#include "core/ScoreAppContext.h"
#include "platform/host/dnMainWnd.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

struct CommandIdRow {
    CommandId id;
    const char* name;
};

constexpr int kCommandIdCount = 89;

// The command identities that carry an identifier, in table order.
constexpr std::array<CommandIdRow, kCommandIdCount> CollectIds() {
    std::array<CommandIdRow, kCommandIdCount> ids{};
    int count = 0;
    for (const CommandIdentity& row : kCommandIdentities) {
        if (row.id != kNoCommandId && count < kCommandIdCount)
            ids[count++] = {row.id, row.name};
    }
    return ids;
}

constexpr std::array<CommandIdRow, kCommandIdCount> kCommandIds = CollectIds();
// 89 host commands, less three without an identifier, plus three identifier-only rows make 89. A
// new row with an identifier must raise the constant too, or the build stops here; CollectIds
// alone would drop the surplus row.
static_assert(std::count_if(std::begin(kCommandIdentities), std::end(kCommandIdentities),
                            [](const CommandIdentity& row) { return row.id != kNoCommandId; }) ==
              kCommandIdCount);

// Sends the text of an identifier to the host main window as typed input.
int PostText(CommandId id) {
    ScoreAppContext* context = ScoreAppContext::get();
    HrString* entry = context ? context->commandEngine()->commandText(id) : nullptr;
    if (!entry)
        return 0;
    const char* text = entry->text() ? entry->text() : "";
    COPYDATASTRUCT data;
    data.dwData = 1;
    // The closing zero is counted, so the receiver gets a terminated string: "ShowScore " has 10
    // characters and goes out as 11 bytes.
    data.cbData = static_cast<DWORD>(entry->length() + 1);
    data.lpData = const_cast<char*>(text);
    HWND window = dqsw_dftnMainWnd();
    return static_cast<int>(SendMessage(window, WM_COPYDATA, reinterpret_cast<WPARAM>(window),
                                        reinterpret_cast<LPARAM>(&data)));
}

// One posting callback per identifier, all alike.
template <std::size_t Row> int PostCommandText() {
    return PostText(kCommandIds[Row].id);
}

// A PostCallback takes no arguments, so the row number has to be a template parameter. Slot i
// belongs to kCommandIds[i], which buildCommandMap relies on.
template <std::size_t... Rows>
constexpr std::array<CommandFuncEngine::PostCallback, sizeof...(Rows)>
MakeCallbacks(std::index_sequence<Rows...>) {
    return {&PostCommandText<Rows>...};
}

constexpr auto kCallbacks = MakeCallbacks(std::make_index_sequence<kCommandIdCount>());

} // namespace

CommandStringNameEngine::CommandStringNameEngine() {
    // Identifiers index the array directly, so each must lie below kTextCount. Numbers no row uses
    // keep a default entry, so a non-null result of entry() does not prove that a command exists.
    for (const CommandIdRow& row : kCommandIds)
        mTexts[row.id] = HrString(row.name) + HrString(" ");
    // 526 has a callback but no command: it keeps an empty (present) text.
    for (const CommandIdRow& row : kCommandIds) {
        if (!*row.name)
            mTexts[row.id] = "";
    }
}

CommandStringNameEngine::~CommandStringNameEngine() = default;

HrString* CommandStringNameEngine::entry(int id) {
    if (id < 0 || id >= kTextCount)
        return nullptr;
    return &mTexts[id];
}

CommandFuncEngine::CommandFuncEngine() {
    buildEntryIdMap();
}

CommandFuncEngine::~CommandFuncEngine() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mDispatchMap.clear();
}

void CommandFuncEngine::buildEntryIdMap() {
    // The keys are addresses inside mTexts, which stay valid because the engine cannot be copied.
    // Another string with the same text is not found.
    for (const CommandIdRow& row : kCommandIds)
        mEntryIds[mTexts.entry(row.id)] = row.id;
}

void CommandFuncEngine::buildCommandMap() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mDispatchMap.clear();
    for (int i = 0; i < kCommandIdCount; ++i)
        mDispatchMap[kCommandIds[i].id] = kCallbacks[i];
}

HrString* CommandFuncEngine::commandText(int id) {
    return mTexts.entry(id);
}

bool CommandFuncEngine::lookupId(const HrString* entry, int& id) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    auto found = mEntryIds.find(entry);
    if (found == mEntryIds.end())
        return false;
    id = found->second;
    return true;
}

void CommandFuncEngine::dispatch(const HrString* entry) {
    // Held across the synchronous send: a command the host runs inside it may
    // dispatch again on this thread.
    std::lock_guard<std::recursive_mutex> lock(mLock);
    int id = 0;
    // A failed lookup leaves id at 0, which no row uses, so the search below finds nothing and a
    // null or foreign entry is ignored.
    GetCommandIdByName(entry, id);
    auto found = mDispatchMap.find(id);
    if (found != mDispatchMap.end() && found->second)
        found->second();
}

int CommandFuncEngine::callbackCount() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return static_cast<int>(mDispatchMap.size());
}

CommandFuncEngine::PostCallback CommandFuncEngine::callbackOf(int id) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    auto found = mDispatchMap.find(id);
    return found == mDispatchMap.end() ? nullptr : found->second;
}

bool GetCommandIdByName(const HrString* entry, int& id) {
    if (!entry)
        return false;
    ScoreAppContext* context = ScoreAppContext::get();
    return context && context->commandEngine()->lookupId(entry, id);
}

void InvokeCommandById(CommandId id) {
    ScoreAppContext* context = ScoreAppContext::get();
    if (!context)
        return;
    CommandFuncEngine* engine = context->commandEngine();
    engine->dispatch(engine->commandText(id));
}

int CommandIdCount() {
    return kCommandIdCount;
}

CommandId CommandIdAt(int index) {
    return index >= 0 && index < kCommandIdCount ? kCommandIds[index].id : -1;
}

const char* CommandNameOfId(CommandId id) {
    for (const CommandIdRow& row : kCommandIds) {
        if (row.id == id)
            return row.name;
    }
    return nullptr;
}
