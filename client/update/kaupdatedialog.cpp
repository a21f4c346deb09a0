/*
 * Shows an update run as three pages of one window: downloading, ready and failed. The widgets are
 * built once into a single layout, and a page is a choice of which of them are visible. The
 * downloader drives the dialog: its state signal picks the page and its progress signal fills the
 * bar and the text under it. The buttons go the other way, passing a retry to the downloader or
 * the chosen installation time to whoever listens to the dialog's signal.
 */
#include "update/kaupdatedialog.h"

#include "update/updaterules.h"
#include "widgets/katitlebarbase.h"

#include <QButtonGroup>
#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kWhiteText = QStringLiteral("color: white; font-size: 16px;");
const QString kRadioStyle = QStringLiteral(
    "QRadioButton { color: white; spacing: 8px; }"
    "QRadioButton::indicator { width: 12px; height: 12px; border-radius: 8px; border: 2px solid white; }"
    "QRadioButton::indicator:checked { background: #FF9B7A; }");
const QString kButtonStyle = QStringLiteral("QPushButton { background: #FF9B7A; color: white; border: none; "
                                            "border-radius: 4px; padding: 0 24px; }");

} // namespace

KaUpdateDialog::KaUpdateDialog(QWidget* parent)
    : KaWindowBase(parent), m_downloader(new UpdateDownloader(this))
{
    // Closing deletes the dialog and with it the downloader, its child, so the dialog must be
    // created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    m_contentSize = QSize(450, 200);
    setFixedContentSize(m_contentSize);
    m_backgroundColor = QColor(68, 68, 68, 255);
    m_titleBar->setButtonType(KaTitleBarBase::MinClose);
    // The widgets must exist before the first page is shown and before the downloader's signals
    // are connected, because the slots use them without a null check.
    buildWidgets();
    showDownloading();
    connect(m_downloader, &UpdateDownloader::stateChanged, this, &KaUpdateDialog::onStateChanged);
    connect(m_downloader, &UpdateDownloader::progressChanged, this,
            &KaUpdateDialog::onDownloadProgressChanged);
}

