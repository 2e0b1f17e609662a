#pragma once
// Tests that show modals: one QApplication (never destroyed, as Qt's input devices outlive
// a static one at exit), headless answers, the transcript of every modal shown, and
// answers queued as the host's script mode queues "@" lines.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStringList>
#include <initializer_list>

#include "platform/ui/DqModal.h"

class ModalFixture : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char arg0[] = "tests";
        static char* argv[] = {arg0, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }
    void SetUp() override {
        DqModal::clearAnswers();
        DqModal::setHeadless(true);
        transcript.clear();
        DqModal::setTranscript([this](const QString& line) { transcript << line; });
    }
    void TearDown() override {
        DqModal::setTranscript(nullptr);
        DqModal::clearAnswers();
    }
    void script(std::initializer_list<const char*> lines) {
        for (const char* line : lines) {
            QString error;
            ASSERT_TRUE(DqModal::answerFromScriptLine(QString::fromUtf8(line), &error))
                << line << ": " << error.toStdString();
        }
    }
    bool saw(const QString& text) const { return transcript.join('\n').contains(text); }
    QStringList transcript;
};
