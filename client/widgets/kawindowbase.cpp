#include "widgets/kawindowbase.h"

#include "widgets/eventapi.h"
#include "widgets/katitlebarbase.h"
#include "widgets/windowplacement.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr qreal kCornerRadius = 8;

// The screen under `pos`, else the widget's own screen, else the primary one; null only without screens.
QScreen* screenFor(const QWidget* w, const QPoint& pos)
{
    if (QScreen* s = QGuiApplication::screenAt(pos)) {
        return s;
    }
    if (QScreen* s = w->screen()) {
        return s;
    }
    return QGuiApplication::primaryScreen();
}

} // namespace

void moveToScreenCenter(QWidget* w)
{
    if (!w) {
        return;
    }
    auto* base = qobject_cast<KaWindowBase*>(w);
    if (base && !base->placementKey().isEmpty()) {
        base->placeOnScreen();
        base->raise();
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    const QRect a = screen->availableGeometry();
    w->move(a.x() + (a.width() - w->width()) / 2, a.y() + (a.height() - w->height()) / 2);
    w->raise();
    w->update();
}

KaWindowBase::KaWindowBase(QWidget* parent) : QWidget(parent)
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    // Without this the margin and the rounded corners would be painted opaque.
    setAttribute(Qt::WA_TranslucentBackground);
    // Zone detection needs move events while no button is down; without tracking they would arrive
    // only during a drag.
    setAttribute(Qt::WA_MouseTracking);

    m_mainLayout = new QVBoxLayout;
    m_mainLayout->setSpacing(0);
    m_mainLayout->setContentsMargins(m_shadowWidth, m_shadowWidth, m_shadowWidth, m_shadowWidth);

    m_titleBar = new KaTitleBarBase(this);
    m_mainLayout->addWidget(m_titleBar);

    connect(m_titleBar, &KaTitleBarBase::btnMinClicked, this, &KaWindowBase::onBtnMinClicked);
    connect(m_titleBar, &KaTitleBarBase::btnMaxClicked, this, &KaWindowBase::onBtnMaxClicked);
    connect(m_titleBar, &KaTitleBarBase::btnRestoreClicked, this, &KaWindowBase::onBtnRestoreClicked);
    connect(m_titleBar, &KaTitleBarBase::btnCloseClicked, this, &KaWindowBase::onBtnCloseClicked);

    // The layout was created without a parent; from here on the window owns it.
    setLayout(m_mainLayout);
}

KaWindowBase::~KaWindowBase() = default;

// Only the margins change here. The outer size follows at the next updateWindowSize(), which runs
// on a move as well.
void KaWindowBase::setShadowWidth(int width)
{
    m_shadowWidth = width;
    m_mainLayout->setContentsMargins(width, width, width, width);
}

void KaWindowBase::setMoveOnEdgeResize(bool move)
{
    m_moveOnEdgeResize = move;
}

void KaWindowBase::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    update();
}

void KaWindowBase::updateWindowSize()
{
    // A default QSize is (-1, -1), so only a size that was never set is skipped. With a margin of
    // 10, content of 400 x 300 gives a window of 420 x 320; a minimum width of 500 would make it
    // 500 x 320.
    if (m_contentSize != QSize()) {
        QSize s = m_contentSize + QSize(2 * m_shadowWidth, 2 * m_shadowWidth);
        s = s.expandedTo(QSize(minimumWidth(), minimumHeight()));
        resize(s);
    }
    const QList<QWidget*> children = findChildren<QWidget*>();
    for (QWidget* child : children) {
        child->update();
    }
}

QRect KaWindowBase::availableArea() const
{
    const QScreen* screen = screenFor(this, geometry().center());
    return screen ? screen->availableGeometry() : QRect();
}

void KaWindowBase::placeOnScreen()
{
    const QRect current = geometry();
    QRect frame;
    if (m_placed) {
        frame = WindowPlacement::fitted(current);
    } else if (const std::optional<QRect> stored = WindowPlacement::recalled(m_placementKey)) {
        frame = *stored;
        const bool sameOrientation = (frame.width() > frame.height()) == (current.width() > current.height());
        if (m_sizeLocked || !sameOrientation) {
            frame = WindowPlacement::fitted(QRect(frame.topLeft(), current.size()));
        }
    } else {
        frame = WindowPlacement::centred(current.size());
    }
    m_placed = true;
    if (frame.size() != current.size()) {
        m_contentSize = frame.size() - QSize(2 * m_shadowWidth, 2 * m_shadowWidth);
    }
    setGeometry(frame);
    updateWindowSize();
}

