/*
 * Draws its own artwork with QPainter instead of loading image files, and shows it with the
 * version and the notices text. drawMark paints one scalable mark that both the wide picture and
 * the small window icon use. The constructor builds the two pixmaps and hands them to the window
 * and the picture label, then fills the text labels. The pixmaps need a running QGuiApplication.
 */
#include "dialogs/CScoreAboutDlg.h"

#include <QIcon>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "core/Folders.h"
#include "core/HrString.h"

namespace {

constexpr const char* kProductName = "VkOrvelle";

constexpr ControlRow kControls[] = {
    {ControlKind::Picture, "aboutPicture", "", 7, 7, 302, 68},
    {ControlKind::Static, "productName", "", 7, 78, 79, 13},
    {ControlKind::Static, "aboutText", "", 7, 97, 302, 79},
    {ControlKind::DefaultButton, kIdOk, "确定", 259, 185, 50, 14},
};

constexpr DialogTemplate kTemplate{1118, "关于 VkOrvelle", 316, 206, kControls};

// Every outside library the programs of the folder link; their notices and licences are in
// the notices file shipped beside the plug-in.
constexpr const char* kAboutText = "版权所有 (C) VkOrvelle 开发组。\n"
                                   "本软件按您在安装时接受的许可协议使用。\n"
                                   "本软件的部分功能基于以下外部作品，谨致谢意：Qt 6（LGPL v3）、"
                                   "libglvnd（MIT 类许可）、zlib（zlib 许可）、"
                                   "GNU C++ 库与 GCC 运行库（GPL v3 及运行库例外）、"
                                   "GNU C 库（LGPL v2.1）。\n"
                                   "各库的版权声明与许可条款见插件旁的文件“第三方许可声明.txt”。";

// A sheet with a tick: the mark of the plug-in, drawn into the square at rect.
void drawMark(QPainter& p, const QRectF& rect) {
    // Every offset and pen width is a fraction of this side, so one drawing serves both sizes: the
    // outline pen is 5 pixels wide at side 80 and 2 at side 32. The height is taken to equal the
    // width.
    const qreal s = rect.width();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x2F, 0x4B, 0x7C), s / 16));
    p.setBrush(Qt::white);
    p.drawRect(rect.adjusted(s * 0.12, s * 0.04, -s * 0.12, -s * 0.04));
    p.setPen(QPen(QColor(0xA0, 0xA8, 0xB8), s / 24));
    for (int i = 0; i < 3; ++i) {
        // The three lines lie at 0.22, 0.36 and 0.50 of the side below the top.
        const qreal y = rect.top() + s * (0.22 + 0.14 * i);
        p.drawLine(QPointF(rect.left() + s * 0.25, y), QPointF(rect.right() - s * 0.25, y));
    }
    QPainterPath tick;
    tick.moveTo(rect.left() + s * 0.28, rect.top() + s * 0.66);
    tick.lineTo(rect.left() + s * 0.45, rect.top() + s * 0.82);
    tick.lineTo(rect.left() + s * 0.78, rect.top() + s * 0.48);
    // drawPath fills even an open path with the current brush, so the white brush of the sheet
    // would paint over the lines inside the tick.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xC8, 0x3C, 0x32), s / 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
}

} // namespace

QPixmap AboutPicture() {
    QPixmap picture(452, 108);
    QPainter p(&picture);
    QLinearGradient g(0, 0, picture.width(), 0);
    g.setColorAt(0.0, QColor(0x3A, 0x5A, 0x8C));
    g.setColorAt(1.0, QColor(0xBC, 0xC8, 0xDE));
    // Covers the whole pixmap, whose pixels are undefined until painted.
    p.fillRect(picture.rect(), g);
    drawMark(p, QRectF(14, 14, 80, 80));
    // drawMark leaves its own pen and brush on the painter, so the text colour has to be set after
    // it.
    p.setPen(Qt::white);
    QFont title = p.font();
    // Pixel sizes keep the text in proportion to the fixed 452 by 108 picture, whatever the
    // screen's resolution.
    title.setPixelSize(34);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(110, 14, 330, 44), Qt::AlignLeft | Qt::AlignVCenter, kProductName);
    // Starts as a copy of the title font now on the painter, which is why bold is switched off
    // again below.
    QFont sub = p.font();
    sub.setPixelSize(16);
    sub.setBold(false);
    p.setFont(sub);
    p.drawText(QRect(112, 60, 330, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8("绘图考试评分插件"));
    return picture;
}

QPixmap AboutIcon() {
    QPixmap icon(32, 32);
    // A new pixmap holds undefined pixels; without this the area around the sheet would not be
    // transparent.
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    drawMark(p, QRectF(0, 0, 32, 32));
    return icon;
}

CScoreAboutDlg::CScoreAboutDlg(QWidget* parent) : TemplateDialog(kTemplate, parent) {
    setWindowIcon(QIcon(AboutIcon()));
    auto* picture = control<QLabel>("aboutPicture");
    const QPixmap pixmap = AboutPicture();
    // Shown at its real size from the control's corner.
    picture->resize(pixmap.size());
    picture->setPixmap(pixmap);
    control<QLabel>("productName")
        ->setText(QString("%1 %2").arg(kProductName, ProgramVersion().toQString()));
    auto* text = control<QLabel>("aboutText");
    text->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    text->setMargin(4);
    text->setText(QString::fromUtf8(kAboutText));
}
