// The score entry and confirmation dialogs answered by "@" lines, the byte-limited edit
// and the dialog-unit conversion.
#include "tests/dialogs/dialog_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "dialogs/ByteLimitedEdit.h"
#include "dialogs/CScoreInputDlg.h"
#include "dialogs/CScoreMsgboxDlg.h"
#include "dialogs/DialogTemplate.h"
#include "tests/SnapshotSupport.h"

using namespace dialogtest;

namespace {

class ScoreDialogs : public DialogTest {};

TEST_F(ScoreDialogs, InputDialogChecksNameAndValueAtOk) {
    struct Case {
        const char* what;
        std::initializer_list<const char*> lines;
        int result;
        const char* name;
        const char* value;
        const char* message; // refusal shown first, or null
    } cases[] = {
        {"name typed, value left", {"@set nameEdit 尺寸", "@ok"}, 1, "尺寸", "0", nullptr},
        {"value typed", {"@set nameEdit a", "@set valueEdit 7.5", "@ok"}, 1, "a", "7.5", nullptr},
        {"no name: refused, then cancelled",
         {"@ok", "@ok", "@cancel"},
         0,
         "",
         "0",
         "项目名称不能为空！"},
        {"letters refused",
         {"@set nameEdit a", "@set valueEdit abc", "@ok", "@ok", "@cancel"},
         0,
         "a",
         "abc",
         "请重新输入有效分数！"},
        {"negative refused",
         {"@set nameEdit a", "@set valueEdit -1", "@ok", "@ok", "@cancel"},
         0,
         "a",
         "-1",
         "请重新输入有效分数！"},
        {"refused, then mended",
         {"@set nameEdit a", "@set valueEdit x", "@ok", "@ok", "@set valueEdit 12.25", "@ok"},
         1,
         "a",
         "12.25",
         "请重新输入有效分数！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        transcript.clear();
        DqModal::clearAnswers();
        script(c.lines);
        CScoreInputDlg dialog;
        EXPECT_EQ(DqModal::exec(&dialog), c.result);
        HrString name, value;
        dialog.values(name, value);
        if (c.result == 1) {
            EXPECT_STREQ(name.text(), c.name);
            EXPECT_STREQ(value.text(), c.value);
        }
        EXPECT_EQ(saw(c.message ? c.message : "\x01"), c.message != nullptr);
        EXPECT_EQ(DqModal::pendingAnswers(), 0);
    }
}

TEST_F(ScoreDialogs, InputDialogCutsTypedTextAtItsByteLimits) {
    script({"@set nameEdit 一二三四五六七八九十一二三四五", "@set valueEdit 1234567", "@ok"});
    CScoreInputDlg dialog;
    EXPECT_EQ(DqModal::exec(&dialog), 1);
    HrString name, value;
    dialog.values(name, value);
    EXPECT_STREQ(name.text(), "一二三四五六七八九十一二"); // 12 characters, 24 units
    EXPECT_STREQ(value.text(), "123456");
}

TEST_F(ScoreDialogs, MessageBoxTextCaptionAndCheckBox) {
    struct Case {
        const char* text;
        const char* caption;
        std::initializer_list<const char*> lines;
        int result;
        int dontAskAgain;
        const char* shownText;
        const char* shownCaption;
    } cases[] = {
        {"",
         "",
         {"@ok"},
         1,
         1,
         "修改该项值会引起其关联项值的变化 , 是否继续 ?",
         "HalvekTessarion-提示"},
        {"[a.dxf]\n问题",
         "HalvekTessarion - 成绩表",
         {"@set dontAskAgain 0", "@ok"},
         1,
         0,
         "[a.dxf]\n问题",
         "HalvekTessarion - 成绩表"},
        {"q", "c", {"@set dontAskAgain 0", "@cancel"}, 0, 1, "q", "c"},
        {"q", "c", {}, 0, 1, "q", "c"}, // headless without an answer: declined
    };
    for (const Case& c : cases) {
        DqModal::clearAnswers();
        script(c.lines);
        CScoreMsgboxDlg dialog(c.text, c.caption);
        EXPECT_EQ(DqModal::exec(&dialog), c.result) << c.text;
        EXPECT_EQ(dialog.dontAskAgain(), c.dontAskAgain) << c.text;
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.shownCaption));
        EXPECT_EQ(dialog.control<QLabel>("questionText")->text(), QString::fromUtf8(c.shownText));
    }
}

