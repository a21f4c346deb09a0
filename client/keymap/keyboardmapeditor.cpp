/*
 * Builds the side panel for choosing, editing and saving key schemes, and turns a stored scheme
 * into key widgets. User actions leave the panel as signals or as calls on the manager, which
 * holds the scheme list, the keys and the recording and updating flags. Picking a row in the
 * scheme box clears the old keys, sets the controls from the scheme and runs buildKeys; loadScheme
 * reaches buildKeys as well, for a scheme handed in directly. buildKeys asks for each key by
 * signal and then fetches it from the manager, so whoever creates the keys must answer before the
 * signal returns. A manager has to be set before schemes can be listed or loaded.
 */
#include "keymap/keyboardmapeditor.h"

#include "keymap/auxiliarykeytype.h"
#include "keymap/kaauxiliarycrosshair.h"
#include "keymap/kaauxiliarykey.h"
#include "keymap/keyboardmapmgr.h"
#include "keymap/keymaplogging.h"
#include "keymap/schemeformat.h"
#include "widgets/kacombobox.h"
#include "widgets/kacomboboxeditableitem.h"
#include "widgets/kamasktipsdialog.h"
#include "widgets/kaslider.h"
#include "widgets/languagefollower.h"
#include "widgets/menubutton.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDrag>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidgetItem>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Ties a row of the scheme box to its scheme. The row that stands for no scheme carries an empty
// id, and the row slots do nothing for an empty id.
const char* const kMapIdProperty = "map_id";
const char* const kKeyTypeProperty = "key_type";
// Private format for dragging a key tool: toolMimeData writes it and toolType reads it back, so
// the two must agree on the type being decimal text.
const char* const kToolMime = "application/x-kavio-key-tool";

const char* const kScrollStyle =
    "QScrollArea { background-color: rgba(28, 28, 46, 1); border: none; }"
    "QScrollBar:vertical { background-color: rgba(28, 28, 46, 1); width: 6px; }"
    "QScrollBar::handle:vertical { background-color: rgba(201, 202, 206, 1); border-radius: 3px; }"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }";
const char* const kKeyButtonStyle =
    "QToolButton { background-color: transparent; color: white; border: none; }"
    "QToolButton:hover { background-color: #808080; }"
    "QToolButton:disabled { color: rgb(80, 80, 80); }";
const char* const kSliderStyle =
    "QSlider::handle:horizontal { background: white; border: 2px solid #07CCFB; width: 10px;"
    " margin: -5px 0; border-radius: 7px; }";
// The indicator is drawn by the style sheet in full: sized alone it paints nothing on the panel.
const char* const kCheckBoxStyle =
    "QCheckBox { color: white; } QCheckBox:checked { color: #07CCFB; } QCheckBox:disabled { color: gray; }"
    "QCheckBox::indicator { width: 12px; height: 12px; border: 1px solid #C9CACE; border-radius: 3px;"
    " background: transparent; }"
    "QCheckBox::indicator:checked { border-color: #07CCFB; background: #07CCFB;"
    " image: url(:/icon/svg/checkbox_checked.svg); }"
    "QCheckBox::indicator:disabled { border-color: gray; }"
    "QCheckBox::indicator:checked:disabled { background: gray; }";

QLabel* makeLabel(const QString& text, QWidget* parent, int pixelSize = 11)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(
        QStringLiteral("color: white; font-size: %1px; background: transparent;").arg(pixelSize));
    return label;
}

MenuButton* makeIconButton(QWidget* parent, const QString& icon, const QString& tip, int size)
{
    auto* button = new MenuButton(parent);
    button->setFixedSize(size, size);
    button->setIconSize(QSize(size, size));
    button->setIcon(QIcon(icon));
    button->setTipText(tip);
    button->setStyleSheet(QStringLiteral("background-color: transparent; border: none;"));
    return button;
}

} // namespace

// The whole panel is built here without a manager; the buttons that need one are connected in
// setKeyboardMapMgr.
KeyboardMapEditor::KeyboardMapEditor(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_MouseTracking);
    buildPanel();
}

QMimeData* KeyboardMapEditor::toolMimeData(int type)
{
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(kToolMime), QByteArray::number(type));
    return mime;
}

