// bench_db [--runs R] [--host PATH | --no-host] [entities...]
// What a user waits for when a drawing is opened and saved: for each size (default 20000,
// 200000 and 1000000 entities) it writes a drawing, then runs fresh processes, R times each,
// side by side in every run: the floor (read the file and split its lines), the database
// opening the file once, the database opening and saving it, and, when the host program is
// found beside this one, the host starting alone, opening the file, and opening and saving
// it. It prints whole-process CPU time (user + system, min / median), peak memory, the ratios
// to the floor, bytes and microseconds per entity, and the warm in-process read of a small
// exam drawing.
#include "bench/db/BenchDrawing.h"
#include "bench/db/BenchProcess.h"
#include "platform/db/DnDb.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace benchdb;

namespace {

// Process CPU time in ms: the program is single-threaded, and CPU time stays meaningful on a
// busy machine where wall time does not.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

double peakMiB() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_maxrss) / 1024.0;
}

// ---- the child processes ----

// Reading the bytes and splitting them into lines: the least any reader must do.
int childFloor(const char* path) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0)
        return 1;
    size_t size = size_t(st.st_size);
    std::unique_ptr<char[]> bytes(new char[size]);
    size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, bytes.get() + got, size - got);
        if (n <= 0)
            return 1;
        got += size_t(n);
    }
    ::close(fd);
    std::vector<std::string_view> lines;
    lines.reserve(size / 4); // more than any drawing has; untouched pages cost nothing
    const char* p = bytes.get();
    const char* end = p + size;
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* e = nl ? nl : end;
        lines.emplace_back(p, size_t(e - p));
        p = nl ? nl + 1 : end;
    }
    std::printf("lines %zu\n", lines.size());
    return 0;
}

int childOpen(const char* path, const char* saveTo) {
    auto db = std::make_unique<DnDbDatabase>(false);
    double t0 = cpuMs();
    if (db->readDxfFile(path) != Dn::eOk) {
        std::fprintf(stderr, "read failed: %s\n", db->lastError().c_str());
        return 1;
    }
    double t1 = cpuMs();
    std::printf("read_ms %.3f\nopen_peak %.3f\n", t1 - t0, peakMiB());
    if (saveTo) {
        if (db->saveAs(saveTo) != Dn::eOk) {
            std::fprintf(stderr, "save failed: %s\n", db->lastError().c_str());
            return 1;
        }
        std::printf("save_ms %.3f\n", cpuMs() - t1);
        std::remove(saveTo);
    }
    return 0;
}

int child(int argc, char** argv) {
    std::string mode = argc > 2 ? argv[2] : "";
    if (mode == "empty")
        return 0;
    if (mode == "floor" && argc > 3)
        return childFloor(argv[3]);
    if (mode == "open" && argc > 3)
        return childOpen(argv[3], argc > 4 ? argv[4] : nullptr);
    return 2;
}

// ---- the parent ----

struct Series {
    std::vector<double> cpu, peak, inner, inner2, openPeak;
    void add(const ProcessCost& c, double in = -1, double in2 = -1, double op = -1) {
        cpu.push_back(c.cpuMs);
        peak.push_back(c.peakMiB);
        if (in >= 0)
            inner.push_back(in);
        if (in2 >= 0)
            inner2.push_back(in2);
        if (op >= 0)
            openPeak.push_back(op);
    }
    bool empty() const { return cpu.empty(); }
};

void row(const char* what, const Series& s) {
    Spread c = spread(s.cpu), p = spread(s.peak);
    std::printf("  %-30s %9.1f %9.1f ms   %7.1f MiB\n", what, c.min, c.median, p.median);
}

std::string selfPath() {
    char b[4096];
    ssize_t n = ::readlink("/proc/self/exe", b, sizeof b - 1);
    return n > 0 ? std::string(b, size_t(n)) : std::string();
}

struct Options {
    int runs = 5;
    std::string host; // empty: no host runs
    std::vector<long> sizes;
};

struct PerEntity {
    long n;
    double usPerEntity;
};

bool writeText(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    return bool(f.flush());
}

