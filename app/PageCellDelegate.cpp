/*
 * Paints a policy list cell in two steps. The style draws the item without its text, then the
 * painter writes the text centred inside the focus-frame margin.
 */
#include "app/PageCellDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

void PageCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString text = item.text;
    // Clearing the text keeps the style from drawing it a second time.
    item.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    if (text.isEmpty())
        return;

    // The colour group follows the item's state as the style would choose it: disabled first, then
    // an active or an inactive window.
    const QPalette::ColorGroup group = !(item.state & QStyle::State_Enabled) ? QPalette::Disabled
        : (item.state & QStyle::State_Active)                                ? QPalette::Normal
                                                                             : QPalette::Inactive;
    const QPalette::ColorRole role = (item.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    painter->save();
    painter->setFont(item.font);
    painter->setPen(item.palette.color(group, role));
    painter->drawText(item.rect.adjusted(margin, 0, -margin, 0), Qt::AlignCenter | Qt::TextSingleLine, text);
    painter->restore();
}
