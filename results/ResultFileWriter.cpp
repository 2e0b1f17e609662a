/*
 * Gathers small writes in memory and passes them to the file descriptor in large blocks.
 */
#include "results/ResultFileWriter.h"

#include "platform/win/WinSafeFile.h"

void BufferedFileWriter::put(std::string_view bytes) {
    if (!mOk)
        return;
    // Flushing first keeps the byte order when a large piece bypasses the buffer.
    if (mBuffer.size() + bytes.size() > kBufferBytes && !finish())
        return;
    if (bytes.size() >= kBufferBytes)
        mOk = dnwin::writeAll(mFd, bytes);
    else
        mBuffer.append(bytes);
}

bool BufferedFileWriter::finish() {
    if (mOk && !mBuffer.empty())
        mOk = dnwin::writeAll(mFd, mBuffer);
    mBuffer.clear();
    return mOk;
}
