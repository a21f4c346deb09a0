#pragma once

#include <QListWidget>

// The popup view of KaComboBox. Row rectangles span the whole visible width, so row widgets do too;
// input-method text goes to the row that is being renamed. GUI thread only.
class KaComboBoxListView : public QListWidget
{
    Q_OBJECT

public:
    explicit KaComboBoxListView(QWidget* parent = nullptr);

    // The default rectangle, as wide as the view less a visible vertical scroll bar.
    QRect visualRect(const QModelIndex& index) const override;

protected:
    // Sent on to the first row widget in rename mode; dropped when there is none.
    void inputMethodEvent(QInputMethodEvent* event) override;
};
