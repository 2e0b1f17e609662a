// The host main window's handle, WM_COPYDATA, and the local socket other processes use.
//
// Socket: "$XDG_RUNTIME_DIR/drafteon-UID/HANDLE" (or /tmp/drafteon-UID/HANDLE), a folder of
// mode 0700 owned by the user; peers of another user are refused. A request is
//   "DFTN" kind:u32 dwData:u32 size:u32 data[size]     (little-endian, size <= 64 KiB)
// kind 1: WM_COPYDATA text -> reply i32 (1 taken, 0 refused)
// kind 2: child window titles of the main window -> reply u32 size, then titles ending in "\n"
// kind 3: number of open drawings changed since read or saved -> reply u32

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/host/HostInternal.h"
#include "platform/host/dnMainWnd.h"

namespace {

constexpr uint32_t kMaxText = 64 * 1024;
constexpr intptr_t kCmdLineBit = 0x40000000;
const char kCmdLineTitle[] = "CmdLineWindow";

std::string socketFolder() {
    const char* run = getenv("XDG_RUNTIME_DIR");
    std::string base = run && *run ? run : "/tmp";
    return base + "/drafteon-" + std::to_string(getuid());
}

std::string socketPath(intptr_t handle) {
    return socketFolder() + "/" + std::to_string(handle);
}

// The folder must be ours and private; it is made when missing.
bool privateFolder(const std::string& dir) {
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return false;
    if ((st.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0)
        return false;
    return true;
}

intptr_t ownHandle() {
    return HostImpl::state() ? intptr_t(getpid()) : 0;
}

void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xff));
}

uint32_t getU32(const char* p) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(p[i])) << (8 * i);
    return v;
}

// Client side: one request, one reply, bounded waits (never hangs on a dead host).
bool request(intptr_t handle, uint32_t kind, uint32_t dwData, const std::string& data,
             std::string* reply, size_t replyFixed) {
    std::string path = socketPath(handle);
    sockaddr_un addr{};
    if (path.size() >= sizeof addr.sun_path)
        return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    auto done = [&](bool r) {
        close(fd);
        return r;
    };
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return done(false);
    std::string msg = "DFTN";
    putU32(msg, kind);
    putU32(msg, dwData);
    putU32(msg, uint32_t(data.size()));
    msg += data;
    size_t sent = 0;
    while (sent < msg.size()) {
        ssize_t n = send(fd, msg.data() + sent, msg.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return done(false);
        sent += size_t(n);
    }
    // The host answers when its event loop takes the request; allow it a generous while.
    std::string in;
    size_t want = replyFixed ? replyFixed : 4;
    bool sized = replyFixed != 0;
    for (int waited = 0; in.size() < want && waited < 30000;) {
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, 100);
        if (r < 0 && errno != EINTR)
            return done(false);
        if (r <= 0) {
            waited += 100;
            continue;
        }
        char buf[4096];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return done(false);
        in.append(buf, size_t(n));
        if (!sized && in.size() >= 4) {
            want = 4 + std::min<uint32_t>(getU32(in.data()), kMaxText);
            sized = true;
        }
    }
    if (in.size() < want)
        return done(false);
    *reply = in;
    return done(true);
}

uint32_t modifiedDocuments() {
    uint32_t n = 0;
    if (HostImpl::State* s = HostImpl::state())
        for (const auto& d : s->documents)
            n += d->isModified() ? 1 : 0;
    return n;
}

std::string childTitles() {
    return std::string(kCmdLineTitle) + "\n";
}

// Requests are small and answered at once: a client that does not send its request in this
// while, or more clients than this at once, would only tie up the host.
constexpr int kClientTimeoutMs = 3000;
constexpr size_t kMaxClients = 16;
constexpr int kAcceptRetryMs = 200;

