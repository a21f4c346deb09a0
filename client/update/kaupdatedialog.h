#pragma once

#include "update/releasedescription.h"
#include "widgets/kawindowbase.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QPointer>
#include <QString>

#include <functional>

class HttpHelper;
class QLabel;
class QNetworkReply;
class QProgressBar;
class QPushButton;
class QRadioButton;

// The update dialog: fetches the signed release description of an announced release, keeps or
// downloads its installer into the pending folder and offers to install it now or when the
// application closes.
//
// Nothing is offered, and the installer is not even downloaded, unless latest.yml carries a valid
// Ed25519 signature (latest.yml.sig) by the key built into the client, names the installer's
// SHA-512 digest, and the installer's file name from "file_info" is a plain file name. The update
// path must be https, or http to a loopback address. latest.yml is capped at 64 KiB, the installer
// at the size latest.yml states (1 GiB when none). An interrupted installer download is kept as
// "temp_<name>.part" and resumed with an HTTP Range request; it is renamed to the installer's
// name only after the whole file matched the digest. Every refusal is logged with its reason and
// shown as a plain sentence with "Try again"; the dialog never ends the process.
//
// Parentless top-level window, deleted on close. GUI thread only.
class KaUpdateDialog : public KaWindowBase
{
    Q_OBJECT

public:
    enum class State
    {
        Downloading,
        Ready,
        Failed
    };

    explicit KaUpdateDialog(QWidget* parent = nullptr);
    // Aborts a running download; its part file stays for the next attempt to resume.
    ~KaUpdateDialog() override;

    // Starts the run for the release whose files are below `updatePath`; called once after show().
    void startUpdate(const QString& updatePath, const QJsonArray& fileInfo);

    // Whether a download is needed: false (and the ready state) when the pending installer's digest
    // matches latest.yml; otherwise every installer file of the pending folder is deleted.
    bool checkPendingPackage();
    void downloadPackage(const QString& url);
    // Standard Base64 of the file's SHA-512 digest; empty when it cannot be opened.
    static QByteArray _getFileHash(const QString& path);

    State state() const { return m_state; }
    QString packagePath() const { return m_packagePath; }
    QString tempPath() const { return m_tempPath; }
    QString pendingDir() const { return m_pendingDir; }
    QString fileName() const { return m_fileName; }
    // The percentage the bar shows and the bytes-and-speed text under it.
    int progressValue() const;
    QString progressText() const;
    // The sentence shown in the failed state.
    QString failureText() const;

signals:
    void sigInstallNewVersionApp(QString filePath, bool delayInstall = false);

public slots:
    void onDownloadProgressChanged(qlonglong bytesReceived, qlonglong bytesTotal);
    void onPackagetReadyRead();
    void onLatestInfoReadyRead();
    void onConfirmBtnClicked();
    // "Try again" in the failed state: the run starts over with the same announcement.
    void onRetryBtnClicked();

private:
    enum class Failure
    {
        Unverified,
        Unfetched
    };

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

    void buildWidgets();
    void showReady();
    void showDownloading();
    void fail(Failure failure, const QString& reason);
    HttpHelper* http();
    // Starts m_reply: the GET of `url` into `path` (deleted first unless resuming at `offset`), at
    // most `cap` bytes, `readyRead` appending what arrives. onDone runs after a complete 200 or 206
    // reply; a failure of the request ends the run as `failureKind`.
    void fetch(const QString& url, const QString& path, qint64 cap, qint64 offset,
               void (KaUpdateDialog::*readyRead)(), Failure failureKind, std::function<void()> onDone);
    // Appends what m_reply has to the transfer's file; over the cap the file is deleted and the
    // transfer refused.
    void writeAvailable();
    // Checks the reply's status once: 200, or 206 at the asked offset when resuming (a 200 to a
    // resumed request starts the file over). Anything else refuses the transfer.
    bool acceptStatus();
    // Aborts the running transfer (its failure then reports `reason`), or fails at once.
    void refuseTransfer(Failure failure, const QString& reason);
    void onDescriptionFetched();
    void onPackageFetched();
    qint64 installerCap() const;

    HttpHelper* m_http = nullptr;
    QPointer<QNetworkReply> m_reply;
    QLabel* m_downloadingLabel = nullptr;
    QLabel* m_readyLabel = nullptr;
    QLabel* m_progressLabel = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QRadioButton* m_installNowBtn = nullptr;
    QRadioButton* m_installAtExitBtn = nullptr;
    QPushButton* m_confirmBtn = nullptr;
    QPushButton* m_retryBtn = nullptr;
    QString m_tempPath;
    QString m_packagePath;
    QString m_pendingDir;
    QString m_fileName;

    State m_state = State::Downloading;
    QString m_updatePath;
    QJsonArray m_fileInfo;
    ReleaseDescription m_release;
    Transfer m_transfer;
    // Set when this side cut the transfer short; the reply's failure then reports it.
    QString m_refusal;
    Failure m_refusalKind = Failure::Unfetched;
    QString m_failureText;
    QElapsedTimer m_clock;
    qint64 m_received = 0;
    qint64 m_total = -1;
};
