#pragma once

// Process-wide state of the running host, shared by the host library's sources.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>

#include "platform/db/DnDbDatabase.h"
#include "platform/host/DnApDocManager.h"
#include "platform/host/DnEdInteraction.h"
#include "platform/host/DnEditor.h"
#include "platform/host/DnHost.h"
#include "platform/host/DnRxServices.h"
#include "platform/host/HostWords.h"
#include "platform/ui/GuiCall.h"

class QWidget;

namespace HostImpl {

struct CommandEntry {
    std::string group, global, local;
    int flags = 0;
    DnRxFunctionPtr function = nullptr;
    void* resourceModule = nullptr;
    std::function<bool()> builtin; // the host's own commands
};

// One running command (commands nest through dnedCommand).
struct Frame {
    std::string name;
    bool session = false;
    bool cancelled = false;
    bool exhausted = false; // cancelled because no input was left
    bool hasArgs = false;   // prompts read these arguments only
    std::vector<std::string> args;
    size_t argPos = 0;
    int failsReportedAtStart = 0; // State::failsReported when the command started
};

class Document : public DnApDocument {
public:
    Document(std::string path, std::unique_ptr<DnDbDatabase> db)
        : mPath(std::move(path)), mDb(std::move(db)), mSavedChanges(mDb ? mDb->changeCount() : 0) {}
    const char* fileName() const override { return mPath.c_str(); }
    DnDbDatabase* database() const override { return mDb.get(); }
    DnApDocLockMode lockMode() const override { return mLocks > 0 ? mMode : kDnNotLocked; }

    std::string mPath;
    std::unique_ptr<DnDbDatabase> mDb;
    int mLocks = 0;
    DnApDocLockMode mMode = kDnNotLocked;
    bool mUntitled = false;
    uint64_t mSavedChanges; // the database's change count when read or last saved
    bool isModified() const { return mDb && mDb->changeCount() != mSavedChanges; }
};

struct Plugin {
    std::string path;
    void* handle = nullptr;
    int (*entry)(int, void*) = nullptr;
};

// The built-in headless interaction: script lines and queued answers.
class ScriptInteraction : public DnEdInteraction {
public:
    DnEdInput nextInput(const DnEdPrompt& prompt) override;
    void print(const std::string& utf8) override;
    // Feeds leading "@" lines to the modal service; true when one completed an answer.
    bool pullModalAnswers();
    std::deque<std::string> lines;
};

struct State {
    DnHostOptions options;
    std::string profile; // the profile the host started in
    std::thread::id mainThread;

    // services
    std::map<std::string, DnRxObject*> services;
    std::vector<std::unique_ptr<DnRxObject>> ownedServices;

    // commands: upper-case name -> entry (global and local names)
    std::vector<std::shared_ptr<CommandEntry>> commands;
    std::vector<Frame> frames;
    std::vector<std::function<void()>> deferred; // document work after the command
    int failures = 0;
    bool lastCancelled = false; // the last command that ended was cancelled
    bool failedSinceRun = false;
    // Raised by dnedFailCommand, from any thread; a command during which it rose failed.
    std::atomic<int> failsReported{0};

    // input
    std::mutex postMutex;
    std::deque<std::string> posted;
    std::string typed; // the input being read
    size_t typedPos = 0;
    ScriptInteraction script;
    DnEdInteraction* interaction = nullptr;
    int initGetFlags = 0;
    std::string initGetKeywords;
    bool initGetSet = false;
    std::string lastKeyword;
    bool running = false; // inside runPending
    bool runScheduled = false;
    bool quit = false;

    // output
    std::string transcript;
    std::function<void(const std::string&)> sink;

    // reactors
    std::vector<DnEditorReactor*> editorReactors;
    std::vector<DnApDocManagerReactor*> docReactors;

    // documents
    std::vector<std::unique_ptr<Document>> documents;
    Document* current = nullptr;
    std::vector<void*> resourceStack;
    int untitledCount = 0;

    // entity names and selection sets
    int64_t nextName = 1;
    std::map<int64_t, DnDbObjectId> names;
    std::map<DnDbObjectId, int64_t> nameOf;
    std::map<int64_t, std::vector<DnDbObjectId>> selections;

    // host system variables: upper-case name -> value
    std::map<std::string, DnResBuf> vars;
    std::set<std::string> readOnlyVars;

    std::vector<Plugin> plugins;
    std::set<void*> unlockedApps, mdiAwareApps;

