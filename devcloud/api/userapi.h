#pragma once

#include "api/apicontext.h"

#include <QObject>
#include <QThreadPool>

class ApiRouter;
class AuthGate;

// Sign-in and sign-out: "/apiv1/user/login" and "/apiv1/user/logout". Password checks run on a
// private thread pool (Argon2 takes tens of milliseconds) and answer on the main thread.
class UserApi : public QObject
{
    Q_OBJECT

public:
    UserApi(const ApiContext& context, QObject* parent = nullptr);
    ~UserApi() override;

    void registerRoutes(ApiRouter* router, const AuthGate& gate);

private:
    ApiContext m_context;
    QThreadPool m_pool; // last member: destroyed first, waiting for running checks
};
