/*
 * Builds and runs the small popup in which a key's note, and a crosshair's mouse sensitivity, are
 * edited. The fields are working copies: typing changes nothing on the key until the confirm
 * button writes the values through, while the cancel button reloads them from the key. Both
 * buttons hide the window instead of destroying it, so the same fields serve the next opening. The
 * sensitivity box exists for a Crosshair key alone, so code that uses it has to allow for null.
 */
#include "keymap/kaauxiliarykeyeditor.h"

#include "keymap/auxiliarykeytype.h"
#include "keymap/kaauxiliarycrosshair.h"
#include "keymap/kaauxiliarykey.h"
#include "widgets/languagefollower.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* const kLabelStyle = "background-color: transparent; color: #606266; font-size: 12px;";
const char* const kFieldStyle =
    "border: 1px solid #E5E7EC; border-radius: 4px; background-color: transparent; color: #606266;";

QPushButton* makeIconButton(QWidget* parent, const QString& icon)
{
    auto* button = new QPushButton(parent);
    button->setFixedSize(20, 20);
    button->setIcon(KaAuxiliaryKey::sharedIcon(icon));
    button->setFlat(true);
    // Keeps the keyboard focus in the text field while a button is clicked.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QLabel* makeLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setStyleSheet(QLatin1String(kLabelStyle));
    return label;
}

} // namespace

KaAuxiliaryKeyEditor::KaAuxiliaryKeyEditor(KaAuxiliaryKey* key) : QWidget(key), m_key(key)
{
    // Qt::Tool makes this a window of its own although the key is its parent. The translucent
    // background lets the strip around the buttons show what lies behind, as paintEvent leaves it
    // unpainted.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(5);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    buttons->addStretch();
    QPushButton* cancel = makeIconButton(this, QStringLiteral(":/icon/svg/auxiliarykey_close"));
    QPushButton* confirm = makeIconButton(this, QStringLiteral(":/icon/svg/auxiliarykey_confirm"));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    connect(cancel, &QPushButton::clicked, this, &KaAuxiliaryKeyEditor::onCancelBtnClicked);
    connect(confirm, &QPushButton::clicked, this, &KaAuxiliaryKeyEditor::onConfirmBtnClicked);
    layout->addLayout(buttons);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    QLabel* noteLabel = makeLabel(this);
    grid->addWidget(noteLabel, 0, 0);
    m_noteEdit = new QLineEdit(this);
    m_noteEdit->setFixedSize(100, 20);
    m_noteEdit->setStyleSheet(QLatin1String(kFieldStyle));
    grid->addWidget(m_noteEdit, 0, 1);
    noteLabel->setBuddy(m_noteEdit);
    QLabel* sensitivityLabel = nullptr;
    // Decided once, at construction: for another key type, or a null key, m_sensitivityBox stays
    // null and the row is absent.
    if (key != nullptr && key->keyType() == Crosshair) {
        sensitivityLabel = makeLabel(this);
        grid->addWidget(sensitivityLabel, 1, 0);
        m_sensitivityBox = new QDoubleSpinBox(this);
        m_sensitivityBox->setFixedSize(100, 20);
        m_sensitivityBox->setStyleSheet(
            QLatin1String(kFieldStyle) +
            QStringLiteral("QDoubleSpinBox::up-button, QDoubleSpinBox::down-button"
                           " { width: 0px; }"));
        // With these bounds and one decimal, 25 is shown as 20.0 and 3.14 as 3.1, and confirming
        // stores the shown figure.
        m_sensitivityBox->setRange(kMinDpi, kMaxDpi);
        m_sensitivityBox->setSingleStep(0.1);
        m_sensitivityBox->setDecimals(1);
        grid->addWidget(m_sensitivityBox, 1, 1);
        sensitivityLabel->setBuddy(m_sensitivityBox);
    }
    layout->addLayout(grid);
    // The icons' tips also name them for assistive technology (AccessibleNames).
    LanguageFollower::follow(this, [noteLabel, sensitivityLabel, cancel, confirm] {
        cancel->setToolTip(tr("Cancel"));
        confirm->setToolTip(tr("Confirm"));
        noteLabel->setText(tr("Add Button Notes"));
        // The lambda holds a copy of the pointer, which is null when the row was not built.
        if (sensitivityLabel) {
            sensitivityLabel->setText(tr("Mouse Sensitivity"));
        }
    });
}

void KaAuxiliaryKeyEditor::setNote(const QString& note)
{
    m_noteEdit->setText(note);
}

void KaAuxiliaryKeyEditor::setMouseDpi(double dpi)
{
    if (m_sensitivityBox) {
        m_sensitivityBox->setValue(dpi);
    }
}

void KaAuxiliaryKeyEditor::onCancelBtnClicked()
{
    if (m_key) {
        m_noteEdit->setText(m_key->note());
        if (auto* crosshair = qobject_cast<KaAuxiliaryCrosshair*>(m_key)) {
            // Goes through setMouseDpi, which does nothing when there is no box.
            setMouseDpi(crosshair->mouseDpi());
        }
    }
    hide();
}

void KaAuxiliaryKeyEditor::onConfirmBtnClicked()
{
    if (m_key) {
        m_key->setNote(m_noteEdit->text());
        if (auto* crosshair = qobject_cast<KaAuxiliaryCrosshair*>(m_key)) {
            // value() needs the box itself, so the cast alone is not enough.
            if (m_sensitivityBox) {
                crosshair->setMouseDpi(m_sensitivityBox->value());
            }
        }
    }
    hide();
}

void KaAuxiliaryKeyEditor::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(0x07, 0xCC, 0xFB), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // The frame starts at y 25, the 5 pixel top margin plus the 20 pixel buttons, so the buttons
    // float above the white box that holds the fields.
    painter.drawRoundedRect(QRect(0, 25, width(), height() - 25), 5, 5);
}
