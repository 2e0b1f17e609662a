#pragma once
// Reads a binary result file (".vko") back into plain records: tagged values in 4 MiB
// chunks, a piece never straddling two chunks, records depth first.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vko {

struct Node {
    std::string name, typeName;
    float score = 0, fullScore = 0;
    float achieved = 0;       // objects and details
    uint64_t examHandle = 0;  // objects
    int32_t kind = 0;         // big items
    std::string path;         // papers
    std::string sample, rule; // the root
    std::vector<Node> children;
};

class Reader {
public:
    static constexpr size_t kChunk = 4194304;

    explicit Reader(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        mBytes.assign(std::istreambuf_iterator<char>(in), {});
    }

    // False when the file is not a whole result file of version 1.
    bool read(Node& root) {
        std::string signature;
        int32_t version = 0;
        if (!str(signature) || signature != "OVRF2014" || !integer(version) || version != 1)
            return false;
        return node(root) && str(root.sample) && str(root.rule) && children(root, 1) &&
               mAt == mBytes.size();
    }

private:
    // A piece of n bytes: from the current chunk when it fits, else from the next one.
    const char* piece(size_t n) {
        if (mAt % kChunk + n > kChunk)
            mAt = (mAt / kChunk + 1) * kChunk;
        if (mAt + n > mBytes.size())
            return nullptr;
        const char* p = mBytes.data() + mAt;
        mAt += n;
        return p;
    }
    template <typename T> static T as(const char* p) {
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    bool tagged(int32_t tag, size_t size, const char*& payload) {
        const char* p = piece(4 + size);
        if (!p || as<int32_t>(p) != tag)
            return false;
        payload = p + 4;
        return true;
    }
    bool integer(int32_t& v) {
        const char* p = nullptr;
        return tagged(3, 4, p) && (v = as<int32_t>(p), true);
    }
    bool real(float& v) {
        const char* p = nullptr;
        return tagged(12, 4, p) && (v = as<float>(p), true);
    }
    bool handle(uint64_t& v) {
        const char* p = nullptr;
        if (!tagged(6, 8, p))
            return false;
        v = uint64_t(as<uint32_t>(p)) | uint64_t(as<uint32_t>(p + 4)) << 32;
        return true;
    }
    bool str(std::string& v) {
        const char* tag = piece(4);
        const char* flag = tag ? piece(1) : nullptr;
        const char* length = flag ? piece(4) : nullptr;
        if (!length || as<int32_t>(tag) != 2 || *flag != 0)
            return false;
        const int32_t n = as<int32_t>(length);
        if (n == 0) {
            v.clear();
            return true;
        }
        const char* text = n > 0 ? piece(size_t(n)) : nullptr;
        if (!text || text[n - 1] != 0)
            return false;
        v.assign(text, size_t(n - 1));
        return true;
    }
    bool node(Node& n) {
        return str(n.name) && str(n.typeName) && real(n.score) && real(n.fullScore);
    }
    // The children of a record at depth (1 papers, 2 big items, 3 objects, 4 details).
    bool children(Node& parent, int depth) {
        int32_t count = 0;
        if (!integer(count) || count < 0)
            return false;
        for (int32_t i = 0; i < count; ++i) {
            Node& n = parent.children.emplace_back();
            if (!node(n))
                return false;
            bool ok = true;
            switch (depth) {
            case 1:
                ok = str(n.path) && children(n, 2);
                break;
            case 2:
                ok = integer(n.kind) && children(n, 3);
                break;
            case 3:
                ok = real(n.achieved) && handle(n.examHandle) && children(n, 4);
                break;
            default:
                ok = real(n.achieved);
                break;
            }
            if (!ok)
                return false;
        }
        return true;
    }

    std::vector<char> mBytes;
    size_t mAt = 0;
};

} // namespace vko
