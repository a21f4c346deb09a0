#pragma once

#include <QJsonObject>
#include <QSize>
#include <QString>

class KaMainWindowJsApi;
class KaWebContainer;
class SingleController;

namespace cloudsignin {
struct Session;
}

// The client's main web page (qrc:/html/kavio/index.html) in a test's KaWebContainer. GUI thread only.
namespace mainpage {

// A main window's web container as the client shows it.
struct Shown
{
    // Owned by the caller.
    KaWebContainer* container = nullptr;
    // The container's bridge ("clientApi"); a child of its view.
    KaMainWindowJsApi* bridge = nullptr;
};

// Creates a container of size with a KaMainWindowJsApi bridge on its view and shows it; no page is
// loaded yet.
Shown show(const QSize& size);

// Loads the main page in container and waits (up to waitMs each) for it and for its sign-in form: a
// session stored by an earlier run is refused by this cloud, so the page settles signed out first.
// Then stores session in the page's local storage as the client keeps the demo user's sign-in, with
// extraItems (key to text value) beside it, and starts loading the page again, which signs in from
// the stored session as after a restart of the client. The reload is not waited for: the caller
// waits for what it needs of the signed-in page. Returns an empty string, or the step that failed:
// "the main page did not load", "the sign-in form did not appear" or "the session was not stored".
// Runs the event loop while waiting.
QString signInFromStoredSession(KaWebContainer* container, const cloudsignin::Session& session,
                                const QJsonObject& extraItems = {}, int waitMs = 30000);

// Waits (up to waitMs each) for the signed-in page's device list to offer serviceId, clicks its
// open button as a user does and waits for the device window the bridge opens for it. Returns the
// window (owned by the bridge's rules: it deletes itself when closed), or null when a step did not
// happen in time. Runs the event loop while waiting.
SingleController* openDevice(KaWebContainer* container, KaMainWindowJsApi* bridge, const QString& serviceId,
                             int waitMs = 30000);

} // namespace mainpage
