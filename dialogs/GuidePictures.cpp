/*
 * Paints the guide's welcome page, step hints and buttons in code and hands them out by id.
 * GuideBitmap picks the painter: the welcome page has a branch of its own, while hints and buttons
 * are looked up in two constant tables whose rows hold the texts and marks to paint.
 * LoadGuidePicture tries a file first and asks GuideBitmap when that gives nothing;
 * GuideButtonPicture puts a transparency mask on GuideBitmap's result. No picture is kept between
 * calls, so each request paints again.
 */
#include "dialogs/GuidePictures.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>

#include "core/Folders.h"
#include "core/HrString.h"

namespace {

constexpr int kPictureWidth = 622;
constexpr int kPictureHeight = 396;
// drawButton fills with this colour and GuideButtonPicture masks by it, so both have to use the
// same value, and nothing meant to be seen on a button may have it.
const QColor kMagenta(255, 0, 255);
// Colours of the 6-level cube that 8-bit files keep exactly.
const QColor kInk(0, 51, 102);
const QColor kAccent(204, 51, 51);
const QColor kBand(51, 102, 153);
const QColor kLight(204, 204, 255);

// An enlarged piece of the panel: a list with its caption, one row marked, and the
// popup menu to use on it with one item marked.
struct ListView {
    const char* caption;
    // Places not filled in the table are null, and painting stops at the first null, so entries
    // must stand without gaps.
    const char* rows[3];
    int markedRow; // -1: none
    const char* menu[4];
    // Decides alone whether the menu is painted: entries in menu stay hidden while this is -1.
    int markedItem; // -1: no menu shown
};

struct PictureRow {
    int id;
    const char* file;
    const char* title;
    const char* instruction;
    ListView view;
};

// The ids run from 1110 to 1115, then jump to 1117 because 1116 is the welcome page, so the last
// row does not count on from kBitmapGuide1.
constexpr PictureRow kPictures[] = {
    {kBitmapGuide1,
     "guide1.bmp",
     "打开样卷",
     "请在 drafteon 中打开\"样卷库\"中的一份样卷图纸，它将成为当前样卷。",
     {"样卷库", {"机械零件.dxf", "建筑平面.dxf", "示例样卷.dxf"}, 0, {}, -1}},
    {kBitmapGuide1 + 1,
     "guide2.bmp",
     "创建评分规则文件",
     "在\"评分规则文件\"列表中单击右键，选择\"新建\"下的\"空评分规则\"。",
     {"评分规则文件", {}, -1, {"新建  >", "空评分规则", "模板创建"}, 1}},
    {kBitmapGuide1 + 2,
     "guide3.bmp",
     "编辑评分规则",
     "双击\"评分规则文件\"列表中的规则文件，开始编辑其中的评分项。",
     {"评分规则文件", {"期中考试", "期末考试"}, 1, {}, -1}},
    {kBitmapGuide1 + 3,
     "guide4.bmp",
     "添加评分项",
     "当前评分规则文件还没有评分项：在\"评分项\"列表中单击右键，选择\"新建\"。",
     {"评分项", {}, -1, {"新建", "添加评分项间拓扑", "编辑", "删除"}, 0}},
    {kBitmapGuide1 + 4,
     "guide5.bmp",
     "添加试卷",
     "试卷列表还是空的：请先把考生试卷加入\"试卷\"列表。",
     {"试卷", {}, -1, {}, -1}},
    {kBitmapGuide1 + 5,
     "guide6.bmp",
     "开始评分",
     "评分规则和试卷都已就绪：点击面板下方的\"评分\"按钮开始评分。",
     {"试卷", {"张明.dxf", "李华.dxf", "王芳.dxf"}, -1, {}, -1}},
    {kBitmapGuide7,
     "guide7.bmp",
     "评分项间拓扑",
     "评分项之间可以添加拓扑关系：在\"评分项\"列表中单击右键，选择\"添加评分项间拓扑\"。",
     {"评分项",
      {"主视图", "俯视图", "尺寸标注"},
      0,
      {"新建", "添加评分项间拓扑", "编辑", "删除"},
      1}},
};

struct ButtonRow {
    int id;
    int width, height;
    const char* label;
    int box; // 0 none, 1 empty check box, 2 ticked
};

constexpr ButtonRow kButtons[] = {
    {kBitmapShowAtStartOff, 120, 25, "下次不再显示", 1},
    {kBitmapShowAtStartOn, 120, 25, "下次不再显示", 2},
    {kBitmapEnterGuide, 82, 24, "进入向导", 0},
    {kBitmapSetNow, 82, 24, "现在设置", 0},
    {kBitmapEndGuide, 82, 24, "结束向导", 0},
    {kBitmapUnderstood, 82, 24, "知道了", 0},
};

// Callers pass the painter's current font, so the family carries over while size and weight are
// set each time; leaving out bold turns off an earlier bold. Sizes are in pixels because the text
// has to fit rectangles fixed in pixels.
QFont pixelFont(const QFont& base, int pixels, bool bold = false) {
    QFont f = base;
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// Flat colours: the shipped files keep 8 bits per pixel without banding.
void fillBackground(QPainter& p, const QRect& r) {
    p.fillRect(r, Qt::white);
    // Both bands are placed from x 0 and y 0, so r has to begin at the origin, as a pixmap's rect
    // does.
    p.fillRect(QRect(0, 0, r.width(), 8), kBand);
    p.fillRect(QRect(0, r.height() - 8, r.width(), 8), kLight);
}

// The sheet-and-tick mark of the plug-in.
void drawMark(QPainter& p, const QRectF& r) {
    const qreal s = r.width();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kInk, s / 16));
    p.setBrush(Qt::white);
    p.drawRect(r.adjusted(s * 0.12, s * 0.04, -s * 0.12, -s * 0.04));
    QPainterPath tick;
    tick.moveTo(r.left() + s * 0.28, r.top() + s * 0.56);
    tick.lineTo(r.left() + s * 0.45, r.top() + s * 0.74);
    tick.lineTo(r.left() + s * 0.78, r.top() + s * 0.36);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kAccent, s / 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    p.restore();
}

