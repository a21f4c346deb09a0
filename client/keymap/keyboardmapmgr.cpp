/*
 * Keeps weak pointers to the mapped keys and turns them into touch points for the view, into
 * scheme text for saving and into yes-or-no answers for the code that creates or binds keys.
 * Changes to the recording flag, the user's switch, the screen orientation or the scheme
 * orientation go through updatePlay(), which lifts held fingers before the keys stop playing.
 * Scheme requests act on m_currentMapId, so a scheme has to be selected or created before it is
 * updated or shared. Replies arrive later through callbacks; a successful change asks for the list
 * again, and sigRefreshConfigSuccess announces the new list.
 */
#include "keymap/keyboardmapmgr.h"

#include "keymap/auxiliarykeytype.h"
#include "keymap/gamepadplay.h"
#include "keymap/kaauxiliarycrosshair.h"
#include "keymap/kaauxiliarykey.h"
#include "keymap/keymaplogging.h"
#include "keymap/localschemestore.h"
#include "keymap/schemeformat.h"
#include "net/httphelper.h"
#include "platform/gamepadsource.h"
#include "widgets/katoast.h"

#include <QJsonDocument>
#include <QTimer>

namespace {

constexpr int kToastSeconds = 3;

// Gives indented UTF-8 JSON. An empty object still yields a valid body of two braces, which is
// what the create request sends.
QString bodyText(const QJsonObject& body)
{
    return QString::fromUtf8(QJsonDocument(body).toJson());
}

} // namespace

KeyboardMapMgr::KeyboardMapMgr(QObject* parent) : KeyTouchSource(parent)
{
    new GamepadPlay(this, GamepadSource::shared());
}

// A click key joins the list, while a crosshair or walking key replaces the weak pointer held
// before without deleting the old key. The connections are made for a key of any type, stored or
// not.
void KeyboardMapMgr::addAuxiliaryKey(int type, KaAuxiliaryKey* key)
{
    if (key == nullptr) {
        return;
    }
    if (type == Click) {
        m_clickKeys.append(key);
    } else if (type == Crosshair) {
        m_crosshair = key;
    } else if (type == Walking) {
        m_walking = key;
    }
    connect(key, &KaAuxiliaryKey::sigDeleteBtnCicked, this, &KeyboardMapMgr::onKeyDeleteBtnClicked);
    connect(this, &KeyboardMapMgr::sigRecordingStatusChanged, key, &KaAuxiliaryKey::onRecordingStatusChanged);
    connect(this, &KeyboardMapMgr::sigComboBoxUpdate, key, &KaAuxiliaryKey::onComboBoxUpdate);
    // A key created while mapping is inactive must start in that state, because updatePlay() next
    // reaches it only at a later change.
    key->setPlaying(isMappingActive());
}

bool KeyboardMapMgr::keyCreationBlocked(int type) const
{
    // Only live keys count, each null test adding 0 or 1: four click keys and a walking key
    // without a crosshair make 5.
    if (clickKeys().size() + int(!m_walking.isNull()) + int(!m_crosshair.isNull()) >=
        SchemeFormat::kMaxKeys) {
        return true;
    }
    switch (type) {
    case Click: {
        const KaAuxiliaryKey* last = lastClickKey();
        return last != nullptr && !last->hasKey();
    }
    case Walking:
        return !m_walking.isNull();
    case Crosshair:
        return !m_crosshair.isNull();
    default:
        return false;
    }
}

KaAuxiliaryKey* KeyboardMapMgr::crosshairKey() const
{
    return m_crosshair;
}

KaAuxiliaryKey* KeyboardMapMgr::walkingKey() const
{
    return m_walking;
}

KaAuxiliaryKey* KeyboardMapMgr::lastClickKey() const
{
    // The last entry may be a weak pointer whose key is already destroyed, so the result can be
    // null even when the list has entries.
    return m_clickKeys.isEmpty() ? nullptr : m_clickKeys.last().data();
}

QList<KaAuxiliaryKey*> KeyboardMapMgr::clickKeys() const
{
    QList<KaAuxiliaryKey*> keys;
    for (const QPointer<KaAuxiliaryKey>& key : m_clickKeys) {
        if (key) {
            keys.append(key);
        }
    }
    return keys;
}

// Returns a fresh list of live keys, so callers can loop over it without null checks and without
// touching m_clickKeys.
QList<KaAuxiliaryKey*> KeyboardMapMgr::allKeys() const
{
    QList<KaAuxiliaryKey*> keys = clickKeys();
    if (m_crosshair) {
        keys.append(m_crosshair);
    }
    if (m_walking) {
        keys.append(m_walking);
    }
    return keys;
}

