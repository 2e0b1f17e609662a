// bench_db [entities] [file]: writes a drawing with that many entities (default 200000),
// then reports, best of three runs: raw read + line split, database read, database save,
// their throughput, the ratio read / raw, and the heap used per entity.
#include "platform/db/DnDb.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Process CPU time: the program is single-threaded, and CPU time stays meaningful on a busy
// machine where wall time does not.
struct Clock {
    using time_point = double;
    static double now() {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
    }
};

double seconds(double a, double b) {
    return b - a;
}

std::string hex(unsigned long v) {
    char b[20];
    std::snprintf(b, sizeof b, "%lX", v);
    return b;
}

// A drawing in the layout CAD programs write (R2000, handles, owners, subclass markers):
// a mix of lines, circles, arcs, texts and lightweight polylines on a few layers.
std::string makeDrawing(long n) {
    std::string s;
    s.reserve(size_t(n) * 260);
    auto tag = [&s](int code, const std::string& v) {
        char c[8];
        std::snprintf(c, sizeof c, code < 10 ? "  %d\n" : code < 100 ? " %d\n" : "%d\n", code);
        s += c;
        s += v;
        s += '\n';
    };
    auto num = [](double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%.6f", v);
        return std::string(b);
    };
    tag(0, "SECTION");
    tag(2, "HEADER");
    tag(9, "$ACADVER");
    tag(1, "AC1015");
    tag(9, "$DWGCODEPAGE");
    tag(3, "ANSI_936");
    tag(9, "$HANDSEED");
    tag(5, hex(0x100 + n + 10));
    tag(0, "ENDSEC");
    tag(0, "SECTION");
    tag(2, "TABLES");
    tag(0, "TABLE");
    tag(2, "LAYER");
    tag(5, "2");
    tag(330, "0");
    tag(100, "AcDbSymbolTable");
    tag(70, "4");
    // Chinese layer names and texts in the drawing's code page (GBK bytes).
    const char* layers[] = {"0", "\xC2\xD6\xC0\xAA\xCF\xDF", "\xD6\xD0\xD0\xC4\xCF\xDF",
                            "\xB1\xEA\xD7\xA2"};
    for (int i = 0; i < 4; ++i) {
        tag(0, "LAYER");
        tag(5, hex(0x10 + i));
        tag(330, "2");
        tag(100, "AcDbSymbolTableRecord");
        tag(100, "AcDbLayerTableRecord");
        tag(2, layers[i]);
        tag(70, "0");
        tag(62, std::to_string(i + 1));
        tag(6, "Continuous");
    }
    tag(0, "ENDTAB");
    tag(0, "TABLE");
    tag(2, "BLOCK_RECORD");
    tag(5, "1");
    tag(330, "0");
    tag(100, "AcDbSymbolTable");
    tag(70, "1");
    tag(0, "BLOCK_RECORD");
    tag(5, "1F");
    tag(330, "1");
    tag(100, "AcDbSymbolTableRecord");
    tag(100, "AcDbBlockTableRecord");
    tag(2, "*Model_Space");
    tag(0, "ENDTAB");
    tag(0, "ENDSEC");
    tag(0, "SECTION");
    tag(2, "ENTITIES");
    for (long i = 0; i < n; ++i) {
        double x = double(i % 1000) * 3.5, y = double(i / 1000) * 2.25;
        const char* kinds[] = {"LINE", "CIRCLE", "ARC", "TEXT", "LWPOLYLINE"};
        int k = int(i % 5);
        tag(0, kinds[k]);
        tag(5, hex(0x100 + i));
        tag(330, "1F");
        tag(100, "AcDbEntity");
        tag(8, layers[i % 4]);
        switch (k) {
        case 0:
            tag(100, "AcDbLine");
            tag(10, num(x));
            tag(20, num(y));
            tag(30, "0.0");
            tag(11, num(x + 3));
            tag(21, num(y + 1));
            tag(31, "0.0");
            break;
        case 1:
            tag(100, "AcDbCircle");
            tag(10, num(x));
            tag(20, num(y));
            tag(30, "0.0");
            tag(40, "1.25");
            break;
        case 2:
            tag(100, "AcDbCircle");
            tag(10, num(x));
            tag(20, num(y));
            tag(30, "0.0");
            tag(40, "0.75");
            tag(100, "AcDbArc");
            tag(50, "15.0");
            tag(51, "215.0");
            break;
        case 3:
            tag(100, "AcDbText");
            tag(10, num(x));
            tag(20, num(y));
            tag(30, "0.0");
            tag(40, "2.5");
            tag(1, "\xC1\xE3\xBC\xFE " + std::to_string(i));
            tag(100, "AcDbText");
            break;
        default:
            tag(100, "AcDbPolyline");
            tag(90, "4");
            tag(70, "1");
            for (int v = 0; v < 4; ++v) {
                tag(10, num(x + (v == 1 || v == 2 ? 2 : 0)));
                tag(20, num(y + (v >= 2 ? 1 : 0)));
            }
            break;
        }
    }
    tag(0, "ENDSEC");
    tag(0, "EOF");
    return s;
}