void KaWindowBase::hideEvent(QHideEvent* event)
{
    if (!m_placementKey.isEmpty() && m_placed && !isMinimized()) {
        const QRect restore = m_titleBar->restoreInfo();
        WindowPlacement::remember(
            m_placementKey,
            m_isMaximized
                ? QRect(restore.topLeft(), restore.size() + QSize(2 * m_shadowWidth, 2 * m_shadowWidth))
                : geometry());
    }
    QWidget::hideEvent(event);
}

void KaWindowBase::setFixedContentSize(const QSize& size)
{
    setSizeLocked(true);
    resize(size + QSize(2 * m_shadowWidth, 2 * m_shadowWidth));
}

void KaWindowBase::setAspectRatio(double ratio)
{
    m_aspectRatio = ratio;
}

void KaWindowBase::setSizeLocked(bool locked)
{
    m_sizeLocked = locked;
    // A drag already under way keeps its zone and runs on until the button is released.
    if (locked && !m_isResizing && m_resizeZone != ZoneNone) {
        // A zone found before the lock must not start a drag now.
        m_resizeZone = ZoneNone;
        setCursor(Qt::ArrowCursor);
    }
}

void KaWindowBase::onBtnMinClicked()
{
    showMinimized();
}

void KaWindowBase::onBtnMaxClicked()
{
    m_isMaximized = true;
    // The position and size must be saved before the lines below overwrite them.
    m_titleBar->saveRestoreInfo(pos(), m_contentSize);
    const QScreen* screen = screenFor(this, pos());
    if (!screen) {
        return;
    }
    const QRect a = screen->availableGeometry();
    m_contentSize = a.size();
    // The margin is pushed off the available area: with a margin of 10 and an area at (0, 0), the
    // window goes to (-10, -10) and its content starts at (0, 0).
    move(a.x() - m_shadowWidth, a.y() - m_shadowWidth);
    // The move event re-applies the size too, but not when the window already stands there.
    updateWindowSize();
}

void KaWindowBase::onBtnRestoreClicked()
{
    m_isMaximized = false;
    const QRect r = m_titleBar->restoreInfo();
    // Set before setGeometry(), whose move event would otherwise re-apply the maximised size.
    m_contentSize = r.size();
    m_mainLayout->setContentsMargins(m_shadowWidth, m_shadowWidth, m_shadowWidth, m_shadowWidth);
    // This gives the outer window the bare content size for a moment; updateWindowSize() adds the
    // margins.
    setGeometry(r);
    updateWindowSize();
}

void KaWindowBase::onBtnCloseClicked()
{
    emit sigCloseBtnClicked();
    close();
}

void KaWindowBase::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_resizeZone != ZoneNone) {
        m_isResizing = true;
        m_lastMousePos = EventApi::globalPos(event);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void KaWindowBase::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_isResizing = false;
        // The next move without a drag finds the zone again.
        m_resizeZone = ZoneNone;
    }
    QWidget::mouseReleaseEvent(event);
}

void KaWindowBase::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        m_isResizing = false;
        const int outer = 2 * m_shadowWidth;
        if (minimumWidth() > m_contentSize.width() + outer) {
            m_contentSize.setWidth(minimumWidth());
        }
        if (minimumHeight() > m_contentSize.height() + outer) {
            m_contentSize.setHeight(minimumHeight());
        }
    }
    updateResizeZone(event->pos());
    if (!m_isResizing) {
        return;
    }
    const QPoint delta = EventApi::globalPos(event) - m_lastMousePos;
    m_lastMousePos = EventApi::globalPos(event);
    m_pendingPos = pos();
    applyResizeStep(delta.x(), delta.y());
    move(m_pendingPos);
    updateWindowSize();
}

void KaWindowBase::leaveEvent(QEvent* event)
{
    m_resizeZone = ZoneNone;
    setCursor(Qt::ArrowCursor);
    QWidget::leaveEvent(event);
}

void KaWindowBase::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    // Alpha 1, not 0: a fully transparent margin would let the mouse fall through to the desktop.
    painter.setBrush(QColor(0, 0, 0, 1));
    painter.drawRoundedRect(rect(), kCornerRadius, kCornerRadius);

    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    // The content area alone: in a 420 x 320 window with a margin of 10, this is 400 x 300 at (10,
    // 10).
    path.addRoundedRect(m_shadowWidth, m_shadowWidth, width() - 2 * m_shadowWidth,
                        height() - 2 * m_shadowWidth, kCornerRadius, kCornerRadius);
    painter.fillPath(path, m_backgroundColor);

    QWidget::paintEvent(event);
}

void KaWindowBase::moveEvent(QMoveEvent* event)
{
    updateWindowSize();
    QWidget::moveEvent(event);
}

