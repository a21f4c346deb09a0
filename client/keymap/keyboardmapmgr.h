#pragma once

#include "keymap/keytouchsource.h"
#include "widgets/screenorientation.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class HttpHelper;
class KaAuxiliaryKey;
struct ResponseData;

// The hub of key mapping in one device window: registers the mapped keys over the video view, holds
// the editing (recording) state, the unsaved-changes flag and the in-game display flags, talks to
// the service about schemes (list, create, update, copy, delete, share), enforces that one PC key
// drives one mapped key, collects the touch points of the pressed keys for the view and keeps the
// scheme saved last on this computer.
//
// Created by the device window with itself as parent. The keys are children of the video view; the
// manager deletes them in clearKeys() and on their delete buttons, and holds the walking and
// crosshair keys through weak references. Messages appear as toasts on the parent widget. GUI thread;
// reply callbacks arrive from the event loop.
class KeyboardMapMgr : public KeyTouchSource
{
    Q_OBJECT

public:
    static constexpr int kRefreshDelayMs = 500;

    explicit KeyboardMapMgr(QObject* parent = nullptr);

    // Registers a newly created key of an AuxiliaryKeyType; other types are not stored.
    void addAuxiliaryKey(int type, KaAuxiliaryKey* key);
    // Whether the window must not create a key of that type now: one unbound click key at a time,
    // one walking and one crosshair key, SchemeFormat::kMaxKeys keys in all.
    bool keyCreationBlocked(int type) const;
    KaAuxiliaryKey* crosshairKey() const;
    KaAuxiliaryKey* walkingKey() const;
    KaAuxiliaryKey* lastClickKey() const;
    // The live click keys in registration order.
    QList<KaAuxiliaryKey*> clickKeys() const;
    // Deletes every key at once.
    void clearKeys();
    void relayoutKeys();
    // Lifts every finger a key holds (one release each), stops the pad and ends mouse look.
    void releaseAllInput();
    // Whether any key holds a finger down.
    bool hasPressedKey() const;

    void appendTouches(QVector<int>& xs, QVector<int>& ys, const QSize& size) const override;
    // The duplicate-binding rule; shows "This Key Binding is Already in Use" when it refuses.
    bool isKeyInUse(const QString& name);

    QJsonArray schemeList() const { return m_schemes; }
    QJsonObject schemeAt(int index) const;
    QString appliedConfig() const { return m_appliedConfig; }
    // The scheme now in play when it did not come from Save here (applied with one click), so that
    // leaving the editor without saving brings it back.
    void setAppliedConfig(const QString& text) { m_appliedConfig = text; }
    QString currentMapId() const { return m_currentMapId; }
    // The id of the listed scheme whose keys are those of the applied scheme (the local value
    // carries no id); empty when none matches.
    QString appliedSchemeId() const;
    void setCurrentMapId(const QString& id) { m_currentMapId = id; }

    bool isRecording() const { return m_recording; }
    // Emits sigRecordingStatusChanged in every case.
    void setRecording(bool recording);
    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }
    bool isComboBoxUpdating() const { return m_comboBoxUpdating; }
    void setComboBoxUpdating(bool updating);
    bool showButtons() const { return m_showButtons; }
    bool showNotes() const { return m_showNotes; }

    // Whether the keys play: the user's switch is on and the device's screen is in the orientation
    // the scheme was laid out in (or the keys are being edited). Keys that do not play are hidden,
    // hold no finger and let every key through to the device.
    bool isMappingActive() const;
    bool isMappingEnabled() const { return m_mappingEnabled; }
    // The user's switch; emits mappingEnabledChanged when it changes.
    void setMappingEnabled(bool enabled);
    ScreenOrientation screenOrientation() const { return m_screen; }
    // The device's screen turned (the window's orientation).
    void setScreenOrientation(ScreenOrientation orientation);
    // The orientation the keys in play were laid out in; 0: none recorded, they play in both.
    int schemeOrientation() const { return m_schemeOrientation; }
    void setSchemeOrientation(int orientation);

    // The key-array text of every registered key: click keys in order, then walking, crosshair.
    QString keysToJson() const;
    // Completes a scheme map with "config", sends it as "update", and keeps its text as the applied
    // scheme in memory and in the local store (before the service answers, so nothing is lost when
    // the service is unreachable).
    void saveConfig(QVariantMap& map);
    void showToast(const QString& text);

public slots:
    void onKeyDeleteBtnClicked();
    void onRefreshMapConfig();
    void onCreateMapConfig();
    void onActionMapConfig(const QString& type, const QVariantMap& mapConfig);
    void onShareMapConfig();
    // The editor's list selection: the scheme at index becomes current, any other index clears.
    void onComboBoxItemChanged(int index);
    void onShowBtnCheckBoxStateChanged(int state);
    void onShowNoteCheckBoxStateChanged(int state);

signals:
    void sigComboBoxUpdate(bool isUpdate);
    void sigRefreshConfigSuccess();
    void sigUpdateComboBox();
    void mappingEnabledChanged(bool enabled);

private:
    HttpHelper* api();
    QString url(const QString& path) const;
    // Common reply handling: false (after logging and a toast) unless the code is 200.
    bool accept(const ResponseData& response, const QString& what);
    void fail(const QString& error, const QString& what);
    QList<KaAuxiliaryKey*> allKeys() const;
    // Shows or hides the keys by isMappingActive(), lifting their fingers when they stop.
    void updatePlay();

    bool m_recording = false;
    bool m_modified = false;
    bool m_comboBoxUpdating = false;
    bool m_showButtons = true;
    bool m_showNotes = true;
    bool m_mappingEnabled = true;
    bool m_playing = true;
    ScreenOrientation m_screen = Portrait;
    int m_schemeOrientation = 0;
    QPointer<HttpHelper> m_apiClient;
    QPointer<KaAuxiliaryKey> m_crosshair;
    QPointer<KaAuxiliaryKey> m_walking;
    QList<QPointer<KaAuxiliaryKey>> m_clickKeys; // weak: the view owns the keys
    QJsonArray m_schemes;
    QString m_appliedConfig;
    QString m_currentMapId;
};
