#pragma once

#include <QString>
#include <QWidget>

// The highlight over the device window's video while files that can be sent are dragged over it:
// a tint, a dashed frame and a line saying where the files go. It lets the mouse and the drag
// through to the view below, which takes the drop. Hidden at first; the owner shows it over the
// view's area and hides it when the drag leaves or drops. GUI thread; a Qt child of the view.
class DropHighlight : public QWidget
{
    Q_OBJECT

public:
    explicit DropHighlight(QWidget* parent);

    // Covers the parent's whole area and shows, raised above the other overlays.
    void showOver();
    // The line shown, in the user's language.
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
