// Plug-in modules: loading, the entry messages, unloading.

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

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

// A launcher that named the plug-in in an auto-load entry waits, holding the launchers' lock,
// for the handshake the plug-in writes at its first drawing. A refused plug-in never writes it:
// the host gives it in the plug-in's stead, in the form the launchers read, so the launcher
// hands over at once and the teacher can start the launcher of the host's own folder.
void answerWaitingLauncher() {
    char text[kHandshakeByteCount] = {};
    std::snprintf(text, sizeof text, "%d",
                  static_cast<int>(reinterpret_cast<intptr_t>(dqsw_dftnMainWnd())));
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, kHandshakeKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                       KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueEx(key, kHandshakeMainWindow, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                  sizeof text);
    RegCloseKey(key);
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
        answerWaitingLauncher();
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
    // The reason in its fixed words; the window shows it in the interface's language.
    auto fail = [&](const char* english, std::initializer_list<std::string> values) {
        if (error)
            *error = DnHost::fill(english, values);
        HostImpl::say(english, values);
        return false;
    };
    if (!s) {
        if (error)
            *error = "the host is not running";
        return false;
    }
    if (rawPath.empty())
        return fail("No plug-in file given.", {});
    std::string path = absolute(rawPath);
    for (auto& p : s->plugins)
        if (p.path == path)
            return fail("The plug-in \"%1\" is already loaded.", {path});
    if (!QFileInfo::exists(QString::fromStdString(path)))
        return fail("The plug-in \"%1\" does not exist.", {path});
    if (!s->options.build.empty() && !ofThisBuild(path, source, error))
        return false;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        return fail("Cannot load the plug-in \"%1\": %2", {path, why ? why : "unknown reason"});
    }
    auto entry = reinterpret_cast<DnRxEntryPointFn>(dlsym(handle, "dnrxEntryPoint"));
    auto version = reinterpret_cast<DnRxGetApiVersionFn>(dlsym(handle, "dnrxGetApiVersion"));
    if (!entry) {
        dlclose(handle);
        return fail("\"%1\" is not a plug-in: it exports no dnrxEntryPoint.", {path});
    }
    if (version && DNRX_API_MAJOR(version()) != DNRX_API_MAJOR(DNRX_API_VERSION)) {
        dlclose(handle);
        return fail("The plug-in \"%1\" was built for another interface version.", {path});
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
    int r = entry(DnRx::kInitAppMsg, handle);
    s = state();
    if (!s)
        return false;
    if (r == DnRx::kRetError) {
        std::erase_if(s->plugins, [&](const Plugin& q) { return q.handle == handle; });
        forgetModule(moduleBaseOf(reinterpret_cast<const void*>(entry)));
        dlclose(handle);
        return fail("The plug-in \"%1\" refused to load.", {path});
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
