/*
 * Scores a system variable by comparing the value kept in the rule with the one in the exam
 * drawing. The value is one result buffer whose restype says which field of resval counts, so
 * saving, loading and comparing all branch on it. It is filled by initFromName from the sample
 * drawing, by read from a rule file or by copyFrom. The first two also append compare, which later
 * fetches the variable named by mTag and gives the full score or nothing.
 */
#include "subrules/SysVarSubRules.h"

#include <array>

#include "core/Log.h"
#include "rules/DbHelp.h"
#include "rules/VkScoreRuleFiler.h"
#include "subrules/SubRuleFamily.h"

namespace {

// Decides whether copyFrom copies a buffer or resets it to none. A type added to the switches in
// write, read and SameValue must be added here too, or copies of a member would lose its value.
bool IsKnownType(int16_t type) {
    switch (type) {
    case kDnRtNone:
    case kDnRtReal:
    case kDnRtPoint:
    case kDnRtShort:
    case kDnRtAngle:
    case kDnRtText:
    case kDnRtEntName:
    case kDnRtLong:
        return true;
    default:
        return false;
    }
}

// A text value as the family compares texts: none counts as empty.
HrString TextOf(const DnResBuf& value) {
    // Testing for null here lets read leave the text unset when it is empty, and the two forms
    // still compare as equal.
    return value.resval.rstring ? HrString(value.resval.rstring) : HrString();
}

bool SameValue(const DnResBuf& exam, const DnResBuf& stored) {
    // The types must agree before a field is looked at, so a short 1 does not match a long 1.
    if (exam.restype != stored.restype)
        return false;
    switch (stored.restype) {
    case kDnRtReal:
    case kDnRtAngle:
        // Compared without the tolerance ValueMatches allows for a Real: 2.5 and 2.500001 differ
        // here.
        return exam.resval.rreal == stored.resval.rreal;
    case kDnRtPoint:
        return exam.resval.rpoint[0] == stored.resval.rpoint[0] &&
               exam.resval.rpoint[1] == stored.resval.rpoint[1] &&
               exam.resval.rpoint[2] == stored.resval.rpoint[2];
    case kDnRtShort:
        return exam.resval.rint == stored.resval.rint;
    case kDnRtText:
        return SubRuleIdenticalText(TextOf(stored), TextOf(exam));
    case kDnRtEntName:
        return exam.resval.rlname[0] == stored.resval.rlname[0] &&
               exam.resval.rlname[1] == stored.resval.rlname[1];
    case kDnRtLong:
        return exam.resval.rlong == stored.resval.rlong;
    // Even two buffers of type none do not match, which is what keeps a variable missing from the
    // sample at a score of 0.
    default: // none, or a type this member does not know
        return false;
    }
}

constexpr std::array<MemberCreator, 1> kCreators{
    {{SysVarSubRule::kType, &SysVarSubRule::create, &SysVarSubRule::itemName}}};

} // namespace

SysVarSubRule::SysVarSubRule() = default;

SysVarSubRule::~SysVarSubRule() {
    dnResBufRelease(mValue);
}

void SysVarSubRule::copyFrom(const ScoreRuleBase* other) {
    VkScoreCmpSubRule::copyFrom(other);
    auto* detail = dynamic_cast<const SysVarSubRule*>(other);
    // The base part has been copied by now; an object of another class, or this one itself, leaves
    // mValue untouched.
    if (!detail || detail == this)
        return;
    if (IsKnownType(detail->mValue.restype)) {
        dnResBufCopy(mValue, detail->mValue);
    } else {
        dnResBufRelease(mValue);
        mValue.restype = kDnRtNone;
    }
}

