#include "core/HostCommandTable.h"

#include "core/CommandBodies.h"
#include "core/RegistryHandshake.h"
#include "core/ScoreAppContext.h"

#include <array>
#include <string_view>
#include <utility>

namespace {

using Body = void (*)();

constexpr Body kBodies[] = {
#define ORV_BODY_ROW(name, flags) &::name,
    ORV_HOST_COMMANDS(ORV_BODY_ROW)
#undef ORV_BODY_ROW
};
static_assert(std::size(kBodies) == kHostCommandCount);

// Slots that name rule nodes gone since they were filled are dropped before any
// command can read them.
void RecheckSlots() {
    if (ScoreAppContext* context = ScoreAppContext::get())
        context->recheckPathSlots();
}

// One entry point per command, all alike: each runs the body of its row.
template <std::size_t Row> void CommandEntry() {
    RecheckSlots();
    kBodies[Row]();
}

template <std::size_t... Rows>
constexpr std::array<DnRxFunctionPtr, sizeof...(Rows)> MakeEntries(std::index_sequence<Rows...>) {
    return {&CommandEntry<Rows>...};
}

constexpr std::array<DnRxFunctionPtr, kHostCommandCount> kEntries =
    MakeEntries(std::make_index_sequence<kHostCommandCount>());

constexpr struct {
    const char* name;
    int32_t flags;
} kRows[] = {
#define ORV_TABLE_ROW(name, flags) {#name, flags},
    ORV_HOST_COMMANDS(ORV_TABLE_ROW)
#undef ORV_TABLE_ROW
};

std::array<HostCommandEntry, kHostCommandCount> BuildTable() {
    std::array<HostCommandEntry, kHostCommandCount> table{};
    for (int i = 0; i < kHostCommandCount; ++i) {
        bool isShowScore = std::string_view(kRows[i].name) == "ShowScore";
        table[i] = {kCommandGroup,
                    kRows[i].name,
                    kRows[i].name,
                    kRows[i].flags,
                    isShowScore ? &ShowScoreEntry : kEntries[i],
                    nullptr,
                    -1};
    }
    return table;
}

const std::array<HostCommandEntry, kHostCommandCount> kTable = BuildTable();

} // namespace

const HostCommandEntry* HostCommandTable() {
    return kTable.data();
}

void ShowScoreEntry() {
    WriteHandshakeValue(kHandshakeCommand, "True");
    RecheckSlots();
    ShowScore();
}

void RegisterHostCommands(DnEdCommandStack* stack, void* resourceModule) {
    if (!stack)
        return;
    for (const HostCommandEntry& entry : kTable) {
        void* module = (entry.flags & kDnCmdSession) ? nullptr : resourceModule;
        stack->addCommand(entry.groupName, entry.globalName, entry.localName, entry.flags,
                          entry.function, entry.uiContext, entry.localNameId, module);
    }
}

void RemoveHostCommands(DnEdCommandStack* stack) {
    if (!stack)
        return;
    for (const HostCommandEntry& entry : kTable)
        stack->removeCmd(entry.groupName, entry.globalName);
}
