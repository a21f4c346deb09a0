#pragma once

#include <QLabel>

// A one-line plain-text label that may be narrower than its text: it then paints the text cut
// with "…" at the end. Its size hint is still the whole text, so a layout with room shows all of
// it. GUI thread only.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // Width zero: the label gives way before its neighbours in a crowded layout.
    QSize minimumSizeHint() const override;
    // The text as painted at the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
