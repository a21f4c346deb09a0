#pragma once

#include "session/streamingdata.h"
#include "widgets/kawindowbase.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class GroupFileSend;
class HttpHelper;
class MainController;
class QHBoxLayout;
class QLabel;
class QPushButton;
class SaveGroupDialog;
class SubControlPage;
class SubController;

// The group-control window: one master device large on the left, every other member as a tile on
// the right. It applies for all members in one request, then mirrors the master's touches and
// function buttons (wired from the master view to the tile page), keys and pasted text (Ctrl+V) to
// every tile. It saves the members as a named group, reboots them all, and reacts to the page's
// expiry notices.
//
// A parentless top-level window that deletes itself when closed; the bridge keeps a QPointer and
// unbinds serviceIds() when the close button was pressed. Owns the master view, the tile page, the
// overlays and its HttpHelper as Qt children. GUI thread.
class GroupController : public KaWindowBase
{
    Q_OBJECT

public:
    static constexpr int kSideBarWidth = 80;

    explicit GroupController(QWidget* parent = nullptr);

    // Asks the service for streaming access to every device in one request; the reply builds the
    // master (the smallest service id) and the tiles (the other ids in ascending order). A failed
    // request shows a toast and offers to try again.
    void applyDevices(const QMap<QString, StreamingData>& devices);
    // The window title.
    void setGroupName(const QString& name);
    QString groupName() const { return m_groupName; }
    QStringList serviceIds() const { return m_members; }
    bool contains(const QString& serviceId) const { return m_members.contains(serviceId); }
    // The device's own window was closed: the group resumes its stream of it.
    void reconnectDevice(const QString& serviceId);
    // The page's notices: a member expired, or will expire in `minutes` minutes.
    void onDeviceExpired(const QString& serviceId, const QString& deviceId);
    void showExpiryNotice(const QString& serviceId, const QString& deviceId, const QString& minutes);

    // The records of an apply reply's "data", in the order of `ids`: connection values from the
    // member's entry, descriptive fields from `devices`. A member missing from `data` keeps empty
    // connection values.
    static QList<StreamingData> recordsFromReply(const QStringList& ids,
                                                 const QMap<QString, StreamingData>& devices,
                                                 const QJsonObject& data);

    MainController* mainController() const { return m_master; }
    SubControlPage* subControlPage() const { return m_page; }
    SaveGroupDialog* saveGroupDialog() const { return m_saveDialog; }
    // Sends files dropped on the window to every member.
    GroupFileSend* fileSend() const { return m_fileSend; }
    // Sends `paths` to the master and every tile, as a drop on the window does.
    void sendFilesToMembers(const QStringList& paths);
    // The panel offering to repeat a failed apply request (hidden otherwise).
    QWidget* retryPanel() const { return m_retryPanel; }

signals:
    void openSingleController(QString serviceId, QString deviceName);
    void updateGroup();

public slots:
    void onSaveGroupBtnClicked();
    void onRestartAllController();
    void onSetAsMainController(SubController* controller);
    void onRemoveController(QString serviceId);
    void onSaveGroup(QString groupName);
    void onPasteText();
    void updateWindowSize() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // A language change sets the window's own texts again in the new language; losing activation
    // releases the keys held on the members.
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void retranslate();
    QWidget* buildSideBar();
    void buildRetryPanel();
    // A macro replayed on the master goes to every member as live input does.
    void mirrorMacros();
    void onApplyReply(const QMap<QString, StreamingData>& devices, const QJsonObject& data);
    void onApplyFailed(const QString& message);
    void postBatch(const QString& action, const QStringList& ids, const QString& okLine,
                   const QString& failLine);
    // Whether a key that reached this window is the members' input: false while one of the window's
    // overlays (save group, a question, the remove confirmation) is open, a popup is up, or the
    // keyboard is in a text field or the page-size box of the window.
    bool keysReachDevices() const;
    // Releases on every member each key whose press was mirrored and is still down.
    void releaseHeldKeys();
    // A question over the content area; true when confirmed.
    // `text` gives the question in the current language; it is asked again on a language change.
    bool ask(std::function<QString()> text);
    void showRetryText();

    QHBoxLayout* m_contentRow = nullptr;
    MainController* m_master = nullptr;
    SubControlPage* m_page = nullptr;
    SaveGroupDialog* m_saveDialog = nullptr;
    GroupFileSend* m_fileSend = nullptr;
    HttpHelper* m_http = nullptr;
    QStringList m_members;
    QString m_groupName;
    QMap<QString, StreamingData> m_devices;
    bool m_built = false;
    // Device key codes whose press was mirrored and not yet released: only these are released, so a
    // release whose press went to a dialog never reaches a device.
    QSet<int> m_heldKeys;
    QWidget* m_retryPanel = nullptr;
    QLabel* m_retryLabel = nullptr;
    // The service's reason for the last failed opening (empty: none given).
    QString m_applyFailure;
};
