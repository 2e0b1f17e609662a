/*
 * Gives option pages their common behaviour: building controls from a template, painting the
 * background, and reaching the live settings. A page starts without controls; createWindow builds
 * them once and then lets the derived class fill them through initPage.
 */
#include "dialogs/options/CConfigTabDlg.h"

#include <QKeyEvent>
#include <QPainter>

#include "core/ScoreAppContext.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/SharedBitmaps.h"
#include "platform/ui/DqModal.h"

// The template is held by reference and read again in createWindow, so it must outlive the page.
CConfigTabDlg::CConfigTabDlg(const DialogTemplate& layout)
    : QWidget(nullptr), mBrush(DialogBrushColour()), mTemplate(layout) {}

bool CConfigTabDlg::transferSetting(bool) {
    return false;
}

bool CConfigTabDlg::createWindow(QWidget* parent) {
    if (mHasWindow || !parent)
        return false;
    setParent(parent);
    resize(DialogUnits::toPixelsX(mTemplate.width), DialogUnits::toPixelsY(mTemplate.height));
    BuildControls(this, mTemplate);
    ColourControls(this, mBrush);
    // Set before initPage, which looks controls up by name and therefore has to follow
    // BuildControls.
    mHasWindow = true;
    initPage();
    return true;
}

void CConfigTabDlg::keyPressEvent(QKeyEvent* event) {
    // Enter or Esc typed inside a page must close neither the page nor the sheet.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // Accepting the event stops Qt from passing it on to the parent widget.
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void CConfigTabDlg::paintEvent(QPaintEvent*) {
    const QPixmap& picture = SharedBitmap(kBitmapDialogBackground);
    if (picture.isNull())
        return;
    QPainter painter(this);
    // The picture is stretched to the page: its 6-pixel top band becomes 12 pixels high on a page
    // 512 high.
    painter.drawPixmap(rect(), picture, picture.rect());
}

OptionsSettingSet* LiveOptions() {
    ScoreAppContext* context = ScoreAppContext::get();
    return context ? context->options() : nullptr;
}

void ShowOptionMessage(QWidget* owner, const char* text) {
    DqModal::messageBox(owner, QString::fromUtf8(text), QString::fromUtf8(kDialogMessageCaption),
                        DqModal::kOkOnly);
}
