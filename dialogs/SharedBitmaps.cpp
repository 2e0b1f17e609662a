/*
 * Draws pictures on first request and keeps them in a map for later callers, who receive
 * references into it. The table pairs each id with its drawing routine. Item-type icons take
 * another path: they are cut from a strip loaded from disk on each call.
 */
#include "dialogs/SharedBitmaps.h"

#include <QLinearGradient>
#include <QPainter>
#include <map>
#include <mutex>

#include "core/Folders.h"
#include "core/HrString.h"
#include "dialogs/ItemPictures.h"

namespace {

// The dialog background: a quiet vertical blend of the dialogs' brush colour with a
// thin band along the top.
QPixmap drawDialogBackground() {
    QPixmap p(256, 256);
    QPainter painter(&p);
    QLinearGradient g(0, 0, 0, 256);
    g.setColorAt(0.0, QColor(0xF4, 0xF6, 0xFA));
    g.setColorAt(1.0, QColor(0xBC, 0xC8, 0xDE));
    painter.fillRect(p.rect(), g);
    painter.fillRect(QRect(0, 0, 256, 6), QColor(0x6F, 0x86, 0xAE));
    return p;
}

struct BitmapRow {
    int id;
    QPixmap (*draw)();
};

constexpr BitmapRow kBitmaps[] = {
    {kBitmapDialogBackground, &drawDialogBackground},
    {kBitmapIncludedItem, &DrawIncludedItemPicture},
    {kBitmapCentreLineItem, &DrawCentreLineItemPicture},
};

} // namespace

const QPixmap& SharedBitmap(int id) {
    static std::mutex mutex;
    static std::map<int, QPixmap> made;
    static const QPixmap none;
    // The lock covers lookup and drawing, so two callers cannot both draw one id. Returned
    // references outlive it because map nodes stay put when others are added and no entry is
    // erased.
    std::lock_guard lock(mutex);
    auto it = made.find(id);
    if (it != made.end())
        return it->second;
    for (const BitmapRow& row : kBitmaps)
        if (row.id == id)
            return made[id] = row.draw();
    return none;
}

HrString RuleTypeBitmapPath() {
    return GetResourceFolder() + HrString("RuleType.bmp");
}

QPixmap RuleTypeIcon(int index) {
    QPixmap strip(RuleTypeBitmapPath().toQString());
    // With a strip 64 wide, index 3 ends at 64 and passes; index 4 would need 80 and gives a null
    // pixmap.
    if (strip.isNull() || index < 0 || (index + 1) * kRuleTypeIconSize > strip.width())
        return QPixmap();
    return strip.copy(index * kRuleTypeIconSize, 0, kRuleTypeIconSize, kRuleTypeIconSize);
}
