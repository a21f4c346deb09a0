/*
 * Receives a file as begin(), any number of pieces and end(), and builds the answers for the
 * client. A transfer is open exactly while m_file is set; the id, name and byte counts mean
 * something only then. begin() checks the announcement and opens a temporary file, piece() appends
 * to it, and end() renames it into the downloads folder. A failure in piece() or end() drops the
 * file first, which leaves the receiver free for the next begin().
 */
#include "devices/filereceiver.h"

#include "devices/devicelog.h"

#include <QDir>
#include <QFileInfo>

namespace {

swwire::FileAnswer answer(uint32_t id, swwire::FileStatus status, const QString& message = QString())
{
    swwire::FileAnswer a;
    a.transferId = id;
    a.status = uint8_t(status);
    a.message = message.toStdString();
    return a;
}

} // namespace

FileReceiver::FileReceiver(const QString& folder, qint64 maxBytes) : m_folder(folder), m_maxBytes(maxBytes) {}

FileReceiver::~FileReceiver()
{
    drop();
}

// nameProblem() refuses names with a leading dot, so a received file cannot be given this folder's
// name.
QString FileReceiver::partialFolder(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral(".partial"));
}

QString FileReceiver::nameProblem(const QString& name)
{
    // A name of nothing but spaces counts as empty; other names keep their outer spaces.
    if (name.trimmed().isEmpty())
        return QStringLiteral("the name is empty");
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QStringLiteral("the name holds a path");
    // Refused anywhere in the name, so "a..b" fails too.
    if (name.contains(QLatin1String("..")))
        return QStringLiteral("the name holds \"..\"");
    if (name.startsWith(QLatin1Char('.')))
        return QStringLiteral("hidden names are not taken");
    for (const QChar c : name) {
        // Other_Format covers invisible marks such as the right-to-left override, which can make a
        // name show a different extension than it has.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return QStringLiteral("the name holds a control character");
    }
    return QString();
}

// Only logs and builds the answer. A caller that ends the open transfer calls drop() itself; the
// Busy refusal must leave that transfer running.
swwire::FileAnswer FileReceiver::refuse(uint32_t id, swwire::FileRefusal reason, const QString& message)
{
    qCInfo(lcDevices).noquote() << "file transfer" << id << "refused:" << message;
    swwire::FileAnswer a = answer(id, swwire::FileStatus::Refused, message);
    a.reason = uint16_t(reason);
    return a;
}

swwire::FileAnswer FileReceiver::begin(const swwire::FileBegin& begin)
{
    if (m_file)
        return refuse(begin.transferId, swwire::FileRefusal::Busy,
                      QStringLiteral("another file is being received"));
    const QString name = QString::fromStdString(begin.name);
    const QString problem = nameProblem(name);
    if (!problem.isEmpty())
        return refuse(begin.transferId, swwire::FileRefusal::BadName, problem);
    // Checks the announced size only, and a file of exactly m_maxBytes is taken; piece() then
    // holds the client to what it announced.
    if (begin.size > quint64(m_maxBytes)) {
        return refuse(begin.transferId, swwire::FileRefusal::TooLarge,
                      QStringLiteral("the file is larger than %1 bytes").arg(m_maxBytes));
    }
    const QString partial = partialFolder(m_folder);
    // The constructor only notes the name pattern; open() creates the file, so mkpath() below
    // still comes in time. The file moves to m_file only after both succeed, so a failure leaves
    // no transfer open.
    auto file = std::make_unique<QTemporaryFile>(QDir(partial).filePath(QStringLiteral("XXXXXX")));
    if (!QDir().mkpath(partial) || !file->open()) {
        return refuse(begin.transferId, swwire::FileRefusal::WriteFailed,
                      QStringLiteral("the downloads folder cannot be written"));
    }
    m_file = std::move(file);
    m_id = begin.transferId;
    m_name = name;
    m_size = begin.size;
    m_received = 0;
    return answer(begin.transferId, swwire::FileStatus::Accepted);
}

std::optional<swwire::FileAnswer> FileReceiver::piece(const swwire::FilePiece& piece)
{
    // After a refusal has dropped the file, the client's remaining pieces end here, so they bring
    // no further answers.
    if (!m_file || piece.transferId != m_id)
        return std::nullopt;
    const quint64 size = piece.data.size();
    // m_received never exceeds m_size, so the subtraction cannot wrap. With 90 of 100 bytes
    // received, a piece of 10 passes and one of 11 is refused.
    if (size > m_size - m_received) {
        drop();
        return refuse(piece.transferId, swwire::FileRefusal::SizeMismatch,
                      QStringLiteral("more bytes arrived than announced"));
    }
    if (m_file->write(reinterpret_cast<const char*>(piece.data.data()), qint64(size)) != qint64(size)) {
        drop();
        return refuse(piece.transferId, swwire::FileRefusal::WriteFailed,
                      QStringLiteral("the file cannot be written"));
    }
    m_received += size;
    return std::nullopt;
}

std::optional<swwire::FileAnswer> FileReceiver::end(const swwire::FileEnd& end)
{
    if (!m_file || end.transferId != m_id)
        return std::nullopt;
    // Only too few bytes can show up here, as piece() has already refused too many.
    if (m_received != m_size) {
        drop();
        return refuse(end.transferId, swwire::FileRefusal::SizeMismatch,
                      QStringLiteral("%1 of %2 bytes arrived").arg(m_received).arg(m_size));
    }
    const QString stored = freeName(m_name);
    // write() may have left bytes in the buffer, so a full disk can show only at flush(). The
    // partial file is renamed after that, never before its last bytes are written out.
    if (!m_file->flush() || !m_file->rename(QDir(m_folder).filePath(stored))) {
        drop();
        return refuse(end.transferId, swwire::FileRefusal::WriteFailed,
                      QStringLiteral("the file cannot be stored"));
    }
    // Without this, reset() would delete the file just stored.
    m_file->setAutoRemove(false);
    m_file.reset();
    qCInfo(lcDevices).noquote() << "file transfer" << end.transferId << "stored" << m_size << "bytes as"
                                << stored;
    return answer(end.transferId, swwire::FileStatus::Stored, stored);
}

void FileReceiver::cancel(const swwire::FileCancel& cancel)
{
    if (m_file && cancel.transferId == m_id) {
        qCInfo(lcDevices) << "file transfer" << m_id << "cancelled after" << m_received << "bytes";
        drop();
    }
}

QString FileReceiver::freeName(const QString& name) const
{
    const QDir dir(m_folder);
    if (!dir.exists(name))
        return name;
    // The number goes before the last extension: a second "photo.jpg" becomes "photo (1).jpg", and
    // "a.tar.gz" splits into "a.tar" and ".gz".
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
        if (!dir.exists(candidate))
            return candidate;
    }
}

// Leaves the byte counts as they are, because end() still reports them after the drop. Does
// nothing when no transfer is open.
void FileReceiver::drop()
{
    m_file.reset(); // removes the partial file
}
