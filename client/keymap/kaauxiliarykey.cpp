/*
 * Implements the part shared by all mapped keys: the widget, its caption, its note and its place,
 * while the rules of play stay in the KeyPlay object. In play, key events enter through
 * eventFilter and go to that object, whose actions are forwarded as this widget's signal. While
 * recording, the mouse and keyboard handlers edit the key instead. The place is held as a centre
 * in portrait fractions: recordPosition derives it from pixels, relayout turns it back into
 * pixels, and syncPlay passes it to the play.
 */
#include "keymap/kaauxiliarykey.h"

#include "keymap/auxiliarykeytype.h"
#include "keymap/kaauxiliarykeyeditor.h"
#include "keymap/keyboardmapmgr.h"
#include "keymap/keyplay.h"
#include "keymap/schemeformat.h"
#include "widgets/eventapi.h"
#include "widgets/languagefollower.h"

#include <QFontMetrics>
#include <QHash>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace {

constexpr int kChromeButton = 16;
constexpr int kNoteWidth = 85;

const char* const kChromeStyle = "background-color: #7F000000; border-radius: 4px;";

QPushButton* makeChromeButton(QWidget* parent, const QString& icon)
{
    auto* button = new QPushButton(parent);
    button->setFixedSize(kChromeButton, kChromeButton);
    button->setIconSize(QSize(14, 14));
    button->setIcon(KaAuxiliaryKey::sharedIcon(icon));
    // Keeps a click on the button from taking the keyboard focus away from the key being edited.
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QLatin1String(kChromeStyle));
    return button;
}

// Shorter forms of the key names that do not fit a small key.
QString shortName(const QString& name)
{
    static const QHash<QString, QString> forms{
        {QStringLiteral("Space"), QStringLiteral("Spc")},
        {QStringLiteral("Shift"), QStringLiteral("Shft")},
        {QStringLiteral("Return"), QStringLiteral("Ent")},
        {QStringLiteral("Enter"), QStringLiteral("Ent")},
        {QStringLiteral("Backspace"), QStringLiteral("Bksp")},
        {QStringLiteral("CapsLock"), QStringLiteral("Caps")},
        {QStringLiteral("PgDown"), QStringLiteral("PgDn")},
        {QStringLiteral("Delete"), QStringLiteral("Del")},
        {QStringLiteral("Insert"), QStringLiteral("Ins")},
        {QStringLiteral("ScrollLock"), QStringLiteral("ScLk")},
        {QStringLiteral("NumLock"), QStringLiteral("Num")},
        {QStringLiteral("Print"), QStringLiteral("Prt")},
        {QStringLiteral("Pause"), QStringLiteral("Pau")},
        {QStringLiteral("Right"), QStringLiteral("Rt")},
        {QStringLiteral("Left"), QStringLiteral("Lt")},
        {QStringLiteral("Down"), QStringLiteral("Dn")},
        {QStringLiteral("Home"), QStringLiteral("Hm")},
        {QStringLiteral("Menu"), QStringLiteral("Mnu")},
    };
    // A controller's control goes on two lines: "Pad" over the control's own name.
    if (name.startsWith(QLatin1String("Pad "))) {
        // "Pad LT" becomes "Pad" and "LT" on separate lines, since mid(4) drops the prefix and its
        // space.
        return QStringLiteral("Pad\n") + name.mid(4);
    }
    return forms.value(name, name);
}

// The largest type size from `largest` down to the smallest that shows every line of `text`
// within `room` in `font`; 0 when none does.
int fittingPixelSize(const QString& text, QFont font, const QSize& room, int largest)
{
    // Changes the size of the function's own copy of the font, so the caller's font stays as it
    // was.
    const auto fits = [&](int size) {
        font.setPixelSize(size);
        // No word wrap is asked for, so only line breaks in the text make new lines, and a text
        // that is too wide returns a rectangle wider than the room.
        const QRect needed =
            QFontMetrics(font).boundingRect(QRect(QPoint(0, 0), room), Qt::AlignCenter, text);
        return needed.width() <= room.width() && needed.height() <= room.height();
    };
    // Most names fit at once.
    if (fits(largest)) {
        return largest;
    }
    int low = KaAuxiliaryKey::kMinLabelPixels;
    if (!fits(low)) {
        return 0;
    }
    // A text that fits in one size fits in every smaller one.
    int high = largest;
    // Throughout the search low is a size that fits and nothing above high does. The middle is
    // rounded up so that each pass makes progress: with low 12 and high 13 it tries 13, whereas
    // rounding down would try 12 for ever. From 8 to 16 the first size tried is 12.
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (fits(middle)) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

} // namespace

