// The system-variable picker run through the modal service with queued answers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <cstdlib>

#include "core/OptionsEnvVarSetting.h"
#include "dialogs/CSysVariableDlg.h"
#include "platform/ui/DqModal.h"

namespace {

// Runs the system-variable picker without a user: each test builds the dialog over the fixture's
// variable list, queues answers in DqModal, calls exec and reads the outcome through the dialog's
// getters and child widgets. Answers are used in the order they were queued and must be in place
// before exec. Message boxes draw on the same queue, and their texts are checked in the transcript
// the fixture collects. Two tests skip exec and look at the freshly built dialog.
const QString kTitle = QString::fromUtf8("HalvekTessarion - 添加系统变量评分项");
const QString kCaption = QString::fromUtf8("HalvekTessarion - 输入错误");

class SysVarPicker : public ::testing::Test {
protected:
    // Widgets need an application object and Qt allows one per process, so an existing instance is
    // reused. QApplication keeps a reference to argc and needs argv for its whole life, which is
    // why both are static.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char arg0[] = "dialogs_tests";
        static char* argv[] = {arg0, nullptr};
        // Kept to the end of the process: destroying it among the exit handlers crashes.
        if (!QApplication::instance()) [[maybe_unused]]
            static QApplication* app = new QApplication(argc, argv);
    }
    void SetUp() override {
        DqModal::clearAnswers();
        DqModal::setHeadless(true);
        // The callback captures this, so TearDown has to remove it before the fixture is
        // destroyed; a later line would otherwise be appended to a dead object.
        DqModal::setTranscript([this](const QString& line) { transcript << line; });
        variables.variables().clear();
        variables.addVariable("LUNITS", "长度单位");
        variables.addVariable("LUPREC", "长度精度");
        variables.addVariable("HIDDEN", "");
        variables.addVariable("AUNITS", "角度单位");
        variables.addVariable("ANGBASE", "角度方向");
    }
    void TearDown() override {
        DqModal::setTranscript(nullptr);
        DqModal::clearAnswers();
    }

    static DqModal::Answer answer(int button,
                                  std::vector<std::pair<QString, QString>> values = {}) {
        DqModal::Answer a;
        a.button = button;
        a.values = std::move(values);
        return a;
    }
    template <class W> static W* child(QDialog& dialog, const char* name) {
        return dialog.findChild<W*>(name);
    }

    OptionsEnvVarSetting variables;
    QStringList transcript;
};

TEST_F(SysVarPicker, FirstLabelPreselectedWithItsVariableAndFocusInScore) {
    CSysVariableDlg dialog(HrString(kTitle.toUtf8().constData()), &variables);
    auto* labels = child<QComboBox>(dialog, "comboLabels");
    ASSERT_NE(labels, nullptr);
    // Byte order of the texts; the empty label is left out.
    QStringList offered;
    for (int i = 0; i < labels->count(); ++i)
        offered << labels->itemText(i);
    // In UTF-8 角 starts with the byte E8 and 长 with E9, so the two angle labels come before the
    // length labels although they were added last.
    EXPECT_EQ(offered, QString::fromUtf8("角度单位,角度方向,长度单位,长度精度").split(','));
    EXPECT_EQ(labels->currentIndex(), 0);
    EXPECT_EQ(child<QLineEdit>(dialog, "editVarName")->text(), "AUNITS");
    EXPECT_TRUE(child<QLineEdit>(dialog, "editVarName")->isReadOnly());
    EXPECT_EQ(dialog.focusWidget(), child<QLineEdit>(dialog, "editScore"));
    EXPECT_EQ(dialog.windowTitle(), kTitle);
    labels->setCurrentIndex(3);
    EXPECT_EQ(child<QLineEdit>(dialog, "editVarName")->text(), "LUPREC");
}

TEST_F(SysVarPicker, ValidOkGivesTheAnswers) {
    CSysVariableDlg dialog(HrString("t"), &variables);
    // Picks another label than the preselected 角度单位, so LUNITS can only come from the answered
    // choice, not from the initial state.
    DqModal::queueAnswer(answer(
        DqModal::kOk, {{"comboLabels", QString::fromUtf8("长度单位")}, {"editScore", "12"}}));
    EXPECT_EQ(DqModal::exec(&dialog), QDialog::Accepted);
    EXPECT_EQ(dialog.getItemName(), HrString("长度单位"));
    EXPECT_EQ(dialog.getSysVarName(), HrString("LUNITS"));
    EXPECT_EQ(dialog.getScore(), 12);
}

