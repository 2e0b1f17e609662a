#pragma once

// What the picture programs of docs/ share: a settings home of their own, the example class
// the pictures show, and the loop that renders a table of dialogs to <folder>/<name>.png.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QString>
#include <QStyle>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/ArgumentPaths.h"
#include "core/ScoreAppContext.h"
#include "platform/win/windows.h"
#include "rules/ArgumentPathBuilders.h"
#include "rules/RuleTrees.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

namespace snapshot {

// Empties <TMPDIR>/<name> and keeps the key store, settings and data folders in it, never
// the user's. Returns the folder.
inline std::filesystem::path UsePrivateHome(const char* name) {
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("TMPDIR");
    const fs::path root = fs::path(tmp ? tmp : "/tmp") / name;
    std::error_code ignored;
    fs::remove_all(root, ignored);
    for (const char* var : {"DRAFTEON_REGISTRY_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
        fs::create_directories(root / var);
        setenv(var, (root / var).c_str(), 1);
    }
    return root;
}

// A sample with two rule files, the second current with four subjective items (the second
// one current), and three exam papers from examDir.
inline void FillExampleClass(const std::filesystem::path& sampleFile,
                             const std::filesystem::path& examDir) {
    ScoreAppContext* context = ScoreAppContext::get();
    auto* sample = new VkScoreSampleRule(HrString(sampleFile.c_str()));
    context->rules()->addSample(sample);
    context->rules()->setCurrentSampleIndex(0);
    SYSTEMTIME t{};
    t.wYear = 2014;
    t.wMonth = 3;
    t.wDay = 5;
    sample->createRuleFile("期中考试", "张老师", t);
    sample->createRuleFile("期末考试", "张老师", t);
    sample->setCurrentRuleFile("期末考试");
    sample->appendSubjectiveRule("主视图", 30);
    sample->appendSubjectiveRule("俯视图", 30);
    sample->appendSubjectiveRule("尺寸标注", 25);
    sample->appendSubjectiveRule("图面整洁", 15);
    sample->scoreRules()[0]->setItemType(0);
    sample->scoreRules()[1]->setItemType(0);
    sample->scoreRules()[2]->setItemType(12);
    *context->currentSamplePath() =
        MakeObjectPath(sample->getTag(), sample->scoreRules()[1], nullptr);
    for (const char* name : {"张明.dxf", "李华.dxf", "王芳.dxf"})
        context->addExamPaper(HrString((examDir / name).c_str()));
}

// The texts below root that need more room than their widget has, measured with the
// widget's own font (the dialog's), one line each: static texts (wrapped or not), and the
// captions of check boxes and radio buttons, and the titles of list columns. A static text
// must also lie inside the dialog, with no other control over it.
inline std::string CutTexts(QWidget* root) {
    std::string cut;
    auto report = [&](QWidget* w, const QString& text, QSize needed, QSize room) {
        cut += std::string(w->metaObject()->className()) + " \"" + text.toStdString() +
               "\" needs " + std::to_string(needed.width()) + "x" +
               std::to_string(needed.height()) + ", has " + std::to_string(room.width()) + "x" +
               std::to_string(room.height()) + "\n";
    };
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root))
            continue;
        const QFontMetrics metrics(w->font());
        const QRect inDialog(w->mapTo(root, QPoint(0, 0)), w->size());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            const QString text = label->text();
            if (text.isEmpty() || label->textFormat() == Qt::RichText)
                continue;
            const QRect room = label->contentsRect();
            const int flags = Qt::AlignLeft | Qt::AlignTop;
            const QSize needed = label->wordWrap()
                                     ? metrics
                                           .boundingRect(QRect(0, 0, room.width(), 1 << 20),
                                                         flags | Qt::TextWordWrap, text)
                                           .size()
                                     : metrics.boundingRect(QRect(0, 0, 0, 0), flags, text).size();
            if (needed.width() > room.width() || needed.height() > room.height() ||
                !root->rect().contains(inDialog))
                report(w, text, needed, room.size());
            // Nor may another control lie over the text (a grown box reaching its neighbour).
            const QRect drawn =
                QStyle::alignedRect(label->layoutDirection(), label->alignment(), needed, room)
                    .translated(label->pos());
            // Siblings are stacked in the order of the parent's children: later ones above.
            const QObjectList& stack = w->parentWidget()->children();
            for (QWidget* other :
                 w->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                auto* otherLabel = qobject_cast<QLabel*>(other);
                if (stack.indexOf(other) <= stack.indexOf(w) || !other->isVisibleTo(root) ||
                    qobject_cast<QGroupBox*>(other) || (otherLabel && otherLabel->text().isEmpty()))
                    continue;
                if (drawn.intersects(other->geometry()))
                    report(w,
                           text + "\" under " + other->metaObject()->className() + " \"" +
                               other->objectName(),
                           needed, room.size());
            }
        } else if (auto* header = qobject_cast<QHeaderView*>(w);
                   header && header->orientation() == Qt::Horizontal && header->model()) {
            // A column title is seen whole in the part of its column the list shows, when
            // that part is wide enough for it (a title centred in a column wider than the
            // list is not).
            const int margin =
                header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            const QRect shown = header->viewport()->rect();
            for (int section = 0; section < header->count(); ++section) {
                if (header->isSectionHidden(section))
                    continue;
                const QString title =
                    header->model()->headerData(section, Qt::Horizontal).toString();
                const QVariant aligned =
                    header->model()->headerData(section, Qt::Horizontal, Qt::TextAlignmentRole);
                const Qt::Alignment alignment =
                    aligned.isValid() ? Qt::Alignment(aligned.toInt()) : header->defaultAlignment();
                const QRect column(header->sectionViewportPosition(section), 0,
                                   header->sectionSize(section), header->height());
                const QRect visible = column & shown;
                const QSize needed(metrics.horizontalAdvance(title) + 2 * margin, metrics.height());
                if (title.isEmpty() || visible.width() < needed.width())
                    continue;
                const QRect drawn =
                    QStyle::alignedRect(header->layoutDirection(), alignment, needed, column);
                if (!visible.contains(drawn))
                    report(w, title, needed, visible.size());
            }
        } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            const QSize needed = w->sizeHint();
            if (needed.width() > w->width() || !root->rect().contains(inDialog))
                report(w, static_cast<QAbstractButton*>(w)->text(), needed, w->size());
        }
    }
    return cut;
}

// Shows each row's dialog and prints what CutTexts finds in it; returns how many dialogs
// have a cut text.
template <class Row, std::size_t N> int CheckDialogTexts(const Row (&rows)[N]) {
    int failed = 0;
    for (const Row& row : rows) {
        std::unique_ptr<QDialog> dialog = row.make();
        dialog->show();
        QApplication::processEvents();
        const std::string cut = CutTexts(dialog.get());
        if (!cut.empty()) {
            std::printf("%s:\n%s", row.className, cut.c_str());
            ++failed;
        }
        dialog->hide();
    }
    return failed;
}

// Shows each row's dialog and saves it as <folder>/<className>.png; returns how many
// could not be written.
template <class Row, std::size_t N> int RenderDialogs(const Row (&rows)[N], const QString& folder) {
    int failed = 0;
    for (const Row& row : rows) {
        std::unique_ptr<QDialog> dialog = row.make();
        dialog->show();
        QApplication::processEvents();
        const QString path = folder + "/" + row.className + ".png";
        if (!dialog->grab().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failed;
        } else {
            std::printf("%s\n", qPrintable(path));
        }
        dialog->hide();
    }
    return failed;
}

} // namespace snapshot