// One connection: its request is read as it comes, then answered, then it is closed.
class SocketClient : public QObject {
public:
    SocketClient(int fd, QObject* parent) : QObject(parent), mFd(fd) {
        mNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        mTimer.setSingleShot(true);
        mTimer.start(kClientTimeoutMs);
        QObject::connect(&mTimer, &QTimer::timeout, this, [this] { finish(); });
        QObject::connect(mNotifier, &QSocketNotifier::activated, this, [this] { readable(); });
    }
    ~SocketClient() override {
        delete mNotifier; // before its descriptor goes
        ::close(mFd);
    }
    std::function<void()> onDone;

private:
    void finish() {
        if (mDone)
            return;
        mDone = true;
        mNotifier->setEnabled(false);
        mTimer.stop();
        ::shutdown(mFd, SHUT_RDWR);
        if (onDone)
            onDone();
        deleteLater();
    }

    void readable() {
        char chunk[4096];
        for (;;) {
            ssize_t n = ::recv(mFd, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            if (n <= 0)
                return finish();
            mBuffer.append(chunk, size_t(n));
            if (mBuffer.size() > 16 + kMaxText)
                return finish();
        }
        if (mBuffer.size() < 16)
            return;
        uint32_t kind = getU32(mBuffer.data() + 4), size = getU32(mBuffer.data() + 12);
        if (mBuffer.compare(0, 4, "DFTN") != 0 || size > kMaxText)
            return finish();
        if (mBuffer.size() < 16 + size)
            return;
        std::string data = mBuffer.substr(16, size);
        std::string reply;
        if (kind == 1) {
            size_t end = data.find('\0');
            bool ok = HostImpl::state() != nullptr;
            if (ok)
                DnHost::postInput(data.substr(0, end));
            putU32(reply, ok ? 1 : 0);
        } else if (kind == 3) {
            putU32(reply, modifiedDocuments());
        } else if (kind == 2) {
            std::string t = childTitles();
            putU32(reply, uint32_t(t.size()));
            reply += t;
        } else {
            putU32(reply, 0);
        }
        // One request per connection: anything after it is not read. The reply is small and
        // the socket was just made, so it fits its buffer; a peer that does not read loses it.
        size_t sent = 0;
        while (sent < reply.size()) {
            ssize_t n = ::send(mFd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            sent += size_t(n);
        }
        finish();
    }

    int mFd;
    QSocketNotifier* mNotifier;
    QTimer mTimer;
    std::string mBuffer;
    bool mDone = false;
};

class SocketServer : public QObject {
public:
    bool start() {
        std::string dir = socketFolder();
        if (!privateFolder(dir))
            return false;
        mPath = socketPath(ownHandle());
        sockaddr_un addr{};
        if (mPath.size() >= sizeof addr.sun_path)
            return false;
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, mPath.c_str(), mPath.size() + 1);
        mFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (mFd < 0)
            return false;
        ::unlink(mPath.c_str()); // a socket left by a crashed host of the same process id
        if (::bind(mFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::chmod(mPath.c_str(), 0600) != 0 || ::listen(mFd, 64) != 0) {
            ::close(mFd);
            mFd = -1;
            return false;
        }
        mNotifier = new QSocketNotifier(mFd, QSocketNotifier::Read, this);
        QObject::connect(mNotifier, &QSocketNotifier::activated, this, [this] { accept(); });
        mRetry.setSingleShot(true);
        QObject::connect(&mRetry, &QTimer::timeout, this, [this] { resume(); });
        return true;
    }
    ~SocketServer() override {
        delete mNotifier;
        qDeleteAll(findChildren<SocketClient*>(Qt::FindDirectChildrenOnly));
        if (mFd >= 0)
            ::close(mFd);
        if (!mPath.empty())
            ::unlink(mPath.c_str());
    }

private:
    void resume() {
        if (mNotifier && mClients < kMaxClients) {
            mNotifier->setEnabled(true);
            accept();
        }
    }

    // Errors of accepting (no descriptors or memory left, a peer gone) never close the server:
    // it stops taking connections for a moment and goes on listening.
    void accept() {
        while (mClients < kMaxClients) {
            int c = ::accept4(mFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (c < 0) {
                if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO)
                    continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK) {
                    mNotifier->setEnabled(false);
                    mRetry.start(kAcceptRetryMs);
                }
                return;
            }
            ucred cred{};
            socklen_t len = sizeof cred;
            if (getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid()) {
                ::close(c);
                continue;
            }
            ++mClients;
            auto* client = new SocketClient(c, this);
            client->onDone = [this] {
                --mClients;
                resume();
            };
        }
        // Full: the next connections wait in the backlog until a client is done.
        mNotifier->setEnabled(false);
    }

    int mFd = -1;
    QSocketNotifier* mNotifier = nullptr;
    QTimer mRetry;
    size_t mClients = 0;
    std::string mPath;
};

std::unique_ptr<SocketServer> gServer;

} // namespace

