#pragma once

#include "swplay/wire/message.h"

#include <QString>
#include <QTemporaryFile>

#include <memory>
#include <optional>

// Stores the files one client connection sends into a device's downloads folder. Bytes go to a
// temporary file in the folder's hidden ".partial" subfolder (where the system allows, one without a
// name until it is stored, so that not even a crash leaves it behind) and are renamed into the downloads only
// once the announced size arrived whole; a cancel, a failure or the receiver's destruction (the
// connection ended) removes the partial file. One transfer is open at a time. Names are checked:
// no path, no "..", no hidden or control characters; a name taken already gets " (n)" before its
// extension. The receiver takes no digest: the hub does, off this thread, once a file is stored.
// Not thread-safe: used on its connection's thread.
class FileReceiver
{
public:
    // folder: the device's downloads (created when needed); maxBytes: the largest file taken.
    FileReceiver(const QString& folder, qint64 maxBytes);
    ~FileReceiver();

    // The answer for the client: accepted or refused.
    swwire::FileAnswer begin(const swwire::FileBegin& begin);
    // An answer only when the piece ends the transfer (refused: too many bytes or a write failure).
    // Pieces of another transfer than the open one (a refused one the client still sends) are ignored.
    std::optional<swwire::FileAnswer> piece(const swwire::FilePiece& piece);
    // Stored, or refused when the bytes do not add up; nullopt for a transfer that is not open.
    std::optional<swwire::FileAnswer> end(const swwire::FileEnd& end);
    // Drops the open transfer with that id and its partial file.
    void cancel(const swwire::FileCancel& cancel);

    bool isOpen() const { return m_file != nullptr; }
    // The name checks applied to a file begin; empty when the name is fine, otherwise why not.
    static QString nameProblem(const QString& name);
    // The folder that holds the partial files of a downloads folder.
    static QString partialFolder(const QString& folder);

private:
    swwire::FileAnswer refuse(uint32_t id, swwire::FileRefusal reason, const QString& message);
    QString freeName(const QString& name) const;
    void drop();

    QString m_folder;
    qint64 m_maxBytes;
    std::unique_ptr<QTemporaryFile> m_file; // the open transfer's partial file
    uint32_t m_id = 0;
    QString m_name;
    quint64 m_size = 0;
    quint64 m_received = 0;
};