// A plain R12 drawing (no BLOCK_RECORD table, no handles) with n small blocks.
std::string makeR12Blocks(long n) {
    std::string s = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n"
                    "  0\nSECTION\n  2\nBLOCKS\n";
    s.reserve(size_t(n) * 120 + 200);
    for (long i = 0; i < n; ++i) {
        std::string name = "B" + std::to_string(i);
        s += "  0\nBLOCK\n  8\n0\n  2\n" + name + "\n 70\n0\n 10\n0.0\n 20\n0.0\n  3\n" + name +
             "\n  0\nPOINT\n  8\n0\n 10\n1.0\n 20\n1.0\n  0\nENDBLK\n  8\n0\n";
    }
    s += "  0\nENDSEC\n  0\nEOF\n";
    return s;
}

std::string readBytes(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return {};
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    std::string s(size_t(size), '\0');
    size_t got = std::fread(s.data(), 1, s.size(), f);
    std::fclose(f);
    s.resize(got);
    return s;
}

// Reading the bytes and splitting them into lines: the least any reader must do.
size_t rawSplit(const std::string& path, std::vector<std::pair<const char*, size_t>>& lines) {
    std::string bytes = readBytes(path);
    lines.clear();
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* e = nl ? nl : end;
        lines.emplace_back(p, size_t(e - p));
        p = nl ? nl + 1 : end;
    }
    return lines.size();
}

} // namespace

int main(int argc, char** argv) {
    long n = argc > 1 ? std::atol(argv[1]) : 200000;
    const char* tmp = std::getenv("TMPDIR");
    std::string path = argc > 2 ? argv[2]
                                : std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_db_" +
                                      std::to_string(getpid()) + ".dxf";
    std::string outPath = path + ".saved.dxf";
    {
        std::string text = makeDrawing(n);
        std::ofstream(path, std::ios::binary) << text;
    }
    double mb = double(readBytes(path).size()) / 1e6;

    double raw = 1e9, rd = 1e9, wr = 1e9;
    size_t heapPerDrawing = 0;
    std::vector<std::pair<const char*, size_t>> lines;
    lines.reserve(size_t(n) * 30);
    for (int run = 0; run < 3; ++run) {
        auto t0 = Clock::now();
        rawSplit(path, lines);
        auto t1 = Clock::now();
        raw = std::min(raw, seconds(t0, t1));

        size_t heap0 = mallinfo2().uordblks;
        auto db = std::make_unique<DnDbDatabase>(false);
        auto t2 = Clock::now();
        if (db->readDxfFile(path.c_str()) != Dn::eOk) {
            std::fprintf(stderr, "read failed: %s\n", db->lastError().c_str());
            return 1;
        }
        auto t3 = Clock::now();
        heapPerDrawing = mallinfo2().uordblks - heap0;
        rd = std::min(rd, seconds(t2, t3));
        auto t4 = Clock::now();
        if (db->saveAs(outPath.c_str()) != Dn::eOk) {
            std::fprintf(stderr, "save failed: %s\n", db->lastError().c_str());
            return 1;
        }
        auto t5 = Clock::now();
        wr = std::min(wr, seconds(t4, t5));
    }
    std::printf("drawing            %ld entities, %.1f MB, %zu lines\n", n, mb, lines.size());
    std::printf("raw read + split   %8.1f ms  %8.1f MB/s\n", raw * 1e3, mb / raw);
    std::printf("database read      %8.1f ms  %8.1f MB/s\n", rd * 1e3, mb / rd);
    std::printf("database save      %8.1f ms  %8.1f MB/s\n", wr * 1e3, mb / wr);
    std::printf("read / raw         %8.2f x   (goal: 3 x or less)\n", rd / raw);
    std::printf("memory per entity  %8.0f bytes (file text included: %.0f bytes per entity)\n",
                double(heapPerDrawing) / double(n), mb * 1e6 / double(n));
    std::remove(outPath.c_str());

    // Many blocks in a plain R12 file: the block names are looked up once each.
    const long blocks = 100000;
    {
        std::string text = makeR12Blocks(blocks);
        std::ofstream(path, std::ios::binary) << text;
    }
    double r12 = 1e9;
    for (int run = 0; run < 3; ++run) {
        auto db = std::make_unique<DnDbDatabase>(false);
        auto t0 = Clock::now();
        if (db->readDxfFile(path.c_str()) != Dn::eOk) {
            std::fprintf(stderr, "read failed: %s\n", db->lastError().c_str());
            return 1;
        }
        r12 = std::min(r12, seconds(t0, Clock::now()));
    }
    std::printf("R12, %ld blocks   %8.1f ms  (%.1f MB)\n", blocks, r12 * 1e3,
                double(readBytes(path).size()) / 1e6);
    std::remove(path.c_str());
    return 0;
}