void KeyboardMapMgr::clearKeys()
{
    // Lifting first keeps the device from holding fingers of keys that no longer exist.
    releaseAllInput();
    // The live pointers are copied out first because the member list is emptied before the keys
    // are destroyed. The two weak pointers below become null by themselves when their keys die,
    // and deleting null does nothing.
    const QList<KaAuxiliaryKey*> clicks = clickKeys();
    m_clickKeys.clear();
    qDeleteAll(clicks);
    delete m_walking.data();
    delete m_crosshair.data();
}

void KeyboardMapMgr::relayoutKeys()
{
    for (KaAuxiliaryKey* key : allKeys()) {
        key->relayout();
    }
}

void KeyboardMapMgr::releaseAllInput()
{
    for (KaAuxiliaryKey* key : allKeys()) {
        key->releaseInput();
    }
}

bool KeyboardMapMgr::hasPressedKey() const
{
    for (KaAuxiliaryKey* key : allKeys()) {
        if (key->isPressed()) {
            return true;
        }
    }
    return false;
}

void KeyboardMapMgr::appendTouches(QVector<int>& xs, QVector<int>& ys, const QSize& size) const
{
    for (KaAuxiliaryKey* key : allKeys()) {
        const QPointF p = key->touchPoint(size);
        // The point (-1, -1) marks a key that contributes no touch. Skipping it before either
        // append keeps xs and ys the same length, so equal indexes describe one finger.
        if (p == QPointF(-1, -1)) {
            continue;
        }
        xs.append(int(p.x()));
        ys.append(int(p.y()));
    }
}

// W, A, S and D are refused even when no walking key exists. The comparison is case-sensitive and
// covers all registered click keys, so a key asking for the name it already has is refused too.
bool KeyboardMapMgr::isKeyInUse(const QString& name)
{
    bool inUse = (m_crosshair && m_crosshair->keyText() == name) || name == QLatin1String("W") ||
                 name == QLatin1String("A") || name == QLatin1String("S") || name == QLatin1String("D");
    for (const KaAuxiliaryKey* key : clickKeys()) {
        inUse = inUse || key->keyText() == name;
    }
    if (inUse) {
        showToast(tr("This Key Binding is Already in Use"));
    }
    return inUse;
}

QJsonObject KeyboardMapMgr::schemeAt(int index) const
{
    if (index < 0 || index >= m_schemes.size()) {
        return QJsonObject();
    }
    return m_schemes.at(index).toObject();
}

// The applied text holds its key array as plain text, while listed schemes hold theirs encoded, so
// both are parsed and compared as JSON arrays. Spacing and member order inside an object do not
// matter, but the order of the keys does. Bounds are checked before each parse, an empty key array
// matches nothing, and the first of several equal schemes wins.
QString KeyboardMapMgr::appliedSchemeId() const
{
    const QJsonObject applied = QJsonDocument::fromJson(m_appliedConfig.toUtf8()).object();
    const QByteArray appliedText = applied.value(QStringLiteral("config")).toString().toUtf8();
    if (!SchemeFormat::withinBounds(appliedText)) {
        return QString();
    }
    const QJsonArray keys = QJsonDocument::fromJson(appliedText).array();
    if (keys.isEmpty()) {
        return QString();
    }
    for (const QJsonValue& value : m_schemes) {
        const QJsonObject scheme = value.toObject();
        QByteArray text;
        if (SchemeFormat::decodeConfig(scheme.value(QStringLiteral("config")).toString(), &text) &&
            SchemeFormat::withinBounds(text) && QJsonDocument::fromJson(text).array() == keys) {
            return scheme.value(QStringLiteral("map_id")).toString();
        }
    }
    return QString();
}

void KeyboardMapMgr::setRecording(bool recording)
{
    m_recording = recording;
    emit sigRecordingStatusChanged(recording);
    updatePlay();
}

bool KeyboardMapMgr::isMappingActive() const
{
    // Recording overrides both other conditions, so keys can be edited with the switch off or the
    // screen turned. Otherwise a scheme orientation of 0 fits either screen, and any other value
    // must equal m_screen.
    return m_recording || (m_mappingEnabled && (m_schemeOrientation == 0 || m_schemeOrientation == m_screen));
}

void KeyboardMapMgr::setMappingEnabled(bool enabled)
{
    if (enabled == m_mappingEnabled) {
        return;
    }
    m_mappingEnabled = enabled;
    // The keys are brought up to date before the signal, so a listener that asks about them finds
    // the new state already applied.
    updatePlay();
    emit mappingEnabledChanged(enabled);
}

void KeyboardMapMgr::setScreenOrientation(ScreenOrientation orientation)
{
    m_screen = orientation;
    updatePlay();
}

void KeyboardMapMgr::setSchemeOrientation(int orientation)
{
    m_schemeOrientation = orientation;
    updatePlay();
}

