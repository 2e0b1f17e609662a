/*
 * Reads and writes the settings made of plain strings: terms, system variable labels, the sample
 * path, the guide switch and the CAD version. Every save and load here follows one path: the
 * OptionsBase call comes first and ends the work when it fails, then a section is selected, its
 * keys are written or read, and closeFile runs on each way out after that. When load finds no
 * section it marks the object modified, so that a later save can write the present values.
 */
#include "core/OptionsEnvVarSetting.h"
#include "core/OptionsGuideSetting.h"
#include "core/OptionsInitCadPathSetting.h"
#include "core/OptionsPathSetting.h"
#include "core/OptionsReplaceStringSetting.h"

#include "core/ScoreStringArray.h"
#include "core/ScoreUtils.h"

namespace {

// The key names the entry in the settings file; the value is only the text used until a file or a
// caller replaces it.
struct TermEntry {
    const char* key;
    const char* value;
};

// A term's index is both its row here and its slot in mTerms, so moving a row changes what term(i)
// returns. Key and default may differ: row 7, counted from 0, is stored under 图形评分项 but starts as
// 图元(任意选).
const TermEntry kTerms[OptionsReplaceStringSetting::kTermCount] = {
    {"样卷", "样卷"},
    {"试卷", "试卷"},
    {"评分项", "评分项"},
    {"评分对象", "评分对象"},
    {"评分细项", "评分细项"},
    {"高亮", "高亮"},
    {"绘图环境评分项", "绘图环境评分项"},
    {"图形评分项", "图元(任意选)"},
    {"主观评分项", "主观评分项"},
    {"系统变量评分项", "系统变量评分项"},
    {"包含评分项", "包含评分项"},
    {"中心线评分项", "中心线评分项"},
    {"加权值", "加权值"},
};

const SysVarLabelPair kDefaultVariables[] = {
    {"LUNITS", "长度单位"},  {"LUPREC", "长度精度"},   {"AUNITS", "角度单位"},
    {"ANGBASE", "角度方向"}, {"INSUNITS", "插入单位"},
};

} // namespace

// ---- OptionsReplaceStringSetting ----

OptionsReplaceStringSetting::OptionsReplaceStringSetting() {
    for (int i = 0; i < kTermCount; ++i)
        mTerms[i] = kTerms[i].value;
}

HrString OptionsReplaceStringSetting::term(int index) const {
    if (index < 0 || index >= kTermCount)
        return HrString("");
    return mTerms[index];
}

void OptionsReplaceStringSetting::setTerm(int index, const HrString& text) {
    // Equal text returns before markModified, so setting a term to what it already is does not
    // count as a change.
    if (index < 0 || index >= kTermCount || mTerms[index] == text)
        return;
    mTerms[index] = text;
    markModified();
}

bool OptionsReplaceStringSetting::save() {
    if (!OptionsBase::save())
        return false;
    selectSection("术语设置");
    for (int i = 0; i < kTermCount; ++i)
        if (!writeString(kTerms[i].key, mTerms[i])) {
            closeFile();
            return false;
        }
    closeFile();
    return true;
}

bool OptionsReplaceStringSetting::load() {
    if (!OptionsBase::load())
        return false;
    if (!selectSection("术语设置")) {
        markModified();
        closeFile();
        return false;
    }
    // A key that cannot be read stops the load midway: the terms before it already hold the file's
    // text, while the later ones keep what they had.
    for (int i = 0; i < kTermCount; ++i)
        if (!readString(kTerms[i].key, mTerms[i])) {
            closeFile();
            return false;
        }
    closeFile();
    return true;
}

// Goes through setTerm, so only a term that differs from its default marks the object modified.
void OptionsReplaceStringSetting::resetDefaults() {
    for (int i = 0; i < kTermCount; ++i)
        setTerm(i, kTerms[i].value);
}

void OptionsReplaceStringSetting::assign(const OptionsReplaceStringSetting& other) {
    assignBase(other);
    for (int i = 0; i < kTermCount; ++i)
        mTerms[i] = other.mTerms[i];
}

// ---- OptionsEnvVarSetting ----

OptionsEnvVarSetting::OptionsEnvVarSetting() {
    for (const SysVarLabelPair& pair : kDefaultVariables)
        mVariables.push_back(pair);
}

void OptionsEnvVarSetting::addVariable(const HrString& name, const HrString& label) {
    mVariables.push_back({name, label});
}

void OptionsEnvVarSetting::setLabel(const HrString& name, const HrString& label) {
    // The first pair with this name decides. A name that is not listed is noted as unexpected and
    // is not added; that is left to addVariable.
    for (SysVarLabelPair& pair : mVariables)
        if (IsSameString(pair.name, name)) {
            if (!(pair.label == label)) {
                pair.label = label;
                markModified();
            }
            return;
        }
    NoteUnexpected();
}

HrString OptionsEnvVarSetting::findLabelByName(const HrString& name) const {
    for (const SysVarLabelPair& pair : mVariables)
        if (IsSameString(pair.name, name))
            return pair.label;
    return HrString("");
}

HrString OptionsEnvVarSetting::findNameByLabel(const HrString& label) const {
    for (const SysVarLabelPair& pair : mVariables)
        if (IsSameString(pair.label, label))
            return pair.name;
    return HrString("");
}

