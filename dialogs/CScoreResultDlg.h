#pragma once
// The result of a grading run, shown and corrected before it is exported: a tree of the
// papers with their score items and objects, the scores of the selected node's children in
// an editable list, and previews of the sample and of an exam paper that zoom to what is
// selected. The dialog works on its own copy of the result; the context's stays as it was.
// The copy shares each paper's items with the source until the paper is changed, and the
// tree shows a paper's items and an item's objects once it is opened.
#include <QIcon>
#include <QList>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/HrString.h"
#include "core/SCalExtents.h"
#include "dialogs/CMatchViewCtrl.h"
#include "dialogs/DialogTemplate.h"

class CScoreData;
class CScorePaperData;
class CScoreResultData;
class CVkCanEditReportCtrl;
class DbHelp;
class GsHelp;
class QTreeWidget;
class QTreeWidgetItem;

class CScoreResultDlg : public TemplateDialog {
    Q_OBJECT
public:
    CScoreResultDlg();
    ~CScoreResultDlg() override;

    // A copy of source becomes the dialog's result; null changes nothing. The source must
    // not change while the dialog shares its papers' items.
    void setResultData(const CScoreResultData* source);
    const CScoreResultData* resultData() const { return mResult; }
    // Lays the controls out for a main frame client area of that size.
    void placeControls(int width, int height);

    // Previews, for the tests: the exam drawings held and how many were read in all.
    int examDrawingCount() const { return int(mExamDrawings.size()); }
    int examDrawingReads() const { return mExamReads; }
    GsHelp* graphics() const { return mGraphics; }
    const CMatchViewCtrl& samplePreview() const { return mSamplePreview; }
    const CMatchViewCtrl& examPreview() const { return mExamPreview; }

    // Closing (Enter, "退出", Esc, the close box) asks first while corrections made since
    // the last export would be lost.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool initDialog();
    bool fillTree();
    void showChildren();
    void fillList(int level, CScoreData* node);
    void onTreeClick();
    int onCellEdited(int row, int column);
    void putBack(int row, int column, float stored);
    // The highest score a child of the list may take, and what sets it: the parent's
    // score, the child's own full score, or what the child's score items can hold.
    enum class LimitKind { Parent, Own, Items };
    struct ScoreLimit {
        float value;
        LimitKind kind;
    };
    ScoreLimit scoreLimit(int level, CScoreData* parent, CScoreData* child) const;
    void onContextMenu(const QPoint& globalPos);
    void addItem(QTreeWidgetItem* paperItem);
    void removeItem(QTreeWidgetItem* item);
    void exportResult();
    void exportWorkbook(const HrString& path);
    void exportCsv(const HrString& path);
    // Every export that could not write what it had to ends here, with its message: the one
    // place that tells a failed write apart from a done or cancelled export.
    void writeFailed(const QString& text, const char* caption);
    bool exportShortOfMemory(const HrString& path);
    // "写文件失败！" naming the files an export could not write.
    void reportFailedWrites(const std::vector<std::string>& files);
    // "创建目录[…]失败！" naming the folder that could not be made.
    void folderFailed(const HrString& folder);
    void message(const char* text, const char* caption = nullptr);
    void message(const QString& text);
    QTreeWidgetItem* addTreeItem(QTreeWidgetItem* parent, CScoreData* node, int icon);
    // A paper's items, or an item's objects, added to the tree when it is first opened.
    void fillChildren(QTreeWidgetItem* item);
    // Before a paper or anything below it changes: the paper's own copies of its items in
    // place of the shared ones, and the tree's items pointed at them.
    void ownPaper(QTreeWidgetItem* item);
    CScoreData* nodeOf(QTreeWidgetItem* item) const;
    // The result, a paper, a score item, an object: the depth in the tree.
    int levelOf(QTreeWidgetItem* item) const;
    CScorePaperData* paperOf(QTreeWidgetItem* item) const;

    // Previews.
    bool openPreviews();
    void showSelectionInPreviews(int level, CScoreData* node, const CScorePaperData* paper);
    DbHelp* findExamDrawing(const HrString& paperPath);
    DbHelp* readSideDrawing(const HrString& path);
    void showSample(DbHelp* drawing, const SCalExtents* box);
    void showExam(DbHelp* drawing, const SCalExtents* box);

    CVkCanEditReportCtrl* mScoreList = nullptr;
    QTreeWidget* mTree = nullptr;
    CScoreResultData* mResult = nullptr;
    QList<QIcon> mImages;
    HrString mSampleLabel;
    HrString mPaperColumn;
    HrString mItemColumn;
    HrString mObjectColumn;
    HrString mDetailColumn;
    QTreeWidgetItem* mCurrentItem = nullptr;
    int mAskBeforeChange = 1;
    CMatchViewCtrl mSamplePreview;
    CMatchViewCtrl mExamPreview;
    SCalExtents mSampleBox;
    SCalExtents mExamBox;
    GsHelp* mGraphics = nullptr;
    DbHelp* mSampleDrawing = nullptr;
    DbHelp* mBlankDrawing = nullptr;
    std::vector<DbHelp*> mExamDrawings;
    int mExamReads = 0;
    bool mInitialised = false;
    // Papers whose scores were corrected, or entries added or removed, since an export last
    // wrote them; a paper removed since the last export that wrote the total table.
    std::set<const CScorePaperData*> mCorrected;
    bool mPaperRemoved = false;
    // Paths of the papers removed in this dialog: an export into an earlier set that holds
    // them asks whether they go from it too.
    std::vector<std::string> mRemovedPaths;
    void noteCorrected(const CScorePaperData* paper) {
        if (paper)
            mCorrected.insert(paper);
    }
};

// Icons of the result tree beside the score item kinds of the strip.
enum : int {
    kIconResult = 11, // the result and every paper
    kIconObject = 12,
    kIconDetail = 13,
};
// Exam drawings kept at most before the cache is emptied, and read when the dialog opens.
inline constexpr int kExamDrawingCacheLimit = 25;
inline constexpr int kExamDrawingsAtStart = 8;