// Returns -1 for a null or foreign payload, for text that is not a number such as "abc", and for a
// number that is not one of the three key types, so a caller has one value to test before
// accepting a drop.
int KeyboardMapEditor::toolType(const QMimeData* mime)
{
    if (mime == nullptr || !mime->hasFormat(QLatin1String(kToolMime))) {
        return -1;
    }
    bool ok = false;
    const int type = mime->data(QLatin1String(kToolMime)).toInt(&ok);
    return ok && (type == Click || type == Walking || type == Crosshair) ? type : -1;
}

// Starts a drag from the three key buttons, on which addKeyButton installs this filter. A press is
// noted and passed on, so a plain click still works; a disabled button never starts a drag.
bool KeyboardMapEditor::eventFilter(QObject* watched, QEvent* event)
{
    auto* button = qobject_cast<QToolButton*>(watched);
    if (button == nullptr || !button->isEnabled()) {
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonPress) {
        // In the button's own coordinates, like the move positions it is compared with below.
        m_pressAt = static_cast<QMouseEvent*>(event)->pos();
    } else if (event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        // Manhattan distance adds both axes: with a start distance of 10, moving from (20, 20) to
        // (26, 25) gives 6 + 5 = 11 and starts the drag, while a slight tremble during a click
        // does not.
        if ((move->buttons() & Qt::LeftButton) &&
            (move->pos() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
            auto* drag = new QDrag(button);
            drag->setMimeData(toolMimeData(button->property(kKeyTypeProperty).toInt()));
            // The icon travels under the cursor, held at its centre: (15, 15) for the 30 by 30
            // icons set in addKeyButton.
            drag->setPixmap(button->icon().pixmap(button->iconSize()));
            drag->setHotSpot(QPoint(button->iconSize().width() / 2, button->iconSize().height() / 2));
            // Blocks in the drag's own event loop until the drop or the cancel, so the lines below
            // run after the drag has ended.
            drag->exec(Qt::CopyAction);
            // The release ended the drag, not a click.
            button->setDown(false);
            // The move has been used up by the drag and must not reach the button.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Creates the controls once, from top to bottom. Texts go through the translate helpers, which
// also keep them current when the language changes. The scheme box and the manager-bound buttons
// stay unconnected until setKeyboardMapMgr.
void KeyboardMapEditor::buildPanel()
{
    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QLatin1String(kScrollStyle));
    QScrollBar* bar = scroll->verticalScrollBar();
    translate(QT_TR_NOOP("Key settings"), [bar](const QString& text) { bar->setAccessibleName(text); });
    m_mainLayout->addWidget(scroll);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    m_content = new QWidget;
    m_content->setStyleSheet(QStringLiteral("background: transparent;"));
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setSpacing(16);
    scroll->setWidget(m_content);

    auto* row1 = new QHBoxLayout;
    row1->setSpacing(10);
    row1->addStretch();
    m_addSchemeButton = makeIconButton(m_content, QStringLiteral(":/icon/svg/addConfig.svg"), QString(), 14);
    m_refreshButton =
        makeIconButton(m_content, QStringLiteral(":/icon/svg/refreshConfigList.svg"), QString(), 14);
    // Local copies let the lambdas capture the button pointers by value instead of going through
    // this.
    MenuButton* add = m_addSchemeButton;
    MenuButton* refresh = m_refreshButton;
    translate(QT_TR_NOOP("Add scheme"), [add](const QString& text) { add->setTipText(text); });
    translate(QT_TR_NOOP("Refresh"), [refresh](const QString& text) { refresh->setTipText(text); });
    row1->addWidget(m_addSchemeButton);
    row1->addWidget(m_refreshButton);
    m_contentLayout->addLayout(row1);

    auto* row2 = new QHBoxLayout;
    QLabel* preset = makeLabel(QString(), m_content);
    translateLabel(preset, QT_TR_NOOP("Key Preset"), QStringLiteral(":"));
    preset->setMaximumWidth(70);
    preset->setWordWrap(true);
    row2->addWidget(preset);
    m_schemeBox = new KaComboBox(m_content);
    m_schemeBox->setFixedSize(200, 25);
    row2->addWidget(m_schemeBox);
    m_contentLayout->addLayout(row2);

    QLabel* pick = makeLabel(QString(), m_content);
    translateLabel(pick, QT_TR_NOOP("Please Select Auxiliary Key"), QStringLiteral(":"));
    m_contentLayout->addWidget(pick);
    auto* row3 = new QHBoxLayout;
    // The icon and text describe the tool to the user; the last argument is the key type that a
    // drag will carry.
    m_clickButton = addKeyButton(QStringLiteral(":icon/svg/option_click.svg"), QT_TR_NOOP("Click"), Click);
    m_walkingButton =
        addKeyButton(QStringLiteral(":icon/svg/option_walking.svg"), QT_TR_NOOP("keyboard walking"), Walking);
    m_crosshairButton =
        addKeyButton(QStringLiteral(":icon/svg/option_crosshair.svg"), QT_TR_NOOP("crosshair"), Crosshair);
    row3->addWidget(m_clickButton);
    row3->addWidget(m_walkingButton);
    row3->addWidget(m_crosshairButton);
    m_contentLayout->addLayout(row3);
    // A click asks for a key by signal, whereas a drag carries the type in its MIME data, so there
    // are two ways to the same tool.
    connect(m_clickButton, &QToolButton::clicked, this, &KeyboardMapEditor::sigAuxiliaryClickBtnClicked);
    connect(m_walkingButton, &QToolButton::clicked, this, &KeyboardMapEditor::sigAuxiliaryWalkingClicked);
    connect(m_crosshairButton, &QToolButton::clicked, this, &KeyboardMapEditor::sigAuxiliaryCrosshairClicked);

    QLabel* prompts = makeLabel(QString(), m_content);
    translateLabel(prompts, QT_TR_NOOP("Key prompts"), QStringLiteral(":"));
    m_contentLayout->addWidget(prompts);
    // The sliders are created with the panel as parent and move under m_content when their row
    // joins the content layout, as Qt layouts reparent the widgets they take in.
    const auto addSliderRow = [this](const char* text, KaSlider* slider) {
        auto* row = new QHBoxLayout;
        QLabel* label = makeLabel(QString(), m_content, 10);
        translateLabel(label, text);
        label->setFixedWidth(75);
        label->setWordWrap(true);
        // Names the slider for assistive technology.
        label->setBuddy(slider);
        row->addWidget(label);
        // Stops a click on the slider from taking the keyboard focus away from where it was.
        slider->setFocusPolicy(Qt::NoFocus);
        slider->setStyleSheet(QLatin1String(kSliderStyle));
        row->addWidget(slider);
        m_contentLayout->addLayout(row);
    };
    m_opacitySlider = new KaSlider(Qt::Horizontal, this);
    m_opacitySlider->setRange(0, 100);
    m_opacitySlider->setPageStep(10);
    // Set before valueChanged is connected further down, so giving the sliders their first values
    // sends no signal out of the panel.
    m_opacitySlider->setValue(0);
    addSliderRow(QT_TR_NOOP("Button transparency"), m_opacitySlider);
    m_sizeSlider = new KaSlider(Qt::Horizontal, this);
    // The smallest size comes from the key class, so the slider cannot ask for less than the keys'
    // own minimum.
    m_sizeSlider->setRange(KaAuxiliaryKey::kMinKeySize, 40);
    m_sizeSlider->setSingleStep(1);
    m_sizeSlider->setValue(KaAuxiliaryKey::kMinKeySize);
    addSliderRow(QT_TR_NOOP("Key size"), m_sizeSlider);
    connect(m_opacitySlider, &QSlider::valueChanged, this, &KeyboardMapEditor::sigOpacityValueChanged);
    connect(m_sizeSlider, &QSlider::valueChanged, this, &KeyboardMapEditor::sigSizeValueChanged);

    m_showButtonsBox = new QCheckBox(m_content);
    m_showNotesBox = new QCheckBox(m_content);
    translateButton(m_showButtonsBox, QT_TR_NOOP("Show buttons when entering the game"));
    translateButton(m_showNotesBox, QT_TR_NOOP("Show notes when entering the game"));
    for (QCheckBox* box : {m_showButtonsBox, m_showNotesBox}) {
        box->setFocusPolicy(Qt::NoFocus);
        box->setStyleSheet(QLatin1String(kCheckBoxStyle));
        m_contentLayout->addWidget(box);
    }

    // Reset and Save stay below the scrolled part: reachable at any height of the panel.
    auto* row6 = new QHBoxLayout;
    row6->setContentsMargins(9, 6, 9, 9);
    m_resetButton = new QPushButton(this);
    m_saveButton = new QPushButton(this);
    translateButton(m_resetButton, QT_TR_NOOP("Reset"));
    translateButton(m_saveButton, QT_TR_NOOP("Save"));
    m_resetButton->setStyleSheet(
        QStringLiteral("QPushButton { background-color: #F4F4F5; color: #111111;"
                       " border-radius: 4px; } QPushButton:disabled { color: gray; }"));
    m_saveButton->setStyleSheet(
        QStringLiteral("QPushButton { background-color: #07CCFB; color: #F4F4F5;"
                       " border-radius: 4px; } QPushButton:disabled { color: gray; }"));
    for (QPushButton* button : {m_resetButton, m_saveButton}) {
        button->setFixedSize(110, 40);
        button->setFocusPolicy(Qt::NoFocus);
        row6->addWidget(button);
    }
    row6->addStretch();
    m_mainLayout->addLayout(row6);
    // Takes up the spare height, so the rows stay together at the top of the scrolled part.
    m_contentLayout->addStretch();
}

// Applies the translated text at once and stores the same step for changeEvent to repeat. The
// pointer in source is kept, so it must outlive the panel; the callers pass literals marked with
// QT_TR_NOOP, since tr() on a variable gives the translation tools nothing to collect. Use it for
// widgets that live as long as the panel: stored steps are not removed, which is why the scheme
// rows, rebuilt on every update, use LanguageFollower instead.
void KeyboardMapEditor::translate(const char* source, const std::function<void(const QString&)>& apply)
{
    const auto set = [source, apply] { apply(tr(source)); };
    set();
    m_retranslations.append(set);
}

void KeyboardMapEditor::translateLabel(QLabel* label, const char* source, const QString& suffix)
{
    // The suffix is added after translation, so the colon is not part of the text to be
    // translated.
    translate(source, [label, suffix](const QString& text) { label->setText(text + suffix); });
}

void KeyboardMapEditor::translateButton(QAbstractButton* button, const char* source)
{
    translate(source, [button](const QString& text) { button->setText(text); });
}

void KeyboardMapEditor::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Runs the stored steps in the order they were added; tr() now looks the texts up in the
        // new language.
        for (const auto& set : m_retranslations) {
            set();
        }
    }
    QWidget::changeEvent(event);
}

QToolButton* KeyboardMapEditor::addKeyButton(const QString& icon, const char* text, int type)
{
    auto* button = new QToolButton(m_content);
    // Read back by eventFilter when a drag starts from this button.
    button->setProperty(kKeyTypeProperty, type);
    button->installEventFilter(this);
    button->setFixedSize(60, 70);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(30, 30));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFocusPolicy(Qt::NoFocus);
    button->setMouseTracking(true);
    button->setStyleSheet(QLatin1String(kKeyButtonStyle));
    auto* layout = new QVBoxLayout(button);
    // Leaves the top 30 pixels to the icon, so the label wraps its text in the part below.
    layout->setContentsMargins(0, 30, 0, 0);
    auto* label = new QLabel(button);
    // The text is drawn by the label over the icon, so the button is named after it.
    translate(text, [label, button](const QString& translated) {
        label->setText(translated);
        button->setAccessibleName(translated);
        button->setAccessibleDescription(translated);
    });
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // Without this the label would take the presses and moves over its area, and neither the click
    // nor the drag filter on the button would see them.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(label);
    return button;
}

