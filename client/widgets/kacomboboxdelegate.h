#pragma once

#include <QStyledItemDelegate>

// Paints KaComboBox rows like the default delegate, without the focus frame, and makes every row
// at least rowHeight() pixels high (the popup's rows are click targets; the default is the font's
// height).
class KaComboBoxDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit KaComboBoxDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // 0 (the default) keeps the default height.
    void setRowHeight(int height) { m_rowHeight = height; }
    int rowHeight() const { return m_rowHeight; }

private:
    int m_rowHeight = 0;
};
