// Where a sample's files are, and reading and writing the rule files and the
// sample file.
#include "rules/VkScoreSampleRule.h"

#include "rules/RuleFileEntry.h"

#include "core/Log.h"
#include "core/RuleEnvironment.h"
#include "core/ScoreCodes.h"
#include "core/ScoreUtils.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreRuleFiler.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

// Used when no application context exists (tools and tests); they are the
// values every context holds.
constexpr int32_t kRuleFileVersion = 3;
// The first letter lands in the lowest byte, so 'R', 'U', 'F', 'C' (0x52, 0x55, 0x46, 0x43) gives
// 0x43465552, which lies in memory as RUFC on a little-endian machine. The casts to uint8_t keep a
// negative char from spreading its sign over the higher bytes.
constexpr uint32_t fourLetters(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

int32_t ruleFileVersion() {
    const RuleEnvironment* environment = RuleEnvironment::current();
    return environment ? environment->ruleFileVersion() : kRuleFileVersion;
}
int32_t ruleFileTag() {
    const RuleEnvironment* environment = RuleEnvironment::current();
    return int32_t(environment ? environment->ruleFileTag() : fourLetters('R', 'U', 'F', 'C'));
}
int32_t sampleFileTag() {
    const RuleEnvironment* environment = RuleEnvironment::current();
    return int32_t(environment ? environment->sampleFileTag() : fourLetters('B', 'A', 'F', 'C'));
}
void setResultCode(ScoringResult code) {
    if (RuleEnvironment* environment = RuleEnvironment::current())
        environment->setScoringResultCode(code);
}

void log(const std::string& text, int level = 2) {
    WriteLog(text.c_str(), level);
}
std::string str(const HrString& s) {
    return s.isEmpty() ? std::string() : std::string(s.text());
}

} // namespace

// --- places ----------------------------------------------------------------------------------

HrString VkScoreSampleRule::sampleFolder() const {
    return mTag.isEmpty() ? HrString() : GetFolderOfPath(mTag);
}

HrString VkScoreSampleRule::sampleFileName() const {
    return mTag.isEmpty() ? HrString() : GetFileNameOfPath(mTag);
}

// For "/a/b.dwg" the last slash is at 2 and the last point at 4, so five characters are kept and
// the result is "/a/b.ovr". The result is empty without an extension or a folder, and also for a
// file directly under the root, where the slash is at 0. Both callers take an empty path as
// failure.
HrString VkScoreSampleRule::sampleFilePath() const {
    const std::string path = str(mTag);
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (path.empty() || slash == std::string::npos || slash == 0 || dot == std::string::npos ||
        dot == 0)
        return HrString();
    // A point in a folder name is not the drawing's extension.
    if (dot < slash)
        return HrString();
    return HrString((path.substr(0, dot + 1) + "ovr").c_str());
}

// The name must be one plain path component, because ruleFilePath joins it to the sample's folder
// unaltered. Separators of either kind, a colon, "." and ".." would lead out of that folder or
// name the folder itself; "a..b" passes.
bool VkScoreSampleRule::isValidRuleFileName(const HrString& name) {
    if (name.isEmpty())
        return false;
    const std::string n = str(name);
    if (n == "." || n == "..")
        return false;
    return n.find_first_of("\\/:") == std::string::npos;
}

HrString VkScoreSampleRule::ruleFilePath(const HrString& name) const {
    if (!isValidRuleFileName(name))
        return HrString();
    const std::string folder = str(sampleFolder());
    // The name is appended directly: without the closing slash "/a" and "x" would become "/ax".
    if (folder.empty() || folder.back() != '/')
        return HrString();
    return HrString((folder + str(name)).c_str());
}

// --- rule files -----------------------------------------------------------------------------

bool VkScoreSampleRule::stageRuleSet(VkScoreRuleFiler* filer) {
    // The filer's version must be set before the call, as it is both checked and written. The
    // order is tag, version, drawing file name, item count, items, topology; loadRuleFile reads
    // the first two and readRuleSet the rest, so a change here needs the same change there.
    if (!filer || !IsKnownRecordVersion(filer->version()))
        return false;
    const int32_t n = static_cast<int32_t>(mItems.size());
    if (!filer->WriteInt(ruleFileTag()) || !filer->WriteInt(filer->version()) ||
        !filer->WriteScoreString(GetFileNameOfPath(mTag)) || !filer->WriteInt(n))
        return false;
    log("对分大项数：" + std::to_string(n));
    log("保存评分项。。。。");
    for (VkScoreRule* item : mItems) {
        // The count is already written and includes this slot, so skipping a null item would leave
        // the reader expecting one item too many.
        if (!item) {
            NoteUnexpected();
            return false;
        }
        const bool ok = item->write(filer);
        log("对分大项数：" + str(item->name()) + (ok ? "保存成功" : "保存失败"));
        if (!ok)
            return false;
    }
    const bool ok = writeKeyTopology(filer);
    log(ok ? "保存对象间拓扑数据成功" : "保存对象间拓扑数据失败");
    return ok;
}