bool SysVarSubRule::write(VkScoreRuleFiler* filer) {
    // The type goes ahead of the value because read needs it to know which fields follow.
    if (!writeMemberHead(filer) || !filer->WriteInt(mValue.restype))
        return false;
    const auto& v = mValue.resval;
    switch (mValue.restype) {
    case kDnRtReal:
    case kDnRtAngle:
        return filer->WriteDouble(v.rreal);
    case kDnRtPoint:
        return filer->WriteDouble(v.rpoint[0]) && filer->WriteDouble(v.rpoint[1]) &&
               filer->WriteDouble(v.rpoint[2]);
    case kDnRtShort:
        return filer->WriteInt(v.rint);
    case kDnRtText:
        return filer->WriteScoreString(TextOf(mValue));
    case kDnRtEntName:
        return filer->WriteInt(v.rlname[0]) && filer->WriteInt(v.rlname[1]);
    case kDnRtLong:
        return filer->WriteInt(v.rlong);
    default:
        // Only the type is on file in this case; read likewise takes nothing more, so the next
        // item starts at the right place.
        return true;
    }
}

bool SysVarSubRule::read(VkScoreRuleFiler* filer) {
    int32_t type = 0;
    if (!readMemberHead(filer) || !filer->ReadInt(type))
        return false;
    // Comes before the new type is stored, so the release still sees the old value with its own
    // type.
    dnResBufRelease(mValue);
    mValue.restype = static_cast<int16_t>(type);
    auto& v = mValue.resval;
    bool ok = true;
    switch (mValue.restype) {
    case kDnRtReal:
    case kDnRtAngle:
        ok = filer->ReadDouble(v.rreal);
        break;
    case kDnRtPoint:
        ok = filer->ReadDouble(v.rpoint[0]) && filer->ReadDouble(v.rpoint[1]) &&
             filer->ReadDouble(v.rpoint[2]);
        break;
    case kDnRtShort: {
        // The filer reads 32-bit integers while rint is set from 16 bits, so the number passes
        // through a wider local; 70000 would end as 4464.
        int32_t wide = 0;
        ok = filer->ReadInt(wide);
        v.rint = static_cast<int16_t>(wide);
        break;
    }
    case kDnRtText: {
        HrString text;
        ok = filer->ReadScoreString(text);
        if (ok && !text.isEmpty())
            dnResBufSetText(mValue, text.text());
        break;
    }
    case kDnRtEntName:
        ok = filer->ReadInt(v.rlname[0]) && filer->ReadInt(v.rlname[1]);
        break;
    case kDnRtLong:
        ok = filer->ReadInt(v.rlong);
        break;
    default: // nothing follows a type without a value
        break;
    }
    // A failed read returns without appending compare, though the old value has already been
    // released.
    if (!ok)
        return false;
    appendCompareFn(&compare);
    return true;
}

void SysVarSubRule::initFromName(int32_t kind, const HrString& name, DbSampleHelp* drawing) {
    // A call meant for another kind changes nothing and appends no compare function.
    if (kind != kType)
        return;
    mTag = name;
    dnResBufRelease(mValue);
    DnResBuf value;
    if (drawing && drawing->getSysVar(name, value)) {
        mValue = value;
    } else {
        // Kept, so the item stays in the rule file; it can never score.
        mValue.restype = kDnRtNone;
        WriteLog(HrString("SysVarSubRule::initFromName getSysVar fail: ") + name, 2);
    }
    // Appended even when the lookup failed, so the item still takes part in scoring and gets 0.
    appendCompareFn(&compare);
}

VkScoreCmpSubRule* SysVarSubRule::create(DnDbObject* object) {
    return object ? nullptr : new SysVarSubRule();
}

bool SysVarSubRule::registerCreator(SubRuleCreatorRegistry& all) {
    return all.addCreator(&create, kType);
}

double SysVarSubRule::compare(VkScoreCmpSubRule* detail, DnDbObject*, DbHelp* examDrawing) {
    auto* self = dynamic_cast<SysVarSubRule*>(detail);
    // A detail of another class or a missing exam drawing scores 0, as does a variable the drawing
    // cannot give.
    if (!self || !examDrawing)
        return 0.0;
    DnResBuf exam;
    if (!examDrawing->getSysVar(self->mTag, exam))
        return 0.0;
    const bool match = SameValue(exam, self->mValue);
    // The exam buffer is released only after SameValue has finished with its text, and on both
    // outcomes.
    dnResBufRelease(exam);
    return match ? self->score() : 0.0;
}

std::span<const MemberCreator> SysVarCreators() {
    return kCreators;
}
