#pragma once

#include <QString>
#include <QWidget>

class KaComboBox;
class QLabel;

// The device window's tools in its title bar: the delay read-out and the quality selector
// (Auto, then the rows of the video-level table). In a title bar too narrow for both, the delay
// read-out gives way first, then the quality selector, instead of running under the window
// buttons. GUI thread; a child of the title bar.
class TitleTools : public QWidget
{
    Q_OBJECT

public:
    explicit TitleTools(QWidget* parent = nullptr);

    // "<delayTime>ms" of a play-information JSON text; 0 when the member or the JSON is missing.
    static QString delayText(const QString& playInfo);

    // Shows the delay of a play-information JSON text.
    void showPlayInfo(const QString& playInfo);
    // Clears the delay read-out (the stream is down).
    void clearDelay();
    // Shows what fits into `room` pixels of the title bar.
    void fitInto(int room);

    QLabel* delayLabel() const { return m_delayLabel; }
    KaComboBox* qualityBox() const { return m_qualityBox; }

private:
    QLabel* m_delayLabel = nullptr;
    KaComboBox* m_qualityBox = nullptr;
};
