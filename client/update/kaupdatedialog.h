#pragma once

#include "update/updatedownloader.h"
#include "widgets/kawindowbase.h"

#include <QJsonArray>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

// The update dialog: shows the UpdateDownloader's run for an announced release (downloading with
// progress, ready, or failed with its reason) and offers to install the verified installer now or
// when the application closes. Every check is the downloader's; see there.
//
// A failed run shows a plain sentence, with "Try again" unless the release was refused as not
// newer (trying again changes nothing then); the dialog never ends the process.
//
// Parentless top-level window, deleted on close. GUI thread only.
class KaUpdateDialog : public KaWindowBase
{
    Q_OBJECT

public:
    using State = UpdateDownloader::State;

    explicit KaUpdateDialog(QWidget* parent = nullptr);

    // Starts the run for the release whose files are below `updatePath`; called once after show().
    void startUpdate(const QString& updatePath, const QJsonArray& fileInfo);

    UpdateDownloader* downloader() const { return m_downloader; }
    State state() const { return m_downloader->state(); }
    QString packagePath() const { return m_downloader->packagePath(); }
    QString tempPath() const { return m_downloader->tempPath(); }
    QString pendingDir() const { return m_downloader->pendingDir(); }
    QString fileName() const { return m_downloader->fileName(); }
    // The percentage the bar shows and the bytes-and-speed text under it.
    int progressValue() const;
    QString progressText() const;
    // The sentence shown in the failed state.
    QString failureText() const;

signals:
    void sigInstallNewVersionApp(QString filePath, bool delayInstall = false);

public slots:
    // Shows `bytesReceived` of `bytesTotal` (not positive: unknown) installer bytes and the rate.
    void onDownloadProgressChanged(qlonglong bytesReceived, qlonglong bytesTotal);
    void onConfirmBtnClicked();
    // "Try again" in the failed state: the run starts over with the same announcement.
    void onRetryBtnClicked();

protected:
    // A language change sets every text again, a shown failure included.
    void changeEvent(QEvent* event) override;

private:
    // The failure of the download in the current language.
    QString describeFailure() const;
    void retranslate();
    void buildWidgets();
    void onStateChanged(State state);
    void showReady();
    void showDownloading();
    void showFailed();

    // Child; owns the run.
    UpdateDownloader* m_downloader = nullptr;
    QLabel* m_downloadingLabel = nullptr;
    QLabel* m_readyLabel = nullptr;
    QLabel* m_progressLabel = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QRadioButton* m_installNowBtn = nullptr;
    QRadioButton* m_installAtExitBtn = nullptr;
    QPushButton* m_confirmBtn = nullptr;
    QPushButton* m_retryBtn = nullptr;
    QString m_failureText;
};
