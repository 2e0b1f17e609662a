/*
 * Keeps the text of a line edit within a limit counted in code page units. The validator runs on
 * an edit's new text and shortens it in place through FitTextToByteLimit; setByteLimit applies the
 * same cut to text already there.
 */
#include "dialogs/ByteLimitedEdit.h"

#include <QValidator>
#include <algorithm>

#include "core/HrString.h"

int ByteLimitUnits(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return HrString::codePageLength(utf8.constData(), std::size_t(utf8.size()));
}

namespace {

// Length of the character that ends at position end (1, or 2 for a surrogate pair).
int charBefore(const QString& text, int end) {
    return end >= 2 && text[end - 1].isLowSurrogate() && text[end - 2].isHighSurrogate() ? 2 : 1;
}

class ByteLimitValidator : public QValidator {
public:
    ByteLimitValidator(const ByteLimitedEdit* edit) : QValidator(nullptr), mEdit(edit) {}
    State validate(QString& input, int& pos) const override {
        // The limit is read at validation time, so a later setByteLimit takes effect. The input is
        // corrected rather than rejected, hence Acceptable.
        FitTextToByteLimit(input, pos, mEdit->byteLimit());
        return Acceptable;
    }

private:
    const ByteLimitedEdit* mEdit;
};

} // namespace

bool FitTextToByteLimit(QString& text, int& cursor, int limit) {
    if (limit <= 0 || ByteLimitUnits(text) <= limit)
        return false;
    cursor = std::clamp(cursor, 0, int(text.size()));
    int units = ByteLimitUnits(text);
    // With limit 4, "abXYcd" and the cursor at 4, Y and then X go: 6, 5, 4 units, leaving "abcd"
    // with the cursor at 2.
    while (units > limit && cursor > 0) {
        const int n = charBefore(text, cursor);
        units -= ByteLimitUnits(text.mid(cursor - n, n));
        text.remove(cursor - n, n);
        cursor -= n;
    }
    // Reached with units to spare when everything before the cursor is gone and the rest is still
    // too long.
    while (units > limit && !text.isEmpty()) {
        const int n = charBefore(text, int(text.size()));
        units -= ByteLimitUnits(text.right(n));
        text.chop(n);
    }
    cursor = std::min(cursor, int(text.size()));
    return true;
}

ByteLimitedEdit::ByteLimitedEdit(QWidget* parent) : QLineEdit(parent) {
    auto* validator = new ByteLimitValidator(this);
    // Makes the edit the owner, so the validator is deleted with it.
    validator->setParent(this);
    setValidator(validator);
}

void ByteLimitedEdit::setByteLimit(int limit) {
    mLimit = limit;
    QString t = text();
    int cursor = int(t.size());
    if (FitTextToByteLimit(t, cursor, limit))
        setText(t);
}
