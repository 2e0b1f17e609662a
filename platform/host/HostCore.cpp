// The running host: services, the command loop and the reading of input.

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/host/HostInternal.h"
#include "platform/host/dned.h"
#include "platform/ui/DqModal.h"
#include "platform/win/Utf8.h"

namespace HostImpl {
namespace {

// Runs commands and feeds them their input. Posted text waits in a queue; runPending moves it into
// the typed buffer, splits off a command name and hands it to runCommand, which pushes a frame,
// calls the function and tells the editor reactors how it ended. The command's prompts come back
// through readInput, which answers from the command's own arguments, or else from the typed buffer
// and then from the window or the script. One State, made by init and freed by shutdown, is shared
// by all this. The host may be shut down during a call out, so code fetches state() again
// afterwards instead of trusting its old pointer.
std::unique_ptr<State> gState;

// Holds nothing itself: each look-up goes to the current State, so this one static object serves
// across a shutdown and a new init. The services it returns live only as long as that State.
class Registry : public DnRxServiceRegistry {
public:
    DnRxObject* at(const char* name) const override {
        State* s = state();
        if (!s || !name)
            return nullptr;
        auto it = s->services.find(name);
        return it == s->services.end() ? nullptr : it->second;
    }
};
Registry gRegistry;

class Editor : public DnEditor {
public:
    // A reactor is registered once, however often it is added, so it hears each event once. Only
    // the pointer is kept: the owner must remove the reactor before destroying it.
    void addReactor(DnEditorReactor* r) override {
        State* s = state();
        if (!s || !r)
            return;
        if (std::find(s->editorReactors.begin(), s->editorReactors.end(), r) ==
            s->editorReactors.end())
            s->editorReactors.push_back(r);
    }
    void removeReactor(DnEditorReactor* r) override {
        State* s = state();
        if (!s)
            return;
        std::erase(s->editorReactors, r);
    }
};

class CommandStack : public DnEdCommandStack {
public:
    bool addCommand(const char* group, const char* global, const char* local, int flags,
                    DnRxFunctionPtr function, void*, int, void* resourceModule) override {
        State* s = state();
        if (!s || !group || !global || !*global || !function)
            return false;
        std::string g = upper(global), l = upper(local && *local ? local : global);
        // Typed input is cut into tokens at blanks and line ends, so a name containing one could
        // not be typed.
        if (g.find_first_of(" \t\r\n") != std::string::npos ||
            l.find_first_of(" \t\r\n") != std::string::npos)
            return false;
        for (auto& c : s->commands) {
            // Global and local names share one space, since findCommand matches either. If group A
            // has a command with global name X and local name Y, group B can register neither X
            // nor Y in either role. Built-in names are refused to every group.
            bool clash = upper(c->global) == g || upper(c->local) == g || upper(c->global) == l ||
                         upper(c->local) == l;
            if (clash && (c->builtin || upper(c->group) != upper(group)))
                return false;
        }
        // Registering again in the same group replaces the command.
        std::erase_if(s->commands, [&](auto& c) {
            return !c->builtin && upper(c->group) == upper(group) && upper(c->global) == g;
        });
        // The entry is shared, so a command that is replaced or removed while it runs stays alive
        // until runCommand lets go of it.
        auto e = std::make_shared<CommandEntry>();
        e->group = group;
        e->global = global;
        e->local = local && *local ? local : global;
        e->flags = flags;
        e->function = function;
        // Session commands get no module, so runCommand pushes none for them.
        e->resourceModule = (flags & kDnCmdSession) ? nullptr : resourceModule;
        s->commands.push_back(e);
        return true;
    }
    bool removeCmd(const char* group, const char* global) override {
        State* s = state();
        if (!s || !group || !global)
            return false;
        // Asks for no memory: a plug-in's unload must be able to take its commands back.
        size_t n = std::erase_if(s->commands, [&](auto& c) {
            // sameName compares in place, where upper would build new strings. Built-in commands
            // are passed over even if the group name fits.
            return !c->builtin && sameName(c->group, group) && sameName(c->global, global);
        });
        return n > 0;
    }
    bool removeGroup(const char* group) override {
        State* s = state();
        if (!s || !group)
            return false;
        size_t n = std::erase_if(s->commands,
                                 [&](auto& c) { return !c->builtin && sameName(c->group, group); });
        return n > 0;
    }
    bool hasCommand(const char* name) const override {
        return name && findCommand(name) != nullptr;
    }
};

class DynamicLinker : public DnRxDynamicLinker {
public:
    bool unlockApplication(void* app) override {
        State* s = state();
        if (!s || !app)
            return false;
        s->unlockedApps.insert(app);
        return true;
    }
    bool registerAppMDIAware(void* app) override {
        State* s = state();
        if (!s || !app)
            return false;
        s->mdiAwareApps.insert(app);
        return true;
    }
    // Locked is the starting state: an application counts as locked until unlockApplication has
    // been called for it, and also when the host is not running.
    bool isApplicationLocked(void* app) const override {
        State* s = state();
        return !s || !s->unlockedApps.count(app);
    }
};

// Takes the next token (ended by a blank or a line end) or the rest of the line from the
// typed buffer. False when the buffer is used up.
bool takeTyped(State& s, bool wholeLine, std::string& out) {
    // Cuts one piece off the typed buffer and moves past the separator. With "ZOOM E\n" the first
    // token is "ZOOM" and the position becomes 5; the second is "E", which uses up the buffer. Two
    // blanks in a row give an empty token, which the command loop skips and a prompt takes as an
    // empty answer.
    if (s.typedPos >= s.typed.size())
        return false;
    size_t end =
        wholeLine ? s.typed.find('\n', s.typedPos) : s.typed.find_first_of(" \n", s.typedPos);
    if (end == std::string::npos)
        end = s.typed.size();
    out = s.typed.substr(s.typedPos, end - s.typedPos);
    // Lines that end in CR LF were cut at the LF, so the CR is still there.
    if (!out.empty() && out.back() == '\r')
        out.pop_back();
    s.typedPos = end < s.typed.size() ? end + 1 : end;
    // A used-up buffer is cleared at once, so that an exhausted buffer and an empty one look the
    // same to later checks.
    if (s.typedPos >= s.typed.size()) {
        s.typed.clear();
        s.typedPos = 0;
    }
    return true;
}

// One step of the command loop: runs the next typed command, or takes the next posted line, or
// asks the script for one. False when nothing more is to be read now.
bool takePending(State& s) {
    std::string token;
    if (takeTyped(s, false, token)) {
        token = trim(token);
        if (token.empty())
            return true;
        print(DnHost::word("Command: ") + token + "\n");
        runCommand(token, nullptr);
        return true;
    }
    {
        // The flag is cleared under the same lock that found the queue empty. A line posted from
        // then on sees it cleared and schedules a new run, so it cannot be left lying.
        std::lock_guard lock(s.postMutex);
        if (!s.posted.empty()) {
            s.typed = s.posted.front();
            s.typedPos = 0;
            s.posted.pop_front();
            return true;
        }
        s.runScheduled = false;
    }
    DnEdPrompt p;
    p.kind = DnEdPrompt::kCommand;
    p.text = DnHost::word("Command: ");
    DnEdInteraction* in = s.interaction ? s.interaction : &s.script;
    // The window's command line waits in its own event loop; only the script is read here.
    if (in != &s.script)
        return false;
    DnEdInput got = in->nextInput(p);
    // Asking for input may have let other code run, so the state is looked up anew before it is
    // written to.
    State* now = state();
    if (!now || got.kind != DnEdInput::kTextInput)
        return false;
    // The added line end closes the last token, and makes an empty script line a buffer of one
    // character, which the loop then reads as an empty command and skips.
    now->typed = got.text + "\n";
    now->typedPos = 0;
    return true;
}

// Queues one run on the application's event loop. The call does not run anything itself, so it can
// be made while a command is active. Does nothing without autoRun or an application object; the
// host's user then has to call runPending.
void scheduleRun() {
    State* s = state();
    QCoreApplication* app = QCoreApplication::instance();
    if (!s || !s->options.autoRun || !app)
        return;
    QMetaObject::invokeMethod(
        app,
        [] {
            State* st = state();
            if (!st)
                return;
            {
                // Cleared before the run, so that a line posted while it is under way can schedule
                // the next one.
                std::lock_guard lock(st->postMutex);
                st->runScheduled = false;
            }
            // Within a running command nothing is started here: the loop that runs the command
            // reads the queue when it ends.
            if (!st->running && st->frames.empty())
                DnHost::runPending();
            if (state() && state()->quit)
                QCoreApplication::quit();
        },
        Qt::QueuedConnection);
}

} // namespace

State* state() {
    return gState.get();
}

// Keeps two records: a total for failureCount, and a flag that runPending resets at its start and
// turns into its result.
void countFailure(State& s) noexcept {
    ++s.failures;
    s.failedSinceRun = true;
}

bool onMainThread() {
    State* s = state();
    return s && std::this_thread::get_id() == s->mainThread;
}

// Ignores case for the letters a to z only; other bytes must be equal. Asks for no memory, which
// removeCmd and removeGroup rely on.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        x = x >= 'a' && x <= 'z' ? char(x - 'a' + 'A') : x;
        y = y >= 'a' && y <= 'z' ? char(y - 'a' + 'A') : y;
        if (x != y)
            return false;
    }
    return true;
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

