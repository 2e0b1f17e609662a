#pragma once
// Picks a scored exam paper; the result is the path of the match-check copy that
// automatic scoring wrote for it into the output folder.
#include "core/HrString.h"
#include "core/PathNameArray.h"
#include "dialogs/DialogTemplate.h"

class COrvelleSelExamCheckPaperDlg : public TemplateDialog {
    Q_OBJECT
public:
    explicit COrvelleSelExamCheckPaperDlg(const char* caption, QWidget* parent = nullptr);
    HrString checkPaperPath() const { return mCheckPaperPath; }

    void accept() override;

private:
    void fill();
    void rowDoubleClicked(int row);

    PathNameArray mPapers;
    HrString mCheckPaperPath;
};

// The check copy of the paper listed under name: its folder, "匹配查询-", its file name.
// Empty for an empty or unlisted name, an empty path, or a path with no '/' after its
// first character.
HrString CheckPaperPathOf(const PathNameArray& papers, const HrString& name);
