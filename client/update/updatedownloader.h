#pragma once

#include "update/releasedescription.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class HttpHelper;
class QNetworkReply;

// The update's download machine, without widgets: fetches the signed release description of an
// announced release, keeps or downloads its installer into the pending folder and reports its
// state; KaUpdateDialog shows it.
//
// The checks run in this order, and each refusal ends the run before the next step:
//  1. the update path is https, or http to a loopback address; "file_info" names an installer
//     whose name is a plain file name;
//  2. latest.yml (at most 64 KiB) and latest.yml.sig are fetched, and latest.yml carries a valid
//     Ed25519 signature by the key built into the client;
//  3. latest.yml names "version" and "sha512", and its version is newer than this client's and not
//     older than the newest version installed before (UpdateHistory): no installer is requested
//     otherwise;
//  4. a kept installer whose SHA-512 matches is used as it is; otherwise every installer of the
//     pending folder is deleted and the installer is fetched into "temp_<name>.part", capped at the
//     size latest.yml states (1 GiB when none), resumed with an HTTP Range request when a part is
//     left from an interrupted run;
//  5. only when the whole file matches the digest is it renamed to the installer's name: ready.
// Every refusal is logged with its reason; the process never ends for one.
//
// GUI thread only; the network replies deliver on the GUI thread.
class UpdateDownloader : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        Idle,
        Downloading,
        Ready,
        Failed
    };
    Q_ENUM(State)

    enum class Failure
    {
        None,
        // A check of what the host sent failed: nothing of it may be installed.
        Unverified,
        // The host could not be reached, or a file could not be fetched or written.
        Unfetched,
        // A validly signed release that is not newer than this client, or older than a version
        // installed before.
        NotNewer
    };
    Q_ENUM(Failure)

    explicit UpdateDownloader(QObject* parent = nullptr);
    // Aborts a running download; its part file stays for the next run to resume.
    ~UpdateDownloader() override;

    // The version releases are compared with; UpdateRules::clientVersion() unless set.
    void setCurrentVersion(const QString& version);
    QString currentVersion() const { return m_currentVersion; }

    // Starts a run for the release whose files are below `updatePath`; a running one is dropped.
    void start(const QString& updatePath, const QJsonArray& fileInfo);
    // Starts over with the last announcement.
    void retry();

    // Whether a download is needed: false (and the ready state) when the pending installer's digest
    // matches latest.yml; otherwise every installer file of the pending folder is deleted.
    bool checkPendingPackage();
    // Fetches the installer at `url` into the part file, resuming a part that is left.
    void downloadPackage(const QString& url);

    State state() const { return m_state; }
    Failure failure() const { return m_failure; }
    // The logged reason of the last failure.
    QString failureReason() const { return m_failureReason; }
    // The "version" of the latest.yml whose signature was verified; empty before that.
    QString releaseVersion() const { return m_release.version; }
    // The newer of this client's version and the newest one installed before.
    QString installedVersion() const;
    QString packagePath() const { return m_packagePath; }
    QString tempPath() const { return m_tempPath; }
    QString pendingDir() const { return m_pendingDir; }
    QString fileName() const { return m_fileName; }
    // Installer bytes on disk (a resumed part included), the whole size (-1 when unknown) and the
    // rate of this transfer.
    qint64 received() const { return m_received; }
    qint64 total() const { return m_total; }
    qint64 bytesPerSecond() const;

signals:
    void stateChanged(UpdateDownloader::State state);
    void progressChanged(qint64 received, qint64 total);

private:
    // One GET that appends to a file of the pending folder, at most `cap` bytes in all. `offset`
    // bytes are already there (a resumed download): the request asks for the rest with a Range.
    struct Transfer
    {
        QString path;
        qint64 cap = 0;
        qint64 offset = 0;
        bool statusChecked = false;
        // How a refusal of the server's answer ends the run (a missing signature is unverified).
        Failure failureKind = Failure::Unfetched;
    };

    void setState(State state);
    void fail(Failure failure, const QString& reason);
    HttpHelper* http();
    // Starts m_reply: the GET of `url` into `path` (deleted first unless resuming at `offset`), at
    // most `cap` bytes, `readyRead` appending what arrives. onDone runs after a complete 200 or 206
    // reply; a failure of the request ends the run as `failureKind`.
    void fetch(const QString& url, const QString& path, qint64 cap, qint64 offset, Failure failureKind,
               std::function<void()> onDone);
    // Appends what m_reply has to the transfer's file; over the cap the file is deleted and the
    // transfer refused.
    void writeAvailable();
    // Checks the reply's status once: 200, or 206 at the asked offset when resuming (a 200 to a
    // resumed request starts the file over). Anything else refuses the transfer.
    bool acceptStatus();
    // Aborts the running transfer (its failure then reports `reason`), or fails at once.
    void refuseTransfer(Failure failure, const QString& reason);
    void dropReply();
    void onDescriptionFetched();
    void onPackageFetched();
    void onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    qint64 installerCap() const;

    HttpHelper* m_http = nullptr;
    QPointer<QNetworkReply> m_reply;
    QString m_currentVersion;
    QString m_tempPath;
    QString m_packagePath;
    QString m_pendingDir;
    QString m_fileName;

    State m_state = State::Idle;
    Failure m_failure = Failure::None;
    QString m_failureReason;
    QString m_updatePath;
    QJsonArray m_fileInfo;
    ReleaseDescription m_release;
    Transfer m_transfer;
    // Set when this side cut the transfer short; the reply's failure then reports it.
    QString m_refusal;
    Failure m_refusalKind = Failure::Unfetched;
    QElapsedTimer m_clock;
    qint64 m_received = 0;
    qint64 m_total = -1;
};
