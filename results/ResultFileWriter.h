#pragma once
// Result files are written through a buffer into the temporary file that replaces them
// (dnwin::replaceFileWith), so a large table is written as it is made without a call per
// row, and a failed write keeps the previous file whole.
#include <string>
#include <string_view>

// Bytes put to an open file through a buffer. The first failure sticks: later bytes are
// dropped.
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
