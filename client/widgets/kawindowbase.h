#pragma once

#include <QColor>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

class KaTitleBarBase;
class QVBoxLayout;

// Centres `w` on the primary screen's available area (integer division), then raises and repaints it.
// A KaWindowBase with a placement key is placed with placeOnScreen() instead. GUI thread.
void moveToScreenCenter(QWidget* w);

// Frameless, translucent top-level window: a rounded content area of m_contentSize inside a transparent
// margin of m_shadowWidth pixels on every side. The margin is the edge-resize handle; the title bar
// (first item of mainLayout()) moves the window. Derived windows add their widgets to mainLayout(),
// set m_contentSize and call updateWindowSize() to apply it.
//
// Every move of the window re-applies m_contentSize, so a derived window that sizes itself through
// setFixedContentSize() should keep m_contentSize in step with it.
//
// All functions run on the GUI thread.
class KaWindowBase : public QWidget
{
    Q_OBJECT
public:
    // Edge zones under the mouse; corners are the sums of two edges.
    enum ResizeZone
    {
        ZoneNone = 0,
        ZoneLeft = 1,
        ZoneRight = 2,
        ZoneTop = 4,
        ZoneBottom = 8
    };

    explicit KaWindowBase(QWidget* parent = nullptr);
    ~KaWindowBase() override;

    // Sets the margin width and the main layout's contents margins on all four sides.
    void setShadowWidth(int width);
    int shadowWidth() const { return m_shadowWidth; }
    // When true (the default), dragging the left or top edge moves the window's position.
    void setMoveOnEdgeResize(bool move);
    void setBackgroundColor(const QColor& color);

    KaTitleBarBase* titleBar() const { return m_titleBar; }
    QVBoxLayout* mainLayout() const { return m_mainLayout; }
    QSize contentSize() const { return m_contentSize; }
    bool isMaximizedByTitleBar() const { return m_isMaximized; }
    bool isSizeLocked() const { return m_sizeLocked; }
    bool isResizing() const { return m_isResizing; }
    int resizeZone() const { return m_resizeZone; }
    double aspectRatio() const { return m_aspectRatio; }

    // The kind of window whose place this one takes and leaves (WindowPlacement's key: "group",
    // "device/<service id>"); empty (the default) remembers nothing.
    void setPlacementKey(const QString& key) { m_placementKey = key; }
    QString placementKey() const { return m_placementKey; }
    // The first time: where a window of its key was last hidden (its size too, unless the size is
    // locked or the stored one is of the other orientation), else centred on the primary screen.
    // Later: where it stands. Either way fitted to a screen that exists, never larger than it.
    void placeOnScreen();
    // The available area of the screen the window stands on (its centre's, else its own, else the
    // primary screen); invalid without screens.
    QRect availableArea() const;

signals:
    // Emitted by the title bar's close button just before the window closes.
    void sigCloseBtnClicked();

public slots:
    // Resizes the window to m_contentSize plus the margins, raised to the minimum size, and repaints
    // every descendant. An invalid m_contentSize (never set) leaves the size alone.
    virtual void updateWindowSize();
    // Locks edge resizing and resizes the window to `size` plus the margins; m_contentSize is kept.
    virtual void setFixedContentSize(const QSize& size);
    // Width / height kept while edge resizing; values <= 0 mean none.
    virtual void setAspectRatio(double ratio);
    // A locked window shows the arrow cursor over its margins and never starts an edge drag.
    virtual void setSizeLocked(bool locked);

    void onBtnMinClicked();
    // Places the content area exactly on the available area of the screen under pos().
    void onBtnMaxClicked();
    // Back to the position and content size the title bar saved when maximising.
    void onBtnRestoreClicked();
    void onBtnCloseClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    // Remembers the window's place under its placement key.
    void hideEvent(QHideEvent* event) override;

    // Sets m_resizeZone and the cursor for `pos` (widget coordinates); skipped while resizing or locked.
    void updateResizeZone(const QPoint& pos);

    KaTitleBarBase* m_titleBar = nullptr;
    QVBoxLayout* m_mainLayout = nullptr;
    QColor m_backgroundColor{245, 247, 250, 255};
    QSize m_contentSize;
    bool m_isMaximized = false;
    bool m_isResizing = false;
    bool m_sizeLocked = false;
    bool m_moveOnEdgeResize = true;
    int m_resizeZone = ZoneNone;
    int m_shadowWidth = 10;
    double m_aspectRatio = -1.0;
    QPoint m_lastMousePos;
    QPoint m_pendingPos;
    QString m_placementKey;
    bool m_placed = false;

private:
    // One edge-drag step by (dx, dy): new m_contentSize and m_pendingPos from the zone table.
    void applyResizeStep(int dx, int dy);
    int leftRuleX(int width, int newWidth, int dx) const;
    int topRuleY(int height, int newHeight, int dy) const;
};
