#pragma once

// What the picture programs of docs/ share: a settings home of their own, the example class
// the pictures show, and the loop that renders a table of dialogs to <folder>/<name>.png.
#include <QApplication>
#include <QDialog>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "core/ArgumentPaths.h"
#include "core/ScoreAppContext.h"
#include "platform/win/windows.h"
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
    context->addSample(sample);
    context->setCurrentSampleIndex(0);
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
