// Deployment of the sample library and the exam folder from beside the module.
#include "core/Folders.h"

#include "core/DeployManifest.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/OptionsSettingSet.h"
#include "core/ScoreAppContext.h"
#include "platform/win/WinSafeFile.h"
#include "platform/win/windows.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const kVersionFile = "BLINFO";
const char* const kNoVersion = "x.0.0.x";

HrString WithSlash(HrString folder) {
    if (!folder.isEmpty() && folder.text()[folder.length() - 1] != '/')
        folder += HrString("/");
    return folder;
}

// A null text becomes "" because std::string must not be built from a null pointer.
std::string Text(const HrString& s) {
    return std::string(s.text() ? s.text() : "", static_cast<std::size_t>(s.length()));
}

// lstat does not follow a link, so a link to a folder is refused here. On success st describes the
// folder, which CopyFolderContents uses to compare device and inode.
bool IsRealFolder(const std::string& path, struct stat& st) {
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One folder lies in or is the other (after resolving both).
bool Overlaps(const std::string& a, const std::string& b) {
    char* ra = ::realpath(a.c_str(), nullptr);
    char* rb = ::realpath(b.c_str(), nullptr);
    bool overlap = false;
    if (ra && rb) {
        // The added "/" makes whole path parts count: "/a/lib/" is no prefix of "/a/library/",
        // while "/a/lib/" is one of "/a/lib/x/". A path that cannot be resolved leaves the answer
        // at false.
        std::string x = std::string(ra) + "/", y = std::string(rb) + "/";
        overlap = x.compare(0, y.size(), y) == 0 || y.compare(0, x.size(), x) == 0;
    }
    std::free(ra);
    std::free(rb);
    return overlap;
}

// The user's changed copy of a shipped file stays beside it: "<stem>(我的修改)<ext>",
// then "(我的修改2)" and on; an earlier kept copy is never replaced.
bool KeepUsersCopy(const std::string& folder, const std::string& name) {
    // Only the last dot splits the name, and a leading dot is no extension: "a.b.dwg" gives
    // "a.b(我的修改).dwg", ".conf" gives ".conf(我的修改)".
    std::size_t dot = name.rfind('.');
    if (dot == 0 || dot == std::string::npos)
        dot = name.size();
    std::string stem = name.substr(0, dot), ext = name.substr(dot);
    std::string file = folder + "/" + name;
    for (int n = 1; n < 1000; ++n) {
        std::string kept =
            folder + "/" + stem + "(我的修改" + (n > 1 ? std::to_string(n) : "") + ")" + ext;
        // a hard link claims the name only when it is free
        if (::link(file.c_str(), kept.c_str()) == 0)
            return true;
        if (errno == EEXIST)
            continue;
        // The link failed for another reason than a taken name, for example a file system without
        // hard links. A name that is taken is still passed over; otherwise a real copy is made,
        // and TRUE makes it fail rather than overwrite.
        struct stat st;
        if (::lstat(kept.c_str(), &st) == 0)
            continue;
        return CopyFile(file.c_str(), kept.c_str(), TRUE) != 0;
    }
    // After 999 taken names nothing is kept, and CopyTree then leaves the user's file in place
    // without updating it.
    return false;
}

// The files shipped before and what this deployment ships.
struct CopyRun {
    DeployManifest shipped;
    // Starts as a copy of shipped and gains a hash only for files that are now in place, so the
    // two must stay separate during the run.
    DeployManifest deployed;
};

// Merges one folder level and calls itself for sub-folders. prefix is the path below the root, ""
// at the top and "sub/" one level down; prefix + name is the key in both manifests, so it must be
// built the same way in every version.
void CopyTree(CopyRun& run, const std::string& target, const std::string& source,
              const std::string& prefix, int depth) {
    if (depth > 64)
        return;
    DIR* dir = ::opendir(source.c_str());
    if (!dir)
        return;
    // The names are collected and the directory closed before any recursion, so deep trees do not
    // hold one open directory per level.
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (!name.empty() && name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        // the version file and the record of shipped files are written once all was copied
        if (depth == 0 && (name == kVersionFile || name == DeployManifest::kFileName))
            continue;
        std::string from = source + "/" + name, to = target + "/" + name;
        struct stat src, dst;
        if (::lstat(from.c_str(), &src) != 0)
            continue;
        // lstat also finds a dangling link in the target, which therefore counts as existing and
        // is left alone below.
        bool exists = ::lstat(to.c_str(), &dst) == 0;
        if (S_ISDIR(src.st_mode)) {
            if (!exists)
                ::mkdir(to.c_str(), 0755);
            // Checked again after mkdir: if that failed, or a file or link of the user's has this
            // name, the whole sub-tree is skipped.
            if (IsRealFolder(to, dst))
                CopyTree(run, to, from, prefix + name + "/", depth + 1);
        } else if (S_ISREG(src.st_mode)) {
            // a link, folder or device of the user's stays untouched
            if (exists && !S_ISREG(dst.st_mode))
                continue;
            std::string relative = prefix + name, hash = DeployManifest::hashFile(from);
            if (hash.empty())
                continue;
            if (exists) {
                std::string current = DeployManifest::hashFile(to);
                // The file already has the new content. It is recorded although nothing is copied,
                // so that the next version knows it as shipped.
                if (current == hash) {
                    run.deployed.set(relative, hash);
                    continue;
                }
                // left as shipped: replaced; changed by the user, or not known to be ours: kept
                if (current.empty() || current != run.shipped.hashOf(relative)) {
                    if (!KeepUsersCopy(target, name)) {
                        WriteLog(HrString("无法保留修改过的文件，未更新：") + HrString(to.c_str()),
                                 1);
                        continue;
                    }
                    WriteLog(HrString("已保留修改过的文件：") + HrString(to.c_str()), 3);
                }
            }
            // The rename inside this call puts a new file under the name, so a hard link made by
            // KeepUsersCopy goes on holding the user's bytes; writing into the old file would
            // change both. When the copy fails, the earlier hash stays on record.
            if (CopyFileReplacing(HrString(from.c_str()), HrString(to.c_str())))
                run.deployed.set(relative, hash);
        }
        // links and special files of the source are not shipped
    }
}

// A sub-folder name that stays inside the sample library: not absolute, no "..".
bool IsInsideLibrary(const HrString& sub) {
    std::string text = Text(sub);
    if (text.empty() || text[0] == '/')
        return false;
    std::size_t start = 0;
    // Runs up to and including size so that the last part is checked too; for "a/" that part is
    // empty and harmless to compare.
    while (start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        // Whole parts are compared: "a/../b" is refused, "a..b" passes.
        if (text.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

// This text is both compared with BLINFO and written to it, so a changed version makes each
// deployed folder due again at its next check.
HrString ProgramVersion() {
    ScoreAppContext* context = ScoreAppContext::get();
    if (context && context->version() && !context->version()->isEmpty())
        return *context->version();
    return HrString("1.0.0.31");
}

HrString GetSampleLibraryFolder() {
    HrString appData = GetAppDataFolder();
    HrString module = GetModuleFolder();
    HrString library = appData + HrString("样卷库");
    CreateFolder(library);
    DeployFolderIfVersionDiffers(library, module + HrString("样卷库"));
    DeployFolderIfVersionDiffers(appData + HrString("考生试卷"), module + HrString("考生试卷"));
    return library + HrString("/");
}

HrString GetCurrentLibraryFolder() {
    HrString library = GetSampleLibraryFolder();
    ScoreAppContext* context = ScoreAppContext::get();
    OptionsSettingSet* options = context ? context->options() : nullptr;
    if (options) {
        HrString sub = options->pathSetting()->samplePath();
        // An empty setting fails this test too; the branch below tells it apart, so only a refused
        // name is logged.
        if (IsInsideLibrary(sub))
            library += sub + HrString("/");
        else if (!sub.isEmpty())
            WriteLog(HrString("样卷路径不在样卷库内，已忽略：") + sub, 1);
    }
    return library;
}

void ReadVersionFile(const HrString& folder, HrString& text) {
    text = kNoVersion;
    if (folder.isEmpty())
        return;
    std::string path = Text(WithSlash(folder)) + kVersionFile;
    // With O_NOFOLLOW a link in place of the version file makes the open fail, and the folder
    // counts as having no version.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    char buffer[512] = {};
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    // A full read of 512 bytes may be a cut-off file, so it is not taken as a version. The bytes
    // are used as they are; a line break at the end would count as a difference.
    if (n >= 1 && n <= 511)
        text.assign(buffer, static_cast<std::size_t>(n));
}

void WriteVersionFile(const HrString& folder, const HrString& version) {
    if (folder.isEmpty())
        return;
    std::string path = Text(WithSlash(folder)) + kVersionFile;
    dnwin::replaceFile(path, Text(version), 0644, true);
}

bool CopyFolderContents(const HrString& target, const HrString& source) {
    std::string to = Text(target), from = Text(source);
    // The slashes must go before IsRealFolder, since lstat on "link/" looks through the link. A
    // lone "/" stays.
    while (to.size() > 1 && to.back() == '/')
        to.pop_back();
    while (from.size() > 1 && from.back() == '/')
        from.pop_back();
    struct stat st, src;
    // The target must be a real folder, but the source may be reached through a link, hence stat
    // for it. These refusals also return true, so the result does not tell whether anything was
    // copied.
    if (to.empty() || from.empty() || !IsRealFolder(to, st) || ::stat(from.c_str(), &src) != 0 ||
        !S_ISDIR(src.st_mode))
        return true;
    if ((st.st_dev == src.st_dev && st.st_ino == src.st_ino) || Overlaps(to, from))
        return true;
    CopyRun run;
    run.shipped.read(to);
    // Starting from the old record keeps the hashes of files this version no longer ships or could
    // not replace.
    run.deployed = run.shipped;
    CopyTree(run, to, from, "", 0);
    if (!run.deployed.write(to))
        WriteLog(HrString("无法记录已部署的文件：") + target, 1);
    return true;
}

bool DeployFolderIfVersionDiffers(const HrString& target, const HrString& source) {
    HrString found;
    ReadVersionFile(target, found);
    HrString version = ProgramVersion();
    if (found.compareNoCase(version) == 0)
        return true;
    CreateFolder(target);
    struct stat st;
    std::string to = Text(target);
    // a target that is a link, or its own source, is not ours to write into
    if (!IsRealFolder(to, st) || Overlaps(to, Text(source)))
        return true;
    CopyFolderContents(target, source);
    // Written last: a run broken off earlier leaves the old version, and the next call copies
    // again, passing over files that already match.
    WriteVersionFile(target, version);
    return true;
}
