/*
 * Defers to the default delegate, changing only the focus flag it paints with and the minimum
 * height it reports.
 */
#include "widgets/kacomboboxdelegate.h"

KaComboBoxDelegate::KaComboBoxDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void KaComboBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    QStyleOptionViewItem rowOption(option);
    rowOption.state &= ~QStyle::State_HasFocus;
    initStyleOption(&rowOption, index);
    QStyledItemDelegate::paint(painter, rowOption, index);
}

QSize KaComboBoxDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // With a row height of 30, a hint of 17 becomes 30 and a hint of 40 stays 40.
    size.setHeight(qMax(size.height(), m_rowHeight));
    return size;
}