// m_playing still holds the previous state here, so fingers are lifted only on the change from
// active to inactive, and before the keys are told to stop. setPlaying() is repeated on each call,
// even when nothing changed.
void KeyboardMapMgr::updatePlay()
{
    const bool active = isMappingActive();
    if (!active && m_playing) {
        releaseAllInput();
    }
    m_playing = active;
    for (KaAuxiliaryKey* key : allKeys()) {
        key->setPlaying(active);
    }
}

// The flag is set before the signal so that slots reading it see the new value. Each call with
// true needs a later call with false, or onComboBoxItemChanged() goes on ignoring selections.
void KeyboardMapMgr::setComboBoxUpdating(bool updating)
{
    m_comboBoxUpdating = updating;
    emit sigComboBoxUpdate(updating);
}

QString KeyboardMapMgr::keysToJson() const
{
    QVector<SchemeFormat::Key> keys;
    const auto describe = [&keys](const KaAuxiliaryKey* widget) {
        SchemeFormat::Key key;
        key.type = widget->keyType();
        key.key = widget->keyText();
        const QPoint place = widget->designPosition();
        // Positions are clamped at zero, so a key dragged past the left edge to x = -12 is written
        // as 0.
        key.x = qMax(0, place.x());
        key.y = qMax(0, place.y());
        key.remark = widget->note();
        if (const auto* crosshair = qobject_cast<const KaAuxiliaryCrosshair*>(widget)) {
            key.mouseDpi = crosshair->mouseDpi();
        }
        keys.append(key);
    };
    // Walking is written before crosshair, unlike in allKeys(). The order ends up in the saved
    // array, and appliedSchemeId() depends on it when comparing schemes.
    for (const KaAuxiliaryKey* key : clickKeys()) {
        describe(key);
    }
    if (m_walking) {
        describe(m_walking);
    }
    if (m_crosshair) {
        describe(m_crosshair);
    }
    return SchemeFormat::toText(keys, m_screen);
}

void KeyboardMapMgr::saveConfig(QVariantMap& map)
{
    const QString config = keysToJson();
    // The check comes before any change: a refused scheme leaves the map, the applied text and the
    // scheme orientation as they were, and nothing is sent.
    if (!SchemeFormat::withinBounds(config.toUtf8())) {
        qCWarning(lcKeymap) << "scheme of" << config.size()
                            << "characters not saved: beyond the bounds of a scheme";
        showToast(SchemeFormat::tooLargeMessage());
        return;
    }
    // The entry goes into the caller's map. Its presence also tells onActionMapConfig() that this
    // update is a save, and localText() below reads the same map.
    map.insert(QStringLiteral("config"), config);
    // The keys were laid out on the present screen, so that becomes their orientation and they
    // keep playing on it once recording ends.
    setSchemeOrientation(m_screen);
    onActionMapConfig(QStringLiteral("update"), map);
    m_appliedConfig = SchemeFormat::localText(map);
    if (!LocalSchemeStore::write(m_appliedConfig)) {
        qCWarning(lcKeymap) << "the scheme could not be written to" << LocalSchemeStore::filePath();
        showToast(tr("The scheme could not be saved on this computer"));
    }
}

void KeyboardMapMgr::showToast(const QString& text)
{
    (new KaToast(qobject_cast<QWidget*>(parent())))->showMessage(text, kToastSeconds);
}

// Works only as a slot, since the key is found through sender(). Input is released first, so the
// device is not left with a finger down for a key about to vanish.
void KeyboardMapMgr::onKeyDeleteBtnClicked()
{
    auto* key = qobject_cast<KaAuxiliaryKey*>(sender());
    if (key == nullptr) {
        return;
    }
    key->releaseInput();
    if (key->keyType() == Click) {
        const int before = m_clickKeys.size();
        m_clickKeys.removeAll(QPointer<KaAuxiliaryKey>(key));
        // A second signal from the same click key finds it already unregistered and does nothing.
        // Deletion is deferred because the key is still in the middle of emitting its signal.
        if (m_clickKeys.size() != before) {
            key->deleteLater();
        }
    } else if (key->keyType() == Walking || key->keyType() == Crosshair) {
        // The weak pointer stays set until the event loop deletes the key, so keyCreationBlocked()
        // still refuses a replacement until then.
        key->deleteLater();
    }
}

HttpHelper* KeyboardMapMgr::api()
{
    if (!m_apiClient) {
        m_apiClient = new HttpHelper(this);
    }
    return m_apiClient;
}

QString KeyboardMapMgr::url(const QString& path) const
{
    return HttpHelper::baseUrl() + path;
}

bool KeyboardMapMgr::accept(const ResponseData& response, const QString& what)
{
    if (response.code == 200) {
        return true;
    }
    qCDebug(lcKeymap).noquote() << schemeRequestErrorLine(what, response.msg);
    showToast(response.msg);
    return false;
}