QString PathText(std::string_view bytes) {
    return QString::fromStdU16String(dnwin::bytesToUtf16(bytes));
}

std::string PathBytes(const QString& text) {
    return dnwin::utf16ToBytes(text.toStdU16String());
}

namespace {

// The transcript and the sink receive the fixed text, which does not depend on the interface
// language. Above 8 MiB the oldest text is dropped until 4 MiB remain, so the costly move of the
// rest happens only once in some 4 MiB of output.
void printFixed(const std::string& utf8) {
    State* s = state();
    if (!s)
        return;
    s->transcript += utf8;
    // Keep the transcript bounded in long sessions: tests read recent text only.
    if (s->transcript.size() > (8u << 20))
        s->transcript.erase(0, s->transcript.size() - (4u << 20));
    if (s->sink)
        s->sink(utf8);
}

// Only a real window gets the shown text. The script has nowhere to show it, and its output is in
// the transcript already.
void printShown(const std::string& utf8) {
    State* s = state();
    if (s && s->interaction && s->interaction != &s->script)
        s->interaction->print(utf8);
}

} // namespace

void print(const std::string& fixed, const std::string& shown) {
    printFixed(fixed);
    printShown(shown);
}

void print(const std::string& utf8) {
    print(utf8, utf8);
}

// Prints one message twice over: filled in as it stands for the transcript, and translated for the
// window. The English text is therefore also the key for the translation.
void say(const char* english, std::initializer_list<std::string> values) {
    print(DnHost::fill(english, values) + "\n", DnHost::word(english, values) + "\n");
}

