#pragma once

#include "widgets/eventapi.h"

#include <QColor>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidgetItem;

// One row of a KaComboBox popup: a label that can turn into a line edit so that the row's text can
// be renamed in place. The row's owner may append its own widgets (row buttons). The bound list item
// belongs to the list view; the row only writes its display text. GUI thread only.
class KaComboBoxEditableItem : public QWidget
{
    Q_OBJECT

public:
    explicit KaComboBoxEditableItem(QWidget* parent = nullptr);

    // Sets both the label and the line edit; text() returns the label's text.
    void setText(const QString& text);
    QString text() const;

    void setItem(QListWidgetItem* item);
    QListWidgetItem* item() const { return m_item; }

    bool isEditing() const { return m_editing; }

    // Enters (true) or leaves (false) rename mode; a call that does not change the state does
    // nothing. Leaving copies the edited text to the label and the bound item's display data and
    // emits sigItemTextChanged once.
    void setEditing(bool editing);

    // Appends `widget` to the row, after the label; the row takes ownership.
    void addWidget(QWidget* widget);

    QLineEdit* lineEdit() const { return m_lineEdit; }
    QLabel* label() const { return m_label; }

signals:
    void sigItemTextChanged(QString text);

public slots:
    // Shows the line edit instead of the label (true) or the reverse; no text transfer, no signal.
    void onWritableStateChanged(bool isWritable = false);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void enterEvent(EnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_editing = false;
    QHBoxLayout* m_layout = nullptr;
    QLineEdit* m_lineEdit = nullptr;
    QLabel* m_label = nullptr;
    QListWidgetItem* m_item = nullptr;
    QColor m_background = Qt::white;
};
