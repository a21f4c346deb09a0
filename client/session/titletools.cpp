#include "session/titletools.h"

#include "widgets/kacombobox.h"

#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

namespace {

constexpr int kQualityRowHeight = 45;

const char* const kQualityBoxStyle =
    "QComboBox { background: white; border: 1px solid #606266; color: #606266; }"
    "QComboBox QAbstractItemView { outline: none; background: white; selection-color: #FF9B7A; }"
    "QComboBox QAbstractItemView::item { background: white; color: #606266; font-size: 14px;"
    " height: 45px; }"
    "QComboBox QAbstractItemView::item:hover { background: rgba(245, 247, 250, 1); }"
    "QComboBox QAbstractItemView::item:selected { color: #FF9B7A; }"
    "QComboBox::drop-down { border: none; }"
    "QComboBox::down-arrow, QComboBox::down-arrow:on { image: url(:/icon/svg/up.svg); }";

} // namespace

TitleTools::TitleTools(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignCenter);
    layout->addStretch();

    m_delayLabel = new QLabel(this);
    m_delayLabel->setMouseTracking(true);
    m_delayLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_delayLabel->setFixedSize(50, 40);
    m_delayLabel->setStyleSheet(
        QStringLiteral("background-color: transparent; color: white; font-size: 14px;"));
    layout->addWidget(m_delayLabel);

    m_qualityBox = new KaComboBox(this);
    m_qualityBox->setFocusPolicy(Qt::NoFocus);
    m_qualityBox->setFixedSize(90, 32);
    m_qualityBox->addItems({QStringLiteral("Auto"), QStringLiteral("720P HQ"), QStringLiteral("720P"),
                            QStringLiteral("576P"), QStringLiteral("480P"), QStringLiteral("240P")});
    m_qualityBox->setStyleSheet(QLatin1String(kQualityBoxStyle));
    // The style's item height is not applied to the rows of a delegate-painted popup.
    m_qualityBox->setRowHeight(kQualityRowHeight);
    layout->addWidget(m_qualityBox);
}

QString TitleTools::delayText(const QString& playInfo)
{
    const QJsonObject info = QJsonDocument::fromJson(playInfo.toUtf8()).object();
    const int delay = int(info.value(QStringLiteral("delayTime")).toDouble(0));
    return QStringLiteral("%1ms").arg(delay);
}

void TitleTools::showPlayInfo(const QString& playInfo)
{
    m_delayLabel->setText(delayText(playInfo));
}

void TitleTools::clearDelay()
{
    m_delayLabel->clear();
}

void TitleTools::fitInto(int room)
{
    const int quality = m_qualityBox->width();
    m_qualityBox->setVisible(room >= quality);
    m_delayLabel->setVisible(room >= quality + layout()->spacing() + m_delayLabel->width());
}
