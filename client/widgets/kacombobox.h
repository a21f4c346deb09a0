#pragma once

#include <QComboBox>

class KaComboBoxDelegate;
class KaComboBoxEditableItem;
class KaComboBoxListView;
class QListWidgetItem;

// A styled combo box whose popup is a KaComboBoxListView of KaComboBoxEditableItem rows, so that
// rows can be renamed in place. The combo box owns the view, its rows and their widgets. After
// clearItems() the next popup opening starts at the top. GUI thread only.
class KaComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit KaComboBox(QWidget* parent = nullptr);

    // Appends a row shown by a new KaComboBoxEditableItem with `text`; returns the row widget.
    KaComboBoxEditableItem* addEditableItem(const QString& text);

    // Removes all rows and their widgets.
    void clearItems();

    // Shows `widget` for `item` (binding them when `widget` is not null); the view takes the widget.
    void setItemWidget(QListWidgetItem* item, KaComboBoxEditableItem* widget);

    KaComboBoxListView* listView() const { return m_listView; }
    // Height of the popup's rows in pixels (at least the text's); 0 keeps the default.
    void setRowHeight(int height);

    void showPopup() override;
    void hidePopup() override;

protected:
    void inputMethodEvent(QInputMethodEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    KaComboBoxListView* m_listView = nullptr;
    KaComboBoxDelegate* m_delegate = nullptr;
    bool m_scrollToTopPending = true;
};
