#include "api/userapi.h"

#include "api/apilog.h"
#include "api/apimessages.h"
#include "api/apireply.h"
#include "api/requestargs.h"
#include "store/secrets.h"
#include "store/userstore.h"

#include <QJsonObject>

UserApi::UserApi(const ApiContext& context) : m_context(context)
{
    m_pool.setMaxThreadCount(2);
}

UserApi::~UserApi()
{
    m_pool.waitForDone();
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
    const QString lang = args.lang();
    const std::optional<UserStore::User> user = m_context.users->findByName(name);
    if (!user) {
        qCInfo(lcApi).noquote() << "sign-in refused: unknown user";
        reply(ApiReply::error(ApiCode::BadCredentials, lang));
        return;
    }
    const UserStore::User account = *user;
    const QByteArray secret = password.toUtf8();
    m_pool.start([this, account, secret, lang, reply] {
        const bool match = Secrets::verifyPassword(secret, account.passwordHash);
        QMetaObject::invokeMethod(
            this, [this, match, account, lang, reply] { finishLogin(match, account, lang, reply); },
            Qt::QueuedConnection);
    });
}

void UserApi::finishLogin(bool match, const UserStore::User& user, const QString& lang,
                          const HttpConnection::Reply& reply)
{
    if (!match) {
        qCInfo(lcApi).noquote() << "sign-in refused for" << user.name;
        reply(ApiReply::error(ApiCode::BadCredentials, lang));
        return;
    }
    const QString token = m_context.users->issueToken(user.id);
    if (token.isEmpty()) {
        reply(ApiReply::error(ApiCode::InternalError, lang));
        return;
    }
    qCInfo(lcApi).noquote() << "signed in:" << user.name;
    QJsonObject data;
    data.insert(QStringLiteral("access_token"), token);
    data.insert(QStringLiteral("login_id"), QString::number(user.id));
    data.insert(QStringLiteral("user_name"), user.name);
    data.insert(QStringLiteral("user_id"), user.id);
    reply(ApiReply::ok(data, lang));
}

void UserApi::logout(const HttpRequest& request, qint64, const HttpConnection::Reply& reply)
{
    m_context.users->revokeToken(QString::fromUtf8(request.header("access-token")));
    reply(ApiReply::ok(QJsonValue::Null, QString::fromUtf8(request.header("lang"))));
}