bool VkScoreSampleRule::saveRuleFile(const HrString& name, bool fullPath) {
    log("---保存评分规则文件----------");
    log(str(name));
    VkScoreRuleFiler filer(false);
    filer.setVersion(ruleFileVersion());
    // The whole set is staged in the filer before Save is given a path, so an item that fails to
    // write leaves the file on disk as it was.
    if (!stageRuleSet(&filer)) {
        log("保存评分规则文件失败");
        setResultCode(ScoringResultRuleFileUnwritable);
        return false;
    }
    const HrString path = fullPath ? name : ruleFilePath(name);
    if (path.isEmpty() || !filer.Save(path)) {
        setResultCode(ScoringResultRuleFileUnwritable);
        return false;
    }
    // Only a written file clears the mark; a failed write keeps the rules
    // marked as unsaved.
    unmarkRuleFileModified(name);
    return true;
}

// Reads what follows the tag and version, which loadRuleFile has already consumed. The cleared
// flag tells the caller on which side of the point of no return a failure lies: while it is false,
// the rules in memory are still the old ones.
bool VkScoreSampleRule::readRuleSet(VkScoreRuleFiler* filer, bool& cleared) {
    cleared = false;
    if (!filer || !IsKnownRecordVersion(filer->version()))
        return false;
    HrString drawingName;
    // A rule file belongs to one drawing. The stored file name is compared before anything is
    // cleared, so a file of another drawing costs no loaded rules.
    if (!filer->ReadScoreString(drawingName) || !IsSameString(drawingName, sampleFileName()))
        return false;
    clearRuleFile();
    cleared = true;
    int32_t n = 0;
    if (!filer->ReadInt(n))
        return false;
    log("对分大项数：" + std::to_string(n));
    log("加载评分项。。。。");
    for (; n >= 1; --n) {
        auto* item = new (std::nothrow) VkScoreRule();
        if (!item)
            return false;
        item->setParent(this);
        // The item joins the list after it has been read in full, so a failed one is deleted here
        // and mItems holds none that are half read. Those read earlier stay until the caller drops
        // them.
        if (!item->read(filer)) {
            log("对分大项数：" + str(item->name()) + "加载失败");
            delete item;
            return false;
        }
        log("对分大项数：" + str(item->name()) + "加载成功");
        mItems.push_back(item);
    }
    if (!readKeyTopology(filer)) {
        log("加载对象间拓扑数据失败");
        return false;
    }
    log("加载对象间拓扑数据成功");
    log("加载评分规则文件成功");
    return true;
}

bool VkScoreSampleRule::loadRuleFile(const HrString& name) {
    log("---加载评分规则文件----------");
    log(str(name));
    VkScoreRuleFiler filer(true);
    const HrString path = ruleFilePath(name);
    if (path.isEmpty() || !filer.Load(path)) {
        setResultCode(ScoringResultRuleFileUnreadable);
        return false;
    }
    int32_t signature = 0, version = 0;
    if (!filer.ReadInt(signature)) {
        setResultCode(ScoringResultRuleFileHeaderUnreadable);
        return false;
    }
    if (signature != ruleFileTag()) {
        setResultCode(ScoringResultRuleFileWrongSignature);
        return false;
    }
    if (!filer.ReadInt(version)) {
        setResultCode(ScoringResultRuleFileHeaderUnreadable);
        return false;
    }
    // Versions outside 1 to 6 get a result code of their own. Inside that range readRuleSet still
    // asks IsKnownRecordVersion, and a refusal there is reported as a content failure.
    if (version < 1 || version > 6) {
        setResultCode(ScoringResultRuleFileVersion);
        return false;
    }
    filer.setVersion(version);
    bool cleared = false;
    if (!readRuleSet(&filer, cleared)) {
        // Once the rules were replaced, what was read is not the current file's:
        // drop it with the current name, so no save writes it over that file.
        if (cleared)
            dropRulesAndCurrentName();
        setResultCode(ScoringResultRuleFileContent);
        return false;
    }
    return true;
}

// --- the sample file ---------------------------------------------------------------------------

