/*
 * Lets the user pick a labelled system variable and give it a whole-number score. The constructor
 * fills the combo box with the sorted labels, and each change of selection looks up the variable
 * name again for the read-only field. OK runs the typed score through a parser whose result also
 * selects the refusal message. The chosen label, name and score are stored only once the score
 * passes, so a refused entry leaves them untouched and the dialog open.
 */
#include "dialogs/CSysVariableDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <vector>

#include "core/OptionsEnvVarSetting.h"
#include "core/ScoreUtils.h"
#include "platform/ui/DqModal.h"

namespace {

// Caps the input at 999999. ParseScore does no range check of its own and relies on this: nine
// digits would still fit a 32-bit int, ten might not.
constexpr int kScoreMaxLength = 6;

// A whole number above 0 written with digits only; 0 for an empty text or one
// that reads as zero, -1 for anything else.
int ParseScore(const QString& text) {
    if (text.isEmpty())
        return 0;
    // "12" goes 1, then 1 * 10 + 2 = 12, and "007" gives 7. A sign, space, decimal point or
    // full-width digit gives -1.
    int value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        value = value * 10 + (c.unicode() - '0'); // at most 6 digits: no overflow
    }
    return value;
}

} // namespace

CSysVariableDlg::CSysVariableDlg(const HrString& title, const OptionsEnvVarSetting* variables,
                                 QWidget* parent)
    : QDialog(parent), mVariables(variables) {
    auto* grid = new QGridLayout(this);
    mLabels = new QComboBox(this);
    mLabels->setObjectName("comboLabels");
    mVarName = new QLineEdit(this);
    mVarName->setObjectName("editVarName");
    mVarName->setReadOnly(true);
    mScoreEdit = new QLineEdit(this);
    mScoreEdit->setObjectName("editScore");
    mScoreEdit->setMaxLength(kScoreMaxLength);
    auto* ok = new QPushButton(QString::fromUtf8("确定"), this);
    ok->setObjectName("IDOK");
    ok->setDefault(true);
    auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
    cancel->setObjectName("IDCANCEL");
    grid->addWidget(new QLabel(QString::fromUtf8("名称列表："), this), 0, 0);
    grid->addWidget(mLabels, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QString::fromUtf8("系统变量："), this), 1, 0);
    grid->addWidget(mVarName, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QString::fromUtf8("分数："), this), 2, 0);
    grid->addWidget(mScoreEdit, 2, 1, 1, 2);
    grid->addWidget(ok, 3, 1);
    grid->addWidget(cancel, 3, 2);
    connect(ok, &QPushButton::clicked, this, &CSysVariableDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSysVariableDlg::reject);

    if (mVariables) {
        std::vector<HrString> labels;
        for (const SysVarLabelPair& pair : mVariables->variables()) {
            if (!pair.label.isEmpty())
                labels.push_back(pair.label);
        }
        // Stable, so labels that compare equal keep the order they have in the variable list.
        std::stable_sort(labels.begin(), labels.end(), [](const HrString& a, const HrString& b) {
            return CompareMbString(a.text(), b.text()) < 0;
        });
        for (const HrString& label : labels)
            mLabels->addItem(QString::fromUtf8(label.text()));
    }
    // The change signal is connected only below, so the first entry's variable name has to be
    // filled in by hand here.
    if (mLabels->count() > 0) {
        mLabels->setCurrentIndex(0);
        showVariableOf(0);
    }
    connect(mLabels, &QComboBox::currentIndexChanged, this, [this](int index) {
        showVariableOf(index);
        mScoreEdit->setFocus();
    });
    setWindowTitle(QString::fromUtf8(title.text() ? title.text() : ""));
    mScoreEdit->setFocus();
}

// A negative index, which the combo box reports when nothing is selected, or a null variable list
// clears the field.
void CSysVariableDlg::showVariableOf(int index) {
    HrString name;
    if (mVariables && index >= 0)
        name = mVariables->findNameByLabel(HrString(mLabels->itemText(index).toUtf8().constData()));
    mVarName->setText(QString::fromUtf8(name.text() ? name.text() : ""));
}

// Puts the refused text back after the message and selects it, so that typing replaces it at once.
void CSysVariableDlg::refuseScore(const char* message) {
    const QString text = mScoreEdit->text();
    DqModal::messageBox(nullptr, QString::fromUtf8(message),
                        QString::fromUtf8("HalvekTessarion - 输入错误"), DqModal::kOkOnly);
    mScoreEdit->setText(text);
    mScoreEdit->setFocus();
    mScoreEdit->selectAll();
}

void CSysVariableDlg::accept() {
    // Nothing to choose: OK does nothing, only Cancel ends the dialog.
    if (mLabels->currentIndex() < 0)
        return;
    // Zero and negative results stay apart because each has its own message; an empty field counts
    // as zero.
    const int score = ParseScore(mScoreEdit->text());
    if (score == 0) {
        refuseScore("分数不能为0，请重新输入！");
        return;
    }
    if (score < 0) {
        refuseScore("分数必须为正整数，请重新输入！");
        return;
    }
    mItemName = mLabels->currentText().toUtf8().constData();
    mSysVarName = mVarName->text().toUtf8().constData();
    mScore = score;
    QDialog::accept();
}