QPixmap drawWelcome() {
    QPixmap picture(kPictureWidth, kPictureHeight);
    QPainter p(&picture);
    fillBackground(p, picture.rect());
    drawMark(p, QRectF(24, 20, 52, 52));
    p.setPen(kInk);
    p.setFont(pixelFont(p.font(), 30, true));
    p.drawText(QRect(90, 18, 500, 40), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8("欢迎使用 VkOrvelle"));
    p.setFont(pixelFont(p.font(), 15));
    p.drawText(QRect(92, 54, 500, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8("绘图考试评分插件：按样卷建立评分规则，逐一评阅考生试卷"));
    // The guide's text hints are written over the middle band; the buttons sit at the
    // bottom, so the steps run in one row between them.
    p.setFont(pixelFont(p.font(), 14));
    const char* steps[] = {"1  打开样卷", "2  建立评分规则", "3  加入考生试卷",
                           "4  评分并查看结果"};
    for (int i = 0; i < 4; ++i) {
        // Boxes of 136 with gaps of 10 start at 24, 170, 316 and 462; the last ends at 598,
        // leaving the same 24 at the right of the 622 wide picture.
        const QRect box(24 + i * 146, 206, 136, 28);
        p.setPen(Qt::NoPen);
        p.setBrush(kLight);
        p.drawRoundedRect(box, 6, 6);
        p.setPen(kInk);
        p.drawText(box, Qt::AlignCenter, QString::fromUtf8(steps[i]));
    }
    return picture;
}

void drawListView(QPainter& p, const ListView& v) {
    const QRect list(30, 96, 300, 200);
    p.setPen(QPen(kInk, 2));
    p.setBrush(Qt::white);
    p.drawRect(list);
    p.fillRect(QRect(list.left() + 1, list.top() + 1, list.width() - 1, 30), kLight);
    p.setPen(kInk);
    p.setFont(pixelFont(p.font(), 17, true));
    p.drawText(QRect(list.left() + 12, list.top(), list.width(), 32), Qt::AlignVCenter,
               QString::fromUtf8(v.caption));
    p.setFont(pixelFont(p.font(), 17));
    for (int i = 0; i < 3 && v.rows[i]; ++i) {
        const QRect row(list.left() + 2, list.top() + 36 + i * 34, list.width() - 3, 32);
        if (i == v.markedRow) {
            p.fillRect(row, kInk);
            p.setPen(QColor(255, 153, 0));
        } else {
            p.setPen(kInk);
        }
        p.drawText(row.adjusted(12, 0, 0, 0), Qt::AlignVCenter, QString::fromUtf8(v.rows[i]));
    }
    if (v.markedItem < 0)
        return;
    int items = 0;
    // The bound is tested first, since a menu with all four entries has no null to stop at.
    while (items < 4 && v.menu[items])
        ++items;
    // Painted after the list, so that it lies over the list's right part. Its height follows the
    // entries: three give 110, four give 144, which ends just above the list's lower edge.
    const QRect menu(200, 150, 220, items * 34 + 8);
    p.setPen(QPen(QColor(102, 102, 102), 1));
    p.setBrush(Qt::white);
    p.drawRect(menu);
    for (int i = 0; i < items; ++i) {
        const QRect item(menu.left() + 4, menu.top() + 4 + i * 34, menu.width() - 8, 32);
        if (i == v.markedItem) {
            p.fillRect(item, kBand);
            p.setPen(Qt::white);
        } else {
            p.setPen(kInk);
        }
        p.drawText(item.adjusted(14, 0, 0, 0), Qt::AlignVCenter, QString::fromUtf8(v.menu[i]));
    }
}

QPixmap drawHint(const PictureRow& row) {
    QPixmap picture(kPictureWidth, kPictureHeight);
    QPainter p(&picture);
    fillBackground(p, picture.rect());
    drawMark(p, QRectF(20, 18, 44, 44));
    p.setPen(kInk);
    p.setFont(pixelFont(p.font(), 24, true));
    p.drawText(QRect(76, 18, 520, 44), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8("评分向导：") + QString::fromUtf8(row.title));
    drawListView(p, row.view);
    // The instruction to the right of the list, above the button's place.
    p.setPen(kInk);
    // In guide3.bmp the marked row is the last one painted, so drawListView returns with the
    // orange pen still set; without the new pen above, the instruction would be orange too.
    p.setFont(pixelFont(p.font(), 17));
    p.drawText(QRect(440, 96, 160, 190), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QString::fromUtf8(row.instruction));
    return picture;
}

QPixmap drawButton(const ButtonRow& row) {
    QPixmap picture(row.width, row.height);
    picture.fill(kMagenta);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Plain-edged text: blended edges would mix with the magenta that turns transparent.
    QFont font = pixelFont(p.font(), 13, true);
    font.setStyleStrategy(QFont::NoAntialias);
    p.setFont(font);
    if (row.box == 0) {
        p.setPen(QPen(kInk, 1));
        p.setBrush(kBand);
        // A one-pixel pen paints one column and one row beyond the rectangle's size, hence the
        // minus 1: for 82 x 24 the frame ends on pixels 81 and 23 and is not cut off.
        p.drawRect(QRect(0, 0, row.width - 1, row.height - 1));
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, row.width, row.height), Qt::AlignCenter,
                   QString::fromUtf8(row.label));
        return picture;
    }
    const QRect box(3, (row.height - 15) / 2, 15, 15);
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::white);
    p.drawRect(box);
    if (row.box == 2) {
        p.setPen(QPen(kAccent, 2));
        // The points are taken from the box, so the tick moves with it: in the 25 high picture the
        // box top is 5 and the strokes go from (6, 12) to (9, 16) and up to (15, 8).
        p.drawLine(box.left() + 3, box.center().y(), box.center().x() - 1, box.bottom() - 3);
        p.drawLine(box.center().x() - 1, box.bottom() - 3, box.right() - 2, box.top() + 3);
    }
    p.setPen(kInk);
    p.drawText(QRect(box.right() + 6, 0, row.width, row.height), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8(row.label));
    return picture;
}

} // namespace

