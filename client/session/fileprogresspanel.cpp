#include "session/fileprogresspanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kPanelHeight = 64;

const char* const kPanelStyle =
    "FileProgressPanel { background: rgba(20, 20, 24, 210); }"
    "QLabel { color: white; font-size: 13px; background: transparent; }"
    "QProgressBar { border: none; background: rgba(255, 255, 255, 60); height: 6px; }"
    "QProgressBar::chunk { background: #FF9B7A; }"
    "QPushButton { color: white; background: transparent; border: 1px solid rgba(255, 255, 255, 120);"
    " border-radius: 4px; padding: 3px 10px; font-size: 13px; }"
    "QPushButton:hover { background: rgba(255, 255, 255, 40); }";

} // namespace

FileProgressPanel::FileProgressPanel(QWidget* parent)
    : QWidget(parent), m_name(new QLabel(this)), m_bar(new QProgressBar(this)),
      m_cancel(new QPushButton(tr("Cancel"), this))
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QLatin1String(kPanelStyle));
    m_name->setTextFormat(Qt::PlainText);
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    m_cancel->setFocusPolicy(Qt::NoFocus);
    m_cancel->setCursor(Qt::PointingHandCursor);
    connect(m_cancel, &QPushButton::clicked, this, &FileProgressPanel::cancelClicked);

    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(m_name);
    column->addWidget(m_bar);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    row->addLayout(column, 1);
    row->addWidget(m_cancel);
    hide();
}

void FileProgressPanel::showFile(const QString& name, int waiting)
{
    const QString shown =
        waiting > 0 ? tr("Sending %1 (%2 more waiting)").arg(name).arg(waiting) : tr("Sending %1").arg(name);
    m_name->setText(m_name->fontMetrics().elidedText(shown, Qt::ElideMiddle, qMax(80, width() - 120)));
    m_name->setToolTip(name);
    m_bar->setValue(0);
    show();
    raise();
}

void FileProgressPanel::setPercent(int percent)
{
    m_bar->setValue(qBound(0, percent, 100));
}

void FileProgressPanel::fitTo(const QRect& rect)
{
    setGeometry(rect.left(), rect.bottom() + 1 - kPanelHeight, rect.width(), kPanelHeight);
}

QString FileProgressPanel::text() const
{
    return m_name->text();
}
