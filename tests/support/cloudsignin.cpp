#include "support/cloudsignin.h"

#include "net/httphelper.h"
#include "support/devcloudprocess.h"

#include <QJsonObject>

namespace cloudsignin {

Session start(DevCloudProcess& cloud, Client client, const QString& dataDir,
              const QStringList& extraArguments)
{
    Session session;
    if (!cloud.start(dataDir, extraArguments)) {
        session.error = QStringLiteral("kavio-devcloud did not start");
        return session;
    }
    if (client != Client::Untouched) {
        qputenv("KAVIO_API_BASE_URL", cloud.apiBaseUrl().toUtf8());
    }
    const QJsonObject login = cloud.login();
    const QString token = login.value(QStringLiteral("access_token")).toString();
    if (token.isEmpty()) {
        session.error = QStringLiteral("sign-in failed");
        return session;
    }
    session.accessToken = token;
    session.loginId = login.value(QStringLiteral("login_id")).toString();
    if (client == Client::SignedIn) {
        HttpHelper::setLoginParams(session.accessToken, session.loginId);
    }
    return session;
}

} // namespace cloudsignin
