#pragma once

#include <QStyledItemDelegate>

// Paints KaComboBox rows like the default delegate, without the focus frame.
class KaComboBoxDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit KaComboBoxDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
