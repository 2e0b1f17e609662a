#pragma once
// One paper written again in other orders of its entities, for tests that grade a drawing in
// every order: the records of its ENTITIES section permuted, the i-th written taking the i-th
// handle, so that handles follow the drawing order as a CAD program writes them. For
// drawings of lines, circles and arcs (no record owns another).
#include <algorithm>
#include <fstream>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace ordertest {

// A DXF file as its group code and value lines, and where each entity record starts.
struct Records {
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t first = 0, end = 0;  // the entities' pairs
    std::vector<size_t> starts; // each record's first pair

    static std::string Trimmed(const std::string& s) {
        const size_t a = s.find_first_not_of(" \r"), b = s.find_last_not_of(" \r");
        return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    }
    bool read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::string code, value;
        while (std::getline(in, code) && std::getline(in, value))
            pairs.emplace_back(code, value);
        for (size_t i = 1; i < pairs.size() && !first; ++i) {
            if (Trimmed(pairs[i].first) == "2" && Trimmed(pairs[i].second) == "ENTITIES")
                first = i + 1;
        }
        for (size_t i = first; first && i < pairs.size(); ++i) {
            if (Trimmed(pairs[i].first) != "0")
                continue;
            if (Trimmed(pairs[i].second) == "ENDSEC") {
                end = i;
                break;
            }
            starts.push_back(i);
        }
        return end > first;
    }
    size_t handleOf(size_t record) const {
        const size_t to = record + 1 < starts.size() ? starts[record + 1] : end;
        for (size_t i = starts[record]; i < to; ++i) {
            if (Trimmed(pairs[i].first) == "5")
                return i;
        }
        return 0;
    }
};

// The number of entities of the drawing at `path`; 0 when it cannot be read.
inline size_t EntityCount(const std::string& path) {
    Records r;
    return r.read(path) ? r.starts.size() : 0;
}

// The drawing at `from` written to `to` with its entities in `order` (positions in its own).
inline bool WriteInOrder(const std::string& from, const std::vector<size_t>& order,
                         const std::string& to) {
    Records r;
    if (!r.read(from) || order.size() != r.starts.size())
        return false;
    std::ostringstream out;
    auto write = [&](size_t a, size_t b) {
        for (size_t i = a; i < b; ++i)
            out << r.pairs[i].first << '\n' << r.pairs[i].second << '\n';
    };
    write(0, r.first);
    for (size_t k = 0; k < order.size(); ++k) {
        const size_t record = order[k];
        const size_t a = r.starts[record];
        const size_t b = record + 1 < r.starts.size() ? r.starts[record + 1] : r.end;
        const size_t handle = r.handleOf(record), own = r.handleOf(k);
        for (size_t i = a; i < b; ++i) {
            const std::string& value = i == handle && own ? r.pairs[own].second : r.pairs[i].second;
            out << r.pairs[i].first << '\n' << value << '\n';
        }
    }
    write(r.end, r.pairs.size());
    std::ofstream file(to, std::ios::binary);
    file << out.str();
    return bool(file);
}

// `count` orders of `n` entities: the drawing's own first, then every other one where there
// are no more than `count`, else seeded shuffles.
inline std::vector<std::vector<size_t>> Orders(size_t n, size_t count, unsigned seed = 1) {
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    std::vector<std::vector<size_t>> orders{order};
    size_t all = 1;
    for (size_t k = 2; k <= n && all <= count; ++k)
        all *= k;
    if (all <= count) {
        while (std::next_permutation(order.begin(), order.end()))
            orders.push_back(order);
        return orders;
    }
    std::mt19937 rng(seed);
    while (orders.size() < count) {
        std::shuffle(order.begin(), order.end(), rng);
        orders.push_back(order);
    }
    return orders;
}

} // namespace ordertest