void displayChanged() {
    State* s = state();
    if (s && s->displayListener)
        s->displayListener();
}

std::shared_ptr<CommandEntry> findCommand(std::string_view name) {
    State* s = state();
    if (!s)
        return nullptr;
    // The first match in order of registration wins. The caller gets a share in the entry, not a
    // pointer into the list, so the list may change while the command runs.
    for (auto& c : s->commands)
        if (sameName(c->global, name) || sameName(c->local, name))
            return c;
    return nullptr;
}

// The pointer leads into the vector of frames and holds only until a command starts or ends; fetch
// it again after anything that may run one.
Frame* innermostFrame() {
    State* s = state();
    return s && !s->frames.empty() ? &s->frames.back() : nullptr;
}

bool inDocumentCommand() {
    Frame* f = innermostFrame();
    return f && !f->session;
}

void forEachEditorReactor(const std::function<void(DnEditorReactor*)>& f) {
    State* s = state();
    if (!s)
        return;
    // A copy, as a reactor may remove itself or another; the usual few are copied without
    // asking for memory, so that the end of a command is always told.
    constexpr size_t kFew = 16;
    DnEditorReactor* few[kFew];
    std::vector<DnEditorReactor*> many;
    DnEditorReactor** copy = few;
    const size_t count = s->editorReactors.size();
    // Up to 16 reactors fit the local array; from the 17th on the vector is used, and copying may
    // then throw for want of memory.
    if (count <= kFew) {
        std::copy(s->editorReactors.begin(), s->editorReactors.end(), few);
    } else {
        many = s->editorReactors;
        copy = many.data();
    }
    for (size_t i = 0; i < count; ++i) {
        DnEditorReactor* r = copy[i];
        State* now = state();
        if (!now)
            return;
        // A reactor removed by an earlier one gets nothing more.
        if (std::find(now->editorReactors.begin(), now->editorReactors.end(), r) !=
            now->editorReactors.end())
            f(r);
    }
}

