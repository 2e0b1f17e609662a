/*
 * Checks what the settings classes write to the ini file and how they read back files that are
 * incomplete, edited by hand or hold odd values. Each test gets its own data folder through
 * XDG_DATA_HOME. WriteLines and Value go to the file through the profile functions, past the
 * settings classes, so a class's loading and saving can be checked separately and not just against
 * each other. A large part covers layer categories, whose names serve both as keys under a
 * discipline and as sections of their own, and so can collide with other sections.
 */
#include "core/Folders.h"
#include "core/OptionsSettingSet.h"
#include "core_test_dirs.h"
#include "platform/win/windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Shows a null text as a marker, so that it cannot be mistaken for an empty value.
std::string str(const HrString& s) {
    return s.text() ? std::string(s.text(), s.length()) : "<null>";
}

// Points the application-data folder at a fresh temporary folder.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_DATA_HOME");
        // Remembers whether the variable existed at all, since an unset one and an empty one leave
        // the same text in mOld.
        mHadOld = old != nullptr;
        mOld = old ? old : "";
        mDir = FreshTestDir("orv_settings");
        setenv("XDG_DATA_HOME", mDir.c_str(), 1);
        // Must follow the setenv, because the path is derived from the data folder in force at the
        // time of the call.
        mIni = str(GetIniFilePath());
    }
    void TearDown() override {
        if (mHadOld)
            setenv("XDG_DATA_HOME", mOld.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        fs::remove_all(mDir);
    }
    // The default for a missing key is a marker, so a test can tell a key that is absent from one
    // that is present with an empty value.
    std::string Value(const char* section, const char* key, const char* missing = "<absent>") {
        char buffer[8192] = {};
        GetPrivateProfileString(section, key, missing, buffer, sizeof buffer, mIni.c_str());
        return buffer;
    }
    // Replaces the section with the lines as a user or an older version left them.
    void WriteLines(const char* section, std::initializer_list<std::string> lines) {
        // A section is passed as lines that each end in a NUL, with one more NUL closing the list:
        // {"a=1", "b=2"} becomes a=1, NUL, b=2, NUL, NUL. Appending '\0' as a char keeps it in the
        // string, where appending it as text would lose it.
        std::string block;
        for (const std::string& line : lines)
            block += line + '\0';
        block += '\0';
        ASSERT_TRUE(WritePrivateProfileSection(section, block.c_str(), mIni.c_str()));
    }

    std::string Bytes() {
        // Binary mode, so that comparing two results compares the exact bytes, line ends included.
        std::ifstream in(mIni, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path mDir;
    std::string mOld, mIni;
    bool mHadOld = false;
};

TEST_F(SettingsTest, FirstStartWritesEverySectionWithItsDefaults) {
    EXPECT_EQ(mIni, (mDir / "Orvelle" / "配置" / "Orvelle.ini").string());
    OptionsSettingSet set;
    // No file exists yet, so this load leaves the defaults in place and the save below writes them
    // out.
    set.loadAll();
    set.saveAll();
    ASSERT_TRUE(fs::exists(mIni));

    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"匹配设置", "匹配亮显颜色", "ff0000"},
        {"匹配设置", "手工匹配亮显颜色", "ff"},
        {"匹配设置", "激活窗口颜色", "ff"},
        {"匹配设置", "匹配精度", "1.000000"},
        {"匹配设置", "激活窗口线宽", "3"},
        {"符号表", "图层符号表", "1"},
        {"符号表", "线型类型符号表", "1"},
        {"图形元素", "对象图层", "1"},
        {"图形元素", "属性文字标签", "1"},
        {"图形元素", "标注样式调整文字", "1"},
        {"术语设置", "样卷", "样卷"},
        {"术语设置", "图形评分项", "图元(任意选)"},
        {"术语设置", "加权值", "加权值"},
        {"系统变量", "LUNITS", "长度单位"},
        {"系统变量", "INSUNITS", "插入单位"},
        {"路径", "样卷路径", ""},
        {"向导设置", "启动时是否显示", "是"},
        {"CAD启动版本", "CAD版本", ""},
        {"建筑", "门窗", "门窗"},
        {"门窗", "门", "门"},
        {"门窗", "窗", "窗"},
        {"门窗", "门窗", "门窗"},
        {"墙", "墙", "墙"},
        {"墙", "墙体", "墙体"},
        {"图框", "图框", "图框"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Value(c.section, c.key), c.value) << c.section << " / " << c.key;

    char names[4096] = {};
    DWORD n = GetPrivateProfileSectionNames(names, sizeof names, mIni.c_str());
    int sections = 0;
    // The names lie one after another, each ended by a NUL, with an empty name closing the list.
    // Stepping by strlen + 1 reaches the next name, and n bounds the walk.
    for (const char* p = names; p < names + n && *p; p += strlen(p) + 1)
        ++sections;
    EXPECT_EQ(sections, 14); // eight single sections, three disciplines, three categories
    char lines[16384] = {};
    GetPrivateProfileSection("图形元素", lines, sizeof lines, mIni.c_str());
    int keys = 0;
    for (const char* p = lines; *p; p += strlen(p) + 1)
        ++keys;
    EXPECT_EQ(keys, 82);
    EXPECT_EQ(str(set.graphicsSetting()->flags().front().name), "对象图层");
    EXPECT_EQ(str(set.graphicsSetting()->flags().back().name), "标注样式调整文字");
}

TEST_F(SettingsTest, ValuesSurviveASaveAndALoad) {
    {
        // The inner scope destroys this set before a second one loads, so the values checked
        // further down can only come from the file.
        OptionsSettingSet set;
        set.colorSetting()->setColor(1, 0x00ff00);
        set.colorSetting()->setMatchPrecision(0.25);
        set.colorSetting()->setActiveLineWidth(5);
        set.replaceStringSetting()->setTerm(0, "标准卷");
        set.guideSetting()->setShowAtStart(false);
        set.pathSetting()->setSamplePath("班级1");
        set.initCadPathSetting()->setCadVersion("drafteon 2015");
        set.envVarSetting()->setLabel("LUPREC", "精度");
        set.symbolTabSetting()->setEnabled("图层符号表", false);
        set.graphicsSetting()->setEnabled("文字内容", false);
        set.saveAll();
    }
    OptionsSettingSet set;
    set.loadAll();
    EXPECT_EQ(set.colorSetting()->color(1), 0x00ff00);
    EXPECT_DOUBLE_EQ(set.colorSetting()->matchPrecision(), 0.25);
    EXPECT_EQ(set.colorSetting()->activeLineWidth(), 5);
    EXPECT_EQ(str(set.replaceStringSetting()->term(0)), "标准卷");
    EXPECT_EQ(str(set.replaceStringSetting()->term(13)), "");
    EXPECT_FALSE(set.guideSetting()->showAtStart());
    EXPECT_EQ(str(set.pathSetting()->samplePath()), "班级1");
    EXPECT_EQ(str(set.initCadPathSetting()->cadVersion()), "drafteon 2015");
    EXPECT_EQ(str(set.envVarSetting()->findLabelByName("LUPREC")), "精度");
    EXPECT_FALSE(set.symbolTabSetting()->tables()[0].on);
    // The other tables are still on, so switching off the first one does not make the whole group
    // count as off.
    EXPECT_TRUE(set.symbolTabSetting()->anyEnabled());
    for (const OptionFlagItem& item : set.graphicsSetting()->flags())
        EXPECT_EQ(item.on, str(item.name) != "文字内容") << str(item.name);
}

TEST_F(SettingsTest, KeysAbsentOrOddInAnExistingFile) {
    WriteLines("匹配设置", {"匹配亮显颜色=ff00", "激活窗口颜色=", "匹配精度=0.5"});
    WriteLines("符号表", {"图层符号表=1", "文字样式符号表=7"});
    WriteLines("向导设置", {"启动时是否显示=yes"});
    // Both long values exceed the 4093 units that are kept: 5000 for the plain one, and 1 + 2 *
    // 2100 = 4201 for "a" followed by the wide characters.
    std::string longValue(5000, 'x'), longWide;
    for (int i = 0; i < 2100; ++i)
        longWide += "卷";
    WriteLines("术语设置", {"样卷=", "试卷=" + longValue, "评分对象=a" + longWide});

    OptionsSettingSet set;
    set.loadAll();
    // an absent key keeps its value; a key present without a value stops the
    // section there, so the precision after it is not read
    EXPECT_EQ(set.colorSetting()->color(1), 0xff00);
    EXPECT_EQ(set.colorSetting()->color(2), 0xff);
    EXPECT_EQ(set.colorSetting()->color(3), 0xff);
    EXPECT_DOUBLE_EQ(set.colorSetting()->matchPrecision(), 1.0);
    // absent switches turn off
    const auto& tables = set.symbolTabSetting()->tables();
    EXPECT_TRUE(tables[0].on);
    // Stored as 7, which counts as on: any such number other than 0 need not be exactly 1 to
    // enable a table.
    EXPECT_TRUE(tables[1].on);
    EXPECT_FALSE(tables[2].on);
    EXPECT_FALSE(tables[3].on);
    // The stored word is compared with "是", so "yes" reads as off.
    EXPECT_FALSE(set.guideSetting()->showAtStart());
    // A term that is present but empty becomes empty and the reading goes on, unlike in the colour
    // section. A term whose key is absent keeps its default, as term(2) shows below.
    EXPECT_EQ(str(set.replaceStringSetting()->term(0)), "");
    EXPECT_EQ(set.replaceStringSetting()->term(1).length(), 4093);
    // cut by code-page units, never inside a character: "a" and 2046 characters
    EXPECT_EQ(set.replaceStringSetting()->term(3).codePageLength(), 4093);
    // In bytes the cut value is 1 + 6138 = 6139, while in code-page units it is 1 + 2 * 2046 =
    // 4093.
    EXPECT_EQ(set.replaceStringSetting()->term(3).length(), 1 + 2046 * 3);
    EXPECT_EQ(str(set.replaceStringSetting()->term(2)), "评分项");

    // six decimals: a tiny precision is stored as zero, which is read as the default
    set.colorSetting()->setMatchPrecision(0.0000004);
    set.colorSetting()->save();
    EXPECT_EQ(Value("匹配设置", "匹配精度"), "0.000000");
    // A new object reads the file, so the precision still held in memory by the first set cannot
    // hide what was stored.
    OptionsColorSetting again;
    again.load();
    EXPECT_DOUBLE_EQ(again.matchPrecision(), 1.0);
}

TEST_F(SettingsTest, MatchPrecisionAsWrittenByHand) {
    // A positive number is taken as it stands, also with blanks around it. Zero, negative numbers,
    // text and an empty value all fall back to 1.0, so a loaded precision is always above zero in
    // these cases.
    const struct {
        const char* text;
        double expected;
    } cases[] = {{"2", 2.0},  {"0.5", 0.5},  {" 3 ", 3.0}, {"0", 1.0},
                 {"-2", 1.0}, {"-0.5", 1.0}, {"abc", 1.0}, {"", 1.0}};
    for (const auto& c : cases) {
        // The three colours are given real values because the section is read in order and an
        // empty value would stop it before the precision.
        WriteLines("匹配设置", {"匹配亮显颜色=ff0000", "手工匹配亮显颜色=ff", "激活窗口颜色=ff",
                                std::string("匹配精度=") + c.text, "激活窗口线宽=3"});
        OptionsColorSetting color;
        color.load();
        EXPECT_DOUBLE_EQ(color.matchPrecision(), c.expected) << c.text;
    }
}

TEST_F(SettingsTest, LayerCategoryNamesTheFileCannotHoldAreRefused) {
    OptionsRuleFromLayerSetting layers;
    ASSERT_TRUE(layers.addCategory("Wall", "建筑"));
    // Names holding "=", brackets or a leading ";" or "#" cannot be read back from the file as the
    // same name. "WALL" is refused for another reason: it equals the existing "Wall" when letter
    // case is ignored.
    const struct {
        const char* name;
        bool category; // else a layer of "Wall"
    } refused[] = {{"A=B", true},  {"[x", true},    {"a]b", true},  {";c", true}, {"", true},
                   {"WALL", true}, {"#1墙", false}, {"x=y", false}, {"", false}};
    for (const auto& r : refused) {
        if (r.category) {
            // categoryRefusal returns a reason, or null for an acceptable name; it and addCategory
            // have to agree on each name.
            EXPECT_NE(layers.categoryRefusal(r.name), nullptr) << r.name;
            EXPECT_FALSE(layers.addCategory(r.name, "建筑")) << r.name;
        } else {
            EXPECT_FALSE(layers.addLayer(r.name, "Wall", "建筑")) << r.name;
        }
    }
    EXPECT_TRUE(layers.addCategory("Wall", "机械")); // the same name shares its section
    EXPECT_TRUE(layers.addLayer("墙1", "Wall", "建筑"));
    EXPECT_FALSE(layers.addLayer("墙1", "Wall", "建筑"));
    EXPECT_TRUE(layers.addLayer("Brick", "Wall", "建筑"));
    EXPECT_FALSE(layers.addLayer("BRICK", "Wall", "建筑"));
    // Only "墙1" and "Brick" are in the list; the exact repeat and the one differing in letter case
    // were refused.
    EXPECT_EQ(layers.findLayerCategory("建筑", "Wall")->count(), 2);
}

TEST_F(SettingsTest, ALayerCategorySaveIsWholeOrNothing) {
    OptionsSettingSet set;
    set.loadAll();
    set.saveAll();
    const std::string before = Bytes();
    // A name that reached the setting some other way (an older file, a caller that
    // skipped the check) refuses the save; the file stays as it was.
    OptionsRuleFromLayerSetting layers;
    layers.load();
    ASSERT_TRUE(layers.addCategory("甲", "通用"));
    // Adds straight to the array, past the check in addLayer that would refuse this name, so the
    // save itself has to catch it.
    layers.findLayerCategory("通用", "甲")->add("#1墙");
    // A second, valid category gives the save something it could write. Comparing the whole file
    // then shows that not even the valid part was stored.
    ASSERT_TRUE(layers.addCategory("乙", "通用"));
    EXPECT_FALSE(layers.save());
    EXPECT_EQ(Bytes(), before);
}

TEST_F(SettingsTest, SectionProbeIgnoresLetterCase) {
    // The section is written with "cad" in lower case, while the settings class writes it as
    // "CAD".
    WriteLines("cad启动版本", {"CAD版本=v2014"});
    OptionsInitCadPathSetting cad;
    EXPECT_TRUE(cad.load());
    EXPECT_EQ(str(cad.cadVersion()), "v2014");
}

TEST_F(SettingsTest, SystemVariableLines) {
    WriteLines("系统变量", {"LUPREC=精度", "FOO=自定义", "=x", "noequals", "A=B=C"});
    OptionsEnvVarSetting vars;
    ASSERT_TRUE(vars.load());
    // Five defaults plus FOO and A make seven. LUPREC only gets a new label, "=x" has no name and
    // "noequals" has no separator, so those two lines are dropped. "A=B=C" splits at its first
    // "=", leaving "B=C" as the label.
    ASSERT_EQ(vars.variables().size(), 7u);
    EXPECT_EQ(str(vars.findLabelByName("LUPREC")), "精度");
    EXPECT_EQ(str(vars.variables()[5].name), "FOO");
    EXPECT_EQ(str(vars.variables()[5].label), "自定义");
    EXPECT_EQ(str(vars.variables()[6].name), "A");
    EXPECT_EQ(str(vars.variables()[6].label), "B=C");
    EXPECT_EQ(str(vars.findNameByLabel("自定义")), "FOO");
    // A label that is not found gives an empty text, not an error.
    EXPECT_EQ(str(vars.findNameByLabel("none")), "");
    vars.setLabel("NOPE", "x"); // unknown: nothing changes
    EXPECT_EQ(vars.variables().size(), 7u);
    // a save leaves exactly the list in the section
    ASSERT_TRUE(vars.save());
    EXPECT_EQ(Value("系统变量", "FOO"), "自定义");
    vars.resetDefaults();
    ASSERT_EQ(vars.variables().size(), 5u);
    ASSERT_TRUE(vars.save());
    // The save replaces the section instead of merging into it, so the variable dropped by
    // resetDefaults leaves the file too.
    EXPECT_EQ(Value("系统变量", "FOO"), "<absent>");
}

TEST_F(SettingsTest, LayerCategoriesNeverOverwriteOtherSections) {
    WriteLines("路径", {"样卷路径=班级1"});
    // Of the four categories listed, only "门窗" can be loaded. "路径" is the section of another
    // setting, "机械" is a discipline, and "缺失" has no section of its own.
    WriteLines("建筑", {"门窗=门窗", "路径=路径", "机械=机械", "缺失=缺失"});
    WriteLines("机械", {"门窗=门窗"});
    WriteLines("通用", {});
    WriteLines("门窗", {"门=门", "窗=窗"});
    WriteLines("机械", {"门窗=门窗"});

    OptionsRuleFromLayerSetting layers;
    EXPECT_FALSE(layers.load()); // a category section was missing
    LayerDiscipline* building = layers.findDiscipline("建筑");
    ASSERT_NE(building, nullptr);
    // the refused and the missing categories are lost, nothing else
    ASSERT_EQ(building->categories.size(), 1u);
    EXPECT_EQ(str(building->categories[0]->name), "门窗");
    // "机械" lists "门窗" too, and both disciplines read the one section of that name, which holds two
    // layers.
    ScoreStringArray* shared = layers.findLayerCategory("机械", "门窗");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->count(), 2);

    struct Name {
        const char* name;
        bool accepted;
    };
    // Names of settings sections and disciplines are refused, also in another letter case, because
    // saving such a category would overwrite that section.
    const Name names[] = {{"楼梯", true},  {"符号表", false},   {"cad启动版本", false},
                          {"通用", false}, {"系统变量", false}, {"", false}};
    for (const Name& n : names)
        EXPECT_EQ(layers.addCategory(n.name, "建筑"), n.accepted) << n.name;
    // The name is already known to be acceptable, so this refusal is due to the discipline, which
    // does not exist.
    EXPECT_FALSE(layers.addCategory("楼梯", "土木"));
    // The second add of the same layer is ignored. Had it been stored, one removal would leave two
    // layers here instead of one.
    layers.addLayer("梯", "楼梯", "建筑");
    layers.addLayer("梯", "楼梯", "建筑");
    layers.addLayer("栏杆", "楼梯", "建筑");
    layers.removeLayer("梯", "楼梯", "建筑");
    ASSERT_EQ(layers.findLayerCategory("建筑", "楼梯")->count(), 1);

    ASSERT_TRUE(layers.save());
    // The path setting survives the save. Only the key "路径" under the discipline disappears, since
    // that category was never taken into memory.
    EXPECT_EQ(Value("路径", "样卷路径"), "班级1");
    EXPECT_EQ(Value("建筑", "路径"), "<absent>");
    EXPECT_EQ(Value("楼梯", "栏杆"), "栏杆");

    OptionsRuleFromLayerSetting reread;
    // This load succeeds where the first one failed, because the saved file lists only categories
    // that have a section: "门窗" and the new "楼梯".
    EXPECT_TRUE(reread.load());
    EXPECT_EQ(reread.findDiscipline("建筑")->categories.size(), 2u);
}

TEST_F(SettingsTest, EmptyDisciplinesComeBackWithTheDefaults) {
    // The discipline sections exist but list nothing, which is treated like a first start: "建筑"
    // gets its three default categories back. "通用" stays empty, as it has no categories by
    // default.
    for (const char* d : {"建筑", "机械", "通用"})
        WriteLines(d, {});
    OptionsRuleFromLayerSetting layers;
    layers.load();
    LayerDiscipline* building = layers.findDiscipline("建筑");
    ASSERT_EQ(building->categories.size(), 3u);
    EXPECT_EQ(str(building->categories[0]->name), "门窗");
    EXPECT_EQ(building->categories[0]->layers.count(), 3);
    EXPECT_TRUE(layers.findDiscipline("通用")->categories.empty());
}

} // namespace
