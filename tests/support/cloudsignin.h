#pragma once

#include <QString>
#include <QStringList>

class DevCloudProcess;

// The set-up that benchmarks and end-to-end tests share before their own work: a kavio-devcloud
// started for them, the client told about it, and the demo user signed in.
namespace cloudsignin {

// What the client under test is told about the started cloud.
enum class Client
{
    // Nothing: only the caller's own requests (ApiClient, raw HTTP) go to the cloud.
    Untouched,
    // The client's API base URL (KAVIO_API_BASE_URL) names the cloud; the client stays signed out.
    PointedAt,
    // As PointedAt, and HttpHelper holds the session, as after the client's own sign-in.
    SignedIn,
};

// The demo user's session, or the step that failed.
struct Session
{
    QString accessToken;
    QString loginId;
    // Empty when every step worked; otherwise "kavio-devcloud did not start" or "sign-in failed".
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Starts cloud with dataDir and extraArguments (as DevCloudProcess::start does), tells the client
// what `client` says and signs the demo user in. On failure the session carries no token and names
// the failed step; the client is then not signed in. GUI thread; waits for the process and the reply.
Session start(DevCloudProcess& cloud, Client client, const QString& dataDir = QString(),
              const QStringList& extraArguments = {});

} // namespace cloudsignin