PerEntity benchSize(const Options& o, long n, const std::string& dir) {
    std::string self = selfPath();
    std::string path = dir + "/bench_db_" + std::to_string(n) + ".dxf";
    std::string saved = dir + "/bench_db_saved.dxf";
    if (!writeDrawing(path, n)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    struct stat st {};
    ::stat(path.c_str(), &st);
    double mb = double(st.st_size) / 1e6;
    // The host gets folders of its own for its settings, and scripts of one line each.
    std::vector<std::string> hostEnv = {"XDG_CONFIG_HOME=" + dir + "/config",
                                        "XDG_DATA_HOME=" + dir + "/data",
                                        "QT_QPA_PLATFORM=offscreen"};
    std::string scrEmpty = dir + "/empty.scr", scrOpen = dir + "/open.scr",
                scrSave = dir + "/save.scr";
    writeText(scrEmpty, "\n");
    writeText(scrOpen, "OPEN " + path + "\n");
    writeText(scrSave, "OPEN " + path + "\nSAVEAS " + saved + "\n");
    auto host = [&](const std::string& scr) {
        return runProcess({o.host, "--headless", "--script", scr}, hostEnv);
    };

    Series floor, empty, open, save, hEmpty, hOpen, hSave;
    double lines = 0, load0 = loadAverage();
    int runs = n >= 1000000 ? std::max(1, o.runs / 2 + 1) : o.runs;
    for (int r = 0; r < runs; ++r) {
        ProcessCost f = runProcess({self, "--child", "floor", path});
        ProcessCost e = runProcess({self, "--child", "empty"});
        ProcessCost op = runProcess({self, "--child", "open", path});
        ProcessCost sv = runProcess({self, "--child", "open", path, saved});
        if (!f.ok || !e.ok || !op.ok || !sv.ok) {
            std::fprintf(stderr, "a benchmark process failed\n");
            std::exit(1);
        }
        lines = printed(f.out, "lines");
        floor.add(f);
        empty.add(e);
        open.add(op, printed(op.out, "read_ms"));
        save.add(sv, printed(sv.out, "read_ms"), printed(sv.out, "save_ms"),
                 printed(sv.out, "open_peak"));
        if (!o.host.empty()) {
            ProcessCost he = host(scrEmpty), ho = host(scrOpen), hs = host(scrSave);
            if (!he.ok || !ho.ok || !hs.ok) {
                std::fprintf(stderr, "a host process failed:\n%s%s%s", he.out.c_str(),
                             ho.out.c_str(), hs.out.c_str());
                std::exit(1);
            }
            hEmpty.add(he);
            hOpen.add(ho);
            hSave.add(hs);
        }
    }
    double load1 = loadAverage();
    std::remove(path.c_str());

    std::printf("\n%ld entities, %.1f MB, %.0f lines; %d runs; load %.1f before, %.1f after\n", n,
                mb, lines, runs, load0, load1);
    std::printf("  %-30s %9s %9s      %11s\n", "whole process (cpu)", "min", "median",
                "peak (med.)");
    row("floor: read + split lines", floor);
    row("process start alone", empty);
    row("database OPEN", open);
    row("database OPEN + SAVEAS", save);
    if (!hOpen.empty()) {
        row("host start alone", hEmpty);
        row("host OPEN", hOpen);
        row("host OPEN + SAVEAS", hSave);
    }
    double fl = spread(floor.cpu).min, fm = spread(floor.cpu).median;
    Spread rd = spread(open.inner), sr = spread(save.inner), sw = spread(save.inner2);
    std::printf("  in process: read %.1f / %.1f ms, save %.1f / %.1f ms (min / median)\n", rd.min,
                rd.median, sw.min, sw.median);
    std::printf("  database OPEN / floor        %6.2f x (min)  %6.2f x (median)\n",
                spread(open.cpu).min / fl, spread(open.cpu).median / fm);
    if (!hOpen.empty()) {
        // The host's own start-up is no part of opening: it is taken out.
        double hl = spread(hOpen.cpu).min - spread(hEmpty.cpu).min;
        double hm = spread(hOpen.cpu).median - spread(hEmpty.cpu).median;
        std::printf("  host OPEN / floor            %6.2f x (min)  %6.2f x (median)   "
                    "[host start taken out]\n",
                    (hl + spread(empty.cpu).min) / fl, (hm + spread(empty.cpu).median) / fm);
        std::printf("  host OPEN / floor, whole     %6.2f x (min)  %6.2f x (median)\n",
                    spread(hOpen.cpu).min / fl, spread(hOpen.cpu).median / fm);
        std::printf("  host SAVEAS peak / OPEN peak %6.2f x\n",
                    spread(hSave.peak).median / spread(hOpen.peak).median);
    }
    std::printf("  SAVEAS peak / OPEN peak      %6.2f x   save / read %.2f x\n",
                spread(save.peak).median / spread(save.openPeak).median, sw.median / sr.median);
    double bytes = (spread(open.peak).median - spread(empty.peak).median) * 1048576.0;
    std::printf("  per entity: %.0f bytes resident (file %.0f bytes), %.2f us to read\n",
                bytes / double(n), mb * 1e6 / double(n), rd.median * 1e3 / double(n));
    return {n, rd.median * 1e3 / double(n)};
}

// A small exam drawing read again and again in one process: the cost of opening a paper.
void benchWarm(const std::string& dir) {
    std::string path = dir + "/bench_db_exam.dxf";
    writeDrawing(path, 2000);
    std::vector<double> t;
    for (int i = 0; i < 31; ++i) {
        DnDbDatabase db(false);
        double t0 = cpuMs();
        if (db.readDxfFile(path.c_str()) != Dn::eOk)
            std::exit(1);
        if (i > 0) // the first read warms the caches
            t.push_back(cpuMs() - t0);
    }
    std::remove(path.c_str());
    Spread s = spread(t);
    std::printf("\n2000-entity exam drawing, warm in process: %.2f / %.2f ms (min / median)\n",
                s.min, s.median);
}

// Many blocks in a plain R12 file: the block names are looked up once each.
void benchR12(const std::string& dir) {
    std::string path = dir + "/bench_db_r12.dxf";
    const long blocks = 100000;
    writeText(path, makeR12Blocks(blocks));
    std::vector<double> t;
    for (int i = 0; i < 3; ++i) {
        DnDbDatabase db(false);
        double t0 = cpuMs();
        if (db.readDxfFile(path.c_str()) != Dn::eOk)
            std::exit(1);
        t.push_back(cpuMs() - t0);
    }
    std::remove(path.c_str());
    std::printf("R12, %ld blocks, in process: %.1f ms (min)\n", blocks, spread(t).min);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--child")
        return child(argc, argv);
    Options o;
    std::string self = selfPath();
    std::string beside = self.substr(0, self.rfind('/') + 1) + "drafteon";
    if (::access(beside.c_str(), X_OK) == 0)
        o.host = beside;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            o.runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--host" && i + 1 < argc)
            o.host = argv[++i];
        else if (a == "--no-host")
            o.host.clear();
        else if (long n = std::atol(a.c_str()); n > 0)
            o.sizes.push_back(n);
    }
    if (o.sizes.empty())
        o.sizes = {20000, 200000, 1000000};
    const char* tmp = std::getenv("TMPDIR");
    std::string dir =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_db_" + std::to_string(getpid());
    if (::mkdir(dir.c_str(), 0700) != 0) {
        std::perror(dir.c_str());
        return 1;
    }
    std::printf("bench_db: whole processes, CPU time (user + system), %d runs per size%s\n", o.runs,
                o.host.empty() ? "" : ("; host " + o.host).c_str());
    std::vector<PerEntity> per;
    for (long n : o.sizes)
        per.push_back(benchSize(o, n, dir));
    if (per.size() > 1) {
        auto [lo, hi] = std::minmax_element(
            per.begin(), per.end(), [](auto& a, auto& b) { return a.usPerEntity < b.usPerEntity; });
        std::printf("\nread cost per entity: %.2f us (%ld) to %.2f us (%ld): %.2f x\n",
                    lo->usPerEntity, lo->n, hi->usPerEntity, hi->n,
                    hi->usPerEntity / lo->usPerEntity);
    }
    benchWarm(dir);
    benchR12(dir);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
