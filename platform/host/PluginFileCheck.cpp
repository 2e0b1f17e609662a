// A module's file checked whole before the loader maps it. The loader maps each loadable
// segment as the headers describe it, whatever the file's size: a copy cut short (an update
// interrupted) gets pages past the file's end, and the first touch of one kills the host with
// SIGBUS. So every part the loader maps or reads, and every section, must lie within the file,
// measured on the one descriptor the headers are read from.

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/host/HostInternal.h"

namespace {

// Far beyond any module of ours; a header that claims more is damaged.
constexpr uint64_t kMaxProgramHeaders = 512;
constexpr uint64_t kMaxSections = 1 << 16;
constexpr uint64_t kMaxDynamicBytes = 1 << 20;

#if defined(__x86_64__)
constexpr uint16_t kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kMachine = EM_AARCH64;
#else
#error "the host's machine has no ELF machine code here"
#endif

class Descriptor {
public:
    explicit Descriptor(const std::string& path)
        : mFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~Descriptor() {
        if (mFd >= 0)
            ::close(mFd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd() const { return mFd; }

private:
    int mFd;
};

bool readAt(int fd, uint64_t offset, void* into, uint64_t size) {
    auto* at = static_cast<char*>(into);
    while (size > 0) {
        const ssize_t n = ::pread(fd, at, size, off_t(offset));
        if (n <= 0)
            return false;
        at += n;
        offset += uint64_t(n);
        size -= uint64_t(n);
    }
    return true;
}

bool within(uint64_t offset, uint64_t size, uint64_t fileSize) {
    return offset <= fileSize && size <= fileSize - offset;
}

// Dynamic entries whose address the loader reads through the mapped segments, with the entry
// that gives the size read there (0: an address alone).
struct DynamicArea {
    int64_t address;
    int64_t size;
};
constexpr DynamicArea kDynamicAreas[] = {
    {DT_STRTAB, DT_STRSZ},
    {DT_SYMTAB, 0},
    {DT_HASH, 0},
    {DT_GNU_HASH, 0},
    {DT_RELA, DT_RELASZ},
    {DT_REL, DT_RELSZ},
    {DT_JMPREL, DT_PLTRELSZ},
    {DT_RELR, DT_RELRSZ},
    {DT_INIT_ARRAY, DT_INIT_ARRAYSZ},
    {DT_FINI_ARRAY, DT_FINI_ARRAYSZ},
    {DT_VERSYM, 0},
    {DT_VERNEED, 0},
    {DT_VERDEF, 0},
    {DT_INIT, 0},
    {DT_FINI, 0},
};

// True when [address, address + size) lies in the file-backed part of one loadable segment.
bool mappedFromFile(const std::vector<Elf64_Phdr>& loads, uint64_t address, uint64_t size) {
    for (const Elf64_Phdr& load : loads)
        if (address >= load.p_vaddr && within(address - load.p_vaddr, size, load.p_filesz))
            return true;
    return false;
}

bool dynamicAreasMapped(int fd, const Elf64_Phdr& dynamic, const std::vector<Elf64_Phdr>& loads) {
    if (dynamic.p_filesz > kMaxDynamicBytes ||
        !mappedFromFile(loads, dynamic.p_vaddr, dynamic.p_filesz))
        return false;
    std::vector<Elf64_Dyn> entries(dynamic.p_filesz / sizeof(Elf64_Dyn));
    if (!readAt(fd, dynamic.p_offset, entries.data(), entries.size() * sizeof(Elf64_Dyn)))
        return false;
    auto value = [&](int64_t tag, uint64_t* out) {
        for (const Elf64_Dyn& e : entries) {
            if (e.d_tag == DT_NULL)
                return false;
            if (e.d_tag == tag) {
                *out = e.d_un.d_val;
                return true;
            }
        }
        return false;
    };
    for (const DynamicArea& area : kDynamicAreas) {
        uint64_t address = 0, size = 1;
        if (!value(area.address, &address))
            continue;
        if (area.size != 0 && !value(area.size, &size))
            size = 0;
        if (!mappedFromFile(loads, address, size))
            return false;
    }
    return true;
}

HostImpl::ModuleFile checkOpen(int fd, uint64_t fileSize) {
    using HostImpl::ModuleFile;
    Elf64_Ehdr file{};
    const uint64_t head = fileSize < sizeof file ? fileSize : sizeof file;
    if (!readAt(fd, 0, &file, head))
        return ModuleFile::kUnreadable;
    // A file cut before its header ends is still recognisably the start of a module.
    if (std::memcmp(file.e_ident, ELFMAG, head < SELFMAG ? head : SELFMAG) != 0)
        return ModuleFile::kNotModule;
    if (head < sizeof file)
        return ModuleFile::kDamaged;
    if (file.e_ident[EI_CLASS] != ELFCLASS64 || file.e_ident[EI_DATA] != ELFDATA2LSB ||
        file.e_type != ET_DYN || file.e_machine != kMachine)
        return ModuleFile::kNotModule;

    if (file.e_phentsize != sizeof(Elf64_Phdr) || file.e_phnum == 0 ||
        file.e_phnum > kMaxProgramHeaders ||
        !within(file.e_phoff, uint64_t(file.e_phnum) * sizeof(Elf64_Phdr), fileSize))
        return ModuleFile::kDamaged;
    std::vector<Elf64_Phdr> segments(file.e_phnum);
    if (!readAt(fd, file.e_phoff, segments.data(), segments.size() * sizeof(Elf64_Phdr)))
        return ModuleFile::kDamaged;
    std::vector<Elf64_Phdr> loads;
    const Elf64_Phdr* dynamic = nullptr;
    for (const Elf64_Phdr& segment : segments) {
        if (!within(segment.p_offset, segment.p_filesz, fileSize))
            return ModuleFile::kDamaged;
        if (segment.p_type == PT_LOAD) {
            if (segment.p_filesz > segment.p_memsz)
                return ModuleFile::kDamaged;
            loads.push_back(segment);
        } else if (segment.p_type == PT_DYNAMIC) {
            dynamic = &segment;
        }
    }
    if (loads.empty() || (dynamic && !dynamicAreasMapped(fd, *dynamic, loads)))
        return ModuleFile::kDamaged;

    // The section table lies at the file's end: a file cut anywhere loses it or a section.
    if (file.e_shoff == 0)
        return ModuleFile::kWhole;
    if (file.e_shentsize != sizeof(Elf64_Shdr) ||
        !within(file.e_shoff, sizeof(Elf64_Shdr), fileSize))
        return ModuleFile::kDamaged;
    Elf64_Shdr first{};
    if (!readAt(fd, file.e_shoff, &first, sizeof first))
        return ModuleFile::kDamaged;
    // More sections than the header's field holds: the count is the first section's size.
    const uint64_t count = file.e_shnum != 0 ? file.e_shnum : first.sh_size;
    if (count == 0 || count > kMaxSections ||
        !within(file.e_shoff, count * sizeof(Elf64_Shdr), fileSize))
        return ModuleFile::kDamaged;
    std::vector<Elf64_Shdr> sections(count);
    if (!readAt(fd, file.e_shoff, sections.data(), count * sizeof(Elf64_Shdr)))
        return ModuleFile::kDamaged;
    for (const Elf64_Shdr& section : sections)
        if (section.sh_type != SHT_NOBITS && !within(section.sh_offset, section.sh_size, fileSize))
            return ModuleFile::kDamaged;
    return ModuleFile::kWhole;
}

HostImpl::ModuleFileStamp stampOf(const struct stat& st) {
    return {uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size),
            int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

} // namespace

namespace HostImpl {

ModuleFile checkModuleFile(const std::string& path, ModuleFileStamp* stamp) {
    Descriptor file(path);
    struct stat st {};
    if (file.fd() < 0 || ::fstat(file.fd(), &st) != 0)
        return ModuleFile::kUnreadable;
    if (!S_ISREG(st.st_mode))
        return ModuleFile::kNotModule;
    if (stamp)
        *stamp = stampOf(st);
    return checkOpen(file.fd(), uint64_t(st.st_size));
}

bool stillModuleFile(const std::string& path, const ModuleFileStamp& stamp) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && stampOf(st) == stamp;
}

} // namespace HostImpl