bool VkScoreSampleRule::write(VkScoreRuleFiler* filer) {
    // The version comes before the tag here, the reverse of a rule file, and read expects this
    // order.
    if (!filer)
        return false;
    filer->setVersion(ruleFileVersion());
    const int32_t version = filer->version();
    if (!filer->WriteInt(version) || !filer->WriteInt(sampleFileTag()))
        return false;
    if (!IsKnownRecordVersion(version))
        return false;
    if (!ScoreRuleBase::write(filer) ||
        !Step(filer->writeRuleType(Rule_ScoreSample), "writeRuleType Rule_ScoreSample fail!") ||
        !mConfigRule.write(filer) ||
        !Step(filer->WriteInt(static_cast<int32_t>(mEntries.size())), "writeInt iLen fail!"))
        return false;
    for (const RuleFileEntry* e : mEntries) {
        if (!e || e->name.isEmpty() ||
            !Step(filer->WriteScoreString(e->name), "writeScoreString *pszRuleFileName fail!"))
            return false;
        // Author and creation time are stored in version 3 alone. The read method makes the same
        // test, and the two must agree or the fields that follow are misread.
        if (version == 3 &&
            (!filer->WriteScoreString(e->author) || !filer->writeSystemTime(e->creationTime)))
            return false;
    }
    return true;
}

bool VkScoreSampleRule::read(VkScoreRuleFiler* filer) {
    if (!filer)
        return false;
    int32_t version = 0, signature = 0;
    if (!filer->ReadInt(version) || version < 1 || version > 5)
        return false;
    filer->setVersion(version);
    if (!filer->ReadInt(signature) || signature != sampleFileTag())
        return false;
    if (!IsKnownRecordVersion(version))
        return false;
    clearRuleFile();
    mReadClearedRules = true;
    mModified.removeAll();
    clearRuleFileEntries();
    const HrString path = mTag;
    const bool baseOk = ScoreRuleBase::read(filer);
    mTag = path; // the stored path is ignored: the sample may have moved
    if (!baseOk)
        return false;
    int32_t kind = 0, count = 0;
    if (!Step(filer->ReadRuleType(kind), "readRuleType theRt fail!") ||
        !Step(kind == Rule_ScoreSample, "theRt != Rule_ScoreSample") || !mConfigRule.read(filer) ||
        !Step(filer->ReadInt(count), "readInt iRuleFileNameAryLen fail!"))
        return false;
    clearRuleFileEntries();
    for (int32_t i = 0; i < count; ++i) {
        HrString name, author;
        SYSTEMTIME created;
        std::memset(&created, 0, sizeof created);
        if (!Step(filer->ReadScoreString(name), "readScoreString *pszRuleFileName fail!"))
            return false;
        if (version == 3 && (!filer->ReadScoreString(author) || !filer->readSystemTime(created)))
            return false;
        // An entry without a name, or with one already listed, would make every
        // later save of this sample file fail: it is dropped.
        bool repeated = false;
        for (const RuleFileEntry* kept : mEntries)
            repeated = repeated || (kept && IsSameString(kept->name, name));
        // The entry's fields have all been read by now, so dropping it leaves the filer at the
        // start of the next. Of the names A, B, A the second A is dropped and two entries remain.
        if (name.isEmpty() || repeated) {
            log(std::string("rule file entry dropped: ") +
                    (name.isEmpty() ? "<empty>" : name.text()),
                3);
            continue;
        }
        auto* entry = new (std::nothrow) RuleFileEntry(name, author, created);
        if (!entry)
            return false;
        mEntries.push_back(entry);
    }
    mConfigRule.setParent(this);
    mConfigRule.setTag(HrString());
    return true;
}

bool VkScoreSampleRule::saveSampleFile() {
    const HrString path = sampleFilePath();
    if (path.isEmpty())
        return false;
    VkScoreRuleFiler filer(false);
    return write(&filer) && filer.Save(path);
}

bool VkScoreSampleRule::loadSampleFile() {
    VkScoreRuleFiler filer(true);
    const HrString path = sampleFilePath();
    if (path.isEmpty() || !filer.Load(path)) {
        // A file that is absent or cannot be loaded still counts as loaded, with no current rule
        // file, though the method returns false. A failing read further down leaves mLoaded as it
        // was.
        mLoaded = true;
        setCurrentName(HrString());
        return false;
    }
    // The read method raises this flag and does not lower it, so it is reset here to reflect this
    // call alone.
    mReadClearedRules = false;
    if (!read(&filer)) {
        // The rules are gone; no current file may be saved over with nothing.
        if (mReadClearedRules)
            setCurrentName(HrString());
        return false;
    }
    mLoaded = true;
    // The read above has cleared the items and loads none itself, so no rule file is current until
    // one is chosen.
    setCurrentName(HrString());
    return true;
}