void KaUpdateDialog::buildWidgets()
{
    auto* layout = new QVBoxLayout();
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    // This label carries the failure sentences too, which can need more than one line, so it wraps
    // at a fixed width within the 450 pixel content.
    m_downloadingLabel = new QLabel(tr("Downloading the new version, please wait..."), this);
    m_downloadingLabel->setStyleSheet(kWhiteText);
    m_downloadingLabel->setAlignment(Qt::AlignCenter);
    m_downloadingLabel->setWordWrap(true);
    m_downloadingLabel->setFixedWidth(410);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setFixedSize(350, 20);
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
    m_progressBar->setStyleSheet(
        QStringLiteral("QProgressBar { background: white; border-radius: 10px; }"
                       "QProgressBar::chunk { background: #FF9B7A; border-radius: 10px; }"));
    m_progressLabel = new QLabel(this);
    m_progressLabel->setStyleSheet(QStringLiteral("color: white; font-size: 12px;"));
    m_progressLabel->setAlignment(Qt::AlignCenter);
    m_retryBtn = new QPushButton(tr("Try again"), this);
    m_retryBtn->setFixedHeight(40);
    m_retryBtn->setStyleSheet(kButtonStyle);
    connect(m_retryBtn, &QPushButton::clicked, this, &KaUpdateDialog::onRetryBtnClicked);

    m_readyLabel = new QLabel(tr("The new version is ready, install now?"), this);
    m_readyLabel->setStyleSheet(kWhiteText);
    m_installNowBtn = new QRadioButton(tr("Install now"), this);
    m_installNowBtn->setStyleSheet(kRadioStyle);
    // With this default, confirming without touching the choice emits delayInstall as false.
    m_installNowBtn->setChecked(true);
    m_installAtExitBtn = new QRadioButton(tr("Installation is automatic when closing the app"), this);
    m_installAtExitBtn->setStyleSheet(kRadioStyle);
    // The group keeps exactly one of the two checked, so onConfirmBtnClicked needs to read just
    // one button.
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(m_installNowBtn);
    group->addButton(m_installAtExitBtn);
    m_confirmBtn = new QPushButton(tr("Confirm"), this);
    m_confirmBtn->setFixedHeight(40);
    m_confirmBtn->setStyleSheet(kButtonStyle);
    connect(m_confirmBtn, &QPushButton::clicked, this, &KaUpdateDialog::onConfirmBtnClicked);

    // Hidden widgets take no room in a box layout, so the pages can share it; the fixed spacings
    // stay on every page.
    layout->addWidget(m_downloadingLabel, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(m_progressBar, 0, Qt::AlignHCenter);
    layout->addSpacing(6);
    layout->addWidget(m_progressLabel, 0, Qt::AlignHCenter);
    layout->addWidget(m_retryBtn, 0, Qt::AlignHCenter);
    layout->addWidget(m_readyLabel, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(m_installNowBtn);
    layout->addSpacing(12);
    layout->addWidget(m_installAtExitBtn);
    layout->addSpacing(12);
    layout->addWidget(m_confirmBtn);
    // The layout was made without a parent; this call hands it to the main layout, which owns it
    // from here on.
    m_mainLayout->addLayout(layout);
}

void KaUpdateDialog::onStateChanged(State state)
{
    switch (state) {
    case State::Idle:
    case State::Downloading:
        showDownloading();
        break;
    case State::Ready:
        showReady();
        break;
    case State::Failed:
        showFailed();
        break;
    }
}

void KaUpdateDialog::showDownloading()
{
    // An empty text is how retranslate tells the downloading sentence from a failure.
    m_failureText.clear();
    m_downloadingLabel->setText(tr("Downloading the new version, please wait..."));
    m_downloadingLabel->show();
    // A run that follows a failed one must not begin with the bar and text of the previous run.
    m_progressBar->setValue(0);
    m_progressBar->show();
    m_progressLabel->clear();
    m_progressLabel->show();
    m_retryBtn->hide();
    m_readyLabel->hide();
    m_installNowBtn->hide();
    m_installAtExitBtn->hide();
    m_confirmBtn->hide();
}

void KaUpdateDialog::showReady()
{
    m_downloadingLabel->hide();
    m_progressBar->hide();
    m_progressLabel->hide();
    m_retryBtn->hide();
    m_readyLabel->show();
    m_installNowBtn->show();
    m_installAtExitBtn->show();
    m_confirmBtn->show();
}

// None shares the closing sentence with Unverified, so the failed page has a text whatever the
// downloader reports. For a release 2.1 over an installed 2.3 the result begins: Version 2.1 is
// not newer than the installed version 2.3.
QString KaUpdateDialog::describeFailure() const
{
    switch (m_downloader->failure()) {
    case UpdateDownloader::Failure::NotNewer:
        // Both versions go into one arg call, which fills the places in a single pass, so a place
        // marker inside the first version would not be replaced by the second.
        return tr("Version %1 is not newer than the installed version %2, so nothing was installed.")
            .arg(m_downloader->releaseVersion(), m_downloader->installedVersion());
    case UpdateDownloader::Failure::Unfetched:
        return tr("The update could not be downloaded.");
    case UpdateDownloader::Failure::None:
    case UpdateDownloader::Failure::Unverified:
        break;
    }
    return tr("The update could not be verified, so nothing was installed.");
}

void KaUpdateDialog::retranslate()
{
    // A failure is built anew from the downloader's reason and stored again, so failureText
    // follows the language as well.
    m_downloadingLabel->setText(m_failureText.isEmpty() ? tr("Downloading the new version, please wait...")
                                                        : (m_failureText = describeFailure()));
    m_retryBtn->setText(tr("Try again"));
    m_readyLabel->setText(tr("The new version is ready, install now?"));
    m_installNowBtn->setText(tr("Install now"));
    m_installAtExitBtn->setText(tr("Installation is automatic when closing the app"));
    m_confirmBtn->setText(tr("Confirm"));
}

void KaUpdateDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    KaWindowBase::changeEvent(event);
}

void KaUpdateDialog::showFailed()
{
    m_failureText = describeFailure();
    m_downloadingLabel->setText(m_failureText);
    m_downloadingLabel->show();
    m_progressBar->hide();
    m_progressLabel->hide();
    // Unfetched and Unverified offer another try; NotNewer does not.
    m_retryBtn->setVisible(m_downloader->failure() != UpdateDownloader::Failure::NotNewer);
    m_readyLabel->hide();
    m_installNowBtn->hide();
    m_installAtExitBtn->hide();
    m_confirmBtn->hide();
}

void KaUpdateDialog::startUpdate(const QString& updatePath, const QJsonArray& fileInfo)
{
    m_downloader->start(updatePath, fileInfo);
}

void KaUpdateDialog::onRetryBtnClicked()
{
    m_downloader->retry();
}

void KaUpdateDialog::onDownloadProgressChanged(qlonglong bytesReceived, qlonglong bytesTotal)
{
    m_progressBar->setValue(UpdateRules::progressPercent(bytesReceived, bytesTotal));
    const QLocale locale;
    const QString speed = locale.formattedDataSize(m_downloader->bytesPerSecond());
    m_progressLabel->setText(
        bytesTotal > 0
            ? tr("%1 of %2, %3/s")
                  .arg(locale.formattedDataSize(bytesReceived), locale.formattedDataSize(bytesTotal), speed)
            : tr("%1, %2/s").arg(locale.formattedDataSize(bytesReceived), speed));
}

int KaUpdateDialog::progressValue() const
{
    return m_progressBar->value();
}

QString KaUpdateDialog::progressText() const
{
    return m_progressLabel->text();
}

QString KaUpdateDialog::failureText() const
{
    return m_failureText;
}

void KaUpdateDialog::onConfirmBtnClicked()
{
    // The path is read and the signal emitted before close, since closing schedules the deletion
    // of the dialog and its downloader.
    emit sigInstallNewVersionApp(m_downloader->packagePath(), m_installAtExitBtn->isChecked());
    close();
}