// Connects the panel to its manager in both directions. A null manager is stored and nothing is
// connected; the slots that need one check for it and do nothing.
void KeyboardMapEditor::setKeyboardMapMgr(KeyboardMapMgr* manager)
{
    m_manager = manager;
    if (manager == nullptr) {
        return;
    }
    connect(manager, &KeyboardMapMgr::sigRefreshConfigSuccess, this,
            &KeyboardMapEditor::onRefreshConfigSuccess);
    connect(m_addSchemeButton, &QPushButton::clicked, manager, &KeyboardMapMgr::onCreateMapConfig);
    connect(m_refreshButton, &QPushButton::clicked, manager, &KeyboardMapMgr::onRefreshMapConfig);
    connect(m_resetButton, &QPushButton::clicked, this, &KeyboardMapEditor::onResetBtnClicked);
    connect(m_saveButton, &QPushButton::clicked, this, &KeyboardMapEditor::onSaveBtnClicked);
    // Qt calls slots in the order of connection, so on a new index the manager's slot runs before
    // this editor's, which rebuilds the keys.
    connect(m_schemeBox, qOverload<int>(&QComboBox::currentIndexChanged), manager,
            &KeyboardMapMgr::onComboBoxItemChanged);
    connect(m_schemeBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &KeyboardMapEditor::onComboBoxItemChanged);
    connect(m_showButtonsBox, &QCheckBox::stateChanged, manager,
            &KeyboardMapMgr::onShowBtnCheckBoxStateChanged);
    connect(m_showNotesBox, &QCheckBox::stateChanged, manager,
            &KeyboardMapMgr::onShowNoteCheckBoxStateChanged);
    connect(manager, &KeyboardMapMgr::sigUpdateComboBox, this, &KeyboardMapEditor::onUpdateComboBox);
}