void forEachDocReactor(const std::function<void(DnApDocManagerReactor*)>& f) {
    State* s = state();
    if (!s)
        return;
    // Reactors may add or remove others while being told, so the loop goes over a copy and checks
    // each one against the live list before calling it.
    std::vector<DnApDocManagerReactor*> copy = s->docReactors;
    for (DnApDocManagerReactor* r : copy) {
        State* now = state();
        if (!now)
            return;
        if (std::find(now->docReactors.begin(), now->docReactors.end(), r) !=
            now->docReactors.end())
            f(r);
    }
}

namespace {

// Says that the command failed with an exception, without letting another one out.
void sayThrew(const std::string& name) noexcept {
    try {
        say("Command \"%1\" failed with an exception.", {name});
    } catch (...) {
    }
}

// The failure of a command that never got a frame.
bool refuse(State* s, const char* english, const std::string& name) noexcept {
    try {
        say(english, {name});
    } catch (...) {
    }
    // No frame was pushed and no reactor told, so the end of runCommand is not reached and the
    // failure has to be counted here.
    countFailure(*s);
    return false;
}

} // namespace

// Nothing a command, its plug-in or a reactor throws leaves here: from the look-up of the name
// to the document work after it, a throw fails the command, the frame it pushed goes, and every
// reactor that heard of its start hears of its end.
bool runCommand(const std::string& name, const std::vector<std::string>* args) {
    State* s = state();
    if (!s)
        return false;
    std::shared_ptr<CommandEntry> cmd = findCommand(name);
    if (!cmd)
        return refuse(s, "Unknown command \"%1\".", name);
    // Bounds commands that run each other without end: with 31 frames one more may start, with 32
    // it is refused.
    if (s->frames.size() >= 32)
        return refuse(s, "Command \"%1\" refused: commands nested too deep.", name);
    // The frame and the name each reactor is told are made before the frame is pushed.
    Frame f;
    std::string cmdName;
    try {
        f.name = cmd->global;
        cmdName = cmd->global;
        if (args) {
            f.hasArgs = true;
            f.args = *args;
        }
        // Makes room while a failure can still be refused cleanly; the push below then needs no
        // new memory for the vector.
        s->frames.reserve(s->frames.size() + 1);
    } catch (...) {
        return refuse(s, "Command \"%1\" failed with an exception.", name);
    }
    f.session = (cmd->flags & kDnCmdSession) != 0;
    // The count of failures reported so far. Any change by the end of the command means that one
    // was reported while it ran.
    f.failsReportedAtStart = s->failsReported.load();
    s->frames.push_back(std::move(f));

    // A command that runs in a document holds that document's write lock.
    Document* locked = nullptr;
    DnApDocManager* dm = dnDocManagerPtr();
    bool pushed = false;
    bool ok = true;
    try {
        forEachEditorReactor([&](DnEditorReactor* r) { r->commandWillStart(cmdName.c_str()); });
        // Taken after the reactors were told, so it is the document current at that moment that
        // gets locked. What was locked is remembered, since the current document may be another
        // one by the end.
        if (!s->frames.back().session && s->current && dm && dm->lockDocument(s->current, kDnWrite))
            locked = s->current;
        pushed = cmd->resourceModule && dm && dm->pushResourceHandle(cmd->resourceModule);
        if (cmd->builtin)
            ok = cmd->builtin();
        else
            cmd->function();
    } catch (...) {
        // A plug-in's exception must not unwind through the host.
        ok = false;
        sayThrew(cmdName);
    }

    s = state();
    if (!s)
        return false;
    // Undone in the reverse order of the set-up, and only what was really done.
    if (pushed && dm)
        dm->popResourceHandle();
    if (locked && dm) {
        // The command may have closed the document it started in, so the pointer is looked for
        // among the open ones before it is used.
        for (auto& d : s->documents)
            if (d.get() == locked)
                dm->unlockDocument(locked);
    }
    // The frame goes before the reactors are told, so while they hear of the end this command no
    // longer counts as active.
    Frame done = std::move(s->frames.back());
    s->frames.pop_back();
    s->lastCancelled = ok && done.cancelled;
    bool result = ok;
    // Each reactor is told on its own: one that throws does not keep the others from hearing.
    struct Telling {
        void (DnEditorReactor::*heard)(const char*);
        const std::string& name;
        bool& result;
    };
    // Takes the reactor method to call, so the three ways to end share one loop. An exception from
    // a reactor turns the result to false but does not change which ending the remaining reactors
    // hear.
    const auto tell = [&](void (DnEditorReactor::*heard)(const char*)) {
        Telling telling{heard, cmdName, result};
        // One pointer: the call is held without asking for memory.
        forEachEditorReactor([t = &telling](DnEditorReactor* r) {
            try {
                (r->*(t->heard))(t->name.c_str());
            } catch (...) {
                t->result = false;
                sayThrew(t->name);
            }
        });
    };
    if (!ok) {
        tell(&DnEditorReactor::commandFailed);
    } else if (done.cancelled) {
        tell(&DnEditorReactor::commandCancelled);
        // Running out of script is a script that does not fit its commands.
        if (done.exhausted && !done.hasArgs)
            result = false;
    } else {
        tell(&DnEditorReactor::commandEnded);
    }
    s = state();
    if (!s)
        return false;
    // It ran to its end, but did not do what it had to.
    if (s->failsReported.load() != done.failsReportedAtStart)
        result = false;
    if (!result)
        countFailure(*s);
    // Only the outermost command gets here with no frames left. CLOSE depends on it: its document
    // must not go while a command further out may still be using it.
    if (s->frames.empty()) {
        // Document work asked for by commands that ran in a document.
        while (!s->deferred.empty()) {
            std::vector<std::function<void()>> work;
            // Swapped out before it runs, because the work may ask for more; the outer loop then
            // picks that up.
            work.swap(s->deferred);
            for (auto& w : work) {
                try {
                    w();
                } catch (...) {
                    sayThrew(cmdName);
                    s = state();
                    if (!s)
                        return false;
                    // Counts a command once: if the result is false already, its failure has been
                    // counted above or by earlier work.
                    if (result)
                        countFailure(*s);
                    result = false;
                }
            }
            s = state();
            if (!s)
                return result;
        }
    }
    return result;
}

