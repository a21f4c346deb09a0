#pragma once

#include "api/apicontext.h"
#include "http/httpconnection.h"
#include "store/userstore.h"

#include <QObject>
#include <QThreadPool>

// Sign-in and sign-out: "/apiv1/user/login" and "/apiv1/user/logout". Password checks run on a
// private thread pool (Argon2 takes tens of milliseconds) and answer on the main thread.
class UserApi : public QObject
{
    Q_OBJECT

public:
    explicit UserApi(const ApiContext& context);
    ~UserApi() override;

    // Endpoints, registered by ServiceApi's route table; userId is the signed-in caller (0 on
    // the sign-in, which needs no token).
    void login(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply);
    void logout(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply);

private:
    // Main thread: answers a sign-in once the password check on the pool has ended.
    void finishLogin(bool match, const UserStore::User& user, const QString& lang,
                     const HttpConnection::Reply& reply);

    ApiContext m_context;
    QThreadPool m_pool; // last member: destroyed first, waiting for running checks
};
