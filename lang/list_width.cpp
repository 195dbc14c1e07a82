/*
 * Widens a combo box so its longest entry fits its edit field. It takes the style's content-sized
 * hint and asks the style where the edit field sits inside that hint. It then adds whatever the
 * widest entry, plus two pixels, exceeds that field.
 */
#include "lang/list_width.h"

#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

namespace glanzer {

void widenToEntries(QComboBox& list) {
    // Polishing first makes the style and font measured below the ones the box will use.
    list.ensurePolished();
    list.setSizeAdjustPolicy(QComboBox::AdjustToContents);
    list.setMinimumWidth(0);
    const QSize hint = list.sizeHint();
    QStyleOptionComboBox option;
    option.initFrom(&list);
    option.rect = QRect(QPoint(0, 0), hint);
    option.frame = list.hasFrame();
    option.editable = list.isEditable();
    const QRect field =
        list.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &list);
    int widest = 0;
    for (int i = 0; i < list.count(); ++i)
        widest = std::max(widest, list.fontMetrics().size(0, list.itemText(i)).width());
    // The entry is drawn one pixel in from each side of the field.
    list.setMinimumWidth(hint.width() + std::max(0, widest + 2 - field.width()));
}

} // namespace glanzer
