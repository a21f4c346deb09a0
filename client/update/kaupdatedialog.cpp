/*
 * Downloads an update, checks it and asks whether to install it now or when the app closes.
 * startUpdate() fetches latest.yml, then its signature; once the signature verifies, the
 * description supplies the installer's digest and size. A matching installer already on disk is
 * offered at once, otherwise it is downloaded, resumed where possible, and hashed before it gets
 * its final name. Transfers run one after another and share m_reply, m_transfer and m_refusal, so
 * a new fetch() may start only when the previous one has finished. Errors end in fail(), whose
 * page offers a retry from the start.
 */
#include "update/kaupdatedialog.h"

#include "net/httphelper.h"
#include "platform/installerplatform.h"
#include "update/pendinginstaller.h"
#include "update/releasesignature.h"
#include "update/updatelogging.h"
#include "update/updaterules.h"
#include "widgets/katitlebarbase.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QNetworkReply>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr qint64 kReadBufferBytes = 2 * 1024 * 1024;
const QString kWhiteText = QStringLiteral("color: white; font-size: 16px;");
const QString kRadioStyle = QStringLiteral(
    "QRadioButton { color: white; spacing: 8px; }"
    "QRadioButton::indicator { width: 12px; height: 12px; border-radius: 8px; border: 2px solid white; }"
    "QRadioButton::indicator:checked { background: #FF9B7A; }");
const QString kButtonStyle = QStringLiteral("QPushButton { background: #FF9B7A; color: white; border: none; "
                                            "border-radius: 4px; padding: 0 24px; }");

