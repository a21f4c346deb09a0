#pragma once

#include "swplay/filetransfer.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

class FileProgressPanel;
class StreamController;
class QWidget;

// Sends the files dropped on a group window to every member (the master and each tile), each
// member's files one after another through its own session's file lane. Members receive in
// parallel, at most maxInFlight() at a time over the whole group, so that the master's input keeps
// its place on a loaded machine; the others wait their turn. Each member shows its own progress
// strip over its video while its files go; when every member is done one toast sums up: to how
// many members the files went, and why not to the others.
//
// GUI thread; a Qt child of the group window. The library's callbacks are posted back to it, and
// those of a member that went meanwhile are ignored.
class GroupFileSend : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxInFlight = 4;

    struct Member
    {
        QString name;
        QPointer<StreamController> controller;
        QPointer<QWidget> view; // where its progress strip shows
    };

    explicit GroupFileSend(QWidget* window);
    ~GroupFileSend() override;

    // Sends `paths` (local regular files) to every one of `members`. While a send is under way a new
    // drop is refused with a toast.
    void send(const QStringList& paths, const QList<Member>& members);
    bool isSending() const { return !m_jobs.isEmpty(); }
    void setMaxInFlight(int bound) { m_maxInFlight = bound > 0 ? bound : 1; }
    int maxInFlight() const { return m_maxInFlight; }
    // The most members that received at the same time during the last send.
    int peakInFlight() const { return m_peakInFlight; }
    // The last summary toast's text.
    QString lastSummary() const { return m_lastSummary; }

    // The summary of a send of `files` to `members`, `failures` holding "member: reason" lines of
    // those that did not get every file.
    static QString summaryText(const QStringList& files, int members, const QStringList& failures);

signals:
    // Every member is done: `stored` of `members` got every file.
    void finished(int stored, int members, const QString& summary);

private:
    struct Job
    {
        Member member;
        int next = 0; // index of the file under way or to come
        int transferId = 0;
        bool running = false;
        bool done = false;
        QString failure;
        QPointer<FileProgressPanel> panel;
        QMetaObject::Connection lost;  // the member's stream went or the member was removed
        QMetaObject::Connection going; // the member's controller is destroyed
    };

    void startWaiting();
    void startFile(int index);
    void onProgress(int index, int transferId, qint64 sent, qint64 size);
    void onDone(int index, int transferId, const swplay::FileResult& result);
    // The member is done; `failure` empty when it got every file.
    void endJob(int index, const QString& failure);
    // The member's transfer under way can no longer end: cancels it and ends the member.
    void abandon(int index, int transferId, const QString& failure);
    int runningCount() const;

    QWidget* m_window;
    QStringList m_files;
    QVector<Job> m_jobs;
    int m_maxInFlight = kMaxInFlight;
    int m_peakInFlight = 0;
    int m_nextTransferId = 0;
    QString m_lastSummary;
};
