// Plug-in modules: loading, the entry messages, unloading.

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/host/HostInternal.h"
#include "platform/host/dnLauncherHandshake.h"
#include "platform/host/dnMainWnd.h"
#include "platform/host/dned.h"
#include "platform/host/dnrxEntry.h"
#include "platform/ui/DqModal.h"
#include "platform/win/windows.h"

using namespace HostImpl;

namespace {

// The module whose code holds the address.
void* moduleBaseOf(const void* address) {
    Dl_info info{};
    if (!address || !dladdr(address, &info))
        return nullptr;
    return info.dli_fbase;
}

void* vtableModule(const void* object) {
    if (!object)
        return nullptr;
    const void* vptr = *static_cast<const void* const*>(object);
    return moduleBaseOf(vptr);
}

// What a module left registered would call into unloaded code: drop it.
void forgetModule(void* base) {
    State* s = state();
    if (!s || !base)
        return;
    std::erase_if(s->commands, [&](auto& c) {
        return !c->builtin && moduleBaseOf(reinterpret_cast<const void*>(c->function)) == base;
    });
    std::erase_if(s->editorReactors, [&](DnEditorReactor* r) { return vtableModule(r) == base; });
    std::erase_if(s->docReactors,
                  [&](DnApDocManagerReactor* r) { return vtableModule(r) == base; });
}

// Why a load failed: one row per cause. Its line ("%1" the file, "%2" the loader's reason) is
// in the host's fixed words for scripts and the launcher, and in the interface's language in
// the window (HostWords.cpp). A file that is itself bad is told in a box whoever asked for it.
struct LoadFailure {
    const char* english;
    bool boxAlways;
};
constexpr LoadFailure kNoFileGiven{"No plug-in file given.", false};
constexpr LoadFailure kAlreadyLoaded{"The plug-in \"%1\" is already loaded.", false};
constexpr LoadFailure kMissing{"The plug-in \"%1\" does not exist.", false};
constexpr LoadFailure kUnreadable{"The plug-in \"%1\" cannot be read.", false};
constexpr LoadFailure kNotModule{"\"%1\" is not a plug-in module.", false};
constexpr LoadFailure kDamaged{"The plug-in \"%1\" is incomplete or damaged and was not loaded: "
                               "install the program's whole folder again.",
                               true};
constexpr LoadFailure kLoaderRefused{"Cannot load the plug-in \"%1\": %2", false};
constexpr LoadFailure kNoEntryPoint{"\"%1\" is not a plug-in: it exports no dnrxEntryPoint.",
                                    false};
constexpr LoadFailure kOtherInterface{"The plug-in \"%1\" was built for another interface version.",
                                      false};
constexpr LoadFailure kRefused{"The plug-in \"%1\" refused to load.", false};

// The loader's reasons the window gives in the interface's language: the marker found in the
// loader's text, and the reason with "%1" the part of the text before the marker (a library)
// or after it (a symbol).
struct LoaderReason {
    const char* marker;
    const char* english;
    bool partBefore;
};
constexpr LoaderReason kLoaderReasons[] = {
    {": cannot open shared object file: No such file or directory",
     "the library \"%1\" it needs was not found", true},
    {"undefined symbol: ", "it needs \"%1\", which this host does not have", false},
    {"file too short", "the file is too short", false},
    {"invalid ELF header", "it is not a loadable module", false},
    {"wrong ELF class", "it was built for another kind of system", false},
};

std::string shownLoaderReason(const std::string& reason) {
    for (const LoaderReason& row : kLoaderReasons) {
        const size_t at = reason.find(row.marker);
        if (at == std::string::npos)
            continue;
        const std::string part =
            row.partBefore ? reason.substr(0, at) : reason.substr(at + std::strlen(row.marker));
        return DnHost::word(row.english, part);
    }
    return DnHost::word("the system cannot load it (%1)", reason);
}

// A launcher that named the plug-in in an auto-load entry waits, holding the launchers' lock,
// for the handshake the plug-in writes at its first drawing. A plug-in that was not loaded
// never writes it: the host answers in its stead, with the cause first, then the handle, which
// is all that launchers of earlier versions read (dnLauncherHandshake.h). The launcher hands
// over at once; the teacher reads the cause in the host's window.
void answerWaitingLauncher(const std::string& cause) {
    const std::string handle =
        std::to_string(static_cast<int>(reinterpret_cast<intptr_t>(dqsw_dftnMainWnd())));
    const std::string failure = handle + " " + cause;
    char text[kHandshakeByteCount] = {};
    std::snprintf(text, sizeof text, "%s", handle.c_str());
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, kHandshakeKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                       KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueEx(key, kHandshakeLoadFailure, 0, REG_SZ,
                  reinterpret_cast<const BYTE*>(failure.c_str()), DWORD(failure.size() + 1));
    RegSetValueEx(key, kHandshakeMainWindow, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                  sizeof text);
    RegCloseKey(key);
}

// A failed load: its line, the waiting launcher answered, and a box when the teacher did not
// ask for the load (an auto-load entry) or the file itself is bad, unless the plug-in told
// why in a box of its own (modalsBefore: the modals shown before its code ran).
bool refuse(const LoadFailure& why, const std::string& path, PluginSource source,
            std::string* error, const std::string& loaderReason = {}, int modalsBefore = -1) {
    const std::string fixed = DnHost::fill(why.english, {path, loaderReason});
    const std::string shown = DnHost::word(
        why.english, {path, loaderReason.empty() ? loaderReason : shownLoaderReason(loaderReason)});
    if (error)
        *error = fixed;
    HostImpl::print(fixed + "\n", shown + "\n");
    if (source == PluginSource::kAutoLoadEntry)
        answerWaitingLauncher(fixed);
    const bool toldByPlugin = modalsBefore >= 0 && DqModal::modalsShown() != modalsBefore;
    if ((why.boxAlways || source == PluginSource::kAutoLoadEntry) && !toldByPlugin)
        DqModal::messageBox(dnedGetDftnFrame(), QString::fromStdString(shown),
                            QString::fromStdString(DnHost::word("Plug-in not loaded")),
                            DqModal::kOkOnly, DqModal::kError);
    return false;
}

// A plug-in of another build is refused before any of its code runs: its module would run
// against this host's libraries, whose layout it was not built for. The teacher is told both
// builds.
bool ofThisBuild(const std::string& path, PluginSource source, std::string* error) {
    State* s = state();
    std::string build;
    const BuildNote note = readBuildNote(path, &build);
    // What is no module this host reads runs nothing either: opening it says what it is.
    if (note == BuildNote::kUnreadable || (note == BuildNote::kFound && build == s->options.build))
        return true;
    std::string text =
        DnHost::word("The plug-in \"%1\" was not loaded: it is not of this host's build.", path);
    text += '\n';
    text += DnHost::word("Plug-in: %1",
                         build.empty() ? DnHost::word("none (an earlier version)") : build);
    text += '\n';
    text += DnHost::word("Host: %1", s->options.build);
    if (QCoreApplication::instance()) {
        text += '\n';
        text += DnHost::word("Use the plug-in that came with this host, in %1.",
                             QCoreApplication::applicationDirPath().toStdString());
    }
    if (error)
        *error = text;
    if (source == PluginSource::kAutoLoadEntry)
        answerWaitingLauncher(DnHost::fill(
            "The plug-in \"%1\" was not loaded: it is not of this host's build.", {path}));
    DqModal::messageBox(dnedGetDftnFrame(), QString::fromStdString(text),
                        QString::fromStdString(DnHost::word("Plug-in of another build")),
                        DqModal::kOkOnly, DqModal::kError);
    return false;
}

std::string absolute(const std::string& path) {
    return QDir::cleanPath(QFileInfo(QString::fromStdString(path)).absoluteFilePath())
        .toStdString();
}

} // namespace

