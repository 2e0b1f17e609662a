// The menus a teacher meets in the host's window, with the real plug-in on the offscreen
// platform: every item types a command of the plug-in, and the steps of the day that begin
// in the menus reach the main panel.
#include "tests/e2e/host_window.h"
#include "tests/e2e/private_folders.h"

#include "platform/host/DnApDocManager.h"

#include <QApplication>
#include <QDockWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const QString kMenuFile = QString::fromUtf8(ORV_MENU_FILE);

class MenuWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char arg0[] = "menu_window_tests";
        static char* argv[] = {arg0, nullptr};
        // Kept to the end of the process: destroying it among the exit handlers crashes.
        if (!QApplication::instance()) [[maybe_unused]]
            static QApplication* app = new QApplication(argc, argv);
    }
    void SetUp() override {
        mRoot = MakePrivateFolders("orv_menus");
        ASSERT_FALSE(mRoot.empty());
        QString error;
        ASSERT_TRUE(mHost.open(kMenuFile, &error)) << error.toStdString();
        DnHost::clearTranscript();
    }
    void TearDown() override {
        mHost.close();
        DqModal::clearAnswers();
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }
    void loadPlugin() {
        QString error;
        ASSERT_TRUE(mHost.loadPlugin(ORV_PLUGIN_MODULE, &error)) << error.toStdString();
    }
    // A copy of the bundled class's sample with its rule file.
    std::string copyClassSample() {
        fs::path folder = mRoot / "样卷";
        fs::create_directories(folder);
        for (const char* name : {"底板.dxf", "底板.ovr", "底板.dxf.000"})
            fs::copy_file(fs::path(ORV_CLASS) / "样卷" / name, folder / name);
        return (folder / "底板.dxf").string();
    }
    QDockWidget* panel() const { return mHost.frame()->findChild<QDockWidget*>("HalvekTessarion"); }
    // The rows of a panel list, by the list's control number.
    std::vector<std::string> rows(const char* list) const {
        std::vector<std::string> out;
        auto* table = mHost.frame()->findChild<QTableWidget*>(list);
        for (int row = 0; table && row < table->rowCount(); ++row)
            out.push_back(table->item(row, 0) ? table->item(row, 0)->text().toStdString() : "");
        return out;
    }
    static std::string currentDocument() {
        DnApDocument* doc = dnDocManagerPtr() ? dnDocManagerPtr()->curDocument() : nullptr;
        return doc ? doc->fileName() : "";
    }
    void expectPanelDockedLeft() {
        QDockWidget* set = panel();
        ASSERT_NE(set, nullptr);
        EXPECT_TRUE(set->isVisible());
        EXPECT_EQ(mHost.frame()->dockWidgetArea(set), Qt::LeftDockWidgetArea);
    }

    fs::path mRoot;
    HostWindow mHost;
};

TEST_F(MenuWindowTest, EveryItemTypesOneCommandOfThePlugin) {
    const std::vector<MenuItem> items = ReadMenuItems(kMenuFile);
    ASSERT_GE(items.size(), 40u);
    for (const MenuItem& item : items) {
        SCOPED_TRACE((item.title + " > " + item.label + " = " + item.command).toStdString());
        EXPECT_NE(mHost.menuItem(item.title, item.label), nullptr);
        EXPECT_FALSE(item.command.contains(' '));
        EXPECT_FALSE(HostWindow::isCommand(item.command)) << "a command of the host itself";
    }
    loadPlugin();
    for (const MenuItem& item : items)
        EXPECT_TRUE(HostWindow::isCommand(item.command)) << item.command.toStdString();
    // The items that messages and the guide send the user to.
    const std::pair<const char*, const char*> named[] = {
        {"文件", "打开样卷"},     {"标准答案", "打开"},         {"标准答案", "设置为当前样卷"},
        {"评分规则", "编辑"},     {"评分规则", "评分规则设置"}, {"学生试卷", "选择学生试卷"},
        {"评分", "选择学生试卷"},
    };
    for (const auto& [title, label] : named)
        EXPECT_NE(mHost.menuItem(QString::fromUtf8(title), QString::fromUtf8(label)), nullptr)
            << title << " > " << label;
    // One 文件 menu on the bar: the host's own, with the plug-in's items below its own.
    QStringList titles;
    for (QAction* top : mHost.frame()->menuBar()->actions())
        titles << top->text();
    EXPECT_EQ(titles.filter(QString::fromUtf8("文件")).size(), 1) << titles.join(' ').toStdString();
}

TEST_F(MenuWindowTest, TheSampleOpenedFromTheMenuIsCurrentWithItsRulesInThePanel) {
    loadPlugin();
    EXPECT_EQ(panel(), nullptr);
    const std::string sample = copyClassSample();
    DqModal::Answer file;
    file.button = DqModal::kNone;
    file.path = QString::fromStdString(sample);
    DqModal::queueAnswer(file);
    ASSERT_TRUE(mHost.choose("标准答案", "打开"));
    EXPECT_EQ(DqModal::pendingAnswers(), 0);
    expectPanelDockedLeft();
    EXPECT_EQ(currentDocument(), sample);
    EXPECT_EQ(rows("3532"), std::vector<std::string>{"底板.dxf.000"});
    EXPECT_EQ(rows("3533"), (std::vector<std::string>{"外形", "大孔", "小孔"}));
    EXPECT_EQ(DnHost::transcript().find("Unknown command"), std::string::npos)
        << DnHost::transcript();
}

// A drawing of the library opened with the host's own File > Open becomes the sample, gets
// its first rule file and is edited, all from the menus.
TEST_F(MenuWindowTest, TheOpenDrawingBecomesTheSampleAndGetsARuleFileFromTheMenus) {
    loadPlugin();
    const std::string library =
        (mRoot / "XDG_DATA_HOME" / "Orvelle" / "样卷库" / "示例样卷.dxf").string();
    ASSERT_TRUE(fs::is_regular_file(library));
    ASSERT_TRUE(DnHost::runCommandLine("OPEN " + library)) << DnHost::transcript();
    ASSERT_TRUE(mHost.choose("标准答案", "设置为当前样卷"));
    EXPECT_NE(DnHost::transcript().find("请先创建评分规则文件！"), std::string::npos)
        << DnHost::transcript();
    EXPECT_EQ(panel(), nullptr);
    ASSERT_TRUE(mHost.choose("标准答案", "显示主界面"));
    expectPanelDockedLeft();
    DqModal::queueAnswer(DqModal::Answer{}); // the proposed name
    ASSERT_TRUE(mHost.choose("评分规则", "新建"));
    EXPECT_EQ(rows("3532"), std::vector<std::string>{"示例样卷.dxf.000"});
    EXPECT_TRUE(fs::is_regular_file(library + ".000"));
    // Rule editing: an item can be made at once.
    DqModal::Answer subjective;
    subjective.values = {{"nameEdit", "美观"}, {"scoreEdit", "10"}};
    DqModal::queueAnswer(subjective);
    ASSERT_TRUE(mHost.choose("评分项", "主观"));
    EXPECT_EQ(rows("3533"), std::vector<std::string>{"美观"}) << DnHost::transcript();
    EXPECT_EQ(DnHost::transcript().find("未设置评分规则"), std::string::npos);
}

} // namespace
