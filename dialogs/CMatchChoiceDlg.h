#pragma once
// Settles a match by hand: the sample object in a live view at the top left, every
// candidate found in the exam drawing in a scrollable grid of live views below it. The
// user clicks the real match and confirms.
#include <QSize>
#include <vector>

#include "core/SCalExtents.h"
#include "dialogs/CMatchViewCtrl.h"
#include "dialogs/CMatchViewsDlg.h"
#include "dialogs/DialogTemplate.h"

class GsHelp;

class CMatchChoiceDlg : public TemplateDialog {
    Q_OBJECT
public:
    explicit CMatchChoiceDlg(QWidget* parent = nullptr);
    ~CMatchChoiceDlg() override;

    // Owned by the caller, which keeps it alive until the dialog is destroyed.
    void setGsHelp(GsHelp* gsHelp) { mGsHelp = gsHelp; }
    // The records stay the caller's; null entries are left out.
    bool setObjects(const SCalExtents& sampleBox, const std::vector<IndexedExtents*>& candidates);
    // The index carried by the selected candidate, or -1.
    int selectedCandidate() const;

    // Re-fits the dialog to a screen of that size when it does not fit on it.
    void fitToScreen(const QSize& screen);
    const CMatchViewsDlg& grid() const { return mViewsDlg; }
    CMatchViewsDlg& grid() { return mViewsDlg; }
    const CMatchViewCtrl& sampleView() const { return mSampleView; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool initDialog();

    CMatchViewsDlg mViewsDlg;
    CMatchViewCtrl mSampleView;
    SCalExtents mSampleBox;
    std::vector<IndexedExtents*> mCandidates;
    GsHelp* mGsHelp = nullptr;
    bool mInitialised = false;
    bool mGridCreated = false;
    QRect mSampleRect; // the sample view's place in the template, before any re-fit
};

// The host application's title, which the plug-in's own message boxes carry.
QString HostApplicationTitle();
