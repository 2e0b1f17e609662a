#pragma once
// A one-line edit that holds at most a number of bytes of narrow text, counted as the
// plug-in's strings count them (an ASCII character 1, any other character 2). Typing or
// pasting past the limit keeps what fits of the new text, never half a character.
#include <QLineEdit>

class ByteLimitedEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ByteLimitedEdit(QWidget* parent = nullptr);
    // 0 or less: no limit.
    void setByteLimit(int limit);
    int byteLimit() const { return mLimit; }

private:
    int mLimit = 0;
};

// Cuts text to limit units: characters are dropped just before cursor (the text just
// typed or pasted) and then from the end; cursor follows. Returns true when it cut.
bool FitTextToByteLimit(QString& text, int& cursor, int limit);
// Units of the text: ASCII 1, other characters 2.
int ByteLimitUnits(const QString& text);