void OptionsEnvVarSetting::parseLine(const HrString& line, HrString& name, HrString& label) {
    int equals = line.find('=');
    // With no '=' or with nothing before it, both outputs stay as they were; load passes them in
    // empty and so skips such a line.
    if (equals <= 0)
        return;
    name = line.mid(0, equals - 1);
    label = line.mid(equals + 1, -1);
}

bool OptionsEnvVarSetting::save() {
    if (!OptionsBase::save())
        return false;
    selectSection("系统变量");
    // Old lines are removed before writing. Otherwise a variable no longer in mVariables would
    // stay in the file and come back at the next load.
    if (!clearSection()) {
        closeFile();
        return false;
    }
    for (const SysVarLabelPair& pair : mVariables)
        if (!writeString(pair.name, pair.label)) {
            closeFile();
            return false;
        }
    closeFile();
    return true;
}

bool OptionsEnvVarSetting::load() {
    if (!OptionsBase::load())
        return false;
    ScoreStringArray lines;
    if (!selectSection("系统变量") || !readSectionLines(lines)) {
        markModified();
        closeFile();
        return false;
    }
    // The file's lines are merged into the present list and do not replace it, so a default
    // variable that the file lacks remains. A listed name only gets its new label; an unlisted one
    // is appended.
    for (int i = 0; i < lines.count(); ++i) {
        HrString line = lines.getAt(i);
        if (line.isEmpty())
            continue;
        HrString name(""), label("");
        parseLine(line, name, label);
        if (name.isEmpty() || label.isEmpty())
            continue;
        if (findLabelByName(name).isEmpty()) {
            addVariable(name, label);
            // addVariable does not mark the change itself, so it is done here; setLabel does its
            // own marking.
            markModified();
        } else {
            setLabel(name, label);
        }
    }
    closeFile();
    return true;
}

void OptionsEnvVarSetting::resetDefaults() {
    mVariables.clear();
    // A fresh object carries the constructor's default list. markModified comes after assign, so
    // that base state taken over from the fresh object cannot undo the mark.
    OptionsEnvVarSetting fresh;
    assign(fresh);
    markModified();
}

void OptionsEnvVarSetting::assign(const OptionsEnvVarSetting& other) {
    if (this == &other)
        return;
    assignBase(other);
    mVariables = other.mVariables;
}

// ---- single-value settings ----

void OptionsPathSetting::setSamplePath(const HrString& name) {
    if (mSamplePath == name)
        return;
    mSamplePath = name;
    markModified();
}

bool OptionsPathSetting::save() {
    if (!OptionsBase::save())
        return false;
    selectSection("路径");
    bool ok = writeString("样卷路径", mSamplePath);
    closeFile();
    return ok;
}

bool OptionsPathSetting::load() {
    if (!OptionsBase::load())
        return false;
    if (!selectSection("路径")) {
        markModified();
        closeFile();
        return false;
    }
    bool ok = readString("样卷路径", mSamplePath);
    closeFile();
    return ok;
}

void OptionsPathSetting::resetDefaults() {
    mSamplePath = "";
}

void OptionsPathSetting::assign(const OptionsPathSetting& other) {
    assignBase(other);
    mSamplePath = other.mSamplePath;
}

void OptionsGuideSetting::setShowAtStart(bool show) {
    mShowAtStart = show;
    markModified();
}

bool OptionsGuideSetting::save() {
    if (!OptionsBase::save())
        return false;
    selectSection("向导设置");
    // The switch is kept as a word: true is written as 是 and false as 否.
    bool ok = writeString("启动时是否显示", mShowAtStart ? "是" : "否");
    closeFile();
    return ok;
}

bool OptionsGuideSetting::load() {
    if (!OptionsBase::load())
        return false;
    if (!selectSection("向导设置")) {
        markModified();
        closeFile();
        return false;
    }
    HrString text("");
    bool ok = readString("启动时是否显示", text);
    // A failed read leaves mShowAtStart alone. After a good one only the exact text 是 means true;
    // 否, an empty value or other text gives false.
    if (ok)
        mShowAtStart = text == "是";
    closeFile();
    return ok;
}

void OptionsGuideSetting::resetDefaults() {
    mShowAtStart = true;
}

void OptionsGuideSetting::assign(const OptionsGuideSetting& other) {
    assignBase(other);
    mShowAtStart = other.mShowAtStart;
}

bool OptionsInitCadPathSetting::save() {
    if (!OptionsBase::save())
        return false;
    selectSection("CAD启动版本");
    bool ok = writeString("CAD版本", mCadVersion);
    closeFile();
    return ok;
}

bool OptionsInitCadPathSetting::load() {
    if (!OptionsBase::load())
        return false;
    if (!selectSection("CAD启动版本")) {
        markModified();
        closeFile();
        return false;
    }
    // The result is held in ok so that closeFile runs before the return, whether the read worked
    // or not.
    bool ok = readString("CAD版本", mCadVersion);
    closeFile();
    return ok;
}

void OptionsInitCadPathSetting::assign(const OptionsInitCadPathSetting& other) {
    assignBase(other);
    mCadVersion = other.mCadVersion;
}
