#include "benchsession.h"

#include "swplay/swdatasource.h"
#include "swplay/swplayer.h"
#include "swplay/videolevel.h"

namespace {
const VideoLevel kLevels[7] = {
    {2, 720, 1280, 25, 15, 6144, 100, 0, 0, 100, 50}, {2, 720, 1280, 25, 15, 6144, 100, 0, 0, 100, 50},
    {2, 720, 1280, 25, 15, 4096, 100, 0, 0, 100, 50}, {2, 576, 1024, 20, 10, 2048, 100, 0, 0, 100, 50},
    {2, 480, 848, 15, 15, 1024, 100, 0, 0, 100, 50},  {2, 240, 424, 15, 15, 512, 100, 0, 0, 100, 50},
    {2, 144, 218, 5, 1, 256, 100, 0, 0, 100, 50}};

// Keeps the library's callbacks quiet: a benchmark only reads the display.
class QuietListener : public SWDataSourceListener
{
public:
    void onSensorRequest(int, int, int, int) override {}
    void onSensorRequest(int, int) override {}
    void onPlayInfo(const char*) override {}
    void onConnectionStateChanged(int, int) override {}
    void onVideoLevelChanged(int, int, int) override {}
};
} // namespace

BenchSession::BenchSession(const std::string& host, int port, const std::string& padCode, Mode mode,
                           VideoDisplayWinBase* display, SWDataSourceListener* listener)
    : m_listener(std::make_unique<QuietListener>()), m_display(std::make_unique<ProbeDisplay>()),
      m_shown(display != nullptr ? display : m_display.get()), m_player(std::make_shared<SWPlayer>())
{
    m_source = std::make_shared<SWDataSource>(m_player->getId(), listener ? listener : m_listener.get());
    m_source->setLoginParams(host.c_str(), port, 1, "bench", padCode.c_str(), 0);
    m_source->setPlayParams("", -1, 0, 0, 0, 0, 0, 0, -1, -1, 3, 1, 0);
    m_source->setBusinessType(1);
    m_source->setVideoLevels(kLevels, 7);
    m_source->screenCast(3);
    if (mode == Mode::Interactive)
        m_source->setVideoLevel(0);
    else
        m_source->setVideoLevel(2, 0, 144, 218, 0, 256, 5);
    m_player->setDataSource(m_source);
    m_player->setDisplay(m_shown);
    m_player->start();
}

BenchSession::~BenchSession()
{
    m_source->screenCast(0);
    m_player->detachDataSource();
    m_player->stop();
    m_source->stop();
}

void BenchSession::touch(int action, int x, int y)
{
    // One pointer is sent, its coordinates passed as addresses of this call's own parameters.
    m_source->sendTouchEvent(action, 1, &x, &y, nullptr);
}

void BenchSession::release()
{
    touch(1, -1, -1);
}