QPixmap GuideBitmap(int id) {
    if (id == kBitmapWelcome)
        return drawWelcome();
    for (const PictureRow& row : kPictures)
        if (row.id == id)
            return drawHint(row);
    for (const ButtonRow& row : kButtons)
        if (row.id == id)
            return drawButton(row);
    return QPixmap();
}

const char* GuidePictureFile(int id) {
    if (id == kBitmapWelcome)
        return "welcome.bmp";
    for (const PictureRow& row : kPictures)
        if (row.id == id)
            return row.file;
    return nullptr;
}

QPixmap LoadGuidePicture(const HrString& fileName, int fallbackId) {
    QPixmap picture;
    if (!fileName.isEmpty())
        picture.load((GetResourceFolder() + fileName).toQString(), "BMP");
    // A missing or unreadable file leaves the pixmap null just as an empty name does, so both
    // cases end here.
    if (picture.isNull() && fallbackId != 0)
        picture = GuideBitmap(fallbackId);
    return picture;
}

QPixmap GuideButtonPicture(int id) {
    QPixmap picture = GuideBitmap(id);
    // Only pixels of exactly this colour become transparent, which is why drawButton paints
    // without blending. An unknown id goes back as the null pixmap, without a mask.
    if (!picture.isNull())
        picture.setMask(picture.createMaskFromColor(kMagenta, Qt::MaskInColor));
    return picture;
}
