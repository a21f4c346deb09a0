/*
 * Widens item rectangles to the view's width and hands input-method events to the row widget being
 * renamed.
 */
#include "widgets/kacomboboxlistview.h"

#include "widgets/kacomboboxeditableitem.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QScrollBar>

KaComboBoxListView::KaComboBoxListView(QWidget* parent) : QListWidget(parent) {}

QRect KaComboBoxListView::visualRect(const QModelIndex& index) const
{
    QRect rect = QListWidget::visualRect(index);
    const QScrollBar* bar = verticalScrollBar();
    // Position and height stay as computed: a 200-pixel view with a visible 12-pixel bar gives
    // 188.
    rect.setWidth(width() - (bar && bar->isVisible() ? bar->width() : 0));
    return rect;
}

void KaComboBoxListView::inputMethodEvent(QInputMethodEvent* event)
{
    for (int row = 0; row < count(); ++row) {
        // A row with no widget, or with a widget of another type, yields null and is skipped.
        auto* editable = qobject_cast<KaComboBoxEditableItem*>(itemWidget(item(row)));
        if (editable && editable->isEditing()) {
            QCoreApplication::sendEvent(editable, event);
            return;
        }
    }
}