QIcon KaAuxiliaryKey::sharedIcon(const QString& path)
{
    static QHash<QString, QIcon> icons;
    auto it = icons.find(path);
    if (it == icons.end()) {
        it = icons.insert(path, QIcon(path));
    }
    return *it;
}

KaAuxiliaryKey::KaAuxiliaryKey(QWidget* parent, KeyboardMapMgr* manager, int type, KeyPlay* play)
    : QWidget(parent), m_play(play != nullptr ? play : new KeyPlay), m_type(type), m_manager(manager)
{
    // The play arrives without a parent, so this is where the key takes ownership of it.
    m_play->setParent(this);
    connect(m_play, &KeyPlay::action, this, &KaAuxiliaryKey::sigAuxiliaryKeyAction);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_MouseTracking);
    setFocusPolicy(Qt::ClickFocus);
    resize(kMinKeySize + 10, kMinKeySize + 10); // until the window gives the editor's key size

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignCenter);
    m_keyLabel = new QLabel(this);
    // Key texts and notes come from schemes, shared ones included: never read as rich text.
    m_keyLabel->setTextFormat(Qt::PlainText);
    m_keyLabel->setAlignment(Qt::AlignCenter);
    m_keyLabel->setStyleSheet(labelStyle(100, 11));
    layout->addWidget(m_keyLabel);

    m_deleteButton = makeChromeButton(this, QStringLiteral(":/icon/svg/auxiliary_delete"));
    connect(m_deleteButton, &QPushButton::clicked, this, &KaAuxiliaryKey::sigDeleteBtnCicked);
    m_editButton = makeChromeButton(this, QStringLiteral(":/icon/svg/auxiliary_edit"));
    connect(m_editButton, &QPushButton::clicked, this, &KaAuxiliaryKey::onNoteBtnClicked);
    // The tips also name the two icons for assistive technology (AccessibleNames).
    LanguageFollower::follow(this, [this] {
        m_deleteButton->setToolTip(tr("Delete the key"));
        m_editButton->setToolTip(tr("Add a note"));
    });
    m_deleteButton->move(width() - kChromeButton, 0);
    m_editButton->move(width() - kChromeButton, height() - kChromeButton);

    // The bubble is a child of the key's parent because it sits below the key, where a child of
    // the key would be clipped. It lets mouse events through to whatever lies under it.
    m_noteWidget = new QWidget(parent);
    m_noteWidget->setAttribute(Qt::WA_TranslucentBackground);
    m_noteWidget->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* noteLayout = new QVBoxLayout(m_noteWidget);
    noteLayout->setContentsMargins(0, 0, 0, 0);
    noteLayout->setSpacing(0);
    m_noteLabel = new QLabel(m_noteWidget);
    m_noteLabel->setTextFormat(Qt::PlainText);
    m_noteLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_noteLabel->setFixedWidth(kNoteWidth);
    m_noteLabel->setWordWrap(true);
    m_noteLabel->setAlignment(Qt::AlignCenter);
    m_noteLabel->setStyleSheet(QStringLiteral(
        "background-color: white; border: 1px solid #606266; border-radius: 4px; color: #606266;"));
    noteLayout->addWidget(m_noteLabel);
    m_noteWidget->resize(kNoteWidth, 20);

    m_keyEditor = new KaAuxiliaryKeyEditor(this);
    m_keyEditor->hide();

    applyNoteRule();
    const bool editing = isRecording();
    m_deleteButton->setVisible(m_manager != nullptr && editing);
    m_editButton->setVisible(m_manager != nullptr && editing);
    // Also gives the play its first binding, centre and orientation, provided the parent already
    // has a size.
    recordPosition(pos());
}