// The URL as the log shows it: no user info, query or fragment.
QString loggable(const QString& url)
{
    return QUrl(url).toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QByteArray readFile(const QString& path)
{
    // A file that cannot be opened reads as empty, the same as an empty file.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

KaUpdateDialog::KaUpdateDialog(QWidget* parent) : KaWindowBase(parent)
{
    // close() also deletes the dialog, so it must be created with new and not used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    m_contentSize = QSize(450, 200);
    setFixedContentSize(m_contentSize);
    m_backgroundColor = QColor(68, 68, 68, 255);
    m_titleBar->setButtonType(KaTitleBarBase::MinClose);
    // The widgets must exist before showDownloading() sets their texts and visibility.
    buildWidgets();
    showDownloading();
}

KaUpdateDialog::~KaUpdateDialog()
{
    if (m_reply) {
        // Nothing may answer the abort: this object is going away.
        disconnect(m_reply, nullptr, nullptr, nullptr);
        m_reply->abort();
    }
}

void KaUpdateDialog::buildWidgets()
{
    // All pages share this one layout. showDownloading(), showReady() and fail() each set the
    // visibility of every widget in it, so a new widget has to be handled in all three.
    auto* layout = new QVBoxLayout();
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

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
    m_installNowBtn->setChecked(true);
    m_installAtExitBtn = new QRadioButton(tr("Installation is automatic when closing the app"), this);
    m_installAtExitBtn->setStyleSheet(kRadioStyle);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(m_installNowBtn);
    group->addButton(m_installAtExitBtn);
    m_confirmBtn = new QPushButton(tr("Confirm"), this);
    m_confirmBtn->setFixedHeight(40);
    m_confirmBtn->setStyleSheet(kButtonStyle);
    connect(m_confirmBtn, &QPushButton::clicked, this, &KaUpdateDialog::onConfirmBtnClicked);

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
    m_mainLayout->addLayout(layout);
}

void KaUpdateDialog::showDownloading()
{
    m_state = State::Downloading;
    // Clears what an earlier attempt left behind, as a retry comes through here too.
    m_failureText.clear();
    m_downloadingLabel->setText(tr("Downloading the new version, please wait..."));
    m_downloadingLabel->show();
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
    m_state = State::Ready;
    m_downloadingLabel->hide();
    m_progressBar->hide();
    m_progressLabel->hide();
    m_retryBtn->hide();
    m_readyLabel->show();
    m_installNowBtn->show();
    m_installAtExitBtn->show();
    m_confirmBtn->show();
}

void KaUpdateDialog::fail(Failure failure, const QString& reason)
{
    // The log gets the technical reason, while the user sees one of two general texts: one for an
    // update that failed a check, one for a download that did not work.
    qCWarning(lcUpdate).noquote() << "update refused:" << reason;
    m_state = State::Failed;
    m_failureText = failure == Failure::Unverified
                        ? tr("The update could not be verified, so nothing was installed.")
                        : tr("The update could not be downloaded.");
    m_downloadingLabel->setText(m_failureText);
    m_downloadingLabel->show();
    m_progressBar->hide();
    m_progressLabel->hide();
    m_retryBtn->show();
    m_readyLabel->hide();
    m_installNowBtn->hide();
    m_installAtExitBtn->hide();
    m_confirmBtn->hide();
}

HttpHelper* KaUpdateDialog::http()
{
    if (!m_http) {
        m_http = new HttpHelper(this);
    }
    return m_http;
}

void KaUpdateDialog::startUpdate(const QString& updatePath, const QJsonArray& fileInfo)
{
    // Kept for the retry button, which starts again with the same values.
    m_updatePath = updatePath;
    m_fileInfo = fileInfo;
    showDownloading();
    if (!UpdateRules::isAllowedUpdatePath(updatePath)) {
        fail(Failure::Unverified,
             QStringLiteral("the update path is neither https nor http to this machine: %1")
                 .arg(loggable(updatePath)));
        return;
    }
    m_fileName = UpdateRules::selectInstaller(fileInfo, InstallerPlatform::fileSuffix());
    if (m_fileName.isEmpty()) {
        fail(Failure::Unverified, QStringLiteral("\"file_info\" names no installer"));
        return;
    }
    // The name is joined to the pending folder's path and to the download URL, so a name with path
    // parts could lead to a file outside that folder.
    if (!UpdateRules::isPlainFileName(m_fileName)) {
        fail(Failure::Unverified, QStringLiteral("the installer's name is not a plain file name"));
        return;
    }
    m_pendingDir = PendingInstaller::pendingDir();
    QDir().mkpath(m_pendingDir);
    // The part file has its own name, so an unfinished download is not taken for an installer and
    // can be resumed by a later attempt.
    m_tempPath = m_pendingDir + QStringLiteral("/temp_") + m_fileName + QStringLiteral(".part");
    m_packagePath = m_pendingDir + QLatin1Char('/') + m_fileName;

    const QString descriptionPath = m_pendingDir + QStringLiteral("/latest.yml");
    const QString signaturePath = m_pendingDir + QStringLiteral("/latest.yml.sig");
    // Both go before the first request, so that a failed attempt leaves no older description or
    // signature in the folder.
    QFile::remove(descriptionPath);
    QFile::remove(signaturePath);
    // The signature is requested only after the description has been stored. A description that
    // cannot be fetched counts as a download failure, but a missing signature counts as
    // unverified.
    fetch(m_updatePath + QStringLiteral("/latest.yml"), descriptionPath, UpdateRules::kMaxDescriptionBytes, 0,
          &KaUpdateDialog::onLatestInfoReadyRead, Failure::Unfetched, [this, signaturePath]() {
              fetch(m_updatePath + QStringLiteral("/latest.yml.sig"), signaturePath,
                    UpdateRules::kMaxSignatureBytes, 0, &KaUpdateDialog::onLatestInfoReadyRead,
                    Failure::Unverified, [this]() { onDescriptionFetched(); });
          });
}

void KaUpdateDialog::onRetryBtnClicked()
{
    startUpdate(m_updatePath, m_fileInfo);
}

void KaUpdateDialog::fetch(const QString& url, const QString& path, qint64 cap, qint64 offset,
                           void (KaUpdateDialog::*readyRead)(), Failure failureKind,
                           std::function<void()> onDone)
{
    // writeAvailable() appends, so a transfer from the beginning must not find an older file.
    if (offset == 0) {
        QFile::remove(path);
    }
    // Resets the state that the callbacks share; the status of the new reply has not been checked
    // yet.
    m_transfer = Transfer{path, cap, offset, false, failureKind};
    m_refusal.clear();
    // Asks for the bytes uncompressed, so that sizes, resume offsets and the digest all refer to
    // the file itself.
    QList<QPair<QByteArray, QByteArray>> headers{{"Accept-Encoding", "identity"}};
    if (offset > 0) {
        // An open-ended range: with 2000 bytes on disk the header is "bytes=2000-", which asks for
        // everything from byte 2000 on.
        headers.append({"Range", "bytes=" + QByteArray::number(offset) + '-'});
    }
    const QString name = QFileInfo(path).fileName();
    m_reply = http()->get(
        url, headers,
        [this, onDone](const ResponseData&) {
            // Stores what is left in the reply at its end. The step that follows runs only if
            // neither that write nor the status check refused the transfer.
            writeAvailable();
            if (m_refusal.isEmpty() && acceptStatus()) {
                onDone();
            }
        },
        [this, name, failureKind](const QString& error) {
            // An abort by refuseTransfer() arrives here as an error. The stored refusal says why,
            // so it is reported in place of the abort's own message.
            if (!m_refusal.isEmpty()) {
                fail(m_refusalKind, m_refusal);
                return;
            }
            qCWarning(lcUpdate).noquote() << "download" << name << "failed!\nresponse data --> " << error;
            fail(failureKind, QStringLiteral("%1 could not be fetched: %2").arg(name, error));
        });
    // Bounds what the network thread holds ahead of the disk: the download streams, a fast link
    // waits for the writes instead of filling memory.
    m_reply->setReadBufferSize(kReadBufferBytes);
    connect(m_reply, &QNetworkReply::readyRead, this, readyRead);
}

bool KaUpdateDialog::acceptStatus()
{
    // The decision is made once per transfer, before the first byte is stored; later calls just
    // return it.
    if (m_transfer.statusChecked || !m_reply) {
        return m_transfer.statusChecked;
    }
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // For an offset of 2000 a fitting header is "bytes 2000-4999/5000". The dash belongs to the
    // comparison, since without it an answer starting at 20000 would match as well.
    const QByteArray resumedAt = "bytes " + QByteArray::number(m_transfer.offset) + '-';
    // A partial answer counts only if a range was asked for. A 206 to a request from the beginning
    // ends in the last branch and is refused.
    if (status == 206 && m_transfer.offset > 0) {
        if (!m_reply->rawHeader("Content-Range").startsWith(resumedAt)) {
            refuseTransfer(Failure::Unfetched,
                           QStringLiteral("the server resumed the download at another offset"));
            return false;
        }
    } else if (status == 200) {
        if (m_transfer.offset > 0) {
            // The server sends the whole file instead of the rest: start the part file over.
            QFile::remove(m_transfer.path);
            // The progress display adds this offset to the reply's counts, so it has to drop to
            // zero together with the file.
            m_transfer.offset = 0;
        }
    } else {
        // Any other status is refused before its body is read, so an error page does not end up in
        // the file.
        refuseTransfer(
            m_transfer.failureKind,
            QStringLiteral("%1 answered HTTP %2").arg(loggable(m_reply->url().toString())).arg(status));
        return false;
    }
    m_transfer.statusChecked = true;
    return true;
}

void KaUpdateDialog::onLatestInfoReadyRead()
{
    writeAvailable();
}

void KaUpdateDialog::onPackagetReadyRead()
{
    writeAvailable();
}

void KaUpdateDialog::writeAvailable()
{
    // After a refusal the remaining data is ignored. The status check comes before readAll(),
    // because it may delete the part file that the data would be appended to.
    if (!m_reply || !m_refusal.isEmpty() || !acceptStatus()) {
        return;
    }
    const QByteArray data = m_reply->readAll();
    if (data.isEmpty()) {
        return;
    }
    QFile file(m_transfer.path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        refuseTransfer(Failure::Unfetched,
                       QStringLiteral("cannot write %1: %2").arg(m_transfer.path, file.errorString()));
        return;
    }
    // The size on disk includes resumed bytes, so the cap holds for the whole file. With a cap of
    // 5000 and 4500 stored, a chunk of 500 is accepted and one of 501 deletes the file and refuses
    // the transfer.
    if (file.size() + data.size() > m_transfer.cap) {
        file.close();
        QFile::remove(m_transfer.path);
        refuseTransfer(Failure::Unverified, QStringLiteral("%1 is larger than %2 bytes")
                                                .arg(QFileInfo(m_transfer.path).fileName())
                                                .arg(m_transfer.cap));
        return;
    }
    if (file.write(data) != data.size()) {
        refuseTransfer(Failure::Unfetched,
                       QStringLiteral("cannot write %1: %2").arg(m_transfer.path, file.errorString()));
    }
}

void KaUpdateDialog::refuseTransfer(Failure failure, const QString& reason)
{
    // Only the first refusal counts; a later one would replace the real cause.
    if (!m_refusal.isEmpty()) {
        return;
    }
    // Stored before the abort, because the abort can run the error callback at once and that
    // callback reads both values.
    m_refusal = reason;
    m_refusalKind = failure;
    // While the reply is running, the abort leads to the error callback, which calls fail(). A
    // finished reply sends no further callback, so fail() is called directly.
    if (m_reply && m_reply->isRunning()) {
        m_reply->abort();
    } else {
        fail(failure, reason);
    }
}

void KaUpdateDialog::onDescriptionFetched()
{
    const QByteArray description = readFile(m_pendingDir + QStringLiteral("/latest.yml"));
    const QByteArray signature = readFile(m_pendingDir + QStringLiteral("/latest.yml.sig"));
    // The signature is checked over the exact bytes received and before parsing, so nothing from
    // an unverified description reaches m_release.
    if (!ReleaseSignature::verify(description, signature, ReleaseSignature::builtInPublicKey())) {
        fail(Failure::Unverified,
             QStringLiteral("latest.yml carries no valid signature by the built-in key"));
        return;
    }
    QString error;
    if (!ReleaseDescription::parse(description, m_fileName, &m_release, &error)) {
        fail(Failure::Unverified, error);
        return;
    }
    // False means that the installer on disk already matches and the ready page is showing.
    if (checkPendingPackage()) {
        downloadPackage(m_updatePath + QLatin1Char('/') + m_fileName);
    }
}

bool KaUpdateDialog::checkPendingPackage()
{
    const bool kept = QFileInfo::exists(m_packagePath);
    const QString digest = kept ? QString::fromLatin1(_getFileHash(m_packagePath)) : QString();
    // The kept installer is hashed again on every run instead of being accepted by its name. A
    // description without a digest matches nothing here.
    if (kept && !m_release.sha512.isEmpty() && m_release.sha512 == digest) {
        qCInfo(lcUpdate).noquote() << "the pending installer matches latest.yml:" << m_fileName;
        showReady();
        return false;
    }
    // Without a match every file with the installer suffix is removed, not just the one with this
    // name, so installers of other versions do not pile up. Hidden and system files are listed
    // too, as the default filter would miss them.
    const QStringList installers = QDir(m_pendingDir)
                                       .entryList({QLatin1Char('*') + InstallerPlatform::fileSuffix()},
                                                  QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : installers) {
        QFile::remove(m_pendingDir + QLatin1Char('/') + name);
    }
    return true;
}

qint64 KaUpdateDialog::installerCap() const
{
    // A negative size means that the description states none, and the general limit applies. A
    // stated size of 5000 makes the cap exactly 5000.
    return m_release.installerSize >= 0 ? m_release.installerSize : UpdateRules::kMaxInstallerBytes;
}

void KaUpdateDialog::downloadPackage(const QString& url)
{
    qint64 offset = 0;
    const QFileInfo part(m_tempPath);
    if (part.exists()) {
        // Resumes only if something is left to ask for. With a cap of 5000, a part of 2000 bytes
        // continues at 2000, while one of 5000 or more is deleted and the download starts over.
        if (part.isFile() && part.size() > 0 && part.size() < installerCap()) {
            offset = part.size();
            qCInfo(lcUpdate).noquote()
                << "resuming the download of" << m_fileName << "at" << offset << "bytes";
        } else {
            QFile::remove(m_tempPath);
        }
    }
    m_received = offset;
    // -1 stands for a total that is not known yet.
    m_total = -1;
    // Started anew for each request, so the speed leaves out the time spent on the description and
    // on earlier attempts.
    m_clock.start();
    m_progressBar->setValue(0);
    m_progressLabel->clear();
    fetch(url, m_tempPath, installerCap(), offset, &KaUpdateDialog::onPackagetReadyRead, Failure::Unfetched,
          [this]() { onPackageFetched(); });
    // Has to follow fetch(), which sets m_reply. Only the installer's transfer is connected, so
    // the two small files do not move the bar.
    connect(m_reply, &QNetworkReply::downloadProgress, this, &KaUpdateDialog::onDownloadProgressChanged);
}

void KaUpdateDialog::onPackageFetched()
{
    // The whole file, resumed or not, is checked before it may carry the installer's name.
    if (QString::fromLatin1(_getFileHash(m_tempPath)) != m_release.sha512) {
        // Deleted so that a retry does not resume from bytes that already failed the check.
        QFile::remove(m_tempPath);
        qCWarning(lcUpdate) << "download package failed!";
        fail(Failure::Unverified,
             QStringLiteral("the downloaded installer does not match the digest of latest.yml"));
        return;
    }
    // QFile::rename() does not overwrite, so a file already under the final name has to go first.
    QFile::remove(m_packagePath);
    if (!QFile::rename(m_tempPath, m_packagePath)) {
        qCWarning(lcUpdate) << "文件权限异常";
        fail(Failure::Unfetched, QStringLiteral("cannot rename the downloaded installer into place"));
        return;
    }
    qCInfo(lcUpdate).noquote() << "installer downloaded and verified:" << m_fileName;
    showReady();
}

void KaUpdateDialog::onDownloadProgressChanged(qlonglong bytesReceived, qlonglong bytesTotal)
{
    if (!m_refusal.isEmpty()) {
        return;
    }
    // The reply counts only its own bytes. Resumed at 2000, a count of 1000 out of 3000 is shown
    // as 3000 out of 5000.
    m_received = m_transfer.offset + bytesReceived;
    m_total = bytesTotal > 0 ? m_transfer.offset + bytesTotal : -1;
    // Stops a download as soon as its announced length exceeds the cap, rather than when the
    // written bytes reach it. An unknown total is -1 and passes here; writeAvailable() still
    // applies the cap.
    if (m_reply && m_total > installerCap()) {
        refuseTransfer(Failure::Unverified,
                       QStringLiteral("the installer is larger than the %1 bytes latest.yml states")
                           .arg(installerCap()));
        return;
    }
    m_progressBar->setValue(UpdateRules::progressPercent(m_received, m_total));
    const QLocale locale;
    // At least 1 ms, so the division below cannot be by zero.
    const qint64 elapsedMs = qMax<qint64>(1, m_clock.isValid() ? m_clock.elapsed() : 1);
    // Uses this request's bytes without the resumed part, which would inflate the speed: 5,000,000
    // bytes in 2500 ms are 2,000,000 bytes per second.
    const QString speed = locale.formattedDataSize(qint64(bytesReceived) * 1000 / elapsedMs);
    m_progressLabel->setText(
        m_total > 0 ? tr("%1 of %2, %3/s")
                          .arg(locale.formattedDataSize(m_received), locale.formattedDataSize(m_total), speed)
                    : tr("%1, %2/s").arg(locale.formattedDataSize(m_received), speed));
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

QByteArray KaUpdateDialog::_getFileHash(const QString& path)
{
    return PendingInstaller::fileHash(path);
}

void KaUpdateDialog::onConfirmBtnClicked()
{
    // Sent before close(), which schedules the dialog's deletion. The flag is true when
    // installation should wait until the app closes; the dialog itself starts nothing.
    emit sigInstallNewVersionApp(m_packagePath, m_installAtExitBtn->isChecked());
    close();
}
