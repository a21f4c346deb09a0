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
