/*
 * Produces test drawings as DXF text, in which each item is a group code on one line and its value
 * on the next. For the R2000 drawing, head writes everything up to the opened ENTITIES section,
 * entity adds one object for each index, and writeDrawing closes the section and sends the text to
 * disk in pieces. Content depends only on the index and the count, so the same n gives the same
 * drawing each time. The R12 drawing is built in memory as one string.
 */
#include "bench/db/BenchDrawing.h"

#include <cstdio>
#include <memory>

namespace benchdb {
namespace {

// Appends to a string owned by the caller, which must outlive this object. writeDrawing empties
// that same string between pieces.
class Out {
public:
    explicit Out(std::string& s) : s(s) {}
    void tag(int code, const std::string& v) {
        char c[8];
        // Right-aligns the code in three columns: 0 becomes "  0", 62 becomes " 62" and 330 stays
        // as it is.
        std::snprintf(c, sizeof c, code < 10 ? "  %d\n" : code < 100 ? " %d\n" : "%d\n", code);
        s += c;
        s += v;
        s += '\n';
    }
    static std::string num(double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%.6f", v);
        return b;
    }
    static std::string hex(unsigned long v) {
        char b[20];
        std::snprintf(b, sizeof b, "%lX", v);
        return b;
    }

private:
    std::string& s;
};

// The names are spelled as bytes so that they reach the drawing unchanged, whatever encoding the
// source is compiled with. They must agree with the $DWGCODEPAGE value written by head.
const char* const kLayers[] = {"0", "\xC2\xD6\xC0\xAA\xCF\xDF", "\xD6\xD0\xD0\xC4\xCF\xDF",
                               "\xB1\xEA\xD7\xA2"};

void head(Out& o, long n) {
    o.tag(0, "SECTION");
    o.tag(2, "HEADER");
    o.tag(9, "$ACADVER");
    o.tag(1, "AC1015");
    o.tag(9, "$DWGCODEPAGE");
    o.tag(3, "ANSI_936");
    o.tag(9, "$HANDSEED");
    // The handle seed must lie above every handle in use. Entities take 0x100 to 0x100 + n - 1, so
    // with n = 5 the last one is 104 and the seed is 10F.
    o.tag(5, Out::hex(0x100 + n + 10));
    o.tag(0, "ENDSEC");
    o.tag(0, "SECTION");
    o.tag(2, "TABLES");
    o.tag(0, "TABLE");
    o.tag(2, "LAYER");
    o.tag(5, "2");
    o.tag(330, "0");
    o.tag(100, "AcDbSymbolTable");
    o.tag(70, "4");
    for (int i = 0; i < 4; ++i) {
        o.tag(0, "LAYER");
        // Layers get the handles 10 to 13, below the entities' range and apart from 1, 2 and 1F
        // used for the tables and the model space record.
        o.tag(5, Out::hex(0x10 + i));
        o.tag(330, "2");
        o.tag(100, "AcDbSymbolTableRecord");
        o.tag(100, "AcDbLayerTableRecord");
        o.tag(2, kLayers[i]);
        o.tag(70, "0");
        o.tag(62, std::to_string(i + 1));
        o.tag(6, "Continuous");
    }
    o.tag(0, "ENDTAB");
    o.tag(0, "TABLE");
    o.tag(2, "BLOCK_RECORD");
    o.tag(5, "1");
    o.tag(330, "0");
    o.tag(100, "AcDbSymbolTable");
    o.tag(70, "1");
    o.tag(0, "BLOCK_RECORD");
    o.tag(5, "1F");
    o.tag(330, "1");
    o.tag(100, "AcDbSymbolTableRecord");
    o.tag(100, "AcDbBlockTableRecord");
    o.tag(2, "*Model_Space");
    o.tag(0, "ENDTAB");
    o.tag(0, "ENDSEC");
    o.tag(0, "SECTION");
    o.tag(2, "ENTITIES");
}

// Lays the entities out in rows of 1000. Index 1234 gives x = 234 * 3.5 = 819 and y = 1 * 2.25 =
// 2.25, kind 4 (a polyline), the third layer and handle 5D2. Kind and layer repeat with periods 5
// and 4, so each pairing comes up once in 20 entities.
void entity(Out& o, long i) {
    double x = double(i % 1000) * 3.5, y = double(i / 1000) * 2.25;
    const char* kinds[] = {"LINE", "CIRCLE", "ARC", "TEXT", "LWPOLYLINE"};
    int k = int(i % 5);
    o.tag(0, kinds[k]);
    o.tag(5, Out::hex(0x100 + i));
    o.tag(330, "1F");
    o.tag(100, "AcDbEntity");
    o.tag(8, kLayers[i % 4]);
    switch (k) {
    case 0:
        o.tag(100, "AcDbLine");
        o.tag(10, Out::num(x));
        o.tag(20, Out::num(y));
        o.tag(30, "0.0");
        o.tag(11, Out::num(x + 3));
        o.tag(21, Out::num(y + 1));
        o.tag(31, "0.0");
        break;
    case 1:
    // An arc is written as a circle part followed by its own part with the start and end angles,
    // so both kinds share this branch.
    case 2:
        o.tag(100, "AcDbCircle");
        o.tag(10, Out::num(x));
        o.tag(20, Out::num(y));
        o.tag(30, "0.0");
        o.tag(40, k == 1 ? "1.25" : "0.75");
        if (k == 2) {
            o.tag(100, "AcDbArc");
            o.tag(50, "15.0");
            o.tag(51, "215.0");
        }
        break;
    case 3:
        o.tag(100, "AcDbText");
        o.tag(10, Out::num(x));
        o.tag(20, Out::num(y));
        o.tag(30, "0.0");
        o.tag(40, "2.5");
        o.tag(1, "\xC1\xE3\xBC\xFE " + std::to_string(i));
        o.tag(100, "AcDbText");
        break;
    default:
        o.tag(100, "AcDbPolyline");
        o.tag(90, "4");
        o.tag(70, "1");
        // Walks round a 2 by 1 rectangle: (0,0), (2,0), (2,1), (0,1), relative to x and y. The
        // flag 1 under code 70 closes it, so the first corner isn't repeated.
        for (int v = 0; v < 4; ++v) {
            o.tag(10, Out::num(x + (v == 1 || v == 2 ? 2 : 0)));
            o.tag(20, Out::num(y + (v >= 2 ? 1 : 0)));
        }
        break;
    }
}

} // namespace

bool writeDrawing(const std::string& path, long n) {
    // Binary mode keeps the line ends as written, and the pointer closes the file on every return.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!f)
        return false;
    std::string s;
    Out o(s);
    auto flush = [&] {
        bool ok = std::fwrite(s.data(), 1, s.size(), f.get()) == s.size();
        s.clear();
        return ok;
    };
    head(o, n);
    for (long i = 0; i < n; ++i) {
        entity(o, i);
        // Writing out whenever the text passes 1 MiB keeps memory use level however large n is.
        if (s.size() > (1 << 20) && !flush())
            return false;
    }
    o.tag(0, "ENDSEC");
    o.tag(0, "EOF");
    // The result of fclose is lost in the pointer's deleter, so fflush is called here to report a
    // write error that is still buffered.
    return flush() && std::fflush(f.get()) == 0;
}

std::string makeR12Blocks(long n) {
    std::string s = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n"
                    "  0\nSECTION\n  2\nBLOCKS\n";
    // A block takes 97 characters plus its name twice, so 120 is enough for names of up to 11
    // characters. Longer ones only make the string grow.
    s.reserve(size_t(n) * 120 + 200);
    for (long i = 0; i < n; ++i) {
        const std::string name = std::string("B").append(std::to_string(i));
        s += "  0\nBLOCK\n  8\n0\n  2\n" + name + "\n 70\n0\n 10\n0.0\n 20\n0.0\n  3\n" + name +
             "\n  0\nPOINT\n  8\n0\n 10\n1.0\n 20\n1.0\n  0\nENDBLK\n  8\n0\n";
    }
    s += "  0\nENDSEC\n  0\nEOF\n";
    return s;
}

} // namespace benchdb