KaAuxiliaryKey::~KaAuxiliaryKey()
{
    if (m_noteWidget) {
        m_noteWidget->deleteLater();
    }
}

QString KaAuxiliaryKey::keyName(int qtKey)
{
    // Portable text is not translated, so a stored name matches the same key under any interface
    // language.
    return QKeySequence(qtKey).toString(QKeySequence::PortableText);
}

bool KaAuxiliaryKey::eventFilter(QObject* watched, QEvent* event)
{
    // An event is consumed only if the play takes it. Otherwise it goes on, so the filters of
    // other keys on the same window can try it.
    if (!isRecording() && m_playing &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (m_play->keyEvent(keyName(keyEvent->key()), event->type() == QEvent::KeyPress,
                             keyEvent->isAutoRepeat())) {
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QPointF KaAuxiliaryKey::touchPoint(const QSize& size) const
{
    return m_play->touchPoint(size);
}

bool KaAuxiliaryKey::isPressed() const
{
    return m_play->isPressed();
}

void KaAuxiliaryKey::syncPlay()
{
    m_play->setBinding(keyText());
    // The centre is handed over in portrait fractions in either orientation, which is why the
    // orientation goes with it.
    m_play->setCentre(m_relX, m_relY);
    m_play->setOrientation(m_orientation);
}

bool KaAuxiliaryKey::hasKey() const
{
    return !m_keyName.isEmpty();
}

bool KaAuxiliaryKey::isRecording() const
{
    return m_manager != nullptr && m_manager->isRecording();
}

int KaAuxiliaryKey::visibleAlpha(int alpha) const
{
    int v = alpha;
    // In play, a key that is not applied follows the manager's show-buttons setting, while an
    // applied one keeps its opacity whatever that setting is.
    if (!isRecording() && !m_applied && m_manager != nullptr && !m_manager->showButtons()) {
        v = 0;
    }
    // The crosshair stays hidden in play even when it is applied or buttons are shown.
    if (!isRecording() && m_type == Crosshair) {
        v = 0;
    }
    return v;
}

void KaAuxiliaryKey::setAlpha(int alpha)
{
    m_alpha = alpha;
    update();
    showKeyName();
}

void KaAuxiliaryKey::showKeyName()
{
    // The plate's padding (2 px a side) and a pixel of air.
    const QSize room(width() - 6, height() - 10);
    // Fitted again only for a new name or size: a scheme's keys are shown many times over while
    // it is applied.
    if (m_caption.name != m_keyName || m_caption.room != room || m_caption.pixelSize == 0) {
        // About a third of the key's width, held between 11 and 16: a 30 px key starts at 11, a 40
        // px key at 14 and a 60 px key at 16.
        const int largest = qBound(11, int(width() * 0.35), 16);
        QFont font = m_keyLabel->font();
        // The style sheet draws the caption in bold, so it has to be measured in bold too.
        font.setBold(true);
        QString shown = m_keyName;
        int size = fittingPixelSize(shown, font, room, largest);
        if (size == 0) {
            shown = shortName(m_keyName);
            size = fittingPixelSize(shown, font, room, largest);
        }
        // Not even the short form fits at the smallest size, so it is cut with an ellipsis.
        if (size == 0) {
            size = kMinLabelPixels;
            font.setPixelSize(size);
            shown = QFontMetrics(font).elidedText(shown, Qt::ElideRight, room.width());
        }
        // Stores the full name rather than the text shown, because the next call compares against
        // m_keyName.
        m_caption = {m_keyName, room, shown, size};
    }
    if (m_keyLabel->text() != m_caption.text) {
        m_keyLabel->setText(m_caption.text);
    }
    // A new style sheet polishes the label again; most calls keep the one it has.
    const QString style = labelStyle(visibleAlpha(m_alpha), m_caption.pixelSize);
    // Both opacity and type size are part of the style string, so a change in either one is
    // noticed here.
    if (m_keyLabel->styleSheet() != style) {
        m_keyLabel->setStyleSheet(style);
    }
    if (accessibleName() != m_keyName) {
        setAccessibleName(m_keyName);
    }
}

QString KaAuxiliaryKey::labelStyle(int alpha, int pixelSize)
{
    // The text is made transparent instead of the label being hidden, so the label keeps its place
    // in the layout.
    if (alpha <= 0) {
        return QStringLiteral("background-color: transparent; color: transparent;");
    }
    // White bold text on its own dark plate: readable over any picture and any face opacity.
    return QStringLiteral("background-color: rgba(20, 20, 32, %1); color: white; border-radius: 4px;"
                          " font-weight: bold; font-size: %2px; padding: 0px 2px;")
        .arg(qMax(0.7, alpha / 100.0))
        .arg(pixelSize);
}

void KaAuxiliaryKey::setKeySize(int size)
{
    // The size comes first: setAlpha fits the caption to the new width, and relayout centres the
    // key using the new width and height.
    setFixedSize(size + 10, size + 10);
    setAlpha(m_alpha);
    relayout();
}

QString KaAuxiliaryKey::keyText() const
{
    return m_keyName;
}

void KaAuxiliaryKey::setKeyText(const QString& text)
{
    // A walking key ignores the text given here and keeps its name.
    if (m_type != Walking) {
        m_keyName = text;
        showKeyName();
        syncPlay();
    }
}

// The corner is turned into a centre with the key's current size and read in its current
// orientation, so both must be set before this call.
void KaAuxiliaryKey::setDesignPosition(int x, int y)
{
    const double w = width();
    const double h = height();
    const double shortSide = SchemeFormat::kDesignShort;
    const double longSide = SchemeFormat::kDesignLong;
    if (m_orientation == Portrait) {
        m_relX = (x + 0.5 * w) / shortSide;
        m_relY = (y + 0.5 * h) / longSide;
    } else {
        // In landscape the portrait x axis runs from the bottom up, hence the 1.0 minus. A centre
        // a quarter of the way down the landscape frame has m_relX 0.75.
        m_relX = 1.0 - (y + 0.5 * h) / shortSide;
        m_relY = (x + 0.5 * w) / longSide;
    }
    syncPlay();
    relayout();
}

QPoint KaAuxiliaryKey::designPosition() const
{
    // Inverse of setDesignPosition, apart from rounding to whole pixels. It does not depend on the
    // parent's current size.
    const QSize frame = SchemeFormat::designFrame(ScreenOrientation(m_orientation));
    const int w = width();
    const int h = height();
    if (m_orientation == Portrait) {
        return QPoint(int(frame.width() * m_relX - w / 2), int(frame.height() * m_relY - h / 2));
    }
    return QPoint(int(frame.width() * m_relY - w / 2), int(frame.height() * (1.0 - m_relX) - h / 2));
}

void KaAuxiliaryKey::recordPosition(const QPoint& topLeft)
{
    const QWidget* parent = parentWidget();
    // A parent without a size would mean dividing by zero, so the previous centre is kept.
    if (parent == nullptr || parent->width() <= 0 || parent->height() <= 0) {
        return;
    }
    const double W = parent->width();
    const double H = parent->height();
    const double cx = topLeft.x() + 0.5 * width();
    const double cy = topLeft.y() + 0.5 * height();
    if (m_orientation == Portrait) {
        m_relX = cx / W;
        m_relY = cy / H;
    } else {
        // A 30 px key at (785, 210) in a 1600 x 900 landscape view has its centre at (800, 225),
        // which gives m_relX 0.75 and m_relY 0.5.
        m_relX = 1.0 - cy / H;
        m_relY = cx / W;
    }
    syncPlay();
}

void KaAuxiliaryKey::relayout()
{
    const QWidget* parent = parentWidget();
    if (parent == nullptr) {
        return;
    }
    const int W = parent->width();
    const int H = parent->height();
    const int w = width();
    const int h = height();
    int x = 0;
    int y = 0;
    if (m_orientation == Portrait) {
        x = int(W * m_relX - w / 2);
        y = int(H * m_relY - h / 2);
    } else {
        // Undoes the landscape mapping of recordPosition: 0.75 and 0.5 in a 1600 x 900 view give x
        // = 800 - 15 = 785 and y = 225 - 15 = 210 for a 30 px key.
        x = int(W * m_relY - w / 2);
        y = int(H * (1.0 - m_relX) - h / 2);
    }
    move(x, y);
    placeNote();
    // The buttons are not in the layout, so they have to be moved to the right-hand corners
    // whenever the size changes.
    m_deleteButton->move(w - m_deleteButton->width(), 0);
    m_editButton->move(w - m_editButton->width(), h - m_editButton->height());
    placeEditor();
}

void KaAuxiliaryKey::placeNote()
{
    if (m_noteWidget) {
        m_noteWidget->move(x() + width() / 2 - m_noteWidget->width() / 2, y() + height());
    }
}

void KaAuxiliaryKey::placeEditor()
{
    QPoint offset;
    if (const QWidget* view = parentWidget()) {
        offset = view->pos();
    }
    m_keyEditor->move(mapToGlobal(QPoint(0, 0)) + offset +
                      QPoint(width() - m_editButton->width(), height() - m_editButton->height()));
}

void KaAuxiliaryKey::setApplied(bool applied)
{
    m_applied = applied;
    applyNoteRule();
    update();
}

void KaAuxiliaryKey::applyNoteRule()
{
    if (!m_noteWidget) {
        return;
    }
    // The bubble needs all of these at once, so any code that changes one of them has to run this
    // method again for the change to show.
    const bool visible = m_playing && !m_note.isEmpty() && !isRecording() && m_type != Crosshair &&
                         m_applied && m_manager != nullptr && m_manager->showNotes();
    m_noteWidget->setVisible(visible);
    if (visible) {
        // The bubble is a sibling of the keys and could otherwise end up underneath one of them.
        m_noteWidget->raise();
    }
}

void KaAuxiliaryKey::setNote(const QString& text)
{
    m_note = text;
    m_noteLabel->setText(text);
    // Measured with no height limit at the label's fixed width, so the text wraps and the height
    // grows with it. The 10 px leave room for the border: two lines of 14 px make a bubble 38 px
    // high.
    const QRect bounds =
        QFontMetrics(m_noteLabel->font()).boundingRect(0, 0, m_noteLabel->width(), 0, Qt::TextWordWrap, text);
    m_noteLabel->setFixedHeight(bounds.height() + 10);
    m_noteWidget->resize(m_noteLabel->width(), bounds.height() + 10);
    placeNote();
    applyNoteRule();
}

void KaAuxiliaryKey::syncEditor()
{
    m_keyEditor->setNote(m_note);
}

void KaAuxiliaryKey::releaseInput()
{
    m_play->release();
}

void KaAuxiliaryKey::setPlaying(bool playing)
{
    // Once this is false, eventFilter no longer passes on the PC key's release, so lifting a
    // finger that is still down is left to releaseInput.
    m_playing = playing;
    setVisible(playing);
    applyNoteRule();
}

// Unlike setKeySize, this counts as an edit and marks the scheme as modified. The centre stays
// where it is and the key grows or shrinks around it.
void KaAuxiliaryKey::onSizeChanged(int size)
{
    m_keyLabel->setFixedHeight(size);
    placeNote();
    setFixedSize(size + 10, size + 10);
    showKeyName();
    relayout();
    if (m_manager) {
        m_manager->setModified(true);
    }
}

void KaAuxiliaryKey::onAlphaChannelChanged(int alpha)
{
    setAlpha(alpha);
    if (m_manager) {
        m_manager->setModified(true);
    }
}

void KaAuxiliaryKey::onScreenRotation(ScreenOrientation screenOrientation)
{
    if (screenOrientation != m_orientation) {
        // The stored centre is not touched, since it is in portrait fractions already. With m_relX
        // 0.75 and m_relY 0.5 the key moves from three quarters across and halfway down to halfway
        // across and a quarter down.
        m_orientation = screenOrientation;
        syncPlay();
        relayout();
    }
}

void KaAuxiliaryKey::onRecordingStatusChanged(bool isRecording)
{
    m_deleteButton->setVisible(isRecording);
    m_editButton->setVisible(isRecording);
    // The rule asks the manager for its state and not this slot's argument, so the manager must
    // have switched before it notifies the keys.
    applyNoteRule();
    if (!isRecording) {
        if (!m_applied && m_manager != nullptr && !m_manager->showButtons()) {
            setAlpha(0);
        }
        if (m_type == Crosshair) {
            setAlpha(0);
        }
    } else {
        m_keyEditor->hide();
    }
    update();
}

void KaAuxiliaryKey::onComboBoxUpdate(bool isUpdate)
{
    // While this is set, moveEvent records positions as it does during editing.
    m_comboBoxUpdating = isUpdate;
}

void KaAuxiliaryKey::onNoteBtnClicked()
{
    m_keyEditor->show();
    m_keyEditor->raise();
    syncEditor();
    placeEditor();
}

void KaAuxiliaryKey::mousePressEvent(QMouseEvent* event)
{
    if (!isRecording()) {
        // An ignored mouse event travels on to the parent, so in play the video view receives
        // clicks made on top of a key.
        event->ignore();
        return;
    }
    // The focus decides which key the next key press or controller button is bound to.
    setFocus(Qt::OtherFocusReason);
    m_lastGlobalPos = EventApi::globalPos(event);
}

void KaAuxiliaryKey::mouseMoveEvent(QMouseEvent* event)
{
    if (!isRecording()) {
        event->ignore();
        return;
    }
    // Mouse tracking also delivers moves with no button held, and these must not drag the key.
    if (event->buttons() == Qt::NoButton) {
        return;
    }
    const QWidget* parent = parentWidget();
    QPoint target = pos() + (EventApi::globalPos(event) - m_lastGlobalPos);
    if (parent != nullptr) {
        // Keeps the whole key inside the view. The inner qMax covers a view smaller than the key,
        // where the upper bound would otherwise be negative; the key then stays at 0.
        target.setX(qBound(0, target.x(), qMax(0, parent->width() - width())));
        target.setY(qBound(0, target.y(), qMax(0, parent->height() - height())));
    }
    move(target);
    placeNote();
    // Updated even when the move was clamped, so a key stopped at the edge follows again as soon
    // as the cursor turns back.
    m_lastGlobalPos = EventApi::globalPos(event);
    placeEditor();
}

void KaAuxiliaryKey::mouseReleaseEvent(QMouseEvent* event)
{
    if (!isRecording()) {
        event->ignore();
        return;
    }
    recordPosition(pos());
    if (m_manager) {
        m_manager->setModified(true);
    }
}

void KaAuxiliaryKey::moveEvent(QMoveEvent* event)
{
    // In play, moves come from relayout with coordinates cut to whole pixels. Recording those
    // would let the centre drift a little with every resize.
    if (isRecording() || m_comboBoxUpdating) {
        recordPosition(event->pos());
    }
    QWidget::moveEvent(event);
}

void KaAuxiliaryKey::keyPressEvent(QKeyEvent* event)
{
    if (!isRecording()) {
        event->ignore();
        return;
    }
    const QString name = keyName(event->key());
    if (name.isEmpty() || (m_manager != nullptr && m_manager->isKeyInUse(name))) {
        return;
    }
    m_keyName = name;
    showKeyName();
    if (m_manager) {
        m_manager->setModified(true);
    }
}

// Refusing to move the focus makes Qt deliver Tab to keyPressEvent, so Tab can be bound like other
// keys.
bool KaAuxiliaryKey::focusNextPrevChild(bool next)
{
    Q_UNUSED(next)
    return false;
}

double KaAuxiliaryKey::faceOpacity() const
{
    double opacity = 0.0;
    // A key being edited always shows its face at its own opacity, so an alpha of 40 paints at 0.4
    // even when the manager hides buttons.
    if (m_applied || isRecording() || (m_manager != nullptr && m_manager->showButtons())) {
        opacity = m_alpha / 100.0;
    }
    if (!isRecording() && m_type == Crosshair) {
        opacity = 0.0;
    }
    return opacity;
}

void KaAuxiliaryKey::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    if (m_background == nullptr) {
        return;
    }
    QPainter painter(this);
    painter.setOpacity(faceOpacity());
    m_background->render(&painter, QRectF(rect()));
}