void KeyboardMapEditor::setOrientation(int orientation)
{
    m_orientation = orientation;
}

// Locks what changes a scheme while none is selected. The scheme box and the add and refresh
// buttons are left alone, as they are the way back to a scheme.
void KeyboardMapEditor::setEditingEnabled(bool enabled)
{
    for (QToolButton* button : {m_clickButton, m_walkingButton, m_crosshairButton}) {
        button->setEnabled(enabled);
        button->setCursor(enabled ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    }
    m_opacitySlider->setEnabled(enabled);
    m_sizeSlider->setEnabled(enabled);
    m_showButtonsBox->setEnabled(enabled);
    m_showNotesBox->setEnabled(enabled);
    m_saveButton->setEnabled(enabled);
    m_resetButton->setEnabled(enabled);
}

void KeyboardMapEditor::onRefreshConfigSuccess()
{
    onUpdateComboBox();
}

// Adds one scheme with its four buttons. The buttons are found again through their parent:
// senderRow takes a button's parentWidget to be the row, so they must stay direct children of it.
void KeyboardMapEditor::addSchemeRow(const QString& name, const QString& id)
{
    KaComboBoxEditableItem* row = m_schemeBox->addEditableItem(name);
    row->setProperty(kMapIdProperty, id);
    connect(row, &KaComboBoxEditableItem::sigItemTextChanged, this, &KeyboardMapEditor::onItemTextChanged);
    // Each entry pairs an icon and a tip with the slot its button calls; another row action needs
    // an entry here and a slot that finds its scheme through senderMapId.
    const struct
    {
        const char* icon;
        const char* tip;
        void (KeyboardMapEditor::*slot)();
    } buttons[] = {
        {":/icon/svg/optionEdit.svg", QT_TR_NOOP("Rename"), &KeyboardMapEditor::onItemEditBtnClicked},
        {":/icon/svg/optionShare.svg", QT_TR_NOOP("Share"), &KeyboardMapEditor::onItemShareBtnClicked},
        {":/icon/svg/optionCopy.svg", QT_TR_NOOP("Create a copy"), &KeyboardMapEditor::onItemCopyBtnClicked},
        {":/icon/svg/optionDelete.svg", QT_TR_NOOP("Delete"), &KeyboardMapEditor::onItemDeleteBtnClicked},
    };
    for (const auto& spec : buttons) {
        MenuButton* button = makeIconButton(row, QLatin1String(spec.icon), QString(), 18);
        const char* tip = spec.tip;
        // Bound to the button and not to m_retranslations, because the row is discarded when the
        // list is rebuilt.
        LanguageFollower::follow(button, [button, tip] { button->setTipText(tr(tip)); });
        row->addWidget(button);
        connect(button, &QPushButton::clicked, this, spec.slot);
    }
}

// Rebuilds the scheme box from the manager's list and selects the current scheme again. Row i is
// scheme i, with one extra row at the end for using none; onComboBoxItemChanged relies on this
// when it passes the row index to schemeAt.
void KeyboardMapEditor::onUpdateComboBox()
{
    if (!m_manager) {
        return;
    }
    // A scheme applied with one click is known by its keys alone: the editor opens on it.
    if (m_manager->currentMapId().isEmpty()) {
        m_manager->setCurrentMapId(m_manager->appliedSchemeId());
    }
    // Stays set until the last setCurrentIndex is done: changes of index during the rebuild can
    // run onComboBoxItemChanged, and buildKeys tells the new keys whether the box is being
    // updated.
    m_manager->setComboBoxUpdating(true);
    m_schemeBox->clearItems();
    int selected = -1;
    const QJsonArray list = m_manager->schemeList();
    for (int i = 0; i < list.size(); ++i) {
        const QJsonObject scheme = list.at(i).toObject();
        const QString id = scheme.value(QStringLiteral("map_id")).toString();
        addSchemeRow(scheme.value(QStringLiteral("map_name")).toString(), id);
        // An empty id never counts as a match, so a scheme without one cannot be selected by an
        // empty current id.
        if (!id.isEmpty() && id == m_manager->currentMapId()) {
            selected = i;
        }
    }
    // With three schemes, rows 0 to 2 are theirs and this one gets index 3, which equals
    // list.size().
    KaComboBoxEditableItem* last = m_schemeBox->addEditableItem(QString());
    last->setProperty(kMapIdProperty, QString());
    LanguageFollower::follow(last, [this, last] {
        const QString text = tr("Not using the scheme");
        last->setText(text);
        // The text is set on the row widget and on its list item, so both have to change with the
        // language.
        last->item()->setData(Qt::DisplayRole, text);
        m_schemeBox->update();
    });
    // Reached when no scheme is current, or when the current id is no longer in the list, for
    // example after a deletion. The id is then emptied so that it does not name a scheme that is
    // gone.
    if (selected < 0) {
        m_manager->clearKeys();
        m_schemeBox->setCurrentIndex(list.size());
        m_manager->setCurrentMapId(QString());
        setEditingEnabled(false);
    } else {
        m_manager->relayoutKeys();
        m_schemeBox->setCurrentIndex(selected);
        // Called here as well as in onComboBoxItemChanged, because setCurrentIndex emits nothing
        // when the index is already the wanted one.
        setEditingEnabled(true);
    }
    m_manager->setComboBoxUpdating(false);
}

// Finds the row whose button was clicked. It relies on sender(), so it works just inside a slot
// called by a signal and gives null when called in another way.
KaComboBoxEditableItem* KeyboardMapEditor::senderRow() const
{
    const auto* button = qobject_cast<QWidget*>(sender());
    return button != nullptr ? qobject_cast<KaComboBoxEditableItem*>(button->parentWidget()) : nullptr;
}

QString KeyboardMapEditor::senderMapId() const
{
    const KaComboBoxEditableItem* row = senderRow();
    return row != nullptr ? row->property(kMapIdProperty).toString() : QString();
}

void KeyboardMapEditor::onItemEditBtnClicked()
{
    if (KaComboBoxEditableItem* row = senderRow()) {
        if (!row->property(kMapIdProperty).toString().isEmpty()) {
            // Starts the editing; the new name comes back later through onItemTextChanged.
            row->setEditing(true);
        }
    }
}

void KeyboardMapEditor::onItemTextChanged(QString text)
{
    // Here the sender is the row itself and not one of its buttons, so senderRow would look one
    // level too high.
    const auto* row = qobject_cast<KaComboBoxEditableItem*>(sender());
    const QString id = row != nullptr ? row->property(kMapIdProperty).toString() : QString();
    if (id.isEmpty() || !m_manager) {
        return;
    }
    m_manager->onActionMapConfig(QStringLiteral("update"),
                                 {{QStringLiteral("map_id"), id}, {QStringLiteral("map_name"), text}});
}

void KeyboardMapEditor::onItemShareBtnClicked()
{
    // The scheme id itself serves as the sharing code, both in the text and on the clipboard.
    const QString id = senderMapId();
    if (id.isEmpty()) {
        return;
    }
    // Closes the list first, so that it does not stay open over the dialog.
    m_schemeBox->hidePopup();
    // The dialog takes the size of the panel's parent, so its mask covers more than the panel;
    // without a parent it covers the panel alone.
    QWidget* host = parentWidget() != nullptr ? parentWidget() : this;
    auto* dialog = new KaMaskTipsDialog(host);
    dialog->setFixedSize(host->size());
    LanguageFollower::follow(dialog, [dialog, id] {
        dialog->setTitle(tr("The sharing code has copied successfully"));
        dialog->setText(
            tr("The sharing code is %1, and can be sent to your friend to be uploaded for use").arg(id));
    });
    dialog->exec();
    QGuiApplication::clipboard()->setText(id);
}

void KeyboardMapEditor::onItemCopyBtnClicked()
{
    const QString id = senderMapId();
    if (!id.isEmpty() && m_manager) {
        m_manager->onActionMapConfig(QStringLiteral("copy"), {{QStringLiteral("map_id"), id}});
    }
}

void KeyboardMapEditor::onItemDeleteBtnClicked()
{
    const QString id = senderMapId();
    if (!id.isEmpty() && m_manager) {
        m_manager->onActionMapConfig(QStringLiteral("delete"), {{QStringLiteral("map_id"), id}});
    }
}

void KeyboardMapEditor::onResetBtnClicked()
{
    if (m_manager) {
        // Removes the keys from view; the sliders, the boxes and the stored scheme are left as
        // they are.
        m_manager->clearKeys();
    }
}

// Collects the panel's settings under the names that buildKeys and applyCheckBoxes read back. The
// check boxes become 1 or 0, and any orientation other than Portrait is stored as 1. The keys
// themselves are not part of this map.
QVariantMap KeyboardMapEditor::schemeMap() const
{
    return {{QStringLiteral("key_transparency"), m_opacitySlider->value()},
            {QStringLiteral("key_size"), m_sizeSlider->value()},
            {QStringLiteral("show_key"), m_showButtonsBox->isChecked() ? 1 : 0},
            {QStringLiteral("show_key_desc"), m_showNotesBox->isChecked() ? 1 : 0},
            {QStringLiteral("screen_orientation"), m_orientation != Portrait ? 1 : 0}};
}

void KeyboardMapEditor::onSaveBtnClicked()
{
    QVariantMap map = schemeMap();
    if (m_manager) {
        m_manager->saveConfig(map);
    }
    // Sent even when there is no manager, so pressing Save always asks for the panel to be closed.
    emit sigSaveAndClose();
}

// Asks for a key by signal and then looks it up in the manager. This needs a direct connection:
// with a queued one the key would not exist yet when the next line runs. Null means that no key
// could be had, and buildKeys counts it as skipped.
KaAuxiliaryKey* KeyboardMapEditor::createKey(int type)
{
    switch (type) {
    case Crosshair:
        emit sigCreateAuxiliaryCrosshairKey();
        return m_manager ? m_manager->crosshairKey() : nullptr;
    case Walking:
        emit sigCreateAuxiliaryWalkingKey();
        return m_manager ? m_manager->walkingKey() : nullptr;
    default: {
        emit sigCreateAuxiliaryClickKey();
        // If the request was refused, the last click key is an older one that already has its key
        // text; returning it would let the next object overwrite it.
        KaAuxiliaryKey* key = m_manager ? m_manager->lastClickKey() : nullptr;
        // A click key is only taken when the window made a fresh, unbound one for this object.
        return key != nullptr && !key->hasKey() ? key : nullptr;
    }
    }
}

// A missing value reads as 0 and clears its box, so nothing is carried over from the scheme shown
// before.
void KeyboardMapEditor::applyCheckBoxes(const QJsonObject& scheme)
{
    m_showButtonsBox->setCheckState(scheme.value(QStringLiteral("show_key")).toInt() == 1 ? Qt::Checked
                                                                                          : Qt::Unchecked);
    m_showNotesBox->setCheckState(scheme.value(QStringLiteral("show_key_desc")).toInt() == 1 ? Qt::Checked
                                                                                             : Qt::Unchecked);
}

// Turns scheme text into placed keys. The caller must have a manager and must have cleared the old
// keys, as nothing is removed here. fromList marks a scheme picked in the box, whose keys receive
// the updating and recording flags; otherwise they receive the applied state. Keys that cannot be
// made are left out while the rest are still built.
void KeyboardMapEditor::buildKeys(const QByteArray& text, bool unreadableConfig,
                                  ScreenOrientation schemeOrientation, const QJsonObject& scheme,
                                  bool applied, bool fromList)
{
    const SchemeFormat::Keys parsed = SchemeFormat::parse(text, schemeOrientation);
    if (parsed.tooLarge) {
        qCWarning(lcKeymap) << "scheme of" << text.size() << "bytes refused: beyond the bounds of a scheme";
        m_manager->showToast(SchemeFormat::tooLargeMessage());
        // Refuses the scheme as a whole, before the first key has been made.
        return;
    }
    // A scheme that records no orientation takes the one it is applied in.
    m_manager->setSchemeOrientation(parsed.madeIn != 0 ? parsed.madeIn : int(m_manager->screenOrientation()));
    const int transparency = scheme.value(QStringLiteral("key_transparency")).toInt();
    const int keySize = scheme.value(QStringLiteral("key_size")).toInt();
    // Continues the parser's count: one object the parser dropped and one key that createKey could
    // not supply give 2, and still a single message at the end.
    int skipped = parsed.skipped;
    for (const SchemeFormat::Key& spec : parsed.keys) {
        KaAuxiliaryKey* key = createKey(spec.type);
        if (key == nullptr) {
            ++skipped;
            continue;
        }
        if (fromList) {
            key->onComboBoxUpdate(m_manager->isComboBoxUpdating());
            key->onRecordingStatusChanged(m_manager->isRecording());
        }
        // The pad has a fixed size of its own, so the scheme's key size is not applied to it.
        if (spec.type != Walking) {
            key->setKeySize(keySize);
        }
        // Converts from the orientation the scheme was made in to the key's own. It uses
        // key->size(), so the key size has to be set first.
        const QPoint place = SchemeFormat::mapPosition(
            schemeOrientation, ScreenOrientation(key->orientation()), QPoint(spec.x, spec.y), key->size());
        key->setDesignPosition(place.x(), place.y());
        key->setKeyText(spec.key);
        key->setNote(spec.remark);
        if (auto* crosshair = qobject_cast<KaAuxiliaryCrosshair*>(key)) {
            crosshair->setMouseDpi(spec.mouseDpi);
        }
        key->setAlpha(transparency);
        if (!fromList) {
            key->setApplied(applied);
        }
    }
    if (unreadableConfig || parsed.unreadable || skipped > 0) {
        qCWarning(lcKeymap) << "scheme keys skipped:" << skipped
                            << "unreadable:" << (unreadableConfig || parsed.unreadable);
        m_manager->showToast(tr("Some keys of this scheme could not be read and were left out"));
    }
}

// Loads a scheme given as an object instead of one picked in the box, and leaves the sliders where
// they are. The old keys go even if the new scheme turns out to be empty.
void KeyboardMapEditor::loadScheme(const QJsonObject& scheme, bool applied)
{
    if (!m_manager) {
        return;
    }
    // Recording is on while keys are removed and built, and has to be switched off again on each
    // way out, including the early return for an empty config.
    m_manager->setRecording(true);
    m_manager->clearKeys();
    const QByteArray text = scheme.value(QStringLiteral("config")).toString().toUtf8();
    if (text.trimmed().isEmpty()) {
        m_manager->setRecording(false);
        return;
    }
    applyCheckBoxes(scheme);
    buildKeys(text, false, SchemeFormat::orientationOf(scheme), scheme, applied, false);
    m_manager->setRecording(false);
}

// Shows the scheme of the chosen row. A negative index means that the box has no current row, as
// when it is emptied, and is ignored.
void KeyboardMapEditor::onComboBoxItemChanged(int index)
{
    if (!m_manager || index < 0) {
        return;
    }
    // The old keys go before the sliders move, because moving a slider sends its new value out of
    // the panel by signal.
    m_manager->clearKeys();
    const QJsonObject scheme = m_manager->schemeAt(index);
    m_opacitySlider->setSliderPosition(int(scheme.value(QStringLiteral("key_transparency")).toDouble()));
    // The slider keeps to its range, so a stored size of 60 leaves it at 40.
    m_sizeSlider->setSliderPosition(scheme.value(QStringLiteral("key_size")).toInt());
    applyCheckBoxes(scheme);
    // Called directly because a check box emits stateChanged just when its state changes; if two
    // schemes share a setting, the manager would hear nothing.
    m_manager->onShowBtnCheckBoxStateChanged(scheme.value(QStringLiteral("show_key")).toInt());
    m_manager->onShowNoteCheckBoxStateChanged(scheme.value(QStringLiteral("show_key_desc")).toInt());
    QByteArray text;
    // A failed decoding does not stop here: buildKeys is told of it and shows the message about
    // keys left out.
    const bool decoded = SchemeFormat::decodeConfig(scheme.value(QStringLiteral("config")).toString(), &text);
    buildKeys(text, !decoded, SchemeFormat::orientationOf(scheme), scheme, false, true);
    // The last row stands for no scheme, so there is nothing to edit on it.
    setEditingEnabled(index != m_schemeBox->count() - 1);
    // Has to come last: loading moves sliders, boxes and keys, and whatever that marked as changed
    // is not an edit by the user.
    m_manager->setModified(false);
}

void KeyboardMapEditor::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(28, 28, 46, 255));
    painter.setPen(Qt::NoPen);
    // The rectangle starts 8 pixels outside the top left and ends at the panel's lower right edge.
    // With a radius of 8, three of the curves fall outside the widget, and just the bottom right
    // corner looks round.
    painter.drawRoundedRect(QRect(-8, -8, width() + 8, height() + 8), 8, 8);
}
