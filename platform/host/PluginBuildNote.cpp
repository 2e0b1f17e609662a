// Reading a module's build note from its file (dnrxBuildNote.h), without loading it.

#include <elf.h>

#include <cstring>
#include <fstream>

#include "platform/host/HostInternal.h"
#include "platform/host/dnrxBuildNote.h"

namespace {

// A module's note segments are a few hundred bytes; anything far larger is not one of ours.
constexpr uint64_t kMaxNoteSegment = 1 << 16;
constexpr uint16_t kMaxProgramHeaders = 512;
// Longest identity accepted, not counting its closing zero byte.
constexpr size_t kMaxIdentity = 256;

// All or nothing: a read that meets the file's end early sets the stream's fail bits and gives
// false. Clearing them first lets the seek work whatever an earlier read left behind.
bool readAt(std::ifstream& in, uint64_t offset, void* into, uint64_t size) {
    in.clear();
    in.seekg(std::streamoff(offset));
    in.read(static_cast<char*>(into), std::streamsize(size));
    return in.good();
}

// Rounds up to a multiple of align, which must not be zero: 5 with align 4 gives 8, and 8 stays 8.
uint64_t alignedUp(uint64_t n, uint64_t align) {
    return (n + align - 1) / align * align;
}

// The build note among the notes of one segment.
bool findInSegment(const std::string& notes, uint64_t align, std::string* identity) {
    const char owner[] = DNRX_BUILD_NOTE_OWNER;
    uint64_t at = 0;
    // Each round moves on by at least one header, so even notes with zero sizes cannot hold the
    // loop.
    while (at + sizeof(Elf64_Nhdr) <= notes.size()) {
        Elf64_Nhdr header;
        std::memcpy(&header, notes.data() + at, sizeof header);
        const uint64_t name = at + sizeof header;
        const uint64_t desc = name + alignedUp(header.n_namesz, align);
        const uint64_t next = desc + alignedUp(header.n_descsz, align);
        // The sizes come from the file, so they are checked before any byte is touched. The last
        // note's padding may be missing, as only its unpadded end is tested.
        if (desc > notes.size() || desc + header.n_descsz > notes.size())
            return false;
        // The owner's size includes its closing zero, as a note's name size does.
        if (header.n_type == DNRX_BUILD_NOTE_TYPE && header.n_namesz == sizeof owner &&
            std::memcmp(notes.data() + name, owner, sizeof owner) == 0) {
            const char* text = notes.data() + desc;
            const size_t length = strnlen(text, header.n_descsz);
            // No zero byte within the descriptor means the text is not terminated, and it is
            // refused.
            if (length == header.n_descsz || length > kMaxIdentity)
                return false;
            identity->assign(text, length);
            return true;
        }
        at = next;
    }
    return false;
}

} // namespace

namespace HostImpl {

// The identity is filled only with kFound and is empty otherwise. A malformed note segment does
// not stop the search through the later ones.
BuildNote readBuildNote(const std::string& path, std::string* identity) {
    identity->clear();
    std::ifstream in(path, std::ios::binary);
    Elf64_Ehdr file;
    if (!in || !readAt(in, 0, &file, sizeof file) ||
        std::memcmp(file.e_ident, ELFMAG, SELFMAG) != 0 || file.e_ident[EI_CLASS] != ELFCLASS64 ||
        file.e_ident[EI_DATA] != ELFDATA2LSB || file.e_type != ET_DYN ||
        file.e_phentsize != sizeof(Elf64_Phdr) || file.e_phnum > kMaxProgramHeaders)
        return BuildNote::kUnreadable;
    for (uint16_t i = 0; i < file.e_phnum; ++i) {
        Elf64_Phdr segment;
        if (!readAt(in, file.e_phoff + uint64_t(i) * sizeof segment, &segment, sizeof segment))
            return BuildNote::kUnreadable;
        if (segment.p_type != PT_NOTE || segment.p_filesz == 0 ||
            segment.p_filesz > kMaxNoteSegment)
            continue;
        // The size was capped above, so a damaged header cannot ask for a huge buffer.
        std::string notes(segment.p_filesz, '\0');
        if (!readAt(in, segment.p_offset, notes.data(), segment.p_filesz))
            return BuildNote::kUnreadable;
        if (findInSegment(notes, segment.p_align == 8 ? 8 : 4, identity))
            return BuildNote::kFound;
    }
    return BuildNote::kNone;
}

} // namespace HostImpl