// Gets the answer to one prompt and echoes it after the prompt. False means no answer, and
// out.kind then tells a cancel from a call that could not be served, such as one from another
// thread.
bool readInput(DnEdPrompt::Kind kind, const std::string& prompt, DnEdInput& out) {
    State* s = state();
    out = DnEdInput{};
    // Prompts belong to the command loop on the main thread.
    if (!s || !onMainThread())
        return false;
    Frame* f = innermostFrame();
    if (f && f->hasArgs) {
        // Each argument answers one prompt. A command given two arguments that asks a third time
        // is cancelled, and does not go on to read the user's typed input.
        if (f->argPos >= f->args.size()) {
            f->cancelled = true;
            out.kind = DnEdInput::kCancel;
            return false;
        }
        out.kind = DnEdInput::kTextInput;
        out.text = f->args[f->argPos++];
        auto echo = s->vars.find("CMDECHO");
        // The echo of arguments is on unless CMDECHO exists and is 0.
        if (echo == s->vars.end() || echo->second.resval.rint != 0)
            print(prompt + out.text + "\n");
        return true;
    }
    // A line prompt takes the rest of the line, blanks included; other prompts take one token.
    // With "0,0 5,5" typed, a point prompt gets "0,0" and leaves "5,5" for the next one.
    bool whole = kind == DnEdPrompt::kLine;
    if (takeTyped(*s, whole, out.text)) {
        out.kind = DnEdInput::kTextInput;
    } else {
        DnEdPrompt p;
        p.kind = kind;
        p.text = prompt;
        DnEdInteraction* in = s->interaction ? s->interaction : &s->script;
        DnEdInput got = in->nextInput(p);
        s = state();
        if (!s)
            return false;
        if (got.kind == DnEdInput::kTextInput) {
            // A line answers one prompt per token, like the command line.
            s->typed = got.text + "\n";
            s->typedPos = 0;
            takeTyped(*s, whole, out.text);
            out.kind = DnEdInput::kTextInput;
        } else {
            out = got;
        }
    }
    // Typing ^C as an answer cancels just as the cancel key of a window would.
    if (out.kind == DnEdInput::kTextInput && trim(out.text) == "^C")
        out.kind = DnEdInput::kCancel;
    if (out.kind == DnEdInput::kCancel) {
        // Looked up again, as the frame found at the start may have moved if other commands ran
        // during the wait. Once set, exhausted stays set for the rest of the command.
        if (Frame* fr = innermostFrame()) {
            fr->cancelled = true;
            fr->exhausted = fr->exhausted || out.endOfInput;
        }
        print(prompt + DnHost::word("*Cancel*") + "\n");
        return false;
    }
    if (out.kind == DnEdInput::kPointInput)
        print(prompt + formatPoint(&out.point.x) + "\n");
    else
        print(prompt + out.text + "\n");
    return true;
}

