/*
 * Parses a binary result file from memory into a tree of result, papers, big items, objects and
 * details. ReadBinaryResult loads the whole file, and Parser walks it once from front to back,
 * with mAt as the cursor all reads share. root, paper and object read a record's own fields, then
 * the count of its children, then the children, in the order in which the writeRecord methods
 * write them. The first read that fails ends the parse with false.
 */
#include "results/BinaryResultReader.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "core/FixedByteBuffer.h"
#include "platform/win/WinSafeFile.h"
#include "results/CScoreData.h"
#include "results/VkBinaryResultFiler.h"

namespace {

// Larger files are no result file this system wrote: a class is a few megabytes.
constexpr std::size_t kMaxFileBytes = std::size_t(1) << 30;
// The smallest record: a node part of two empty strings and two floats.
constexpr std::size_t kMinRecordBytes = 9 + 9 + 8 + 8;

// Keeps a reference to the bytes, so they must outlive the parser.
class Parser {
public:
    explicit Parser(const std::string& bytes) : mBytes(bytes) {}

    // Papers are appended to what r already holds; nothing here empties it first.
    bool root(CScoreResultData& r) {
        HrString signature, sample, rule;
        int32_t version = 0;
        if (!text(signature) || !(signature == "OVRF2014") || !integer(version) ||
            version != ScoreResultVerNum || !node(r, "ScoreResultData") || !text(sample) ||
            !text(rule))
            return false;
        r.setSampleName(sample);
        r.setRuleName(rule);
        int32_t papers = 0;
        if (!count(papers))
            return false;
        for (int32_t i = 0; i < papers; ++i) {
            auto* paper = new CScorePaperData(&r);
            // A node joins its parent before its fields are read, so the tree still owns it when a
            // read fails.
            r.addChild(paper);
            if (!this->paper(*paper))
                return false;
        }
        // Bytes left over after the last paper make the file invalid.
        return mAt == mBytes.size();
    }

private:
    // A piece of n bytes: from the current chunk when it fits, else from the next one.
    const char* piece(std::size_t n) {
        constexpr std::size_t chunk = FixedByteBuffer::kCapacity;
        // With a chunk of, say, 100 bytes and mAt at 98, a piece of 4 bytes starts at 100 and 2
        // bytes are skipped. The jump may pass the end, so the bounds are checked after it, and
        // mAt against the size before the subtraction, which would wrap.
        if (mAt % chunk + n > chunk)
            mAt = (mAt / chunk + 1) * chunk;
        if (mAt > mBytes.size() || mBytes.size() - mAt < n)
            return nullptr;
        const char* p = mBytes.data() + mAt;
        mAt += n;
        return p;
    }
    template <class T> static T as(const char* p) {
        // Copied out, since a value in the file need not lie at an address aligned for T.
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    // Tag and value are taken as one piece, so both come from the same chunk.
    const char* tagged(int32_t tag, std::size_t size) {
        const char* p = piece(4 + size);
        return p && as<int32_t>(p) == tag ? p + 4 : nullptr;
    }
    bool integer(int32_t& v) {
        const char* p = tagged(ResultTag_Int, 4);
        return p && (v = as<int32_t>(p), true);
    }
    // A count of records, each of which needs bytes the file must still hold.
    bool count(int32_t& v) {
        // With 340 bytes left, at most 10 records of 34 bytes can follow, so a larger count fails
        // before a node is made for it.
        return integer(v) && v >= 0 && std::size_t(v) <= (mBytes.size() - mAt) / kMinRecordBytes;
    }
    bool real(float& v) {
        const char* p = tagged(ResultTag_Float, 4);
        return p && (v = as<float>(p), true);
    }
    bool handle(DnDbHandle& v) {
        const char* p = tagged(ResultTag_Handle, 8);
        if (!p)
            return false;
        // The low half comes first: halves 1 and 2 give 0x200000001.
        v = DnDbHandle(uint64_t(as<uint32_t>(p)) | uint64_t(as<uint32_t>(p + 4)) << 32);
        return true;
    }
    bool text(HrString& v) {
        // Tag, flag and length are separate pieces, unlike the tag and value of a number, so each
        // may move to the next chunk.
        const char* tag = piece(4);
        const char* flag = tag ? piece(1) : nullptr;
        const char* length = flag ? piece(4) : nullptr;
        if (!length || as<int32_t>(tag) != ResultTag_String || *flag != 0)
            return false;
        const int32_t n = as<int32_t>(length);
        if (n == 0) {
            v = HrString();
            return true;
        }
        if (n < 0 || n > VkBinaryResultFiler::kMaxStringBytes + 1)
            return false;
        // The length counts the closing zero, so "abc" has length 4. That zero must be there, and
        // no other may come before it.
        const char* bytes = piece(std::size_t(n));
        if (!bytes || bytes[n - 1] != 0 || std::memchr(bytes, 0, std::size_t(n - 1)))
            return false;
        return v.assign(bytes, std::size_t(n - 1));
    }
    // The type name must be the one expected at this place, which catches a record out of step.
    // All fields are read before the first is set, so a failure leaves n as it was.
    bool node(CScoreData& n, const char* typeName) {
        HrString name, type;
        float score = 0, full = 0;
        if (!text(name) || !text(type) || !(type == typeName) || !real(score) || !real(full))
            return false;
        n.setName(name);
        n.setScore(score);
        n.setFullScore(full);
        return true;
    }
    bool paper(CScorePaperData& p) {
        HrString path;
        int32_t items = 0;
        if (!node(p, "ScorePaperData") || !text(path) || !count(items))
            return false;
        p.setPath(path);
        for (int32_t i = 0; i < items; ++i) {
            auto* item = new CScoreBigitemData(&p);
            p.addChild(item);
            int32_t kind = 0, objects = 0;
            if (!node(*item, "ScoreBigitemData") || !integer(kind) || !count(objects))
                return false;
            item->setKind(kind);
            for (int32_t o = 0; o < objects; ++o) {
                auto* object = new CScoreObjectData(item);
                item->addChild(object);
                if (!this->object(*object))
                    return false;
            }
        }
        return true;
    }
    bool object(CScoreObjectData& o) {
        float achieved = 0;
        DnDbHandle exam;
        int32_t details = 0;
        if (!node(o, "ScoreObjectData") || !real(achieved) || !handle(exam) || !count(details))
            return false;
        o.setAchievedScore(achieved);
        // The record holds no sample handle, so the object keeps its initial one.
        o.setExamHandle(exam);
        for (int32_t d = 0; d < details; ++d) {
            auto* detail = new CScoreDetailData(&o);
            o.addChild(detail);
            float value = 0;
            if (!node(*detail, "ScoreDetailData") || !real(value))
                return false;
            detail->setAchievedScore(value);
        }
        return true;
    }

    const std::string& mBytes;
    std::size_t mAt = 0;
};

} // namespace

bool ReadBinaryResult(const HrString& path, CScoreResultData* result) {
    std::string bytes;
    if (!result || path.isEmpty() ||
        dnwin::readWholeFile(path.text(), bytes, kMaxFileBytes) != dnwin::ReadResult::Ok)
        return false;
    return Parser(bytes).root(*result);
}
