#pragma once
// Every result file is written to a temporary file beside its target and renamed over
// it, so a failed write keeps the previous file whole.
#include <functional>
#include <string>
#include <string_view>

// writeBody gets the open temporary file; false from it, or any failure of the file
// itself, removes the temporary file and leaves the target as it was.
bool WriteFileReplacing(const std::string& path, const std::function<bool(int fd)>& writeBody);
// Writes all n bytes; false on a short or failed write.
bool WriteAllBytes(int fd, const void* data, std::size_t n);
// A free temporary name beside path (the file is created, empty); empty on failure.
std::string MakeTempFileBeside(const std::string& path);

// Bytes put to an open file through a buffer, so that a large table is written as it is
// made without a call per row. The first failure sticks: later bytes are dropped.
class BufferedFileWriter {
public:
    explicit BufferedFileWriter(int fd) : mFd(fd) { mBuffer.reserve(kBufferBytes); }
    BufferedFileWriter(const BufferedFileWriter&) = delete;
    BufferedFileWriter& operator=(const BufferedFileWriter&) = delete;

    void put(std::string_view bytes);
    // Writes what is buffered; true when every byte put was written.
    bool finish();

private:
    static constexpr std::size_t kBufferBytes = std::size_t(64) * 1024;
    int mFd;
    bool mOk = true;
    std::string mBuffer;
};