void KaWindowBase::updateResizeZone(const QPoint& p)
{
    // During a drag the zone stays fixed, so crossing into another margin does not switch edges.
    if (m_isResizing || m_sizeLocked) {
        return;
    }
    const int m = m_shadowWidth;
    int zone = ZoneNone;
    // Both limits are inclusive. With a margin of 10 and a width of 420, x from 0 to 10 is left
    // and 410 to 420 is right; left wins if the two overlap.
    if (p.x() >= 0 && p.x() <= m) {
        zone = ZoneLeft;
    } else if (p.x() >= width() - m && p.x() <= width()) {
        zone = ZoneRight;
    }
    if (p.y() >= 0 && p.y() <= m) {
        // Combining the bits yields the corners: left (1) with top (4) gives 5, which matches its
        // own case below.
        zone |= ZoneTop;
    } else if (p.y() >= height() - m && p.y() <= height()) {
        zone |= ZoneBottom;
    }
    m_resizeZone = zone;

    switch (zone) {
    case ZoneLeft:
    case ZoneRight:
        setCursor(Qt::SizeHorCursor);
        break;
    case ZoneTop:
    case ZoneBottom:
        setCursor(Qt::SizeVerCursor);
        break;
    case ZoneLeft | ZoneTop:
    case ZoneRight | ZoneBottom:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case ZoneRight | ZoneTop:
    case ZoneLeft | ZoneBottom:
        setCursor(Qt::SizeBDiagCursor);
        break;
    default:
        setCursor(Qt::ArrowCursor);
        break;
    }
}

// The window's new x for a drag of the left edge. Normally x follows the mouse by dx while the
// width shrinks by the same amount, so the right edge stays put. A width already below the minimum
// holds x still. With a minimum of 300, a width of 320 and a dx of 50, the new width would be 270,
// so x advances by 20 instead of 50.
int KaWindowBase::leftRuleX(int width, int newWidth, int dx) const
{
    const int x = m_pendingPos.x();
    const int minW = minimumWidth();
    if (width < minW) {
        return x;
    }
    if (newWidth < minW) {
        return x + (width - minW);
    }
    return x + dx;
}

// The same three cases as leftRuleX(), for the top edge and the height.
int KaWindowBase::topRuleY(int height, int newHeight, int dy) const
{
    const int y = m_pendingPos.y();
    const int minH = minimumHeight();
    if (height < minH) {
        return y;
    }
    if (newHeight < minH) {
        return y + (height - minH);
    }
    return y + dy;
}

void KaWindowBase::applyResizeStep(int dx, int dy)
{
    const int w = m_contentSize.width();
    const int h = m_contentSize.height();
    const double r = m_aspectRatio;
    const bool ratio = r > 0;
    // The dragged side is exact and the other is derived from it and truncated, so rounding does
    // not build up over the steps. At a ratio of 1.5, widening 300 by 30 gives 330 x 220.
    auto heightFor = [r](int width) { return static_cast<int>(width / r); };
    auto widthFor = [r](int height) { return static_cast<int>(height * r); };

    int nw = w;
    int nh = h;
    bool moveX = false;
    bool moveY = false;
    switch (m_resizeZone) {
    case ZoneLeft:
        // Moving right or down shrinks a window held by its left or top edge, hence the minus
        // sign; the right and bottom edges add the delta.
        nw = w - dx;
        nh = ratio ? heightFor(nw) : h;
        moveX = true;
        break;
    case ZoneRight:
        nw = w + dx;
        nh = ratio ? heightFor(nw) : h;
        break;
    case ZoneTop:
        nh = h - dy;
        nw = ratio ? widthFor(nh) : w;
        moveY = true;
        break;
    case ZoneBottom:
        nh = h + dy;
        nw = ratio ? widthFor(nh) : w;
        break;
    case ZoneLeft | ZoneTop:
        nw = w - dx;
        // With a ratio set, corner drags follow dx alone and ignore dy.
        nh = ratio ? heightFor(nw) : h - dy;
        moveX = moveY = !ratio;
        break;
    case ZoneRight | ZoneTop:
        nw = w + dx;
        nh = ratio ? heightFor(nw) : h - dy;
        moveY = !ratio;
        break;
    case ZoneLeft | ZoneBottom:
        nw = w - dx;
        nh = ratio ? heightFor(nw) : h + dy;
        moveX = !ratio;
        break;
    case ZoneRight | ZoneBottom:
        nw = w + dx;
        nh = ratio ? heightFor(nw) : h + dy;
        break;
    default:
        return;
    }

    // When this is off, the top-left corner stays in place and only the size changes.
    if (m_moveOnEdgeResize) {
        const int x = moveX ? leftRuleX(w, nw, dx) : m_pendingPos.x();
        const int y = moveY ? topRuleY(h, nh, dy) : m_pendingPos.y();
        m_pendingPos = QPoint(x, y);
    }
    // Not clamped: the content size may fall below the minimum, and updateWindowSize() then keeps
    // the window itself at the minimum.
    m_contentSize = QSize(nw, nh);
}
