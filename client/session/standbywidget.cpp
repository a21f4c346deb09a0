/*
 * Builds a translucent overlay from a column of icon, text, two buttons and a note, with two
 * spacers that place them. The constructor makes the children once; after that retranslate()
 * changes only their texts and updateLayout() only their sizes, so a language change and a resize
 * do not touch each other. Button clicks are passed on as signals, and the widget itself does
 * nothing else with them.
 */
#include "session/standbywidget.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Sizes in pixels that depend on the orientation: the icon's side and the heights of the two
// spacers.
struct StandbyMetrics
{
    int iconSize;
    int topSpace;
    int middleSpace;
};

StandbyMetrics metricsFor(ScreenOrientation orientation)
{
    if (orientation == Landscape) {
        return {93, 20, 32};
    }
    // Everything but Landscape gets the tall layout: its spacers take 120 + 160 = 280 pixels,
    // against 20 + 32 = 52 in landscape, where height is short.
    return {70, 120, 160};
}

} // namespace

StandbyWidget::StandbyWidget(QWidget* parent) : QWidget(parent)
{
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    // With tracking on, moves arrive without a button held down. It is set per widget, so the
    // labels need it as well.
    setAttribute(Qt::WA_MouseTracking);
    setFocusPolicy(Qt::StrongFocus);
    if (parent != nullptr) {
        setFixedSize(parent->size());
    }

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    layout->setContentsMargins(0, 0, 0, 0);

    // Starts with no height; updateLayout() gives it the real one. The layout owns the spacer, and
    // the pointer is kept to resize it.
    m_topSpacer = new QSpacerItem(width(), 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
    layout->addItem(m_topSpacer);

    m_iconLabel = new QLabel(this);
    m_iconLabel->setAttribute(Qt::WA_MouseTracking);
    m_iconLabel->setStyleSheet("background-color: transparent;");
    // The picture is stretched to the label, so one image serves both icon sizes.
    m_iconLabel->setScaledContents(true);
    m_iconLabel->setPixmap(QPixmap(":/icon/image/standby.png"));
    layout->addWidget(m_iconLabel, 0, Qt::AlignHCenter);

    m_textLabel = new QLabel(this);
    m_textLabel->setAttribute(Qt::WA_MouseTracking);
    m_textLabel->setWordWrap(true);
    m_textLabel->setAlignment(Qt::AlignCenter);
    m_textLabel->setStyleSheet("background-color: transparent");
    // The text carries its own font tags, so it is set to be read as rich text instead of leaving
    // Qt to detect it.
    m_textLabel->setTextFormat(Qt::RichText);
    layout->addWidget(m_textLabel, 0, Qt::AlignHCenter);

    m_resumeButton = new QPushButton(this);
    m_resumeButton->setFixedSize(135, 32);
    m_resumeButton->setStyleSheet(
        "QPushButton{background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "
        "stop:0 rgba(247, 70, 70, 1), stop:1 rgba(255, 154, 122, 1));"
        "border-radius: 4px; border: 1px solid white; color: white; font-size: 14px;}");
    layout->addWidget(m_resumeButton, 0, Qt::AlignHCenter);

    m_middleSpacer = new QSpacerItem(width(), 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
    layout->addItem(m_middleSpacer);

    m_exitButton = new QPushButton(this);
    m_exitButton->setFixedSize(135, 32);
    m_exitButton->setStyleSheet("QPushButton{background: black; border-radius: 4px; border: 1px solid white;"
                                "color: white; font-size: 14px;}");
    layout->addWidget(m_exitButton, 0, Qt::AlignHCenter);

    m_noteLabel = new QLabel(this);
    m_noteLabel->setAttribute(Qt::WA_MouseTracking);
    m_noteLabel->setWordWrap(true);
    m_noteLabel->setAlignment(Qt::AlignCenter);
    m_noteLabel->setStyleSheet("background-color: transparent; color: white; font-size: 13px;");
    layout->addWidget(m_noteLabel, 0, Qt::AlignHCenter);

    connect(m_resumeButton, &QPushButton::clicked, this, &StandbyWidget::sigResumeBtnClicked);
    connect(m_exitButton, &QPushButton::clicked, this, &StandbyWidget::sigExitBtnClicked);

    // Both calls use the children through their pointers, so they come after the last one is made.
    retranslate();
    updateLayout();
    hide();
}

void StandbyWidget::retranslate()
{
    // Both texts go into one arg() call, which fills the places in a single pass: a percent sign
    // with a digit in the first translation is not taken for a place.
    m_textLabel->setText(
        QString("<p><font color='#FFFFFF' style='font-size: 16px' bold=true>%1</font><br "
                "style='line-height: 3px'>\n\t\t\t\t\t<font color='#FFFFFF' style='font-size: "
                "13px'>%2</font></p>")
            .arg(tr("Not operating for a long time, has entered standby mode"),
                 tr("(standby mode can reduce traffic consumption, and applications within the "
                    "device will continue to run)")));
    m_resumeButton->setText(tr("Resume use"));
    m_exitButton->setText(tr("Exit device"));
    m_noteLabel->setText(
        tr("(After exiting the device, the application within the device will continue to run)"));
}

void StandbyWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    // The base class still gets the event, for its own handling of this and other changes.
    QWidget::changeEvent(event);
}

void StandbyWidget::setOrientation(ScreenOrientation orientation)
{
    m_orientation = orientation;
    updateLayout();
}

void StandbyWidget::updateLayout()
{
    const StandbyMetrics metrics = metricsFor(m_orientation);
    const int w = width();
    m_iconLabel->setFixedSize(metrics.iconSize, metrics.iconSize);
    // A word-wrapped label needs a width to work out its height, so both take the full width of
    // the overlay.
    m_textLabel->setFixedWidth(w);
    m_noteLabel->setFixedWidth(w);
    m_topSpacer->changeSize(w, metrics.topSpace, QSizePolicy::Minimum, QSizePolicy::Minimum);
    m_middleSpacer->changeSize(w, metrics.middleSpace, QSizePolicy::Minimum, QSizePolicy::Minimum);
    // changeSize() does not tell the layout about the new spacer sizes; without this call it could
    // go on using the old ones.
    layout()->invalidate();
}

void StandbyWidget::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    // Without this, drawRect() would also draw an outline with the default pen.
    painter.setPen(Qt::NoPen);
    // Alpha 122 of 255 is about 48 % black, so the video stays visible, dimmed.
    painter.setBrush(QColor(0, 0, 0, 122));
    painter.drawRect(rect());
}

void StandbyWidget::keyPressEvent(QKeyEvent* event)
{
    // QWidget's own handler ignores a key it has no use for, which would send it on to the parent.
    event->accept();
}

void StandbyWidget::keyReleaseEvent(QKeyEvent* event)
{
    // Releases are kept like presses, so the parent does not get half of a pair.
    event->accept();
}

void StandbyWidget::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void StandbyWidget::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void StandbyWidget::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

void StandbyWidget::wheelEvent(QWheelEvent* event)
{
    // An ignored wheel event would likewise go on to the parent.
    event->accept();
}