TEST_F(SysVarPicker, CancelUsesNothing) {
    CSysVariableDlg dialog(HrString("t"), &variables);
    // A score is entered before Cancel, so the 0 read back shows that the entry was dropped, not
    // that it was missing.
    DqModal::queueAnswer(answer(DqModal::kCancel, {{"editScore", "7"}}));
    EXPECT_EQ(DqModal::exec(&dialog), QDialog::Rejected);
    EXPECT_TRUE(dialog.getItemName().isEmpty());
    EXPECT_EQ(dialog.getScore(), 0);
}

// Only a whole number above 0 is taken; the field gets its text back, selected and
// focused, and the dialog stays open (the next answer cancels it).
TEST_F(SysVarPicker, RefusedScores) {
    const char* zero = "分数不能为0，请重新输入！";
    const char* positive = "分数必须为正整数，请重新输入！";
    // Text that is empty or all zeros gets the zero message, the other refused texts the positive
    // one. A lenient parser such as atoi would read 5 from "5abc", " 5" and "+5"; here they are
    // refused.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", zero},         {"0", zero},       {"000", zero},    {"-3", positive},
        {"5abc", positive}, {"1.5", positive}, {" 5", positive}, {"+5", positive},
    };
    for (const auto& c : cases) {
        transcript.clear();
        CSysVariableDlg dialog(HrString("t"), &variables);
        // Three answers serve one exec: OK on the dialog with the bad score, OK on the message
        // box, then Cancel on the dialog that is still open. A pending count of 0 at the end shows
        // that each was used.
        DqModal::queueAnswer(answer(DqModal::kOk, {{"editScore", c.text}}));
        DqModal::queueAnswer(answer(DqModal::kOk)); // the message box
        DqModal::queueAnswer(answer(DqModal::kCancel));
        EXPECT_EQ(DqModal::exec(&dialog), QDialog::Rejected) << c.text;
        const QString expected =
            QString("Message \"%1\": %2 -> OK").arg(kCaption, QString::fromUtf8(c.message));
        EXPECT_TRUE(transcript.contains(expected)) << c.text << "\n"
                                                   << transcript.join("\n").toStdString();
        auto* score = child<QLineEdit>(dialog, "editScore");
        EXPECT_EQ(score->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(score->selectedText(), QString::fromUtf8(c.text));
        EXPECT_EQ(dialog.focusWidget(), score) << c.text;
        EXPECT_EQ(DqModal::pendingAnswers(), 0);
    }
}

// With nothing to choose, OK does nothing: no message, the dialog stays open.
TEST_F(SysVarPicker, NothingToChoose) {
    OptionsEnvVarSetting onlyEmpty;
    onlyEmpty.variables().clear();
    onlyEmpty.addVariable("HIDDEN", "");
    // The cast gives both elements the same pointer type, without which the braced list could not
    // be deduced. A null list has to behave like one that holds only an empty label.
    for (const OptionsEnvVarSetting* offered :
         {&onlyEmpty, static_cast<OptionsEnvVarSetting*>(nullptr)}) {
        transcript.clear();
        CSysVariableDlg dialog(HrString("t"), offered);
        EXPECT_EQ(child<QComboBox>(dialog, "comboLabels")->count(), 0);
        EXPECT_TRUE(child<QLineEdit>(dialog, "editVarName")->text().isEmpty());
        // 5 would be a valid score, so only the missing choice can keep OK from accepting.
        DqModal::queueAnswer(answer(DqModal::kOk, {{"editScore", "5"}}));
        DqModal::queueAnswer(answer(DqModal::kCancel));
        EXPECT_EQ(DqModal::exec(&dialog), QDialog::Rejected);
        EXPECT_FALSE(transcript.join("\n").contains("Message"));
        EXPECT_TRUE(dialog.getSysVarName().isEmpty());
    }
}

// Renders offscreen; with ORV_DOCS_DIR set the picture is written there.
TEST_F(SysVarPicker, RendersOffscreen) {
    CSysVariableDlg dialog(HrString(kTitle.toUtf8().constData()), &variables);
    // The dialog is never shown here, so its size is settled before grab draws it.
    dialog.adjustSize();
    const QPixmap picture = dialog.grab();
    EXPECT_FALSE(picture.isNull());
    EXPECT_GT(picture.width(), 100);
    if (const char* docs = std::getenv("ORV_DOCS_DIR")) {
        EXPECT_TRUE(picture.save(QString::fromUtf8(docs) + "/sysvar-picker.png"));
    }
}

} // namespace