// The replacement question names two absolute paths: on a 1366 x 768 screen the box holds
// it whole, a path too long for a line wrapped after its separators, and nothing of it lies
// under the check box or the buttons. A question without paths keeps the template's layout.
TEST_F(ScoreDialogs, MessageBoxFitsItsQuestionOnTheScreen) {
    const QString deep = "/home/teacher/课程资料/机械制图/2026-2027学年第一学期/期末考试/一班";
    const QString question =
        "[01-完全相同.dxf]\n该试卷成绩已经存在，点击确定将替换现有数据，是否继续？\n"
        "将被替换：";
    const QString table = "/成绩/底板_成绩总表/得分明细/01-完全相同_得分明细.csv";
    const struct {
        const char* what;
        QString text;
        bool asTemplate;   // the template's layout, untouched
        bool atSeparators; // every break a line gets is after a separator or a space
    } cases[] = {
        {"the default question", "", true, true},
        {"two deep paths",
         question + deep + "/试卷/01-完全相同.dxf 先前导出的得分明细 " + deep + table, false, true},
        {"a folder name longer than a line",
         question + "/e/" + QString(200, QChar(u'长')) + "/01.dxf 先前导出的得分明细 /e" + table,
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CScoreMsgboxDlg dialog(c.text.toUtf8().constData(), "HalvekTessarion - 成绩表");
        dialog.show();
        dialog.fitToScreen(QSize(1366, 768));
        QApplication::processEvents();
        EXPECT_LE(dialog.width(), 1366);
        EXPECT_LE(dialog.height(), 768);
        // No text cut or covered, the check box's caption whole, all inside the box.
        EXPECT_EQ(snapshot::CutTexts(&dialog), "");
        const QRect inside = dialog.rect();
        for (const char* button : {kIdOk, kIdCancel})
            EXPECT_TRUE(inside.contains(dialog.control<QPushButton>(button)->geometry()));
        const auto* label = dialog.control<QLabel>("questionText");
        EXPECT_LT(label->geometry().bottom(),
                  dialog.control<QCheckBox>("dontAskAgain")->geometry().top());
        if (c.asTemplate) {
            EXPECT_EQ(dialog.size(),
                      QSize(DialogUnits::toPixelsX(259), DialogUnits::toPixelsY(73)));
            EXPECT_EQ(label->text(), dialog.accessibleDescription());
            continue;
        }
        // The transcript's question is the whole text; the label only adds line breaks.
        EXPECT_EQ(dialog.accessibleDescription(), c.text);
        const QStringList lines = label->text().split(u'\n');
        EXPECT_EQ(lines.join(QString()), QString(c.text).remove(u'\n'));
        EXPECT_GT(lines.size(), c.text.count(u'\n') + 1) << label->text().toStdString();
        qsizetype at = 0;
        for (int i = 0; i + 1 < lines.size(); ++i) {
            at += lines[i].size();
            if (c.text[at] == u'\n') {
                ++at;
                continue;
            }
            const bool separated = lines[i].endsWith(u'/') || lines[i].endsWith(u' ');
            EXPECT_TRUE(separated || !c.atSeparators) << lines[i].toStdString();
        }
    }
}

TEST_F(ScoreDialogs, ByteLimitCutsWholeCharactersWhereTheTextWasTyped) {
    struct Case {
        int limit;
        const char* before;
        int cursor; // where the text is typed
        const char* typed;
        const char* after;
    } cases[] = {
        {6, "", 0, "123456", "123456"},
        {6, "", 0, "1234567", "123456"},
        {6, "", 0, "12345中", "12345"},  // half of the last character never stays
        {6, "12中", 3, "ab", "12中ab"},  // exactly 6 units
        {6, "12中", 2, "abc", "12ab中"}, // typed in the middle: its tail dropped
        {6, "123456", 3, "x", "123456"}, // full: the typed character is refused
        {25, "", 0, "一二三四五六七八九十一二三", "一二三四五六七八九十一二"},
        {3, "", 0, "a😀b", "a😀"}, // a surrogate pair stays whole
        {0, "", 0, "unlimited text", "unlimited text"},
    };
    for (const Case& c : cases) {
        ByteLimitedEdit edit;
        edit.setByteLimit(c.limit);
        edit.setText(QString::fromUtf8(c.before));
        edit.setCursorPosition(c.cursor);
        edit.insert(QString::fromUtf8(c.typed));
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.after)) << c.limit << " " << c.typed;
        EXPECT_LE(ByteLimitUnits(edit.text()), c.limit > 0 ? c.limit : 1000);
    }
}

