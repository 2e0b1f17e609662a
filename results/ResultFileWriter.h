#pragma once
// Every result file is written to a temporary file beside its target and renamed over
// it, so a failed write keeps the previous file whole.
#include <functional>
#include <string>

// writeBody gets the open temporary file; false from it, or any failure of the file
// itself, removes the temporary file and leaves the target as it was.
bool WriteFileReplacing(const std::string& path, const std::function<bool(int fd)>& writeBody);
// Writes all n bytes; false on a short or failed write.
bool WriteAllBytes(int fd, const void* data, std::size_t n);
// A free temporary name beside path (the file is created, empty); empty on failure.
std::string MakeTempFileBeside(const std::string& path);
