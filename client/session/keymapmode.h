#pragma once

#include "widgets/screenorientation.h"

#include <QKeySequence>
#include <QObject>
#include <QPointer>

class HttpHelper;
class KaAuxiliaryKey;
class KeyboardMapEditor;
class KeyboardMapMgr;
class QBoxLayout;
class ShareConfigDlg;
class SingleController;
class MenuBar;
class StreamController;
class VideoView;

// The device window's side of key mapping: entering and leaving key-mapping mode, its title-bar
// toolbar, creating mapped keys over the view and wiring them, applying the scheme saved last with
// one click, the tutorial link and uploading a sharing code. It also guards against stuck input:
// whenever the window can no longer see the keyboard (deactivated, hidden, minimised, editing,
// standby, the stream reconnecting) every finger a mapped key holds is lifted.
//
// Owned by its SingleController (Qt child); owns the toolbar, the editor panel (placed in the
// window's video page) and the KeyboardMapMgr as Qt children of the window. GUI thread only.
class KeyMapMode : public QObject
{
    Q_OBJECT

public:
    // Content sizes of the window and sizes of the editor while the mode is on.
    static constexpr int kEditorWidth = 300;

    // `titleTools` is hidden while the mode is on; the editor is appended to `pageLayout`.
    KeyMapMode(SingleController* window, VideoView* view, QWidget* titleTools, QBoxLayout* pageLayout);

    bool isActive() const { return m_active; }
    KeyboardMapMgr* manager() const { return m_manager; }
    KeyboardMapEditor* editor() const { return m_editor; }
    QWidget* toolbar() const { return m_toolbar; }
    ShareConfigDlg* shareDialog() const;
    // The window turned; new keys and Save use it.
    void setOrientation(ScreenOrientation orientation);
    // The shortcut of toggleMapping().
    static QKeySequence toggleKeys();
    // Switches the mapped keys off or on (the function bar's switch and Ctrl+Alt+K).
    void toggleMapping();
    // Lifts every finger the mapped keys hold (see the class comment).
    void releaseHeldInput();
    // Lifts the held fingers whenever the window's stream starts reconnecting.
    void watchStream(StreamController* controller);
    // The function bar's mapping buttons and the editor's tools act on this mode.
    void connectBar(MenuBar* bar);

public slots:
    void onKeyboardMapBtnClicked();
    void onSaveAndCloseKeyboardEditor();
    void onExitKeyBoardEditBtnClicked();
    void onApplyKeyBindingBtnClicked();
    void onTutorialBtnClicked();
    void onUploadBtnClicked();
    void onShareConfig();
    void onCreateAuxiliaryClickKey();
    void onCreateAuxiliaryCrosshairKey();
    void onCreateAuxiliaryWalkingKey();

protected:
    // Watches the window for deactivation, hiding and minimising.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolbar();
    // The new key, or null when the manager's rules refuse one of that type now.
    KaAuxiliaryKey* createKey(int type);
    // Moves a new key's centre to `centre` (view pixels), keeping the key whole inside the view.
    void placeKey(KaAuxiliaryKey* key, const QPoint& centre);
    bool dropEvent(QEvent* event);
    void wireKey(KaAuxiliaryKey* key, int type);
    HttpHelper* api();
    void toast(const QString& text);

    SingleController* m_window = nullptr;
    QPointer<VideoView> m_view;
    QWidget* m_titleTools = nullptr;
    QWidget* m_toolbar = nullptr;
    KeyboardMapEditor* m_editor = nullptr;
    KeyboardMapMgr* m_manager = nullptr;
    QPointer<ShareConfigDlg> m_shareDialog;
    HttpHelper* m_apiClient = nullptr;
    ScreenOrientation m_orientation = Portrait;
    bool m_active = false;
};
