#include "api/userapi.h"

#include "api/apimessages.h"
#include "api/apireply.h"
#include "api/apirouter.h"
#include "api/authgate.h"
#include "api/devcloudlog.h"
#include "api/requestargs.h"
#include "api/secrets.h"
#include "api/userstore.h"

#include <QJsonObject>

UserApi::UserApi(const ApiContext& context, QObject* parent) : QObject(parent), m_context(context)
{
    m_pool.setMaxThreadCount(2);
}

UserApi::~UserApi()
{
    m_pool.waitForDone();
}

void UserApi::registerRoutes(ApiRouter* router, const AuthGate& gate)
{
    router->add("POST", QStringLiteral("/apiv1/user/login"),
                [this](const HttpRequest& request, const HttpConnection::Reply& reply) {
                    RequestArgs args(request);
                    const QString name = args.string(QStringLiteral("user_name"), 64);
                    const QString password = args.string(QStringLiteral("password"), 256);
                    if (!args.ok()) {
                        reply(args.errorReply());
                        return;
                    }
                    const QString lang = args.lang();
                    const std::optional<UserStore::User> user = m_context.users->findByName(name);
                    if (!user) {
                        qCInfo(lcApi).noquote() << "sign-in refused: unknown user";
                        reply(ApiReply::error(ApiCode::BadCredentials, lang));
                        return;
                    }
                    const QByteArray hash = user->passwordHash;
                    const QByteArray secret = password.toUtf8();
                    const qint64 userId = user->id;
                    const QString userName = user->name;
                    m_pool.start([this, hash, secret, userId, userName, lang, reply] {
                        const bool match = Secrets::verifyPassword(secret, hash);
                        QMetaObject::invokeMethod(
                            this,
                            [this, match, userId, userName, lang, reply] {
                                if (!match) {
                                    qCInfo(lcApi).noquote() << "sign-in refused for" << userName;
                                    reply(ApiReply::error(ApiCode::BadCredentials, lang));
                                    return;
                                }
                                const QString token = m_context.users->issueToken(userId);
                                if (token.isEmpty()) {
                                    reply(ApiReply::error(ApiCode::InternalError, lang));
                                    return;
                                }
                                qCInfo(lcApi).noquote() << "signed in:" << userName;
                                QJsonObject data;
                                data.insert(QStringLiteral("access_token"), token);
                                data.insert(QStringLiteral("login_id"), QString::number(userId));
                                data.insert(QStringLiteral("user_name"), userName);
                                data.insert(QStringLiteral("user_id"), userId);
                                reply(ApiReply::ok(data, lang));
                            },
                            Qt::QueuedConnection);
                    });
                });

    router->add("POST", QStringLiteral("/apiv1/user/logout"),
                gate.wrap([this](const HttpRequest& request, qint64, const HttpConnection::Reply& reply) {
                    m_context.users->revokeToken(QString::fromUtf8(request.header("access-token")));
                    reply(ApiReply::ok(QJsonValue::Null, QString::fromUtf8(request.header("lang"))));
                }));
}
