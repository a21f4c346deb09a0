#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class ElidedLabel;
class QLabel;
class QPushButton;

// The 40-pixel title bar that KaWindowBase puts at the top of its content area: icon, title, a custom
// area for derived windows, and the minimise, maximise, restore and close buttons. Dragging it moves the
// parent window; dragging it while the window is maximised restores the window first. It also holds the
// position and content size to restore after maximising. Child of the window; GUI thread only.
class KaTitleBarBase : public QWidget
{
    Q_OBJECT
public:
    enum ButtonType
    {
        NoButtons = 0,
        CloseOnly = 1,
        MinClose = 2,
        MinMaxClose = 3
    };

    explicit KaTitleBarBase(QWidget* parent = nullptr);
    ~KaTitleBarBase() override;

    // 0: none; 1: close; 2: minimise and close; 3: minimise, maximise and close (restore hidden).
    // Any other value is only stored.
    void setButtonType(int type);
    int buttonType() const { return m_buttonType; }
    // Title text with a pixel size, weight 75 when bold else 50, and the text colour.
    void setTitle(const QString& text, int pixelSize, bool bold, const QColor& color);
    QString title() const { return m_title; }
    // The icon label shows the picture at `path` stretched to `size`.
    void setTitleIcon(const QString& path, const QSize& size);
    void setTitleBarColor(const QColor& color);
    void setDraggable(bool draggable);
    // Appends `w` (reparented to the title bar) to the custom area and turns on its mouse tracking.
    void addCustomWidget(QWidget* w);
    // The widest the custom area can be without running under the icon or the shown buttons, when
    // the title gives way entirely (it is cut before anything else). Never negative.
    int customAreaRoom() const;
    void saveRestoreInfo(const QPoint& pos, const QSize& contentSize);
    // The rectangle at the saved position with the saved content size.
    QRect restoreInfo() const;

signals:
    void btnMinClicked();
    void btnMaxClicked();
    void btnRestoreClicked();
    void btnCloseClicked();
    // F11 on the title bar's window; emitted whatever the button type.
    void sigMaximizeShortcutActivated();

public slots:
    // Show restore, hide maximise, emit btnMaxClicked().
    void onBtnMaxClicked();
    // Show maximise, hide restore, emit btnRestoreClicked().
    void onBtnRestoreClicked();
    // Emits sigMaximizeShortcutActivated(); with button type 3 it then toggles maximise/restore.
    void onMaximizeShortcutActivated();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPushButton* createButton(const QString& name, const QString& icon, const QColor& hover, bool isClose);

    QHBoxLayout* m_customLayout = nullptr;
    QLabel* m_iconLabel = nullptr;
    ElidedLabel* m_titleLabel = nullptr;
    QPushButton* m_btnMin = nullptr;
    QPushButton* m_btnMax = nullptr;
    QPushButton* m_btnRestore = nullptr;
    QPushButton* m_btnClose = nullptr;
    QColor m_titleBarColor{68, 68, 68, 255};
    QString m_title;
    int m_buttonType = MinMaxClose;
    QPoint m_restorePos;
    QSize m_restoreContentSize;
    QPoint m_lastMousePos;
    bool m_dragging = false;
    bool m_draggable = true;
};
