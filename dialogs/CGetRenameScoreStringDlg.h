#pragma once
// Name, author and creation date of a rule file. With the name locked only the author and
// the date can change. A name no rule file can have is refused: one with a folder separator,
// "." or "..", or one longer than the file system takes (255 bytes of UTF-8).
// Object names: "nameEdit", "authorEdit", "dateEdit" (a date edit, "@set dateEdit 2014-03-05"),
// "IDOK", "IDCANCEL".
#include "core/HrString.h"
#include "dialogs/ItemDialog.h"
#include "platform/win/windows.h"

class QDateEdit;

class CGetRenameScoreStringDlg : public ItemDialog {
    Q_OBJECT
public:
    CGetRenameScoreStringDlg(const HrString& caption, const HrString& name, bool nameEditable,
                             QWidget* parent = nullptr);

    // Optional presets, before the dialog runs.
    void setAuthor(const HrString& author) { mAuthor = author; }
    void setCreationTime(const SYSTEMTIME& time) { mCreationTime = time; }

    // The entries after OK.
    const HrString& name() const { return mName; }
    const HrString& author() const { return mAuthor; }
    const SYSTEMTIME* creationTime() const { return &mCreationTime; }

    void accept() override;

protected:
    void initDialog() override;

private:
    bool takeName();

    HrString mName;
    HrString mCaption;
    HrString mAuthor;
    bool mNameEditable;
    SYSTEMTIME mCreationTime{};
    QDateEdit* mDate = nullptr;
};

// A name a rule file can have in a sample's folder.
bool IsRuleFileNameUsable(const QString& name);
