/*
 * Builds and updates the strip that reports one file transfer over the video. The constructor lays
 * out name, status, bar and cancel button and leaves the strip hidden; the owner calls fitTo and
 * then showFile, which resets the bar through setPercent. The percent lives in the bar and the
 * waiting count in m_waiting, and setPercent joins both into the status text. A click on the
 * button leaves as cancelClicked; ending the transfer and hiding the strip are the owner's work.
 */
#include "session/fileprogresspanel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kPanelHeight = 64;
// The cancel button, the percent, the margins and the spacing beside the name.
constexpr int kButtonRoom = 150;

const char* const kPanelStyle =
    "FileProgressPanel { background: rgba(20, 20, 24, 210); }"
    "QLabel { color: white; font-size: 13px; background: transparent; }"
    "QProgressBar { border: none; background: rgba(255, 255, 255, 60); height: 6px; }"
    "QProgressBar::chunk { background: #FF9B7A; }"
    "QPushButton { color: white; background: transparent; border: 1px solid rgba(255, 255, 255, 120);"
    " border-radius: 4px; padding: 3px 10px; font-size: 13px; }"
    "QPushButton:hover { background: rgba(255, 255, 255, 40); }";

} // namespace

FileProgressPanel::FileProgressPanel(QWidget* parent)
    : QWidget(parent), m_name(new QLabel(this)), m_status(new QLabel(this)), m_bar(new QProgressBar(this)),
      m_cancel(new QPushButton(this))
{
    m_cancel->setText(tr("Cancel"));
    // A QWidget subclass paints its style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QLatin1String(kPanelStyle));
    // File names can hold markup characters, so rich-text detection is kept off.
    m_name->setTextFormat(Qt::PlainText);
    m_status->setTextFormat(Qt::PlainText);
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    m_cancel->setFocusPolicy(Qt::NoFocus);
    m_cancel->setCursor(Qt::PointingHandCursor);
    connect(m_cancel, &QPushButton::clicked, this, &FileProgressPanel::cancelClicked);

    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    line->addWidget(m_name, 1);
    line->addWidget(m_status);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->addLayout(line);
    column->addWidget(m_bar);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    row->addLayout(column, 1);
    row->addWidget(m_cancel);
    hide();
}

void FileProgressPanel::showFile(const QString& name, int waiting)
{
    // Stored before setPercent, which reads it for the status text.
    m_waiting = waiting;
    // Uses the current width, so fitTo has to come first: a strip 390 wide leaves 240 for the
    // name.
    m_name->setText(m_name->fontMetrics().elidedText(name, Qt::ElideMiddle, qMax(40, width() - kButtonRoom)));
    m_name->setToolTip(name);
    setPercent(0);
    show();
    raise();
}

void FileProgressPanel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        m_cancel->setText(tr("Cancel"));
        // The status text is translated as well, so it is rebuilt from the value the bar holds.
        setPercent(m_bar->value());
    }
    QWidget::changeEvent(event);
}

void FileProgressPanel::setPercent(int percent)
{
    percent = qBound(0, percent, 100);
    m_bar->setValue(percent);
    m_status->setText(m_waiting > 0 ? tr("%1% (%2 more waiting)").arg(percent).arg(m_waiting)
                                    : tr("%1%").arg(percent));
}

void FileProgressPanel::fitTo(const QRect& rect)
{
    // QRect::bottom() is top + height - 1, hence the + 1: a rect 640 high starting at 0 puts the
    // strip at y 576.
    setGeometry(rect.left(), rect.bottom() + 1 - kPanelHeight, rect.width(), kPanelHeight);
}

QString FileProgressPanel::text() const
{
    return m_name->text() + QLatin1Char(' ') + m_status->text();
}