    DnHostDisplayState display;
    std::function<void()> displayListener;
    QWidget* frame = nullptr;
    QWidget* view = nullptr;
};

// Null when the host is not running.
State* state();
// A command or a typed line that failed: counted, and the run since the last asking fails.
void countFailure(State& s) noexcept;
bool onMainThread();

// Host state belongs to the main thread: a call from another thread (the scoring worker)
// runs there and waits for it. The main thread is then in a modal loop, never blocked.
template <typename F> auto callOnMain(F f) -> decltype(f()) {
    if (!state() || onMainThread())
        return f();
    decltype(f()) result{};
    RunOnGuiThreadAndWait([&] { result = f(); });
    return result;
}

// Printed on the command line: the transcript (what scripts and tests read), the program's
// output and the window's history get the same text; with two forms, the window's history gets
// the second (its words in the interface's language) and the others the first.
void print(const std::string& utf8);
void print(const std::string& fixed, const std::string& shown);
// A line of the host's own ("%1".. filled from values) in its fixed words and, in the window,
// in the interface's language (HostWords.h).
void say(const char* english, std::initializer_list<std::string> values = {});
void displayChanged();
std::string upper(std::string s);
// The same name, ignoring the case of ASCII letters; asks for no memory.
bool sameName(std::string_view a, std::string_view b);
std::string trim(const std::string& s);
bool parsePoint(const std::string& text, const double* base, double out[3]);
std::string formatPoint(const double p[3]);
// A path's bytes as Qt text and back, without loss: a name that is not UTF-8 keeps its bytes.
QString PathText(std::string_view bytes);
std::string PathBytes(const QString& text);

// Commands.
std::shared_ptr<CommandEntry> findCommand(std::string_view name);
bool runCommand(const std::string& name, const std::vector<std::string>* args);
void registerBuiltins(State& s);
Frame* innermostFrame();
bool inDocumentCommand();

// Input: the next raw answer for a prompt; false for a cancel.
bool readInput(DnEdPrompt::Kind kind, const std::string& prompt, DnEdInput& out);

// Notifications.
void forEachEditorReactor(const std::function<void(DnEditorReactor*)>& f);
void forEachDocReactor(const std::function<void(DnApDocManagerReactor*)>& f);

// Documents.
Document* currentDocument();
bool openDocument(const std::string& path);
bool closeDocument(Document* doc);
bool newUntitledDocument();
void sendToPlugins(int message, void* packet);
void forgetDatabase(DnDbDatabase* db);

// Model-space entities of the current document, in drawing order; an entity's extents.
std::vector<DnDbObjectId> modelSpaceIds();
bool entityExtents(const DnDbObjectId& id, DnDbExtents& ext);
bool parseNumber(const std::string& text, double* out);

// The build a module's file names in its build note (dnrxBuildNote.h), read without loading
// it: kFound with *identity; kNone for a module without one; kUnreadable for a file that is
// no module this host can read.
enum class BuildNote { kFound, kNone, kUnreadable };
BuildNote readBuildNote(const std::string& path, std::string* identity);

// A module's file checked whole before the loader maps it (PluginFileCheck.cpp): kWhole when
// every part the loader maps or reads, and every section, lies within the file; kDamaged for
// the start of a module that is cut short or inconsistent (an empty file too); kNotModule for
// what is no module of this machine; kUnreadable when the file cannot be read. *stamp, when
// given, receives the file's identity as checked.
enum class ModuleFile { kWhole, kDamaged, kNotModule, kUnreadable };
struct ModuleFileStamp {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const ModuleFileStamp&) const = default;
};
ModuleFile checkModuleFile(const std::string& path, ModuleFileStamp* stamp);
// The file at path is still the one checked (not replaced or rewritten since).
bool stillModuleFile(const std::string& path, const ModuleFileStamp& stamp);

// Where the host was asked to load a plug-in: a command (or the program's --load), or an
// auto-load entry, which a launcher that waits for the plug-in's handshake wrote.
enum class PluginSource { kCommand, kAutoLoadEntry };
bool loadPlugin(const std::string& path, PluginSource source, std::string* error);

// The profile a host started with these options works in: the one the options name, else the
// key store's current profile, else "Default".
std::string profileAtStart(const DnHostOptions& options);
// The folder the current profile keeps for a file dialog; empty when none.
std::string profileDialogFolder(const std::string& dialogName);

// The local socket of the main window.
bool startSocket();
void stopSocket();

// Variables.
void initVariables(State& s);
void releaseVariables(State& s);

} // namespace HostImpl
