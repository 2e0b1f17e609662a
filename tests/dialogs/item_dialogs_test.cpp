// The dialogs that make a new graphic, subjective, layer, included-object or centre-line item:
// free scores while typing, the checks at OK and their order, the layer lists, and a dialog
// run again after each pick with its data kept.
#include "tests/dialogs/item_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "core/ScoreStringArray.h"
#include "dialogs/CCreateCentreLineRuleDlg.h"
#include "dialogs/CCreateRuleFromLayerLeftDlg.h"
#include "dialogs/CCreateScoreRuleDlg.h"
#include "dialogs/CreateItemScoreDlg.h"

using namespace itemtest;

namespace {

// Drives the item-creating dialogs through their real widgets and checks labels, message boxes,
// results and the data handed back. SetUp puts one item of each tested kind on a shared sample, so
// the free scores and the taken names are fixed before a dialog is built. Some tests show a dialog
// and edit its controls directly; others pass "@" lines to run(), which clears the transcript,
// queues the answers and executes the dialog. Messages are then counted from the transcript, and
// an empty answer queue shows that no expected box was missing.
class ItemDialogs : public ItemDialogTest {
protected:
    // The base set-up has to come first: it creates the context and the sample, and resets the
    // layout to its defaults. The included and centre-line limits set here would be lost if it ran
    // later. The item names double as the taken names in the duplicate checks below, and changing
    // a score here shifts the free scores the tests expect.
    void SetUp() override {
        ItemDialogTest::SetUp();
        addGraphic("墙体", "墙", 10); // graphic: 40 - 10 = 30 free
        addItem("美观", 104, 5);      // subjective: 20 - 5 = 15 free
        context->layout()->setIncludedScore(20);
        context->layout()->setCentreLineScore(10);
        addItem("范围", 100, 4); // included: 20 - 4 = 16 free
        addItem("轴线", 101, 3); // centre line: 10 - 3 = 7 free
    }
    // The label must exist under this name, because the result of findChild is used without a null
    // check.
    QString label(QDialog* d, const char* name) { return d->findChild<QLabel*>(name)->text(); }
    QStringList rows(QTableWidget* list) {
        QStringList r;
        for (int i = 0; i < list->rowCount(); ++i)
            r << list->item(i, 0)->text();
        return r;
    }
};

// Both dialogs take the same arguments, so one test body can run over the two kinds and differ
// just in the limits it expects. The first argument, the initial name, is left empty.
std::unique_ptr<CreateItemScoreDlg> MakeScoreDlg(bool graphic, float score, bool allowZero) {
    if (graphic)
        return std::make_unique<CCreateGraphDlg>("", score, "HalvekTessarion - 添加图元评分项",
                                                 allowZero);
    return std::make_unique<CCreateSubjectDlg>("", score, "HalvekTessarion - 创建主观评分项",
                                               allowZero);
}

TEST_F(ItemDialogs, GraphicAndSubjectiveFreeScoreWhileTyping) {
    for (bool graphic : {true, false}) {
        SCOPED_TRACE(graphic ? "graphic" : "subjective");
        // Both passes share one transcript and this test does not go through run(), so the
        // messages of the first pass must be dropped before the second one counts its own.
        transcript.clear();
        const QString free = graphic ? "30" : "15";
        // Right after opening the free score leaves the pre-filled score out.
        auto dialog = MakeScoreDlg(graphic, 5, false);
        dialog->show();
        EXPECT_EQ(label(dialog.get(), "limitLabel"), graphic ? "40" : "20");
        EXPECT_EQ(label(dialog.get(), "freeLabel"), free);
        EXPECT_EQ(dialog->control<QLineEdit>("scoreEdit")->text(), "5");
        // From the first edit on, the typed score is subtracted: 30 - 2 = 28 for a graphic item,
        // 15 - 2 = 13 for a subjective one. The pre-filled 5 no longer plays a part.
        auto* score = dialog->control<QLineEdit>("scoreEdit");
        score->setText("2");
        EXPECT_EQ(label(dialog.get(), "freeLabel"), graphic ? "28" : "13");
        score->setText(free); // all of the free score: accepted, 0 left
        EXPECT_EQ(label(dialog.get(), "freeLabel"), "0");
        EXPECT_FALSE(saw("Message"));
        // Appending a digit gives 301 or 151, well over the free score. The refusal empties the
        // edit, so the label goes back to the whole free score.
        score->setText(free + "1");
        EXPECT_EQ(messages("输入超过可用分数，请重新输入！"), 1);
        EXPECT_TRUE(saw("HalvekTessarion - 警告"));
        EXPECT_TRUE(score->text().isEmpty());
        EXPECT_EQ(label(dialog.get(), "freeLabel"), free);
        // Counted while typing as it is stored: "1e1" is 1.
        score->setText("1e1");
        EXPECT_EQ(label(dialog.get(), "freeLabel"), graphic ? "29" : "14");
        dialog->hide();

        // A pre-filled score over the free score is refused while the dialog opens.
        transcript.clear();
        // One point over is enough: 31 against 30 free, 16 against 15. The box comes from show()
        // itself, before any typing, and the edit is left empty.
        auto over = MakeScoreDlg(graphic, graphic ? 31 : 16, false);
        over->show();
        EXPECT_EQ(messages("输入超过可用分数，请重新输入！"), 1);
        EXPECT_TRUE(over->control<QLineEdit>("scoreEdit")->text().isEmpty());
        EXPECT_EQ(label(over.get(), "freeLabel"), free);
        over->hide();
    }
}

TEST_F(ItemDialogs, GraphicAndSubjectiveOkChecks) {
    // Each row gives the typed text, whether zero is allowed, the dialog result, the score handed
    // back and the expected message, null when OK is accepted. The pair ".00001" and "0.0001"
    // brackets the point where a small score stops counting as zero; both are six characters long,
    // so the length limit of the edit cuts neither.
    struct Case {
        const char* score;
        bool allowZero;
        int result;
        float stored;
        const char* message;
    } cases[] = {
        {"0", false, 0, 0, "默认分数不能为0，请重新输入！"},
        {".00001", false, 0, 0, "默认分数不能为0，请重新输入！"},
        {"0.0001", false, 1, 0.0001f, nullptr},
        {"ab", false, 0, 0, "默认分数不能为0，请重新输入！"},
        {"0", true, 1, 0, nullptr},
        {"-3", true, 0, 0, "请重新输入有效分数！"},
        {"1e1", false, 1, 1, nullptr},
        {"12.5", false, 1, 12.5f, nullptr},
    };
    for (bool graphic : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(graphic ? "graphic " : "subjective ") + c.score);
            auto dialog = MakeScoreDlg(graphic, 0, c.allowZero);
            // The byte array has to be a named variable: the script lines are plain pointers into
            // it and must stay valid until run() returns.
            const QByteArray set = QString("@set scoreEdit %1").arg(c.score).toUtf8();
            // In a refused case the first "@ok" presses OK, the second closes the message box and
            // "@cancel" leaves the dialog, which is still open. An accepted case ends at its
            // single "@ok".
            const int result = c.message
                                   ? run(dialog.get(), {set.constData(), "@ok", "@ok", "@cancel"})
                                   : run(dialog.get(), {set.constData(), "@ok"});
            EXPECT_EQ(result, c.result);
            if (c.message) {
                EXPECT_EQ(messages(c.message), 1);
                EXPECT_TRUE(saw("HalvekTessarion - 输入错误"));
                // The refused text stays in the edit and is selected, so the next typing replaces
                // it.
                EXPECT_EQ(dialog->control<QLineEdit>("scoreEdit")->selectedText(), c.score);
            } else {
                EXPECT_FLOAT_EQ(dialog->score(), c.stored);
                EXPECT_TRUE(dialog->name().isEmpty()); // an empty name is the caller's to refuse
            }
            // A leftover line would mean that a box did not appear, for example when OK accepted a
            // score that should have been refused and the last two answers were not used.
            EXPECT_EQ(DqModal::pendingAnswers(), 0);
        }
    }
    // Just the name is edited here. The score passed to the constructor must come back unchanged
    // although its edit was not touched.
    CCreateGraphDlg named("墙", 3, "HalvekTessarion - 添加图元评分项", false);
    EXPECT_EQ(run(&named, {"@set nameEdit 门窗", "@ok"}), 1);
    EXPECT_STREQ(named.name().text(), "门窗");
    EXPECT_FLOAT_EQ(named.score(), 3);
    EXPECT_EQ(named.windowTitle(), "HalvekTessarion - 添加图元评分项");
}

