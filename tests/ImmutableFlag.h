#pragma once
// The immutable flag of a file or folder, for tests of files that cannot be replaced: no
// one, root included, may then replace, rename or remove it. Setting it needs root and a
// file system that has the flag (ext4, xfs, btrfs); where it cannot be set, the test skips.
#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

// Sets or clears the flag; false where that cannot be done.
inline bool SetImmutable(const std::string& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// The flag for a scope, cleared again at its end (the test's folder is removed afterwards).
class Immutable {
public:
    explicit Immutable(std::string path)
        : mPath(std::move(path)), mSet(SetImmutable(mPath, true)) {}
    ~Immutable() {
        if (mSet)
            SetImmutable(mPath, false);
    }
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;
    bool set() const { return mSet; }

private:
    std::string mPath;
    bool mSet;
};
