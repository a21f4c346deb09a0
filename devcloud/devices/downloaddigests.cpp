/*
 * Serves SHA-256 digests from small side files and hashes a file only when its side file does not
 * match. list() asks take() about each file in turn; take() tries recorded(), falls back to
 * hashFile() and hands a new digest to record(). Writer and reader agree through stamp(): record()
 * puts that text in front of the digest and recorded() demands the same text back. An empty string
 * stands for no digest throughout, so a caller cannot tell a cancelled hash from an unreadable
 * file.
 */
#include "devices/downloaddigests.h"

#include "devices/devicelog.h"
#include "devices/sha256.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSaveFile>

namespace {

constexpr qint64 kHashChunkBytes = 1024 * 1024;

QString stamp(const QFileInfo& info)
{
    return QStringLiteral("%1 %2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
}

// The recorded digest of the file as it is now; empty when there is none or the file changed.
QString recorded(const QString& digestPath, const QFileInfo& info)
{
    QFile file(digestPath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // A whole line fits in 256 bytes: two 64-bit numbers of at most 20 characters, two spaces and
    // 64 hex digits make 106.
    const QString line = QString::fromLatin1(file.read(256)).trimmed();
    // The space at the end matters: without it, a stamp of "5 12" would also match a line that
    // starts with "5 123".
    const QString prefix = stamp(info) + QLatin1Char(' ');
    if (!line.startsWith(prefix))
        return QString();
    const QString hex = line.mid(prefix.size());
    return hex.size() == 64 ? hex : QString();
}

QString hashFile(const QString& path, const std::atomic_bool& cancel)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    Sha256 hash;
    while (!file.atEnd()) {
        // Checked before each chunk, so a cancel takes effect after at most one more read of 1
        // MiB.
        if (cancel.load())
            return QString();
        const QByteArray chunk = file.read(kHashChunkBytes);
        // Nothing read before the end is a read error; giving up here also keeps the loop from
        // spinning.
        if (chunk.isEmpty())
            return QString();
        hash.addData(chunk.constData(), size_t(chunk.size()));
    }
    return QString::fromLatin1(hash.hexResult());
}

} // namespace

QString DownloadDigests::digestFolder(const QString& folder)
{
    const QFileInfo info(folder);
    // "/data/phone" gives "/data/.digests/phone". The folder must come without a trailing slash,
    // or fileName() would be empty.
    return QDir(info.absolutePath()).filePath(QStringLiteral(".digests/") + info.fileName());
}

bool DownloadDigests::record(const QString& folder, const QString& name, const QString& hex)
{
    const QFileInfo info(QDir(folder).filePath(name));
    const QString digests = digestFolder(folder);
    if (!info.isFile() || !QDir().mkpath(digests))
        return false;
    QSaveFile file(QDir(digests).filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write((stamp(info) + QLatin1Char(' ') + hex + QLatin1Char('\n')).toLatin1());
    return file.commit();
}

QString DownloadDigests::take(const QString& folder, const QString& name, const std::atomic_bool& cancel)
{
    const QFileInfo info(QDir(folder).filePath(name));
    QString hex = recorded(QDir(digestFolder(folder)).filePath(name), info);
    if (!hex.isEmpty())
        return hex;
    hex = hashFile(info.filePath(), cancel);
    // A digest that cannot be stored is still returned; the next call hashes the file again.
    if (!hex.isEmpty() && !record(folder, name, hex))
        qCWarning(lcDevices).noquote() << "the digest of" << name << "cannot be kept";
    return hex;
}

QJsonArray DownloadDigests::list(const QString& folder, const std::atomic_bool& cancel)
{
    QJsonArray list;
    const QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files, QDir::Name)) {
        const QString hex = take(folder, info.fileName(), cancel);
        if (hex.isEmpty())
            continue;
        // JSON numbers are doubles, which hold sizes exactly up to 2^53 bytes.
        list.append(QJsonObject{{QStringLiteral("name"), info.fileName()},
                                {QStringLiteral("size"), double(info.size())},
                                {QStringLiteral("sha256"), hex}});
    }
    return list;
}
