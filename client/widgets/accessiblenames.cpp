#include "widgets/accessiblenames.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QWidget>

namespace {

// The texts this filter set last, so that a later tool tip replaces them but a text the code set
// itself is never overwritten.
constexpr char kSetName[] = "kavioAccessibleNameSet";
constexpr char kSetDescription[] = "kavioAccessibleDescriptionSet";

bool isControl(const QWidget* widget)
{
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSlider*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget);
}

// The name `widget` gets: none for a button with a text (it is read by that text), a field's
// placeholder, else the tool tip.
QString nameFor(const QWidget* widget, const QString& tip)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text().trimmed().isEmpty() ? tip : QString();
    }
    if (const auto* field = qobject_cast<const QLineEdit*>(widget)) {
        const QString placeholder = field->placeholderText().simplified();
        return placeholder.isEmpty() ? tip : placeholder;
    }
    return tip;
}

QString plainToolTip(const QWidget* widget)
{
    const QString tip = widget->toolTip();
    return Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText().simplified()
                                    : tip.simplified();
}

// Sets `current` (read by `get`, written by `set`) to `text` unless the code set a text of its own.
template <typename Get, typename Set>
void update(QWidget* widget, const char* mark, const QString& text, Get get, Set set)
{
    const QString current = get();
    const bool ours = widget->property(mark).toString() == current;
    if (!current.isEmpty() && !ours) {
        return;
    }
    set(text);
    widget->setProperty(mark, text);
}

} // namespace

void AccessibleNames::install()
{
    static AccessibleNames* const filter = [] {
        auto* names = new AccessibleNames(qApp);
        qApp->installEventFilter(names);
        return names;
    }();
    Q_UNUSED(filter)
}

void AccessibleNames::describe(QWidget* widget)
{
    if (!isControl(widget)) {
        return;
    }
    const QString tip = plainToolTip(widget);
    update(
        widget, kSetDescription, tip, [widget] { return widget->accessibleDescription(); },
        [widget](const QString& text) { widget->setAccessibleDescription(text); });
    update(
        widget, kSetName, nameFor(widget, tip), [widget] { return widget->accessibleName(); },
        [widget](const QString& text) { widget->setAccessibleName(text); });
}

bool AccessibleNames::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::Polish || event->type() == QEvent::ToolTipChange) &&
        watched->isWidgetType()) {
        describe(static_cast<QWidget*>(watched));
    }
    return QObject::eventFilter(watched, event);
}