void KeyboardMapMgr::fail(const QString& error, const QString& what)
{
    qCDebug(lcKeymap).noquote() << schemeRequestFailureLine(what, error);
    showToast(error);
}

void KeyboardMapMgr::onRefreshMapConfig()
{
    api()->get(
        url(QStringLiteral("/apiv1/keyboard_map/mapConfigList")),
        [this](const ResponseData& response) {
            if (!accept(response, QStringLiteral("refresh"))) {
                return;
            }
            // Data that is not an array empties the list, whereas a refused or failed request
            // leaves the old list in place.
            m_schemes = response.data.isArray() ? response.data.toArray() : QJsonArray();
            relayoutKeys();
            emit sigRefreshConfigSuccess();
        },
        [this](const QString& error) { fail(error, QStringLiteral("refresh")); });
}

void KeyboardMapMgr::onCreateMapConfig()
{
    api()->post(
        url(QStringLiteral("/apiv1/keyboard_map/createMapConfig")), bodyText(QJsonObject()),
        [this](const ResponseData& response) {
            if (!accept(response, QStringLiteral("create"))) {
                return;
            }
            // The new scheme becomes current before the list is requested, so its id is already
            // set when sigRefreshConfigSuccess is emitted.
            m_currentMapId = response.data.toObject().value(QStringLiteral("map_id")).toString();
            onRefreshMapConfig();
            showToast(tr("Operated successfully"));
        },
        [this](const QString& error) { fail(error, QStringLiteral("create")); });
}

void KeyboardMapMgr::onActionMapConfig(const QString& type, const QVariantMap& mapConfig)
{
    QJsonObject body{{QStringLiteral("map_id"), m_currentMapId}, {QStringLiteral("action_type"), type}};
    // Entries of the map are inserted last and replace equal names, so a "map_id" or "action_type"
    // in it would override the values set above.
    for (auto it = mapConfig.constBegin(); it != mapConfig.constEnd(); ++it) {
        body.insert(it.key(), QJsonValue::fromVariant(it.value()));
    }
    // A scheme saved while the service refuses or cannot be reached is still on this computer;
    // the user is told so rather than left believing it is gone.
    const bool saving = type == QLatin1String("update") && mapConfig.contains(QStringLiteral("config"));
    api()->post(
        url(QStringLiteral("/apiv1/keyboard_map/actionMapConfig")), bodyText(body),
        [this, type, saving](const ResponseData& response) {
            if (response.code != 200 && saving) {
                qCDebug(lcKeymap).noquote() << schemeRequestErrorLine(type, response.msg);
                showToast(tr("The scheme was kept on this computer but not saved on the service: %1")
                              .arg(response.msg));
                return;
            }
            if (!accept(response, type)) {
                return;
            }
            // The list is requested 500 ms after the reply. With the manager as the timer's
            // context, nothing runs if it is destroyed in the meantime.
            QTimer::singleShot(kRefreshDelayMs, this, &KeyboardMapMgr::onRefreshMapConfig);
            showToast(tr("Operated successfully"));
        },
        [this, type, saving](const QString& error) {
            if (saving) {
                qCDebug(lcKeymap).noquote() << schemeRequestFailureLine(type, error);
                showToast(
                    tr("The scheme was kept on this computer but not saved on the service: %1").arg(error));
                return;
            }
            fail(error, type);
        });
}

void KeyboardMapMgr::onShareMapConfig()
{
    api()->post(
        url(QStringLiteral("/apiv1/keyboard_map/shareMapConfig")),
        bodyText(QJsonObject{{QStringLiteral("map_id"), m_currentMapId}}),
        [this](const ResponseData& response) {
            if (!accept(response, QStringLiteral("shared"))) {
                return;
            }
            onRefreshMapConfig();
            showToast(tr("Operated successfully"));
        },
        [this](const QString& error) { fail(error, QStringLiteral("shared")); });
}

// Selecting a scheme here only changes the current id; the keys stay untouched. With three
// schemes, indexes 0 to 2 select, while 3 or -1 deletes the keys and clears the id. During a list
// update the id and keys are kept, but the modified flag is reset even then.
void KeyboardMapMgr::onComboBoxItemChanged(int index)
{
    m_modified = false;
    if (m_comboBoxUpdating) {
        return;
    }
    if (!m_schemes.isEmpty() && index >= 0 && index < m_schemes.size()) {
        m_currentMapId = m_schemes.at(index).toObject().value(QStringLiteral("map_id")).toString();
        return;
    }
    clearKeys();
    m_currentMapId.clear();
}

void KeyboardMapMgr::onShowBtnCheckBoxStateChanged(int state)
{
    // The state is a Qt check state, in which 0 is unchecked; a partial check counts as on.
    m_showButtons = state != 0;
}

void KeyboardMapMgr::onShowNoteCheckBoxStateChanged(int state)
{
    m_showNotes = state != 0;
}
