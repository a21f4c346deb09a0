/*
 * Drives an update run as a chain of asynchronous GETs: start() vets the announcement and fetches
 * latest.yml, then its signature, and onDescriptionFetched() verifies, parses and compares
 * versions before checkPendingPackage() decides whether downloadPackage() is needed. In each
 * transfer fetch() has readyRead feed writeAvailable(), which appends to the file once
 * acceptStatus() has approved the reply. These steps share one m_reply, m_transfer and m_refusal,
 * so transfers run one after another and a new run must drop the old reply first. A refusal during
 * a transfer goes through refuseTransfer(); fail() and State::Ready are the two ways a run ends by
 * itself.
 */
#include "update/updatedownloader.h"

#include "net/httphelper.h"
#include "platform/installerplatform.h"
#include "update/pendinginstaller.h"
#include "update/releasesignature.h"
#include "update/updatehistory.h"
#include "update/updatelogging.h"
#include "update/updaterules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QUrl>

namespace {

constexpr qint64 kReadBufferBytes = 2 * 1024 * 1024;

// The URL as the log shows it: no user info, query or fragment.
QString loggable(const QString& url)
{
    return QUrl(url).toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

// An unreadable file and an empty one look alike here; onDescriptionFetched() leaves both to the
// signature check.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

UpdateDownloader::UpdateDownloader(QObject* parent)
    : QObject(parent), m_currentVersion(UpdateRules::clientVersion())
{
}

UpdateDownloader::~UpdateDownloader()
{
    // The reply's handlers use this object's members, so they are cut off before those members are
    // destroyed.
    dropReply();
}

void UpdateDownloader::setCurrentVersion(const QString& version)
{
    m_currentVersion = version;
}

void UpdateDownloader::dropReply()
{
    if (m_reply) {
        // Nothing may answer the abort: the run it belonged to is over.
        disconnect(m_reply, nullptr, nullptr, nullptr);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void UpdateDownloader::setState(State state)
{
    // Stored before the signal, so a slot that asks state() sees the new value. The signal is sent
    // even when the state stays the same, as when a running download is restarted.
    m_state = state;
    emit stateChanged(state);
}

void UpdateDownloader::fail(Failure failure, const QString& reason)
{
    qCWarning(lcUpdate).noquote() << "update refused:" << reason;
    // Kind and reason are set before setState(), because a slot on stateChanged may read them.
    m_failure = failure;
    m_failureReason = reason;
    setState(State::Failed);
}

HttpHelper* UpdateDownloader::http()
{
    if (!m_http) {
        m_http = new HttpHelper(this);
    }
    return m_http;
}

QString UpdateDownloader::installedVersion() const
{
    const QString newest = UpdateHistory::newestInstalled();
    const QVector<int> own = UpdateRules::parseVersion(m_currentVersion);
    // On a tie this client's own text is returned; a malformed own version gives way to a recorded
    // one. Client 1.2.0 with record 1.3.0 yields "1.3.0".
    if (newest.isEmpty() ||
        (!own.isEmpty() && UpdateRules::compareVersions(own, UpdateRules::parseVersion(newest)) >= 0)) {
        return m_currentVersion;
    }
    return newest;
}

qint64 UpdateDownloader::bytesPerSecond() const
{
    // At least 1 ms, so the division below never meets zero. A part resumed at 4000 bytes that has
    // reached 10000 after 2000 ms gives 6000 * 1000 / 2000 = 3000 bytes per second.
    const qint64 elapsedMs = qMax<qint64>(1, m_clock.isValid() ? m_clock.elapsed() : 1);
    return (m_received - m_transfer.offset) * 1000 / elapsedMs;
}

void UpdateDownloader::start(const QString& updatePath, const QJsonArray& fileInfo)
{
    // Must come first: a late answer of the old run would otherwise act on the fields reset below.
    dropReply();
    m_updatePath = updatePath;
    m_fileInfo = fileInfo;
    m_release = ReleaseDescription();
    m_failure = Failure::None;
    m_failureReason.clear();
    m_received = 0;
    m_total = -1;
    // Announced before the checks, so even an announcement refused at once shows as Downloading
    // followed by Failed.
    setState(State::Downloading);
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
    // Has to precede the path building below. "Kavio_Setup/../x" plus the suffix gets through
    // selectInstaller(), and only this check keeps its slashes out of m_tempPath and
    // m_packagePath.
    if (!UpdateRules::isPlainFileName(m_fileName)) {
        fail(Failure::Unverified, QStringLiteral("the installer's name is not a plain file name"));
        return;
    }
    m_pendingDir = PendingInstaller::pendingDir();
    QDir().mkpath(m_pendingDir);
    m_tempPath = m_pendingDir + QStringLiteral("/temp_") + m_fileName + QStringLiteral(".part");
    m_packagePath = m_pendingDir + QLatin1Char('/') + m_fileName;

    const QString descriptionPath = m_pendingDir + QStringLiteral("/latest.yml");
    const QString signaturePath = m_pendingDir + QStringLiteral("/latest.yml.sig");
    // Both go before either is fetched, so a run that stops between the two leaves no old
    // signature beside a new description.
    QFile::remove(descriptionPath);
    QFile::remove(signaturePath);
    fetch(m_updatePath + QStringLiteral("/latest.yml"), descriptionPath, UpdateRules::kMaxDescriptionBytes, 0,
          Failure::Unfetched, [this, signaturePath]() {
              fetch(m_updatePath + QStringLiteral("/latest.yml.sig"), signaturePath,
                    UpdateRules::kMaxSignatureBytes, 0, Failure::Unverified,
                    [this]() { onDescriptionFetched(); });
          });
}

void UpdateDownloader::retry()
{
    // The arguments refer to the very fields start() assigns, so start() must not clear those two
    // before it has read its parameters.
    start(m_updatePath, m_fileInfo);
}

void UpdateDownloader::fetch(const QString& url, const QString& path, qint64 cap, qint64 offset,
                             Failure failureKind, std::function<void()> onDone)
{
    if (offset == 0) {
        // writeAvailable() only appends, so leftovers of an earlier transfer would end up in front
        // of the new bytes.
        QFile::remove(path);
    }
    m_transfer = Transfer{path, cap, offset, false, failureKind};
    m_refusal.clear();
    // Setting this header keeps Qt from asking for compression and unpacking the body by itself;
    // offsets, caps and sizes here all count the bytes of the file as stored.
    QList<QPair<QByteArray, QByteArray>> headers{{"Accept-Encoding", "identity"}};
    if (offset > 0) {
        headers.append({"Range", "bytes=" + QByteArray::number(offset) + '-'});
    }
    const QString name = QFileInfo(path).fileName();
    m_reply = http()->get(
        url, headers,
        [this, onDone](const ResponseData&) {
            // Collects what is still buffered when the reply finishes. This last write can itself
            // refuse the transfer, hence the check of m_refusal before onDone.
            writeAvailable();
            if (m_refusal.isEmpty() && acceptStatus()) {
                onDone();
            }
        },
        [this, name, path, failureKind](const QString& error) {
            // After an abort by refuseTransfer() the network error only says that the request was
            // cancelled; the stored refusal holds the real cause and kind.
            if (!m_refusal.isEmpty()) {
                fail(m_refusalKind, m_refusal);
                return;
            }
            qCWarning(lcUpdate).noquote()
                << QStringLiteral("download %1 failed!\nresponse data --> %2")
                       .arg(path == m_tempPath ? QStringLiteral("package") : name, error);
            fail(failureKind, QStringLiteral("%1 could not be fetched: %2").arg(name, error));
        });
    // Bounds what the network thread holds ahead of the disk: the download streams, a fast link
    // waits for the writes instead of filling memory.
    m_reply->setReadBufferSize(kReadBufferBytes);
    connect(m_reply, &QNetworkReply::readyRead, this, &UpdateDownloader::writeAvailable);
}

bool UpdateDownloader::acceptStatus()
{
    if (m_transfer.statusChecked || !m_reply) {
        return m_transfer.statusChecked;
    }
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The closing dash makes the number match whole: for offset 100, "bytes 100-999/1000" fits and
    // "bytes 1000-1999/2000" does not.
    const QByteArray resumedAt = "bytes " + QByteArray::number(m_transfer.offset) + '-';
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
            m_transfer.offset = 0;
        }
    } else {
        // A 206 also lands here when no range was asked for, since its body need not be the whole
        // file.
        refuseTransfer(
            m_transfer.failureKind,
            QStringLiteral("%1 answered HTTP %2").arg(loggable(m_reply->url().toString())).arg(status));
        return false;
    }
    m_transfer.statusChecked = true;
    return true;
}

void UpdateDownloader::writeAvailable()
{
    // The status is settled before anything is read, so the body of an error page never reaches
    // the file.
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
    // Tested before writing and with the resumed part included, so the file never grows past the
    // cap. With a cap of 65536 and 60000 bytes on disk, a chunk of 5536 still fits and one of 5537
    // is refused.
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

void UpdateDownloader::refuseTransfer(Failure failure, const QString& reason)
{
    if (!m_refusal.isEmpty()) {
        return;
    }
    // Set before abort(), whose error handler reads both fields. The first refusal stands; later
    // ones return above.
    m_refusal = reason;
    m_refusalKind = failure;
    if (m_reply && m_reply->isRunning()) {
        m_reply->abort();
    } else {
        fail(failure, reason);
    }
}

void UpdateDownloader::onDescriptionFetched()
{
    const QByteArray description = readFile(m_pendingDir + QStringLiteral("/latest.yml"));
    const QByteArray signature = readFile(m_pendingDir + QStringLiteral("/latest.yml.sig"));
    // Verified before parsing, and parse() gets the same bytes, so the YAML parser sees only
    // signed text.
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
    // The signed version decides, never the page's announcement, and before any installer is asked for.
    const QString refusal =
        UpdateRules::versionRefusal(m_release.version, m_currentVersion, UpdateHistory::newestInstalled());
    if (!refusal.isEmpty()) {
        // versionRefusal() returns only text, so the version is parsed again to pick the kind: a
        // malformed one is Unverified, every other refusal NotNewer.
        fail(UpdateRules::parseVersion(m_release.version).isEmpty() ? Failure::Unverified : Failure::NotNewer,
             refusal);
        return;
    }
    if (checkPendingPackage()) {
        downloadPackage(m_updatePath + QLatin1Char('/') + m_fileName);
    }
}

bool UpdateDownloader::checkPendingPackage()
{
    const bool kept = QFileInfo::exists(m_packagePath);
    const QString digest = kept ? QString::fromLatin1(PendingInstaller::fileHash(m_packagePath)) : QString();
    // fileHash() is empty for a file it cannot read, so an empty sha512 must not count as a match.
    if (kept && !m_release.sha512.isEmpty() && m_release.sha512 == digest) {
        qCInfo(lcUpdate).noquote() << "the pending installer matches latest.yml:" << m_fileName;
        setState(State::Ready);
        return false;
    }
    // Hidden and system files are listed too, so those attributes do not spare an old installer.
    // The pattern covers the whole name, which leaves "temp_<name>.part" for downloadPackage().
    const QStringList installers = QDir(m_pendingDir)
                                       .entryList({QLatin1Char('*') + InstallerPlatform::fileSuffix()},
                                                  QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : installers) {
        QFile::remove(m_pendingDir + QLatin1Char('/') + name);
    }
    return true;
}

qint64 UpdateDownloader::installerCap() const
{
    // Zero is a stated size and caps the file at nothing; only the -1 of an absent size selects
    // the general limit.
    return m_release.installerSize >= 0 ? m_release.installerSize : UpdateRules::kMaxInstallerBytes;
}

void UpdateDownloader::downloadPackage(const QString& url)
{
    qint64 offset = 0;
    const QFileInfo part(m_tempPath);
    if (part.exists()) {
        // A part that has reached the cap leaves no bytes to ask for, so it is deleted and fetched
        // afresh. With a cap of 1000, a part of 400 resumes with "bytes=400-".
        if (part.isFile() && part.size() > 0 && part.size() < installerCap()) {
            offset = part.size();
            qCInfo(lcUpdate).noquote()
                << "resuming the download of" << m_fileName << "at" << offset << "bytes";
        } else {
            QFile::remove(m_tempPath);
        }
    }
    m_received = offset;
    m_total = -1;
    m_clock.start();
    emit progressChanged(m_received, m_total);
    fetch(url, m_tempPath, installerCap(), offset, Failure::Unfetched, [this]() { onPackageFetched(); });
    // Only possible after fetch(), which creates the reply.
    connect(m_reply, &QNetworkReply::downloadProgress, this, &UpdateDownloader::onDownloadProgress);
}

void UpdateDownloader::onPackageFetched()
{
    // The whole file, resumed or not, is checked before it may carry the installer's name.
    if (QString::fromLatin1(PendingInstaller::fileHash(m_tempPath)) != m_release.sha512) {
        QFile::remove(m_tempPath);
        qCWarning(lcUpdate) << "download package failed!";
        fail(Failure::Unverified,
             QStringLiteral("the downloaded installer does not match the digest of latest.yml"));
        return;
    }
    // QFile::rename() does not overwrite an existing file.
    QFile::remove(m_packagePath);
    if (!QFile::rename(m_tempPath, m_packagePath)) {
        qCWarning(lcUpdate) << "文件权限异常";
        fail(Failure::Unfetched, QStringLiteral("cannot rename the downloaded installer into place"));
        return;
    }
    qCInfo(lcUpdate).noquote() << "installer downloaded and verified:" << m_fileName;
    setState(State::Ready);
}

void UpdateDownloader::onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    if (!m_refusal.isEmpty()) {
        return;
    }
    m_received = m_transfer.offset + bytesReceived;
    // For a resumed reply Qt counts only the rest: offset 400 with 600 bytes to come makes a total
    // of 1000.
    m_total = bytesTotal > 0 ? m_transfer.offset + bytesTotal : -1;
    // Refuses on the announced length, before the excess arrives; when no length is known, the cap
    // in writeAvailable() still applies.
    if (m_reply && m_total > installerCap()) {
        refuseTransfer(Failure::Unverified,
                       QStringLiteral("the installer is larger than the %1 bytes latest.yml states")
                           .arg(installerCap()));
        return;
    }
    emit progressChanged(m_received, m_total);
}