namespace HostImpl {

bool startSocket() {
    if (!QCoreApplication::instance())
        return false;
    auto server = std::make_unique<SocketServer>();
    if (!server->start())
        return false;
    gServer = std::move(server);
    return true;
}

void stopSocket() {
    gServer.reset();
}

} // namespace HostImpl

HWND dqsw_dftnMainWnd() {
    return reinterpret_cast<HWND>(ownHandle());
}

LRESULT SendMessage(HWND window, UINT message, WPARAM, LPARAM lParam) {
    intptr_t h = reinterpret_cast<intptr_t>(window);
    if (message != WM_COPYDATA || h <= 0 || (h & kCmdLineBit) || !lParam)
        return 0;
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (cds->cbData > kMaxText || (cds->cbData > 0 && !cds->lpData))
        return 0;
    const char* p = static_cast<const char*>(cds->lpData);
    std::string text(p ? p : "", p ? strnlen(p, cds->cbData) : 0);
    if (h == ownHandle()) {
        DnHost::postInput(text);
        return 1;
    }
    std::string data(p ? p : "", cds->cbData);
    std::string reply;
    if (!request(h, 1, uint32_t(cds->dwData), data, &reply, 4))
        return 0;
    return LRESULT(int32_t(getU32(reply.data())));
}

BOOL IsWindow(HWND window) {
    intptr_t h = reinterpret_cast<intptr_t>(window);
    if (h <= 0)
        return FALSE;
    intptr_t main = h & ~kCmdLineBit;
    if (main == ownHandle())
        return TRUE;
    std::string reply;
    return request(main, 2, 0, {}, &reply, 0) ? TRUE : FALSE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM data) {
    intptr_t h = reinterpret_cast<intptr_t>(parent);
    if (h <= 0 || (h & kCmdLineBit) || !callback)
        return FALSE;
    if (h != ownHandle()) {
        std::string reply;
        if (!request(h, 2, 0, {}, &reply, 0))
            return FALSE;
    }
    callback(reinterpret_cast<HWND>(h | kCmdLineBit), data);
    return TRUE;
}

int GetWindowText(HWND window, LPSTR text, int maxCount) {
    intptr_t h = reinterpret_cast<intptr_t>(window);
    if (!text || maxCount <= 0)
        return 0;
    text[0] = 0;
    if (h <= 0)
        return 0;
    std::string title;
    if (h & kCmdLineBit) {
        intptr_t main = h & ~kCmdLineBit;
        std::string reply;
        if (main == ownHandle() || request(main, 2, 0, {}, &reply, 0))
            title = kCmdLineTitle;
    } else if (h == ownHandle() || IsWindow(window)) {
        title = "DRAFTEON";
    }
    size_t n = std::min(title.size(), size_t(maxCount - 1));
    std::memcpy(text, title.data(), n);
    text[n] = 0;
    return int(n);
}

int dqswModifiedDrawingCount(HWND mainWindow) {
    intptr_t h = reinterpret_cast<intptr_t>(mainWindow);
    if (h <= 0 || (h & kCmdLineBit))
        return -1;
    if (h == ownHandle())
        return int(modifiedDocuments());
    std::string reply;
    if (!request(h, 3, 0, {}, &reply, 4))
        return -1;
    return int(std::min<uint32_t>(getU32(reply.data()), 0x7fffffff));
}