DnEdInput ScriptInteraction::nextInput(const DnEdPrompt&) {
    DnEdInput in;
    // Lines starting with @ are answers for modal dialogs and are handed on until an ordinary line
    // turns up. A blank line is ordinary: it is the script's way to press Enter.
    while (!lines.empty()) {
        std::string line = lines.front();
        lines.pop_front();
        std::string t = trim(line);
        if (!t.empty() && t[0] == '@') {
            QString error;
            if (!DqModal::answerFromScriptLine(PathText(t), &error))
                HostImpl::print("Bad answer line \"" + t + "\": " + error.toStdString() + "\n");
            continue;
        }
        in.kind = DnEdInput::kTextInput;
        in.text = line;
        return in;
    }
    in.kind = DnEdInput::kCancel;
    // Tells a script that ran dry from a user's cancel; runCommand counts the first as a failure.
    in.endOfInput = true;
    return in;
}

void ScriptInteraction::print(const std::string&) {}

// Called when a dialog needs an answer. Takes @ lines from the front until one has added an
// answer, and stops at the first other line, which belongs to a later prompt. A malformed line is
// reported and used up, and the next one is tried.
bool ScriptInteraction::pullModalAnswers() {
    int before = DqModal::pendingAnswers();
    while (!lines.empty()) {
        std::string t = trim(lines.front());
        if (t.empty() || t[0] != '@')
            break;
        lines.pop_front();
        QString error;
        if (!DqModal::answerFromScriptLine(PathText(t), &error))
            HostImpl::print("Bad answer line \"" + t + "\": " + error.toStdString() + "\n");
        if (DqModal::pendingAnswers() > before)
            return true;
    }
    return DqModal::pendingAnswers() > before;
}

} // namespace HostImpl

using namespace HostImpl;

DnRxServiceRegistry* dnrxSysRegistry() {
    return state() ? &gRegistry : nullptr;
}

