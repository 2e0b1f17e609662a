// What the plug-in's start-up (context creation) writes into the settings file:
// the whole file once on the first start, nothing on a start that changes nothing.
#include "app_host_fixture.h"

#include "core/Folders.h"
#include "core/ScoreAppContext.h"

#include <cstring>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Counts the times a file of the folder is replaced or written and closed.
class WriteCounter {
public:
    explicit WriteCounter(const std::string& folder) {
        mFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (mFd >= 0)
            inotify_add_watch(mFd, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~WriteCounter() {
        if (mFd >= 0)
            close(mFd);
    }
    WriteCounter(const WriteCounter&) = delete;
    WriteCounter& operator=(const WriteCounter&) = delete;

    bool ok() const { return mFd >= 0; }
    int writesOf(const char* name) {
        int count = 0;
        alignas(inotify_event) char buffer[8192];
        ssize_t n;
        while ((n = read(mFd, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + n;) {
                auto* event = reinterpret_cast<inotify_event*>(p);
                if (event->len && std::strcmp(event->name, name) == 0)
                    ++count;
                p += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

private:
    int mFd = -1;
};

std::string str(const HrString& s) {
    return s.text() ? std::string(s.text(), s.length()) : "";
}

class AppFirstStartTest : public AppHostTest {};

TEST_F(AppFirstStartTest, FirstStartWritesOnceWithEveryKindOnAndASecondWritesNothing) {
    const std::string ini = str(GetIniFilePath());
    const std::string folder = ini.substr(0, ini.rfind('/'));
    {
        WriteCounter counter(folder);
        ASSERT_TRUE(counter.ok());
        ASSERT_TRUE(ScoreAppContext::create());
        ScoreAppContext::destroy();
        // The temporary file is written and closed, then renamed over the file.
        EXPECT_EQ(counter.writesOf("Orvelle.ini"), 1);
    }
    // Every detail kind is on, also those whose class this build lacks.
    char lines[16384] = {};
    GetPrivateProfileSection("图形元素", lines, sizeof lines, ini.c_str());
    int keys = 0;
    for (const char* p = lines; *p; p += std::strlen(p) + 1, ++keys)
        EXPECT_EQ(std::string(p).substr(std::string(p).find('=')), "=1") << p;
    EXPECT_EQ(keys, 82);

    WriteCounter counter(folder);
    ASSERT_TRUE(ScoreAppContext::create());
    ScoreAppContext::destroy();
    EXPECT_EQ(counter.writesOf("Orvelle.ini"), 0);
}

} // namespace
