#include "support/cloudsignin.h"
#include "support/devcloudprocess.h"
#include "support/devdevice.h"

#include "session/reconnectwidget.h"
#include "session/singlecontroller.h"
#include "session/streamcontroller.h"
#include "session/videoview.h"
#include "widgets/kacombobox.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr int kWaitMs = 60000;
const QString kServiceId = QStringLiteral("100003");

} // namespace

// A device window whose cloud restarts under it: the restarted cloud has forgotten the session, so
// the window must apply for the device again and resume in the same quality; a drop that outlasts
// the limit offers Retry and Close.
class DeviceReconnectTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Each test starts with the window streaming from a running cloud (opened when none is).
    void init();
    void restartedCloudIsReappliedInTheSameQuality();
    void unreachableDeviceOffersRetryAndClose();

private:
    bool streamingAt(int width);
    QStringList overlayTexts() const;

    QTemporaryDir m_data;
    DevCloudProcess m_cloud;
    std::unique_ptr<DevDevice> m_device;
    QPointer<SingleController> m_window;
};

void DeviceReconnectTest::initTestCase()
{
    QVERIFY(m_data.isValid());
    const cloudsignin::Session session =
        cloudsignin::start(m_cloud, cloudsignin::Client::SignedIn, m_data.path());
    QVERIFY2(session.ok(), qPrintable(session.error));
}

void DeviceReconnectTest::cleanupTestCase()
{
    delete m_window;
}

void DeviceReconnectTest::init()
{
    if (!m_window) {
        m_window = new SingleController;
        m_window->applyDevice(kServiceId);
        m_window->show();
    }
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isStreaming(), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->reconnectWidget()->state(), ReconnectWidget::State::Hidden, kWaitMs);
    m_device = std::make_unique<DevDevice>(m_cloud.baseUrl(), m_window->device().padCode);
}

bool DeviceReconnectTest::streamingAt(int width)
{
    const QJsonObject stats = m_device->stats();
    return stats.value(QStringLiteral("streaming")).toBool() &&
           stats.value(QStringLiteral("connections")).toInt() >= 1 &&
           stats.value(QStringLiteral("width")).toInt() == width;
}

QStringList DeviceReconnectTest::overlayTexts() const
{
    QStringList texts;
    for (QLabel* label : m_window->reconnectWidget()->findChildren<QLabel*>()) {
        texts.append(label->text());
    }
    return texts;
}

void DeviceReconnectTest::restartedCloudIsReappliedInTheSameQuality()
{
    m_window->qualityBox()->setCurrentIndex(5); // 240P
    QTRY_VERIFY_WITH_TIMEOUT(streamingAt(240), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->videoView()->lastFrame().isNull(), kWaitMs);
    const QString firstSession = m_window->device().sessionId;
    ReconnectWidget* overlay = m_window->reconnectWidget();
    QCOMPARE(overlay->state(), ReconnectWidget::State::Hidden);

    // While the cloud is away the window says so over the last picture and counts the time.
    QVERIFY(m_cloud.stop());
    QTRY_COMPARE_WITH_TIMEOUT(overlay->state(), ReconnectWidget::State::Reconnecting, kWaitMs);
    QVERIFY(overlay->isVisible());
    QCOMPARE(overlay->size(), m_window->videoView()->size());
    QVERIFY(overlayTexts().contains(QStringLiteral("Reconnecting…")));
    QTRY_VERIFY_WITH_TIMEOUT(
        overlayTexts().indexOf(QRegularExpression(QStringLiteral("^Connection lost [1-9]\\d* s ago$"))) >= 0,
        kWaitMs);
    QVERIFY(!overlay->retryButton()->isVisible());
    QVERIFY(!m_window->videoView()->lastFrame().isNull());

    // The restarted cloud refuses the old session; the window applies again and streams 240P again.
    QVERIFY(m_cloud.restart());
    m_device = std::make_unique<DevDevice>(m_cloud.baseUrl(), m_window->device().padCode);
    QTRY_COMPARE_WITH_TIMEOUT(overlay->state(), ReconnectWidget::State::Hidden, kWaitMs);
    QVERIFY(!overlay->isVisible());
    QVERIFY(m_window->device().sessionId != firstSession);
    QCOMPARE(m_window->qualityBox()->currentIndex(), 5);
    QTRY_VERIFY_WITH_TIMEOUT(streamingAt(240), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->streamController()->videoSize(), QSize(240, 424), kWaitMs);
}

void DeviceReconnectTest::unreachableDeviceOffersRetryAndClose()
{
    QVERIFY(m_window);
    // Retry brings back the stream the window had (the quality the selector shows).
    QTRY_VERIFY_WITH_TIMEOUT(m_device->stats().value(QStringLiteral("streaming")).toBool(), kWaitMs);
    const int width = m_device->stats().value(QStringLiteral("width")).toInt();
    ReconnectWidget* overlay = m_window->reconnectWidget();
    overlay->setGiveUpMs(3000);
    QVERIFY(m_cloud.stop());
    QTRY_COMPARE_WITH_TIMEOUT(overlay->state(), ReconnectWidget::State::Unreachable, kWaitMs);
    QVERIFY(overlayTexts().contains(QStringLiteral("The device could not be reached")));
    QVERIFY(overlay->retryButton()->isVisible());
    QVERIFY(overlay->closeButton()->isVisible());
    // The window stopped trying: a cloud that comes back sees no connection until Retry.
    QVERIFY(m_cloud.restart());
    m_device = std::make_unique<DevDevice>(m_cloud.baseUrl(), m_window->device().padCode);
    // The window's stream is stopped (no session runs), so nothing can connect until Retry.
    QVERIFY(!m_window->streamController()->videoSize().isValid());
    QCOMPARE(m_device->stats().value(QStringLiteral("connections")).toInt(), 0);
    QCOMPARE(overlay->state(), ReconnectWidget::State::Unreachable);

    QTest::mouseClick(overlay->retryButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(overlay->state(), ReconnectWidget::State::Hidden, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(streamingAt(width), kWaitMs);

    // Close after giving up closes the window as its close button does (so the device is released).
    QVERIFY(m_cloud.stop());
    QTRY_COMPARE_WITH_TIMEOUT(overlay->state(), ReconnectWidget::State::Unreachable, kWaitMs);
    QSignalSpy closing(m_window.data(), &KaWindowBase::sigCloseBtnClicked);
    QTest::mouseClick(overlay->closeButton(), Qt::LeftButton);
    QCOMPARE(closing.count(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_window.isNull(), kWaitMs);
}

QTEST_MAIN(DeviceReconnectTest)

#include "tst_devicereconnect.moc"