TEST_F(ItemDialogs, LayerListsMovesAndAutomaticName) {
    CCreateRuleFromLayerLeftDlg dialog(drawing.get());
    dialog.show();
    auto* unchosen = dialog.control<QTableWidget>("unchosenList");
    auto* chosen = dialog.control<QTableWidget>("chosenList");
    auto* name = dialog.control<QLineEdit>("nameEdit");
    // "Defpoints" is left out; the same name in other letters is another layer.
    EXPECT_EQ(rows(unchosen), QStringList({"0", "defpoints", "墙", "门窗", "中心线", "空层"}));
    EXPECT_EQ(unchosen->horizontalHeaderItem(0)->text(), "未选图层名称");
    EXPECT_EQ(chosen->horizontalHeaderItem(0)->text(), "已选图层名称");
    EXPECT_EQ(name->text(), "图元评分项");
    EXPECT_EQ(dialog.control<QLineEdit>("scoreEdit")->text(), "0");
    EXPECT_EQ(label(&dialog, "limitLabel"), "40");
    EXPECT_EQ(label(&dialog, "freeLabel"), "30");

    // Several selected rows move together, in order, to the end of the other list.
    name->setText("自己起的名字");
    // Any row selected when the dialog opens has to be cleared, or it would move along with the
    // two picked below.
    unchosen->selectionModel()->clearSelection();
    // Row 4 is selected before row 2 on purpose. The expected result, 墙 and then 中心线, shows that
    // the rows move in list order and not in the order of selection.
    for (int row : {4, 2})
        unchosen->selectionModel()->select(unchosen->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    dialog.control<QPushButton>("chooseButton")->click();
    EXPECT_EQ(rows(chosen), QStringList({"墙", "中心线"}));
    EXPECT_EQ(rows(unchosen), QStringList({"0", "defpoints", "门窗", "空层"}));
    EXPECT_EQ(name->text(), "墙评分项"); // the typed name is replaced

    // Taking back the first chosen layer does two things: 墙 goes to the end of the other list
    // instead of its old place, and the automatic name follows the new first row, 中心线.
    chosen->selectRow(0);
    dialog.control<QPushButton>("unchooseButton")->click();
    EXPECT_EQ(rows(chosen), QStringList({"中心线"}));
    EXPECT_EQ(rows(unchosen).last(), "墙");
    EXPECT_EQ(name->text(), "中心线评分项");

    // A double click moves its row; below the rows it moves nothing.
    QTest::mouseDClick(unchosen->viewport(), Qt::LeftButton, {},
                       unchosen->visualRect(unchosen->model()->index(2, 0)).center());
    EXPECT_EQ(rows(chosen), QStringList({"中心线", "门窗"}));
    QTest::mouseDClick(chosen->viewport(), Qt::LeftButton, {},
                       QPoint(5, chosen->viewport()->height() - 3));
    EXPECT_EQ(rows(chosen), QStringList({"中心线", "门窗"}));
    // Removing 中心线 leaves 门窗 first, so a double click renames the item just as the buttons do.
    QTest::mouseDClick(chosen->viewport(), Qt::LeftButton, {},
                       chosen->visualRect(chosen->model()->index(0, 0)).center());
    EXPECT_EQ(rows(chosen), QStringList({"门窗"}));
    EXPECT_EQ(name->text(), "门窗评分项");
    chosen->selectRow(0);
    dialog.control<QPushButton>("unchooseButton")->click();
    // With no chosen layer to build it from, the name falls back to the one shown at opening.
    EXPECT_EQ(name->text(), "图元评分项");
    dialog.hide();
}

TEST_F(ItemDialogs, LayerDialogOkChecks) {
    // A refusal while typing takes the answer that follows the typing line.
    struct Case {
        const char* what;
        // In the over-score case the first "@ok" closes the box raised by typing 31 against 30
        // free, and the second presses OK without raising another. The negative case needs three:
        // one for the box raised by typing, one to press OK and one for the box that OK raises,
        // hence its count of 2.
        std::initializer_list<const char*> lines;
        int result;
        const char* message;
        int times = 1;
    } cases[] = {
        {"no chosen layer: nothing happens", {"@set scoreEdit 5", "@ok", "@cancel"}, 0, nullptr},
        {"empty name: nothing happens",
         {"@select unchosenList 墙", "@click chooseButton", "@set nameEdit \"\"", "@ok", "@cancel"},
         0,
         nullptr},
        {"empty score: nothing happens",
         {"@select unchosenList 墙", "@click chooseButton", "@set scoreEdit \"\"", "@ok",
          "@cancel"},
         0,
         nullptr},
        {"score over the free score",
         {"@select unchosenList 墙", "@click chooseButton", "@set scoreEdit 31", "@ok", "@ok",
          "@cancel"},
         0,
         "输入超过可用分数，请重新输入！"},
        {"negative score: refused as typed and at OK",
         {"@select unchosenList 墙", "@click chooseButton", "@set scoreEdit -2", "@ok", "@ok",
          "@ok", "@cancel"},
         0,
         "请重新输入有效分数！",
         2},
        {"zero score accepted",
         {"@select unchosenList 墙", "@click chooseButton", "@ok"},
         1,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog for each case, so that chosen layers and typed text do not carry over.
        CCreateRuleFromLayerLeftDlg dialog(drawing.get());
        EXPECT_EQ(run(&dialog, c.lines), c.result);
        // The silent cases expect no box at all, which is stricter than checking that one
        // particular message is absent.
        EXPECT_EQ(saw("Message"), c.message != nullptr);
        if (c.message) {
            EXPECT_EQ(messages(c.message), c.times);
        }
        EXPECT_EQ(DqModal::pendingAnswers(), 0);
    }
}

TEST_F(ItemDialogs, LayerDialogRefusesADuplicateNameThenHandsEachLayerOnce) {
    // Both layers are chosen before the name is typed, because each move replaces the name. 墙体 is
    // taken by the item made in SetUp; after that refusal just the name is typed again, and the
    // 7.5 and the chosen layers must still be there. Layer 墙 already supplies the entities of 墙体,
    // and that does not stop it from being chosen.
    CCreateRuleFromLayerLeftDlg dialog(drawing.get());
    EXPECT_EQ(
        run(&dialog, {"@select unchosenList 墙", "@click chooseButton", "@select unchosenList 门窗",
                      "@click chooseButton", "@set nameEdit 墙体", "@set scoreEdit 7.5", "@ok",
                      "@ok", "@set nameEdit 墙和门窗", "@ok"}),
        1);
    EXPECT_EQ(messages("名字已经存在，请重新命名！"), 1);
    EXPECT_TRUE(saw("Message \"VkOrvelle\""));
    EXPECT_STREQ(dialog.name().text(), "墙和门窗");
    EXPECT_DOUBLE_EQ(dialog.score(), 7.5);
    ASSERT_EQ(dialog.selectedLayers().count(), 2);
    EXPECT_STREQ(dialog.selectedLayers().getAt(0).text(), "墙");
    EXPECT_STREQ(dialog.selectedLayers().getAt(1).text(), "门窗");
}

// Names of the graphic items the caller offers as references.
struct References {
    References(std::initializer_list<const char*> names) {
        for (const char* n : names)
            list.add(HrString(n));
    }
    ScoreStringArray list;
};

TEST_F(ItemDialogs, ReferenceListSelectsByPrefix) {
    // The empty entry gets no row in the combo box: four names give a count of 3, and 墙体 has index
    // 1, not 2. The exact name 墙 is placed after 墙体 to show that the first prefix match wins even
    // over an equal name further down.
    References refs{"门窗", "", "墙体", "墙"};
    struct Case {
        const char* stored;
        int index;
        const char* taken;
    } cases[] = {
        {"", 0, "门窗"},   // none stored: the first
        {"墙", 1, "墙体"}, // the first entry that begins with it
        {"门", 0, "门窗"},
        {"屋顶", -1, ""}, // gone: nothing chosen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        CCreateScoreRuleDlg included("创建包含评分项", &refs.list, nullptr);
        // The stored name has to be set before show(), since opening is what turns it into a
        // selection. Opening also writes the outcome back to the data block: a stored 墙 becomes
        // 墙体, and a name that is gone becomes empty.
        included.itemData().referenceName = c.stored;
        CCreateCentreLineRuleDlg centre("创建中心线评分项", &refs.list, nullptr);
        centre.itemData().referenceName = c.stored;
        included.show();
        centre.show();
        for (QDialog* d : {static_cast<QDialog*>(&included), static_cast<QDialog*>(&centre)}) {
            auto* combo = d->findChild<QComboBox*>("referenceCombo");
            EXPECT_EQ(combo->count(), 3);
            EXPECT_EQ(combo->currentIndex(), c.index);
        }
        // An empty string may give a null text here, and EXPECT_STREQ treats null and "" as
        // different, so null is mapped to "" first.
        EXPECT_STREQ(included.itemData().referenceName.text()
                         ? included.itemData().referenceName.text()
                         : "",
                     c.taken);
        EXPECT_STREQ(centre.itemData().referenceName.text() ? centre.itemData().referenceName.text()
                                                            : "",
                     c.taken);
        included.hide();
        centre.hide();
    }
}

TEST_F(ItemDialogs, IncludedItemChecksInOrderAndRunsAgainAfterEachPick) {
    // With a single reference in the list the combo box selects it on opening, so the reference
    // check passes and the steps below can reach the entity check.
    References refs{"墙体"};
    CCreateScoreRuleDlg dialog("创建包含评分项", &refs.list, nullptr);
    dialog.show();
    EXPECT_EQ(label(&dialog, "limitLabel"), "20");
    EXPECT_EQ(label(&dialog, "freeLabel"), "16");
    dialog.hide();
    // The steps run on one dialog in the order of its checks: empty name, taken name, score,
    // entities. Each step satisfies the checks before the one it aims at, so a change in their
    // order shows up as a different message.
    struct Step {
        std::initializer_list<const char*> lines;
        int result;
        const char* message;
    } steps[] = {
        {{"@ok", "@ok", "@cancel"}, 0, "评分项名称不能为空，请重新输入！"},
        {{"@set nameEdit 美观", "@ok", "@ok", "@cancel"}, 0, "该评分项名称已存在，请重新命名！"},
        {{"@set nameEdit 包含", "@ok", "@ok", "@cancel"}, 0, "请重新输入有效分数！"},
        {{"@set nameEdit 包含", "@set scoreEdit -1", "@ok", "@ok", "@cancel"},
         0,
         "请重新输入有效分数！"},
        {{"@set nameEdit 包含", "@set scoreEdit 6", "@ok", "@ok", "@cancel"},
         0,
         "请选择图形实体！"},
        // The pick: the dialog ends with 4 and keeps what was typed.
        {{"@set nameEdit 包含", "@set scoreEdit 6", "@click entitiesButton", "@result 4"},
         4,
         nullptr},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(run(&dialog, s.lines), s.result);
        if (s.message) {
            EXPECT_EQ(messages(s.message), 1) << s.message;
            EXPECT_TRUE(saw("Message \"HalvekTessarion - 输入错误\""));
        }
        EXPECT_EQ(DqModal::pendingAnswers(), 0);
    }
    EXPECT_STREQ(dialog.itemData().name.text(), "包含");
    EXPECT_DOUBLE_EQ(dialog.itemData().score, 6);
    // The caller reports a finished pick through this flag. With it set, the next OK gets past the
    // entity check and stops at the missing range.
    dialog.setEntitiesPicked(true);
    // Run again: the controls come back from the data block.
    dialog.show();
    EXPECT_EQ(dialog.control<QLineEdit>("nameEdit")->text(), "包含");
    EXPECT_EQ(dialog.control<QLineEdit>("scoreEdit")->text(), "6");
    // When run again the label counts the score brought back from the data block: 16 - 6 = 10.
    EXPECT_EQ(label(&dialog, "freeLabel"), "10");
    dialog.hide();
    EXPECT_EQ(run(&dialog, {"@ok", "@ok", "@click rangeButton", "@result 3"}), 3);
    EXPECT_EQ(messages("请选择范围！"), 1);
    dialog.setRangePicked(true);
    // Both picks are now reported, so OK alone is enough: name, score and reference all come from
    // the earlier runs.
    EXPECT_EQ(run(&dialog, {"@ok"}), 1);
    EXPECT_STREQ(dialog.itemData().referenceName.text(), "墙体");

    // No reference left: asked for one.
    References none{"屋顶"};
    // The stored 墙体 matches nothing in a list that holds just 屋顶, so no row is selected. Neither
    // pick has been reported for this dialog either, yet the message is about the reference, so
    // that check comes before the one for entities.
    CCreateScoreRuleDlg noReference("创建包含评分项", &none.list, nullptr);
    noReference.itemData().referenceName = "墙体";
    noReference.itemData().name = "包含";
    noReference.itemData().score = 2;
    EXPECT_EQ(run(&noReference, {"@ok", "@ok", "@cancel"}), 0);
    EXPECT_EQ(messages("请选择参照评分项！"), 1);
}

TEST_F(ItemDialogs, EditedItemKeepsItsNameAndItsScoreCountsAsFree) {
    References refs{"墙体"};
    // Passing the edited item to the dialog gives its own 4 points back to the free score and lets
    // it keep its own name. The data block is filled separately, with both picks marked as done.
    VkScoreRule* edited = sample->findScoreRule("范围");
    CCreateScoreRuleDlg dialog("修改包含评分项", &refs.list, edited);
    dialog.itemData() = IncludedItemData{"范围", 4, "墙体", true, true};
    dialog.show();
    EXPECT_EQ(label(&dialog, "freeLabel"), "16"); // 20 - 4 + 4 - 4
    dialog.control<QLineEdit>("scoreEdit")->setText("20");
    EXPECT_EQ(label(&dialog, "freeLabel"), "0");
    EXPECT_FALSE(saw("Message"));
    dialog.hide();
    // The name 范围 exists in the sample, but as that of the edited item, so it is accepted. The 20
    // fits because 20 - 4 + 4 leaves the whole limit to this item.
    EXPECT_EQ(run(&dialog, {"@set scoreEdit 20", "@ok"}), 1);
    EXPECT_DOUBLE_EQ(dialog.itemData().score, 20);
    // Being edited excuses just the item's own name; that of another item is still refused.
    EXPECT_EQ(run(&dialog, {"@set nameEdit 美观", "@ok", "@ok", "@cancel"}), 0);
    EXPECT_EQ(messages("该评分项名称已存在，请重新命名！"), 1);

    VkScoreRule* line = sample->findScoreRule("轴线");
    CCreateCentreLineRuleDlg centre("修改中心线评分项", &refs.list, line);
    centre.itemData() = CentreLineItemData{"轴线", 3, "墙体", true};
    centre.show();
    EXPECT_EQ(label(&centre, "limitLabel"), "10");
    EXPECT_EQ(label(&centre, "freeLabel"), "7"); // opening shows limit - used
    centre.control<QLineEdit>("scoreEdit")->setText("10");
    EXPECT_EQ(label(&centre, "freeLabel"), "0"); // 10 - 3 + 3 - 10
    // One point over the 10 available. After the refusal no typed score is counted, so the label
    // shows 10 - 3 + 3 = 10 and not the 7 seen at opening.
    centre.control<QLineEdit>("scoreEdit")->setText("11");
    EXPECT_EQ(messages("输入超过可用分数，请重新输入！"), 1);
    EXPECT_EQ(label(&centre, "freeLabel"), "10");
    centre.hide();
}

TEST_F(ItemDialogs, CentreLineChecksInOrderWithTheirShortCaption) {
    References refs{"墙体"};
    CCreateCentreLineRuleDlg dialog("创建中心线评分项", &refs.list, nullptr);
    // The order matches the included dialog: empty name, taken name, score, then the picked lines.
    // A zero and a negative score get the same message, raised by OK and not while typing, as the
    // single "@ok" before the answer shows.
    struct Step {
        std::initializer_list<const char*> lines;
        int result;
        const char* message;
    } steps[] = {
        {{"@ok", "@ok", "@cancel"}, 0, "评分项名称不能为空，请重新输入！"},
        {{"@set nameEdit 轴线", "@ok", "@ok", "@cancel"}, 0, "该评分项名称已存在，请重新命名！"},
        {{"@set nameEdit 中线", "@set scoreEdit 0", "@ok", "@ok", "@cancel"},
         0,
         "请重新输入有效分数！"},
        {{"@set nameEdit 中线", "@set scoreEdit -4", "@ok", "@ok", "@cancel"},
         0,
         "请重新输入有效分数！"},
        {{"@set nameEdit 中线", "@set scoreEdit 5", "@ok", "@ok", "@cancel"},
         0,
         "请选择有效中心线实体！"},
        {{"@set nameEdit 中线", "@set scoreEdit 5", "@click linesButton", "@result 5"}, 5, nullptr},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(run(&dialog, s.lines), s.result);
        if (s.message) {
            EXPECT_EQ(messages(s.message), 1) << s.message;
            // The opening quote right before the text matters: a caption with the program name in
            // front would not match.
            EXPECT_TRUE(saw("Message \"输入错误\""));
        }
    }
    dialog.setLinesPicked(true);
    EXPECT_EQ(run(&dialog, {"@ok"}), 1);
    EXPECT_STREQ(dialog.itemData().name.text(), "中线");
    EXPECT_DOUBLE_EQ(dialog.itemData().score, 5);
    EXPECT_STREQ(dialog.itemData().referenceName.text(), "墙体");
}

// Name edits take 25 units and score edits 6, an ASCII character 1 and any other 2.
TEST_F(ItemDialogs, NameAndScoreEditsTakeTheirByteLimits) {
    References refs{"墙体"};
    // The dialogs have different classes, so they are held as QDialog and their edits are looked
    // up with findChild. refs is declared earlier and therefore outlives the dialogs that were
    // given its address.
    std::vector<std::unique_ptr<QDialog>> dialogs;
    dialogs.push_back(MakeScoreDlg(true, 0, true));
    dialogs.push_back(MakeScoreDlg(false, 0, true));
    dialogs.push_back(std::make_unique<CCreateRuleFromLayerLeftDlg>(drawing.get()));
    dialogs.push_back(std::make_unique<CCreateScoreRuleDlg>("创建包含评分项", &refs.list, nullptr));
    dialogs.push_back(
        std::make_unique<CCreateCentreLineRuleDlg>("创建中心线评分项", &refs.list, nullptr));
    for (const std::unique_ptr<QDialog>& dialog : dialogs) {
        SCOPED_TRACE(dialog->metaObject()->className());
        // Thirteen characters of 2 units make 26, one over the limit. Twelve make 24, and the unit
        // left over cannot hold half a character, so the thirteenth is dropped. The score is cut
        // after six characters, to 1.2345.
        EXPECT_EQ(run(dialog.get(), {"@set nameEdit 一二三四五六七八九十一二三",
                                     "@set scoreEdit 1.2345678", "@cancel"}),
                  0);
        EXPECT_EQ(dialog->findChild<QLineEdit*>("nameEdit")->text(), "一二三四五六七八九十一二");
        EXPECT_EQ(dialog->findChild<QLineEdit*>("scoreEdit")->text(), "1.2345");
    }
}

} // namespace
