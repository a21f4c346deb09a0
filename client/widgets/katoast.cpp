#include "widgets/katoast.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QVector>

#include <algorithm>

namespace {

constexpr int kMaxTextWidth = 450;
// Over a narrow window the text wraps earlier, so the toast keeps this distance from its sides.
constexpr int kSideMargin = 16;
constexpr int kMinTextWidth = 100;
constexpr int kPaddingWidth = 12;
constexpr int kPaddingHeight = 8;
constexpr int kFontPixelSize = 14;
constexpr int kFadeMs = 1000;

QFont toastFont(QFont font)
{
    font.setPixelSize(kFontPixelSize);
    return font;
}

// Fades the toast's window opacity; the animation is a child of the toast and deletes itself when
// it stops, so a toast that dies mid-fade takes its animation with it.
QPropertyAnimation* startOpacityAnimation(QWidget* target, qreal from, qreal to)
{
    auto* animation = new QPropertyAnimation(target, "windowOpacity", target);
    animation->setDuration(kFadeMs);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

// The shown toasts of the process, oldest first; entries of deleted toasts read as null.
QVector<QPointer<KaToast>>& shownToasts()
{
    static QVector<QPointer<KaToast>> toasts;
    return toasts;
}

void forget(const KaToast* toast)
{
    QVector<QPointer<KaToast>>& toasts = shownToasts();
    toasts.erase(
        std::remove_if(toasts.begin(), toasts.end(),
                       [toast](const QPointer<KaToast>& entry) { return entry.isNull() || entry == toast; }),
        toasts.end());
}

} // namespace

KaToast::KaToast(QWidget* parent) : QWidget(parent)
{
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(this);
    // Toasts show the service's messages: never read as rich text.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setFont(toastFont(m_label->font()));
    layout->addWidget(m_label);
}

KaToast::~KaToast()
{
    forget(this);
}

void KaToast::showMessage(const QString& text, int seconds)
{
    m_label->setText(text);

    const int wrapWidth = textWidthOver(parentWidget());
    m_label->setMaximumWidth(wrapWidth);
    const QFontMetrics metrics(toastFont(m_label->font()));
    const QRect textRect =
        metrics.boundingRect(QRect(0, 0, wrapWidth, QWIDGETSIZE_MAX), Qt::TextWordWrap, text);
    resize(textRect.width() + kPaddingWidth, textRect.height() + kPaddingHeight);

    forget(this);
    QVector<QPointer<KaToast>> stacked;
    for (const QPointer<KaToast>& toast : shownToasts()) {
        if (toast && toast->parentWidget() == parentWidget()) {
            stacked.append(toast);
        }
    }
    for (int i = 0; i <= stacked.size() - kMaxStacked; ++i) {
        if (stacked.at(i)) {
            stacked.at(i)->close();
        }
    }
    shownToasts().append(this);
    arrangeOver(parentWidget());

    startOpacityAnimation(this, 0.0, 1.0);
    show();

    QTimer::singleShot(seconds * 1000, this, &KaToast::startFadeOut);
}

int KaToast::textWidthOver(const QWidget* parent)
{
    if (!parent) {
        return kMaxTextWidth;
    }
    const int room = parent->width() - 2 * kSideMargin - kPaddingWidth;
    return qBound(kMinTextWidth, room, kMaxTextWidth);
}

void KaToast::arrangeOver(const QWidget* parent)
{
    // A toast without a parent window is centred on the primary screen instead.
    QRect over;
    if (parent) {
        over = QRect(parent->pos(), parent->size());
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        over = screen->availableGeometry();
    }
    int y = over.y() + 50;
    for (const QPointer<KaToast>& toast : shownToasts()) {
        if (toast && toast->parentWidget() == parent) {
            toast->move(over.x() + (over.width() - toast->width()) / 2, y);
            y += toast->height() + kStackSpacing;
        }
    }
}

void KaToast::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted()) {
        forget(this);
        arrangeOver(parentWidget());
    }
}

void KaToast::startFadeOut()
{
    QPropertyAnimation* fadeOut = startOpacityAnimation(this, 1.0, 0.0);
    connect(fadeOut, &QPropertyAnimation::finished, this, &QWidget::close);
}

void KaToast::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::lightGray);
    painter.setBrush(Qt::white);
    // The outline lies on the outermost pixels, so it is not clipped on the right and bottom.
    painter.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 4, 4);
}
