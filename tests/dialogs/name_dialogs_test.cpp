// The name and score dialogs: the item edit's score checks, the one-name dialog's OK that
// waits for typing, the path-length rule, and the rule-file name, author and date.
#include "tests/dialogs/item_fixture.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "dialogs/CGetRenameScoreStringDlg.h"
#include "dialogs/CGetScoreStringDlg.h"
#include "dialogs/CInitNameAndScoreDlg.h"
#include "palette/AuthorDateDialog.h"

using namespace itemtest;

namespace {

class NameDialogs : public ItemDialogTest {};

QString Repeat(const char* piece, int times) {
    QString s;
    for (int i = 0; i < times; ++i)
        s += QString::fromUtf8(piece);
    return s;
}

// Text that can't be read as a number counts as zero and gets the zero message. A negative score
// is refused with its own message even where zero is allowed. Reading stops at the first character
// that doesn't fit, so "1e1" is stored as 1.
TEST_F(NameDialogs, ItemEditShowsTwoDecimalsAndRefusesZeroUnlessAllowedAndNegatives) {
    {
        CInitNameAndScoreDlg shown("尺寸", 5, "HalvekTessarion - 编辑大项", false);
        shown.show();
        EXPECT_EQ(shown.windowTitle(), "HalvekTessarion - 编辑大项");
        EXPECT_EQ(shown.control<QLineEdit>("scoreEdit")->text(), "5.00");
        EXPECT_EQ(shown.control<QLineEdit>("nameEdit")->selectedText(), "尺寸");
        shown.hide();
    }
    struct Case {
        const char* score;
        bool allowZero;
        int result;
        float stored;
        const char* message; // refusal shown first, or null
    } cases[] = {
        {"0", true, 1, 0.0f, nullptr},
        {"0", false, 0, 0, "默认分数不能为0，请重新输入！"},
        {".00001", false, 0, 0, "默认分数不能为0，请重新输入！"}, // the bound counts as zero
        {"0.0001", false, 1, 0.0001f, nullptr},
        {"abc", false, 0, 0, "默认分数不能为0，请重新输入！"},
        {"-5", true, 0, 0, "请重新输入有效分数！"},
        {"1e1", false, 1, 1.0f, nullptr}, // read as the plug-in reads numbers
        {"12.5", false, 1, 12.5f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        CInitNameAndScoreDlg dialog("尺寸", 5, "HalvekTessarion - 编辑大项", c.allowZero);
        const QString set = QString("@set scoreEdit %1").arg(c.score);
        const QByteArray line = set.toUtf8();
        // A refused OK needs two more answers: one for the message box and a cancel to leave the
        // dialog that stays open.
        const int result =
            c.message
                ? run(&dialog, {"@set nameEdit 标注", line.constData(), "@ok", "@ok", "@cancel"})
                : run(&dialog, {"@set nameEdit 标注", line.constData(), "@ok"});
        EXPECT_EQ(result, c.result);
        if (c.result == 1) {
            EXPECT_STREQ(dialog.name().text(), "标注");
            EXPECT_FLOAT_EQ(dialog.score(), c.stored);
        } else {
            EXPECT_EQ(messages(QString::fromUtf8(c.message)), 1);
            // The refused text stays in the edit and is selected, ready to be typed over.
            EXPECT_EQ(dialog.control<QLineEdit>("scoreEdit")->selectedText(), c.score);
            EXPECT_STREQ(dialog.name().text(), "尺寸"); // not taken from a refused OK
        }
        // Fails if the dialog asked for fewer answers than the script holds, for instance when an
        // expected message box did not appear.
        EXPECT_EQ(DqModal::pendingAnswers(), 0);
    }
}

// What enables OK is the kind of key, not a change of the text: Delete on the selected name leaves
// OK disabled, while Backspace counts as a typed character. Once enabled, it stays so when an
// arrow key follows.
TEST_F(NameDialogs, OneNameOkWaitsForTheFirstTypedCharacter) {
    struct Case {
        const char* what;
        std::vector<Qt::Key> keys;
        bool enabled;
    } cases[] = {
        {"nothing typed", {}, false},
        {"Enter", {Qt::Key_Return}, false},
        {"Delete and arrows", {Qt::Key_Delete, Qt::Key_Left, Qt::Key_Right, Qt::Key_Home}, false},
        {"Backspace", {Qt::Key_Backspace}, true},
        {"a letter", {Qt::Key_A}, true},
        {"an arrow after a letter", {Qt::Key_A, Qt::Key_Left}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGetScoreStringDlg dialog("重命名评分项", "尺寸");
        dialog.show();
        auto* edit = dialog.control<QLineEdit>("nameEdit");
        EXPECT_EQ(edit->selectedText(), "尺寸");
        for (Qt::Key key : c.keys)
            QTest::keyClick(edit, key);
        EXPECT_EQ(dialog.control<QPushButton>(kIdOk)->isEnabled(), c.enabled);
        EXPECT_TRUE(dialog.isVisible()); // Enter with OK disabled closes nothing
        EXPECT_EQ(dialog.result(), 0);
        dialog.hide();
    }

    // A typed character then deleted again: OK is enabled and refuses the empty name.
    CGetScoreStringDlg emptied("重命名评分项", "");
    emptied.show();
    auto* edit = emptied.control<QLineEdit>("nameEdit");
    QTest::keyClick(edit, Qt::Key_A);
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Queued before the click, because the click opens the message box and returns only after it
    // is answered.
    script({"@ok"}); // the refusal's answer
    emptied.control<QPushButton>(kIdOk)->click();
    EXPECT_TRUE(saw("输入为空，请重新输入！"));
    EXPECT_TRUE(emptied.isVisible());
    emptied.hide();

    // Scripts: OK before typing does nothing; a typed name is taken.
    CGetScoreStringDlg scripted("重命名评分项", "尺寸");
    // The first answer meets a disabled OK and has no effect, so the cancel ends the run with 0
    // and no message is shown.
    EXPECT_EQ(run(&scripted, {"@ok", "@cancel"}), 0);
    EXPECT_FALSE(saw("Message"));
    // Setting the text from a script counts as typing and enables OK. The same dialog object is
    // run a second time.
    EXPECT_EQ(run(&scripted, {"@set nameEdit 标注", "@ok"}), 1);
    EXPECT_STREQ(scripted.name().text(), "标注");
}

// The sample folder and the name together take at most 260 units, a Chinese character 2.
TEST_F(NameDialogs, BothNameDialogsTakeExactly260UnitsWithTheSampleFolder) {
    // The folder name mixes ASCII with two Chinese characters, so a count in characters or in
    // UTF-8 bytes would give a different length.
    const std::string deep = folder->path + "/" + std::string(60, 'd') + "/样卷";
    openSample(deep + "/item_sample.dxf");
    const int folderUnits = sample->sampleFolder().codePageLength();
    // Base path, slash, 60 letters, slash, 4 units for the two Chinese characters, and the slash
    // that ends the sample folder.
    ASSERT_EQ(folderUnits, HrString(folder->path.c_str()).codePageLength() + 1 + 60 + 1 + 4 + 1);
    // Fills the name up to the limit. With a folder of 100 units, rest is 260 - 100 - 80 = 80, and
    // folder and name come to exactly 260.
    const int rest = 260 - folderUnits - 2 * 40; // 40 Chinese characters, then ASCII
    // The base path must be short enough to leave room for the 80 units of Chinese text.
    ASSERT_GT(rest, 0);
    const QString fits = Repeat("规", 40) + QString(rest, 'a');
    const QString over = fits + "b";
    struct Case {
        const char* dialog;
        QString name;
        bool accepted;
    } cases[] = {
        {"one name", fits, true},
        {"one name", over, false},
        {"rule file", fits, true},
        {"rule file", over, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dialog) + (c.accepted ? " 260" : " 261"));
        // Keeps the bytes alive that the script line points to while the dialog runs.
        const QByteArray line = ("@set nameEdit " + c.name).toUtf8();
        std::unique_ptr<ItemDialog> dialog;
        if (std::string(c.dialog) == "one name")
            dialog =
                std::make_unique<CGetScoreStringDlg>("HalvekTessarion — 评分规则文件重命名", "A");
        else
            dialog = std::make_unique<CGetRenameScoreStringDlg>(
                "HalvekTessarion —— 评分规则文件命名", "A", true);
        const int result = c.accepted
                               ? run(dialog.get(), {line.constData(), "@ok"})
                               : run(dialog.get(), {line.constData(), "@ok", "@ok", "@cancel"});
        EXPECT_EQ(result, c.accepted ? 1 : 0);
        EXPECT_EQ(messages("输入名称超过限定长度，请重新输入！"), c.accepted ? 0 : 1);
        if (!c.accepted) {
            // An over-long name is cleared from the edit, whereas a refused score stays there.
            EXPECT_TRUE(dialog->control<QLineEdit>("nameEdit")->text().isEmpty());
        }
    }
}

// This limit counts UTF-8 bytes and is separate from the 260 units: 85 Chinese characters take
// only 170 units but all of the 255 bytes. A slash and the two dot names are refused whatever
// their length.
TEST_F(NameDialogs, RuleFileNameMustBeOneAFileCanHave) {
    struct Case {
        QString name;
        bool accepted;
    } cases[] = {
        {"期中/A", false},         {"..", false}, {".", false},
        {Repeat("规", 85), true},  // 255 bytes of UTF-8
        {Repeat("规", 86), false}, // 258 bytes: more than a file name takes
        {"期中 A.rule", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        CGetRenameScoreStringDlg dialog("HalvekTessarion —— 评分规则文件命名", "A", true);
        // The quotes keep a name with a space together as one value.
        const QByteArray line = ("@set nameEdit \"" + c.name + "\"").toUtf8();
        const int result = c.accepted ? run(&dialog, {line.constData(), "@ok"})
                                      : run(&dialog, {line.constData(), "@ok", "@ok", "@cancel"});
        EXPECT_EQ(result, c.accepted ? 1 : 0);
        EXPECT_EQ(messages("输入名称不能作为规则文件名，请重新输入！"), c.accepted ? 0 : 1);
        if (c.accepted) {
            EXPECT_EQ(dialog.name().toQString(), c.name);
        }
    }
}

TEST_F(NameDialogs, RuleFileAuthorAndDate) {
    // Zeroed first, so the fields not set here, such as the time of day, are 0.
    SYSTEMTIME preset{};
    preset.wYear = 2014;
    preset.wMonth = 3;
    preset.wDay = 5;

    // Editable name, nothing preset: the account's name and today's date.
    CGetRenameScoreStringDlg fresh("HalvekTessarion —— 评分规则文件命名", "规则1", true);
    fresh.setCreationTime(preset); // replaced: a new file is made today
    EXPECT_EQ(run(&fresh, {"@ok"}), 1);
    char account[256];
    DWORD size = sizeof account;
    // Expects the account name as the system reports it, or the fixed fallback if that call fails.
    EXPECT_STREQ(fresh.author().text(), GetUserName(account, &size) ? account : "Halvek");
    SYSTEMTIME today{};
    GetLocalTime(&today);
    EXPECT_EQ(fresh.creationTime()->wYear, today.wYear);
    EXPECT_EQ(fresh.creationTime()->wDay, today.wDay);

    // A date typed into the date edit is taken.
    CGetRenameScoreStringDlg dated("HalvekTessarion —— 评分规则文件命名", "规则1", true);
    EXPECT_EQ(run(&dated, {"@set dateEdit 2019-11-30", "@ok"}), 1);
    EXPECT_EQ(dated.creationTime()->wYear, 2019);
    EXPECT_EQ(dated.creationTime()->wMonth, 11);
    EXPECT_EQ(dated.creationTime()->wDay, 30);
    // The typed text holds no weekday, so the dialog has to work it out. SYSTEMTIME counts from
    // Sunday as 0.
    EXPECT_EQ(dated.creationTime()->wDayOfWeek, 6); // a Saturday

    // Locked name: never checked, preset author and date kept, the author edit focused.
    CGetRenameScoreStringDlg locked("HalvekTessarion — 评分规则文件编辑", "期中/A", false);
    locked.setAuthor("张三");
    locked.setCreationTime(preset);
    locked.show();
    EXPECT_FALSE(locked.control<QLineEdit>("nameEdit")->isEnabled());
    EXPECT_EQ(locked.control<QLineEdit>("authorEdit")->selectedText(), "张三");
    EXPECT_EQ(locked.control<QDateEdit>("dateEdit")->date(), QDate(2014, 3, 5));
    locked.hide();
    // The preset values have to survive showing, hiding and then running the same dialog.
    EXPECT_EQ(run(&locked, {"@ok"}), 1);
    EXPECT_STREQ(locked.name().text(), "期中/A");
    EXPECT_STREQ(locked.author().text(), "张三");
    EXPECT_EQ(locked.creationTime()->wYear, 2014);

    // An empty author is refused, also with the name locked; an empty name and an empty
    // author are both reported at one OK.
    CGetRenameScoreStringDlg noAuthor("HalvekTessarion — 评分规则文件编辑", "A", false);
    EXPECT_EQ(run(&noAuthor, {"@set authorEdit \"\"", "@ok", "@ok", "@cancel"}), 0);
    EXPECT_EQ(messages("作者输入为空，请重新输入！"), 1);
    CGetRenameScoreStringDlg neither("HalvekTessarion —— 评分规则文件命名", "A", true);
    // The three OKs are the button itself and then one for each of the two message boxes; the
    // cancel leaves the open dialog.
    EXPECT_EQ(run(&neither,
                  {"@set nameEdit \"\"", "@set authorEdit \"\"", "@ok", "@ok", "@ok", "@cancel"}),
              0);
    // The leading colon matters: the author message ends in the same words, and without it that
    // message would match as well.
    EXPECT_EQ(messages(": 输入为空，请重新输入！"), 1);
    EXPECT_EQ(messages("作者输入为空，请重新输入！"), 1);
}

// The rule-file list's author-and-date edit runs the dialog with the name locked.
TEST_F(NameDialogs, RuleFileListEditsAuthorAndDate) {
    // Author and date go in and come back through the same pointers. A cancel returns false and
    // leaves the author as it was.
    HrString author("张三");
    SYSTEMTIME created{};
    created.wYear = 2014;
    created.wMonth = 3;
    created.wDay = 5;
    // Cleared by hand, since this dialog is opened by the function under test and not through run.
    transcript.clear();
    // The answer has to be waiting before the call, which returns only when the dialog has closed.
    script({"@cancel"});
    EXPECT_FALSE(EditRuleFileAuthorDate(nullptr, "HalvekTessarion — 评分规则文件编辑", "A", &author,
                                        &created));
    EXPECT_STREQ(author.text(), "张三");
    EXPECT_TRUE(saw("Dialog \"HalvekTessarion — 评分规则文件编辑\""));

    // The name line is aimed at the locked edit. The function has no way to hand a name back, so
    // only the author and the date are checked afterwards.
    script({"@set nameEdit B", "@set authorEdit 王五", "@set dateEdit 2020-01-02", "@ok"});
    EXPECT_TRUE(EditRuleFileAuthorDate(nullptr, "HalvekTessarion — 评分规则文件编辑", "A", &author,
                                       &created));
    EXPECT_STREQ(author.text(), "王五");
    EXPECT_EQ(created.wYear, 2020);
    EXPECT_EQ(created.wMonth, 1);
    EXPECT_EQ(created.wDay, 2);
}

} // namespace
