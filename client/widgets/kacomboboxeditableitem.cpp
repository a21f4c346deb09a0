#include "widgets/kacomboboxeditableitem.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QPainter>

namespace {

const QColor kHoverBackground(245, 247, 250, 255);
const char* const kTextStyle = "background: transparent; border: none; color: #606266;";

} // namespace

KaComboBoxEditableItem::KaComboBoxEditableItem(QWidget* parent) : QWidget(parent)
{
    m_layout = new QHBoxLayout(this);
    m_layout->setSpacing(7);
    m_layout->setContentsMargins(0, 0, 0, 0);

    m_lineEdit = new QLineEdit(this);
    m_lineEdit->setStyleSheet(QLatin1String(kTextStyle));
    m_lineEdit->hide();
    m_lineEdit->installEventFilter(this);
    m_layout->addWidget(m_lineEdit);

    m_label = new QLabel(this);
    // Row names come from the service (scheme names): never read as rich text.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setStyleSheet(QLatin1String(kTextStyle));
    m_layout->addWidget(m_label);
}

void KaComboBoxEditableItem::setText(const QString& text)
{
    m_lineEdit->setText(text);
    m_label->setText(text);
}

QString KaComboBoxEditableItem::text() const
{
    return m_label->text();
}

void KaComboBoxEditableItem::setItem(QListWidgetItem* item)
{
    m_item = item;
}

void KaComboBoxEditableItem::setEditing(bool editing)
{
    if (editing == m_editing) {
        return;
    }
    // The state changes first: hiding the focused line edit sends a focus-out that comes back here.
    m_editing = editing;
    if (editing) {
        m_lineEdit->setText(m_label->text());
        m_lineEdit->show();
        m_lineEdit->setFocus(Qt::OtherFocusReason);
        m_label->hide();
        return;
    }
    const QString text = m_lineEdit->text();
    m_label->setText(text);
    if (m_item) {
        m_item->setData(Qt::DisplayRole, text);
    }
    m_lineEdit->hide();
    m_label->show();
    emit sigItemTextChanged(text);
}

void KaComboBoxEditableItem::addWidget(QWidget* widget)
{
    m_layout->addWidget(widget);
}

void KaComboBoxEditableItem::onWritableStateChanged(bool isWritable)
{
    m_lineEdit->setVisible(isWritable);
    m_label->setVisible(!isWritable);
}

bool KaComboBoxEditableItem::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_lineEdit) {
        if (event->type() == QEvent::FocusOut) {
            setEditing(false);
        } else if (event->type() == QEvent::KeyPress) {
            // Both the keypad's Enter and the main Return key confirm the new name.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Enter || key == Qt::Key_Return) {
                setEditing(false);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void KaComboBoxEditableItem::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (m_editing) {
        setEditing(false);
    }
}

void KaComboBoxEditableItem::inputMethodEvent(QInputMethodEvent* event)
{
    if (!event->commitString().isEmpty() && !m_lineEdit->isHidden()) {
        m_lineEdit->setText(m_lineEdit->text() + event->commitString());
    }
}

void KaComboBoxEditableItem::enterEvent(EnterEvent* event)
{
    QWidget::enterEvent(event);
    m_background = kHoverBackground;
    update();
}

void KaComboBoxEditableItem::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_background = Qt::white;
    update();
}

void KaComboBoxEditableItem::paintEvent(QPaintEvent*)
{
    // The painter's default pen outlines the row: its top and left edges show as a thin dark line
    // that separates the rows; the right and bottom edges fall outside the widget.
    QPainter painter(this);
    painter.setBrush(m_background);
    painter.drawRect(rect());
}
