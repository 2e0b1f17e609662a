#include "results/ResultFileWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool WriteAllBytes(int fd, const void* data, std::size_t n) {
    auto* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= std::size_t(w);
    }
    return true;
}

std::string MakeTempFileBeside(const std::string& path) {
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return {};
    ::close(fd);
    return temp;
}

bool WriteFileReplacing(const std::string& path, const std::function<bool(int fd)>& writeBody) {
    if (path.empty())
        return false;
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    // Result files are ordinary documents: readable like any file the user saves.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    bool ok = ::fchmod(fd, 0666 & ~mask) == 0;
    ok = ok && writeBody(fd);
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

void BufferedFileWriter::put(std::string_view bytes) {
    if (!mOk)
        return;
    if (mBuffer.size() + bytes.size() > kBufferBytes && !finish())
        return;
    if (bytes.size() >= kBufferBytes)
        mOk = WriteAllBytes(mFd, bytes.data(), bytes.size());
    else
        mBuffer.append(bytes);
}

bool BufferedFileWriter::finish() {
    if (mOk && !mBuffer.empty())
        mOk = WriteAllBytes(mFd, mBuffer.data(), mBuffer.size());
    mBuffer.clear();
    return mOk;
}
