#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// The strip along the bottom of the video that shows a file being sent to the phone: its name, how
// much of it went out (percent) and a cancel button. Hidden while nothing is sent. The owner places
// it (fitTo) and fills it in. GUI thread; a Qt child of the view it covers.
class FileProgressPanel : public QWidget
{
    Q_OBJECT

public:
    explicit FileProgressPanel(QWidget* parent);

    // name: the file under way; waiting: how many more wait behind it. Starts at 0 %.
    void showFile(const QString& name, int waiting);
    // 0 .. 100.
    void setPercent(int percent);
    // Spans the bottom of rect (the view's area in the parent's coordinates).
    void fitTo(const QRect& rect);

    QProgressBar* progressBar() const { return m_bar; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The name as shown (elided when the strip is narrow), the percent and the files waiting.
    QString text() const;

signals:
    void cancelClicked();

protected:
    // A language change sets the texts again in the new language.
    void changeEvent(QEvent* event) override;

private:
    QLabel* m_name;
    QLabel* m_status; // percent and the files waiting
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    int m_waiting = 0;
};