namespace HostImpl {

bool loadPlugin(const std::string& rawPath, PluginSource source, std::string* error) {
    State* s = state();
    if (!s) {
        if (error)
            *error = "the host is not running";
        return false;
    }
    if (rawPath.empty())
        return refuse(kNoFileGiven, rawPath, source, error);
    std::string path = absolute(rawPath);
    for (auto& p : s->plugins)
        if (p.path == path)
            return refuse(kAlreadyLoaded, path, source, error);
    if (!QFileInfo::exists(QString::fromStdString(path)))
        return refuse(kMissing, path, source, error);
    // The file is checked whole before anything maps it. An update copying the file meanwhile
    // could still change it between the check and the loader's own opening: the narrow window
    // left is closed as far as the file's identity goes, by looking again just before.
    ModuleFileStamp checked;
    switch (checkModuleFile(path, &checked)) {
    case ModuleFile::kWhole:
        break;
    case ModuleFile::kDamaged:
        return refuse(kDamaged, path, source, error);
    case ModuleFile::kNotModule:
        return refuse(kNotModule, path, source, error);
    case ModuleFile::kUnreadable:
        return refuse(kUnreadable, path, source, error);
    }
    if (!s->options.build.empty() && !ofThisBuild(path, source, error))
        return false;
    if (!stillModuleFile(path, checked))
        return refuse(kDamaged, path, source, error);
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        return refuse(kLoaderRefused, path, source, error, why ? why : "unknown reason");
    }
    auto entry = reinterpret_cast<DnRxEntryPointFn>(dlsym(handle, "dnrxEntryPoint"));
    auto version = reinterpret_cast<DnRxGetApiVersionFn>(dlsym(handle, "dnrxGetApiVersion"));
    if (!entry) {
        dlclose(handle);
        return refuse(kNoEntryPoint, path, source, error);
    }
    if (version && DNRX_API_MAJOR(version()) != DNRX_API_MAJOR(DNRX_API_VERSION)) {
        dlclose(handle);
        return refuse(kOtherInterface, path, source, error);
    }
    // Documents open before the load; the plug-in hears of them after its load message.
    std::vector<Document*> docs;
    for (auto& d : s->documents)
        docs.push_back(d.get());
    Plugin p;
    p.path = path;
    p.handle = handle;
    p.entry = entry;
    s->plugins.push_back(p);
    const int modalsBefore = DqModal::modalsShown();
    int r = entry(DnRx::kInitAppMsg, handle);
    s = state();
    if (!s)
        return false;
    if (r == DnRx::kRetError) {
        std::erase_if(s->plugins, [&](const Plugin& q) { return q.handle == handle; });
        forgetModule(moduleBaseOf(reinterpret_cast<const void*>(entry)));
        dlclose(handle);
        return refuse(kRefused, path, source, error, {}, modalsBefore);
    }
    for (Document* d : docs) {
        s = state();
        if (!s)
            return false;
        bool still = std::any_of(s->documents.begin(), s->documents.end(),
                                 [&](auto& x) { return x.get() == d; });
        bool loaded = std::any_of(s->plugins.begin(), s->plugins.end(),
                                  [&](auto& q) { return q.handle == handle; });
        if (still && loaded)
            entry(DnRx::kLoadDwgMsg, d);
    }
    HostImpl::say("Plug-in \"%1\" loaded.", {path});
    return true;
}

} // namespace HostImpl

namespace DnHost {

bool loadPlugin(const std::string& path, std::string* error) {
    return HostImpl::loadPlugin(path, HostImpl::PluginSource::kCommand, error);
}

bool unloadPlugin(const std::string& rawPath) {
    State* s = state();
    if (!s)
        return false;
    std::string path = absolute(rawPath);
    auto it = std::find_if(s->plugins.begin(), s->plugins.end(),
                           [&](const Plugin& p) { return p.path == path; });
    if (it == s->plugins.end())
        return false;
    Plugin p = *it;
    s->plugins.erase(it);
    p.entry(DnRx::kUnloadAppMsg, p.handle);
    if (!state())
        return false;
    forgetModule(moduleBaseOf(reinterpret_cast<const void*>(p.entry)));
    dlclose(p.handle);
    return true;
}

std::vector<std::string> loadedPlugins() {
    std::vector<std::string> out;
    if (State* s = state())
        for (auto& p : s->plugins)
            out.push_back(p.path);
    return out;
}

} // namespace DnHost
