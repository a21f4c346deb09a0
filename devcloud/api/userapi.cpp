/*
 * Signs users in and out, running the slow password checks on a small thread pool. A sign-in
 * passes the throttle, waits in its peer's queue, is checked on a worker and returns through a
 * queued call to finishLogin(), which sends the reply. Queues, counters and throttles are touched
 * only on the object's own thread, so they need no lock. Peers take turns, so one peer with many
 * attempts cannot hold back the others.
 */
#include "api/userapi.h"

#include "api/apilog.h"
#include "api/apimessages.h"
#include "api/apireply.h"
#include "api/requestargs.h"
#include "store/secrets.h"
#include "store/userstore.h"

#include <QJsonObject>
#include <QThread>

#include <chrono>

namespace {

// A steady clock keeps waits unaffected by changes to the system time; its values are only
// meaningful as differences.
qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// The decoy is a hash of a random password, made once, so that unknown names have something to be
// verified against.
UserApi::UserApi(const ApiContext& context)
    : m_context(context), m_decoyHash(Secrets::hashPassword(Secrets::randomHex(16).toLatin1())),
      m_accountFailures(5, 1000, 60000), m_peerFailures(20, 1000, 60000)
{
    // Half the cores, kept within 2 to 4: 2 cores give 2 threads, 6 give 3 and 16 give 4.
    m_pool.setMaxThreadCount(qBound(2, QThread::idealThreadCount() / 2, 4));
}

UserApi::~UserApi()
{
    // Running checks use this object, so they must end before its members are destroyed.
    m_pool.waitForDone();
}

std::optional<HttpResponse> UserApi::throttled(const Attempt& attempt) const
{
    const qint64 now = nowMs();
    const qint64 waitMs = qMax(m_accountFailures.retryAfterMs(attempt.name, now),
                               m_peerFailures.retryAfterMs(attempt.peer, now));
    if (waitMs <= 0) {
        return std::nullopt;
    }
    // Rounds up to whole seconds, so a client that obeys is not early: 1500 ms becomes 2 and 1 ms
    // becomes 1.
    const QByteArray seconds = QByteArray::number((waitMs + 999) / 1000);
    HttpResponse response =
        ApiReply::error(ApiCode::TooManyAttempts, attempt.lang, QString::fromLatin1(seconds));
    response.headers.append(qMakePair(QByteArray("Retry-After"), seconds));
    return response;
}

void UserApi::login(const HttpRequest& request, qint64, const HttpConnection::Reply& reply)
{
    RequestArgs args(request);
    const QString name = args.string(QStringLiteral("user_name"), 64);
    const QString password = args.string(QStringLiteral("password"), 256);
    if (!args.ok()) {
        reply(args.errorReply());
        return;
    }
    const Attempt attempt{name, password.toUtf8(), HttpRequest::addressKey(request.peerAddress), args.lang(),
                          reply};
    if (const std::optional<HttpResponse> refused = throttled(attempt)) {
        qCInfo(lcApi).noquote() << "sign-in throttled for a peer:" << attempt.peer;
        reply(*refused);
        return;
    }
    QList<Attempt>& queue = m_waiting[attempt.peer];
    if (m_queued >= MaxQueued || queue.size() >= MaxQueuedPerPeer) {
        // The lookup above creates an entry for a new peer; a refused attempt must not leave it
        // behind empty.
        if (queue.isEmpty()) {
            m_waiting.remove(attempt.peer);
        }
        qCInfo(lcApi).noquote() << "sign-in refused, too many waiting; peer:" << attempt.peer;
        HttpResponse busy = ApiReply::error(ApiCode::Busy, attempt.lang);
        busy.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("1")));
        reply(busy);
        return;
    }
    // A peer is listed in m_turns once while it has waiting attempts, so it joins only when its
    // queue was empty.
    if (queue.isEmpty()) {
        m_turns.append(attempt.peer);
    }
    queue.append(attempt);
    ++m_queued;
    startChecks();
}

void UserApi::startChecks()
{
    while (m_running < m_pool.maxThreadCount() && !m_turns.isEmpty()) {
        const QString peer = m_turns.takeFirst();
        QList<Attempt>& queue = m_waiting[peer];
        // Copied out first, because removing the map entry below invalidates the queue reference.
        // With a1 and a2 waiting for one peer and b1 for another, the order is a1, b1, a2.
        const Attempt attempt = queue.takeFirst();
        --m_queued;
        if (queue.isEmpty()) {
            m_waiting.remove(peer);
        } else {
            m_turns.append(peer);
        }
        check(attempt);
    }
}

void UserApi::check(const Attempt& attempt)
{
    // Failures may have been recorded while this attempt waited, so the throttle is asked again. A
    // refusal here takes no worker.
    if (const std::optional<HttpResponse> refused = throttled(attempt)) {
        attempt.reply(*refused);
        return;
    }
    const std::optional<UserStore::User> user = m_context.users->findByName(attempt.name);
    const QByteArray hash = user ? user->passwordHash : m_decoyHash;
    ++m_running;
    m_pool.start([this, hash, attempt, user] {
        // The hash is verified before the user is tested; swapping the two would skip the slow
        // step for unknown names and let the response time reveal them.
        const bool match = Secrets::verifyPassword(attempt.secret, hash) && user.has_value();
        QMetaObject::invokeMethod(
            this, [this, match, attempt, user] { finishLogin(match, attempt, user); }, Qt::QueuedConnection);
    });
}

void UserApi::finishLogin(bool match, const Attempt& attempt, const std::optional<UserStore::User>& user)
{
    // Frees the slot before startChecks(), which otherwise could not start the next waiting
    // attempt.
    --m_running;
    startChecks();
    if (!match) {
        const qint64 now = nowMs();
        m_accountFailures.recordFailure(attempt.name, now);
        m_peerFailures.recordFailure(attempt.peer, now);
        if (user) {
            qCInfo(lcApi).noquote() << "sign-in refused for" << user->name;
        } else {
            qCInfo(lcApi).noquote() << "sign-in refused: unknown user";
        }
        attempt.reply(ApiReply::error(ApiCode::BadCredentials, attempt.lang));
        return;
    }
    const QString token = m_context.users->issueToken(user->id);
    if (token.isEmpty()) {
        attempt.reply(ApiReply::error(ApiCode::InternalError, attempt.lang));
        return;
    }
    // Only the account's count is cleared; the peer keeps its failures, so signing in to one
    // account does not reset the count built up on others.
    m_accountFailures.clear(attempt.name);
    qCInfo(lcApi).noquote() << "signed in:" << user->name;
    QJsonObject data;
    data.insert(QStringLiteral("access_token"), token);
    data.insert(QStringLiteral("login_id"), QString::number(user->id));
    data.insert(QStringLiteral("user_name"), user->name);
    data.insert(QStringLiteral("user_id"), user->id);
    attempt.reply(ApiReply::ok(data, attempt.lang));
}

void UserApi::logout(const HttpRequest& request, qint64, const HttpConnection::Reply& reply)
{
    m_context.users->revokeToken(QString::fromUtf8(request.header("access-token")));
    reply(ApiReply::ok(QJsonValue::Null, QString::fromUtf8(request.header("lang"))));
}
