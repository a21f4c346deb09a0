/*
 * Decides whether a downloaded installer may run, and launches it. Every start goes through verify
 * first, which checks the file's place, the signature of the description beside it, the version,
 * and last the file's hash against that description. A launched version enters the update history,
 * which verify consults for later installers.
 */
#include "update/pendinginstaller.h"

#include "platform/installerplatform.h"
#include "update/releasedescription.h"
#include "update/releasesignature.h"
#include "update/updatehistory.h"
#include "update/updatelogging.h"
#include "update/updaterules.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

constexpr qint64 kHashChunk = 4096;

// Returns empty if the file cannot be opened or exceeds cap; the size is checked before reading.
QByteArray readCapped(const QString& path, qint64 cap)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > cap) {
        return QByteArray();
    }
    return file.readAll();
}

} // namespace

QString PendingInstaller::pendingDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/pending");
}

// Hashes in chunks so that a large installer is not held in memory whole: 10000 bytes are read as
// 4096, 4096 and 1808. The result is base64 text, the form verify compares with the description.
QByteArray PendingInstaller::fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcUpdate) << "_getFileHash file open error.";
        return QByteArray();
    }
    QCryptographicHash hash(QCryptographicHash::Sha512);
    const qint64 size = file.size();
    qint64 done = 0;
    while (done < size) {
        const QByteArray chunk = file.read(qMin(kHashChunk, size - done));
        // A failed read or a file that shrank gives an empty chunk; without the break, done would
        // stop growing and the loop would not end.
        if (chunk.isEmpty()) {
            break;
        }
        hash.addData(chunk);
        done += chunk.size();
    }
    return hash.result().toBase64();
}

bool PendingInstaller::verify(const QString& path, const QByteArray& publicKey, const QString& currentVersion,
                              QString* version)
{
    const QFileInfo info(path);
    const QDir pending(pendingDir());
    // This refusal leaves the file alone, since path may lie outside the pending folder; the later
    // refusals delete it.
    if (!info.isFile() || info.isSymLink() || info.absoluteDir() != pending) {
        qCWarning(lcUpdate).noquote() << "installer refused: not a file of the pending folder:" << path;
        return false;
    }
    const QByteArray description =
        readCapped(pending.filePath(QStringLiteral("latest.yml")), UpdateRules::kMaxDescriptionBytes);
    const QByteArray signature =
        readCapped(pending.filePath(QStringLiteral("latest.yml.sig")), UpdateRules::kMaxSignatureBytes);
    ReleaseDescription release;
    QString error;
    QString reason;
    // The description is parsed only once its signature holds, and the file is hashed only when
    // nothing else refused it.
    if (!ReleaseSignature::verify(description, signature, publicKey)) {
        reason = QStringLiteral("latest.yml has no valid signature");
    } else if (!ReleaseDescription::parse(description, info.fileName(), &release, &error)) {
        reason = error;
    } else {
        reason =
            UpdateRules::versionRefusal(release.version, currentVersion, UpdateHistory::newestInstalled());
    }
    if (reason.isEmpty() && QString::fromLatin1(fileHash(path)) != release.sha512) {
        reason = QStringLiteral("the file changed since its check");
    }
    if (!reason.isEmpty()) {
        qCWarning(lcUpdate).noquote() << "installer refused and deleted:" << reason << ":" << path;
        QFile::remove(path);
        return false;
    }
    if (version) {
        *version = release.version;
    }
    return true;
}

bool PendingInstaller::start(const QString& path, InstallerPlatform::AfterInstall after)
{
    QString version;
    if (!verify(path, ReleaseSignature::builtInPublicKey(), UpdateRules::clientVersion(), &version)) {
        return false;
    }
    if (!InstallerPlatform::startDetached(path, after)) {
        qCWarning(lcUpdate).noquote() << "could not start the installer" << path;
        return false;
    }
    qCInfo(lcUpdate).noquote() << "installer of version" << version << "started:" << path;
    // Recorded only after a successful launch, so a failed one leaves the history unchanged and
    // the installer in place.
    UpdateHistory::recordInstalled(version);
    return true;
}