namespace DnHost {

bool init(const DnHostOptions& options) {
    if (gState)
        return false;
    gState = std::make_unique<State>();
    State& s = *gState;
    s.options = options;
    s.profile = profileAtStart(options);
    s.mainThread = std::this_thread::get_id();
    auto add = [&](const char* name, std::unique_ptr<DnRxObject> o) {
        // The map holds plain pointers for look-up; ownedServices keeps the objects alive.
        s.services[name] = o.get();
        s.ownedServices.push_back(std::move(o));
    };
    add(DNED_EDITOR_OBJ, std::make_unique<Editor>());
    add(DNED_COMMAND_STACK, std::make_unique<CommandStack>());
    add(DNRX_DYNAMIC_LINKER, std::make_unique<DynamicLinker>());
    initVariables(s);
    registerBuiltins(s);
    // Tried before the dialog hooks below are installed, so a failed start only has to drop the
    // state.
    if (options.listen && !startSocket()) {
        gState.reset();
        return false;
    }
    DqModal::setHeadless(options.headless);
    // The fixed text of dialogs goes to the transcript and the translated text to the window, the
    // same split that print makes.
    DqModal::setTranscript([](const QString& line) { printFixed(PathBytes(line) + "\n"); });
    DqModal::setShownTranscript(
        [](const char* english) { return QString::fromStdString(DnHost::word(english)); },
        [](const QString& line) { printShown(PathBytes(line) + "\n"); });
    DqModal::setInterfaceLocale(QString::fromStdString(options.locale));
    DqModal::setAnswerSource([] {
        State* st = state();
        // Script lines may answer dialogs only while no interaction is set; with a window the user
        // answers them.
        return st && !st->interaction && st->script.pullModalAnswers();
    });
    return true;
}

void shutdown() {
    State* s = state();
    if (!s)
        return;
    // Plug-ins go first, while documents and services still exist for their unload.
    std::vector<std::string> paths;
    // Copied first, since unloading changes the list, and in reverse, so that a plug-in goes
    // before those loaded ahead of it.
    for (auto it = s->plugins.rbegin(); it != s->plugins.rend(); ++it)
        paths.push_back(it->path);
    for (auto& p : paths)
        unloadPlugin(p);
    s = state();
    while (s && !s->documents.empty()) {
        closeDocument(s->documents.back().get());
        s = state();
    }
    if (!s)
        return;
    // Stopped while the state still exists, and the dialog hooks are taken out as well, so that
    // neither calls into a host that has been freed.
    stopSocket();
    DqModal::setTranscript(nullptr);
    DqModal::setShownTranscript(nullptr, nullptr);
    DqModal::setInterfaceLocale(QString());
    DqModal::setAnswerSource(nullptr);
    DqModal::clearAnswers();
    releaseVariables(*s);
    gState.reset();
}

bool isRunning() {
    return gState != nullptr;
}

// While the host runs, this refers to the options inside its state, so the reference must not be
// kept past shutdown.
const DnHostOptions& options() {
    static DnHostOptions none;
    return gState ? gState->options : none;
}

void postInput(const std::string& utf8) {
    State* s = state();
    if (!s)
        return;
    bool schedule = false;
    {
        std::lock_guard lock(s->postMutex);
        s->posted.push_back(utf8);
        // One scheduled run serves all lines waiting when it starts: three posts in a row queue
        // three lines but only one call.
        if (!s->runScheduled)
            s->runScheduled = schedule = true;
    }
    if (schedule)
        scheduleRun();
}

// Reads and runs input until nothing is left, QUIT is seen or the host goes away. The result is
// false if any failure was counted during the run, not just in the last command. A call made while
// a command is active returns true at once without having run anything.
bool runPending() {
    State* s = state();
    if (!s || !onMainThread())
        return false;
    if (s->running || !s->frames.empty())
        return true; // taken when the running command ends
    s->running = true;
    s->failedSinceRun = false;
    for (;;) {
        s = state();
        if (!s)
            return false;
        if (s->quit)
            break;
        bool more = true;
        try {
            more = takePending(*s);
        } catch (...) {
            // The input could not be read for want of memory: the line goes, the failure is
            // counted, and the host reads on.
            s = state();
            if (!s)
                return false;
            s->typed.clear();
            s->typedPos = 0;
            countFailure(*s);
        }
        if (!more)
            break;
    }
    s = state();
    if (!s)
        return false;
    s->running = false;
    return !s->failedSinceRun;
}

bool runCommandLine(const std::string& utf8) {
    State* s = state();
    if (!s)
        return false;
    // The line joins the end of the queue, so the result also covers whatever was waiting before
    // it and, when no window is set, the script lines read after it.
    try {
        postInput(utf8);
    } catch (...) {
        // The line could not be taken: it is not run, and that is a failure.
        countFailure(*s);
        return false;
    }
    return runPending();
}

bool isCommandActive() {
    return state() && !state()->frames.empty();
}

std::string activeCommand() {
    Frame* f = innermostFrame();
    return f ? f->name : std::string();
}

} // namespace DnHost

