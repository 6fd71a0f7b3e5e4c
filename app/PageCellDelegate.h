#pragma once

#include <QStyledItemDelegate>

// Paints a cell of the policy list: the item's panel (selection, hover,
// focus) from the style, and its one line of centred text straight through
// the painter. The columns are measured so that every text fits, so the
// style's text layout, with its eliding and wrapping, would only cost time
// on each page change.
class PageCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