TEST_F(ScoreDialogs, DialogUnitsScaleByTheBaseOfTheDialogFont) {
    struct Case {
        int x, y, w, h;
        QRect pixels;
    } cases[] = {
        {0, 0, 4, 8, QRect(0, 0, 6, 13)},
        {7, 7, 119, 51, QRect(11, 11, 178, 83)},
        {150, 53, 50, 14, QRect(225, 86, 75, 23)},
        {1, 1, 1, 1, QRect(2, 2, 1, 1)},
    };
    const DialogUnits::Base eightPoint{6, 13};
    for (const Case& c : cases)
        EXPECT_EQ(DialogUnits::toPixels(eightPoint, c.x, c.y, c.w, c.h), c.pixels)
            << c.x << "," << c.y;
    // Neighbours stay neighbours: the right edge of one is the left edge of the next.
    QRect a = DialogUnits::toPixels(23, 62, 50, 14), b = DialogUnits::toPixels(73, 62, 50, 14);
    EXPECT_EQ(a.right() + 1, b.left());

    // The base is the font's: its letters' average width, rounded, and its line height; a
    // larger application font makes every dialog larger.
    const QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(DialogUnits::base().width, (letters / 26 + 1) / 2);
    EXPECT_EQ(DialogUnits::base().height, metrics.height());
    const QSize before = CScoreInputDlg().size();
    QFont larger = font;
    larger.setPointSizeF(font.pointSizeF() * 2);
    QApplication::setFont(larger);
    EXPECT_GT(DialogUnits::base().width, DialogUnits::baseOf(font).width);
    EXPECT_GT(DialogUnits::base().height, DialogUnits::baseOf(font).height);
    const QSize after = CScoreInputDlg().size();
    QApplication::setFont(font);
    EXPECT_GT(after.width(), before.width());
    EXPECT_GT(after.height(), before.height());
}

// A static text keeps its template box while its text fits and grows when it does not, also
// when the text changes after the dialog shows: a one-line box wider, a taller box down.
TEST_F(ScoreDialogs, StaticTextsGrowToTheirTextAndBackToTheirBox) {
    static const ControlRow kRows[] = {
        {ControlKind::Static, "line", "可用分数：", 10, 10, 40, 8},
        {ControlKind::Static, "block", "", 10, 30, 60, 24},
    };
    static const DialogTemplate kLayout{1, "", 300, 200, kRows};
    TemplateDialog dialog(kLayout);
    dialog.show();
    const QString longLine = "默认DRAFTEON+平台设置：";
    const QString paragraph =
        QString("请在\"试卷列表\"右键菜单中选择\"设置为当前\"项，").repeated(4);
    const struct {
        const char* name;
        QString text;
        bool wider, taller;
    } kCases[] = {
        {"line", "可用分数：", false, false}, {"line", longLine, true, false},
        {"line", "分", false, false},         {"block", "两行以内", false, false},
        {"block", paragraph, false, true},    {"block", "", false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.text.toStdString());
        auto* label = dialog.control<QLabel>(c.name);
        const QRect box = c.name == std::string("line") ? DialogUnits::toPixels(10, 10, 40, 8)
                                                        : DialogUnits::toPixels(10, 30, 60, 24);
        label->setText(c.text);
        QApplication::processEvents();
        EXPECT_EQ(label->pos(), box.topLeft());
        EXPECT_EQ(label->width() > box.width(), c.wider);
        // One line may be a little taller than its box where the script's letters are.
        const QFontMetrics metrics(label->font());
        const int oneLine =
            std::max(box.height(), metrics.boundingRect(QRect(), 0, c.text).height());
        EXPECT_EQ(label->height() > oneLine, c.taller) << label->height() << " " << oneLine;
        const QRect needed = label->wordWrap()
                                 ? metrics.boundingRect(QRect(0, 0, label->width(), 1 << 20),
                                                        Qt::TextWordWrap, c.text)
                                 : metrics.boundingRect(QRect(), 0, c.text);
        EXPECT_LE(needed.width(), label->width());
        EXPECT_LE(needed.height(), label->height());
    }
}

TEST_F(ScoreDialogs, EveryControlAUserSetsOrClicksHasAName) {
    CScoreInputDlg input;
    CScoreMsgboxDlg box("", "");
    for (QDialog* d : {static_cast<QDialog*>(&input), static_cast<QDialog*>(&box)}) {
        for (QWidget* w : d->findChildren<QWidget*>()) {
            if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w)) {
                EXPECT_FALSE(w->objectName().isEmpty()) << d->windowTitle().toStdString();
            }
        }
        EXPECT_NE(d->findChild<QAbstractButton*>("IDOK"), nullptr);
        EXPECT_NE(d->findChild<QAbstractButton*>("IDCANCEL"), nullptr);
    }
}

} // namespace
