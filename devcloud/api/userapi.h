#pragma once

#include "api/apicontext.h"
#include "api/loginthrottle.h"
#include "http/httpconnection.h"
#include "store/userstore.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QThreadPool>

#include <optional>

// Sign-in and sign-out: "/apiv1/user/login" and "/apiv1/user/logout". Password checks run on a
// private thread pool (Argon2 takes tens of milliseconds) and answer on the main thread.
//
// Against password guessing and floods: sign-ins wait in one queue per peer address, and the
// checks are taken from the queues in turn, so one peer's flood delays another peer's sign-in by
// one check at most. At most MaxQueued sign-ins wait in all, and MaxQueuedPerPeer of one peer;
// beyond that a sign-in is answered "busy" at once. Repeated failures slow down further attempts
// for the account (after 5) and for the peer (after 20), see LoginThrottle; the throttle is asked
// again when a waiting sign-in reaches its turn. An unknown user name costs the same password
// check as a known one, so names cannot be told apart by the time the answer takes.
class UserApi : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxQueued = 64;
    static constexpr int MaxQueuedPerPeer = 32;

    explicit UserApi(const ApiContext& context);
    ~UserApi() override;

    // Endpoints, registered by ServiceApi's route table; userId is the signed-in caller (0 on
    // the sign-in, which needs no token).
    void login(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply);
    void logout(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply);

private:
    struct Attempt
    {
        QString name;
        QByteArray secret;
        QString peer;
        QString lang;
        HttpConnection::Reply reply;
    };

    // Starts waiting checks, one peer after the other, while pool threads are free.
    void startChecks();
    void check(const Attempt& attempt);
    // Main thread: answers a sign-in once the password check on the pool has ended.
    void finishLogin(bool match, const Attempt& attempt, const std::optional<UserStore::User>& user);
    // The "try again later" answer when the account or the peer is throttled, else nullopt.
    std::optional<HttpResponse> throttled(const Attempt& attempt) const;

    ApiContext m_context;
    QByteArray m_decoyHash; // checked against for unknown names
    LoginThrottle m_accountFailures;
    LoginThrottle m_peerFailures;
    QHash<QString, QList<Attempt>> m_waiting; // by peer, oldest first
    QStringList m_turns;                      // peers with waiting sign-ins, next turn first
    int m_queued = 0;
    int m_running = 0;
    QThreadPool m_pool; // last member: destroyed first, waiting for running checks
};
