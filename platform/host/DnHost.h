#pragma once

// The running host: process-wide state behind an explicit init/shutdown, so the program and
// test executables both start it. Everything here runs on the main thread (the thread that
// called init), except postInput, which may be called from any thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ge/DnGePoint3d.h"

class DnEdInteraction;
class DnDbDatabase;
class QWidget;

struct DnHostOptions {
    bool headless = true;
    std::string profile;          // current profile ("/p NAME"); empty: the key store's
    std::string version = "2014"; // host version, part of the key store paths
    std::string locale = "zh-CN";
    // This host's build (dnrxBuildStamp.h): a plug-in whose build note names another build, or
    // none, is refused. Empty: any plug-in is loaded (hosts made in a test's own process).
    std::string build;
    bool listen = false;  // open the local socket named after the main window
    bool autoRun = false; // run posted input from the Qt event loop (the program)
};

// Temporary vector drawn with dnedGrDraw.
struct DnHostVector {
    DnGePoint3d from, to;
    int color = 0;
    bool highlight = false;
};

// What headless display keeps, for tests to read.
struct DnHostDisplayState {
    std::vector<DnHostVector> vectors; // since the last redraw
    std::vector<uint64_t> highlighted; // handles, current document
    // Handles picked so far by the selection prompt that waits; drawn highlighted as well,
    // and forgotten when the selection ends.
    std::vector<uint64_t> selecting;
    int redrawCount = 0;
    DnGePoint3d viewMin, viewMax; // the current view's window (after zooms)
    int zoomCount = 0;
    int jigDrags = 0;          // drags run
    int jigTransientShown = 0; // entity() shown by drags
};

namespace DnHost {

bool init(const DnHostOptions& options = {});
// Unloads every plug-in (message 2, then dlclose), closes every document, forgets commands.
void shutdown();
bool isRunning();
const DnHostOptions& options();

// --- command input ----------------------------------------------------------------------
// Queues text as typed on the command line (a command name ends at a blank or line end).
// Text queued while a command runs is taken after it. Any thread.
void postInput(const std::string& utf8);
// Runs queued input and, when idle, the interaction's command lines until both are used up.
// Returns false when any command failed or was unknown since the last call.
bool runPending();
// Runs one command line now (as if typed); false when the command failed or is unknown.
bool runCommandLine(const std::string& utf8);
bool isCommandActive();
// Name of the innermost running command; empty when idle.
std::string activeCommand();
// Failures since init (unknown commands, failed and cancelled-for-lack-of-input commands).
int failureCount();

// --- interaction -----------------------------------------------------------------------
// The interaction answers prompts; null restores the built-in headless one. Not owned.
void setInteraction(DnEdInteraction* interaction);
DnEdInteraction* interaction();
// The built-in headless interaction: answers to prompts in order (each one input line, ""
// for Enter, "^C" for cancel); script lines (commands and answers, "@" lines answer modals).
void queueAnswers(const std::vector<std::string>& lines);
void clearAnswers();
bool loadScript(const std::string& path, std::string* error);
// Everything printed on the command line since init (also kept when a window prints).
const std::string& transcript();
void clearTranscript();
// Where printed text also goes (stdout in the program); null for nowhere.
void setPrintSink(std::function<void(const std::string&)> sink);

// --- plug-ins -------------------------------------------------------------------------------
// dlopen (RTLD_NOW | RTLD_LOCAL), dnrxEntryPoint(1); a refusal (3) unloads it again. A plug-in
// of another build than the host's is not opened: a message box names both builds.
// False with a reason in *error.
bool loadPlugin(const std::string& path, std::string* error = nullptr);
bool unloadPlugin(const std::string& path);
std::vector<std::string> loadedPlugins();
// The key store's auto-load entries of this version and locale: modules whose load
// controls ask for a load at start-up.
void loadStartupPlugins();
// The version of the installation whose "Location" is programFolder; fallback when none.
std::string installedVersion(const std::string& programFolder, const std::string& fallback);
// Records programFolder as installation "2014" / "zh-CN" when no installation has it as its
// "Location" and that key names no existing program (or, with takeOver, whatever it names).
// True when it wrote the entry.
bool registerInstallation(const std::string& programFolder, bool takeOver = false);
// The profile the host started in, kept while it runs (a launcher makes its profile current
// only while the host starts): the one given with the options, else the key store's current
// profile then, else "Default".
std::string currentProfile();
// The main frame's place as the user last left it (text the frame made of it), kept in the
// profile the host started in; empty when none was kept.
std::string savedFrameGeometry();
bool saveFrameGeometry(const std::string& geometry);
// A command asked the host to end (QUIT); the command loop stops taking input.
bool quitRequested();
// Opens the first empty drawing ("Drawing1.dxf"), as the program does at start.
bool newDrawing();

// --- state --------------------------------------------------------------------------------------
const DnHostDisplayState& display();
void resetDisplay();
// Called on the main thread after the display state changed (a window repaints then).
void setDisplayListener(std::function<void()> listener);
// The main frame widget (the program sets it; tests may). Not owned.
void setMainFrame(QWidget* frame);
void setDrawingView(QWidget* view);

} // namespace DnHost
