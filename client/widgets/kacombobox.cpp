/*
 * Joins a combo box to a list widget that serves as both its model and its popup, so that rows can
 * carry their own widgets. A row's text lives twice: in the list item's display data, which the
 * closed combo box reads, and in the row widget, which the popup shows. Clearing sets a flag that
 * the next popup opening consumes.
 */
#include "widgets/kacombobox.h"

#include "widgets/kacomboboxdelegate.h"
#include "widgets/kacomboboxeditableitem.h"
#include "widgets/kacomboboxlistview.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>

KaComboBox::KaComboBox(QWidget* parent) : QComboBox(parent)
{
    setAttribute(Qt::WA_InputMethodEnabled, true);

    m_listView = new KaComboBoxListView(this);
    // The view's own model goes to the combo box first: setView() gives the view the combo box's
    // model when the two differ, and a QListWidget does not accept another model.
    setModel(m_listView->model());
    setView(m_listView);
    m_delegate = new KaComboBoxDelegate(this);
    setItemDelegate(m_delegate);

    setStyleSheet(
        QStringLiteral("QComboBox { background: white; border: 1px solid #606266; color: #606266; }"
                       "QComboBox::drop-down { border: none; }"
                       "QComboBox::down-arrow, QComboBox::down-arrow:on { image: url(:/icon/svg/up.svg); }"));
    // The popup's rules sit on the view itself: given to the combo box, they did not reach the
    // popup of the group page's page size, whose row showed the platform's selection colours.
    m_listView->setStyleSheet(
        QStringLiteral("QListView { outline: none; background: white; selection-color: #FF9B7A;"
                       " selection-background-color: white; }"
                       "QListView::item { background: white; color: #606266; font-size: 14px; }"
                       "QListView::item:selected { background: white; color: #FF9B7A; }"
                       "QListView::item:hover { background: rgb(245, 247, 250); }"));
}

KaComboBoxEditableItem* KaComboBox::addEditableItem(const QString& text)
{
    auto* item = new QListWidgetItem;
    item->setData(Qt::DisplayRole, text);
    auto* widget = new KaComboBoxEditableItem(m_listView);
    widget->setText(text);
    widget->setItem(item);
    // The item joins the list before it gets its widget, because a row widget is attached through
    // the item's model index, which an item outside a list lacks.
    m_listView->addItem(item);
    m_listView->setItemWidget(item, widget);
    return widget;
}

void KaComboBox::setRowHeight(int height)
{
    m_delegate->setRowHeight(height);
    // Rows already laid out keep their old height until the view asks for size hints again.
    m_listView->doItemsLayout();
}

void KaComboBox::clearItems()
{
    QComboBox::clear();
    m_listView->clear();
    m_listView->scrollToTop();
    m_scrollToTopPending = true;
}

void KaComboBox::setItemWidget(QListWidgetItem* item, KaComboBoxEditableItem* widget)
{
    if (widget) {
        widget->setItem(item);
        widget->setParent(m_listView);
    }
    m_listView->setItemWidget(item, widget);
}

void KaComboBox::showPopup()
{
    QComboBox::showPopup();
    if (m_scrollToTopPending) {
        // Comes after the base call, which scrolls to the current row as it opens and would undo
        // an earlier scroll.
        m_listView->scrollToTop();
        m_scrollToTopPending = false;
    }
}

void KaComboBox::hidePopup()
{
    QComboBox::hidePopup();
}

void KaComboBox::inputMethodEvent(QInputMethodEvent* event)
{
    QCoreApplication::sendEvent(m_listView, event);
}

void KaComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = currentText();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