int dnedFailCommand() {
    State* s = state();
    if (!s)
        return kDnRtError;
    // Also seen by the commands further out: if a nested command reports a failure, the count
    // differs from the start value of each frame around it, and they fail too.
    ++s->failsReported;
    // Outside a command no runCommand will compare the counts, so the failure is counted directly.
    if (onMainThread() && s->frames.empty())
        countFailure(*s);
    return kDnRtNorm;
}

namespace DnHost {

int failureCount() {
    return state() ? state()->failures : 0;
}

bool quitRequested() {
    return state() && state()->quit;
}

bool newDrawing() {
    return newUntitledDocument();
}

// Null goes back to the script. Only the pointer is kept, so the object must outlive its use here
// or be unset first.
void setInteraction(DnEdInteraction* interaction) {
    if (State* s = state())
        s->interaction = interaction;
}

DnEdInteraction* interaction() {
    State* s = state();
    if (!s)
        return nullptr;
    return s->interaction ? s->interaction : &s->script;
}

void queueAnswers(const std::vector<std::string>& lines) {
    if (State* s = state())
        for (auto& l : lines)
            s->script.lines.push_back(l);
}

// Drops the lines still waiting; answers already handed on to the dialogs are not touched.
void clearAnswers() {
    if (State* s = state())
        s->script.lines.clear();
}

// Adds the file's lines behind those already queued; running them is left to runPending. On
// failure nothing is queued, and error, which may be null, gets the reason except when the host is
// not running.
bool loadScript(const std::string& path, std::string* error) {
    State* s = state();
    if (!s)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot read the script \"" + path + "\"";
        return false;
    }
    const size_t kMaxScript = 16u << 20;
    std::string text;
    text.assign(std::istreambuf_iterator<char>(in), {});
    if (text.size() > kMaxScript) {
        if (error)
            *error = "the script \"" + path + "\" is larger than 16 MiB";
        return false;
    }
    // Drops a UTF-8 byte order mark, which would otherwise become part of the first command's
    // name.
    if (text.size() >= 3 && (unsigned char)text[0] == 0xEF && (unsigned char)text[1] == 0xBB &&
        (unsigned char)text[2] == 0xBF)
        text.erase(0, 3);
    size_t pos = 0;
    // A last line without a line end still counts, and a line end at the very end adds no empty
    // line: "A\nB" and "A\nB\n" both give two lines. Blank lines inside are kept, as they answer
    // prompts.
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos)
            nl = text.size();
        std::string line = text.substr(pos, nl - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        s->script.lines.push_back(line);
        pos = nl + 1;
    }
    return true;
}

// Refers to the live text while the host runs: later output changes it, so copy it to compare
// before and after.
const std::string& transcript() {
    static const std::string none;
    return state() ? state()->transcript : none;
}

void clearTranscript() {
    if (State* s = state())
        s->transcript.clear();
}

void setPrintSink(std::function<void(const std::string&)> sink) {
    if (State* s = state())
        s->sink = std::move(sink);
}

const DnHostDisplayState& display() {
    static const DnHostDisplayState none;
    return state() ? state()->display : none;
}

void resetDisplay() {
    if (State* s = state())
        s->display = DnHostDisplayState{};
    // The listener is told even though the view was not zoomed, so that it can draw the cleared
    // state; without a host this does nothing.
    HostImpl::displayChanged();
}

void setDisplayListener(std::function<void()> listener) {
    if (State* s = state())
        s->displayListener = std::move(listener);
}

void setMainFrame(QWidget* frame) {
    if (State* s = state())
        s->frame = frame;
}

void setDrawingView(QWidget* view) {
    if (State* s = state())
        s->view = view;
}

} // namespace DnHost
