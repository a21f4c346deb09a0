#pragma once

#include "probedisplay.h"

#include "swplay/swdatasourcelistener.h"

#include <memory>
#include <string>

class SWDataSource;
class SWPlayer;

// One streaming session started the way the client's stream controller starts it: interactive
// (automatic quality) or tile (144 x 218 at 5 fps), rendering into its own ProbeDisplay or into a
// display the caller owns (a real view), which must outlive the session. A listener the caller
// gives (it must outlive the session) hears the library's callbacks; otherwise they are ignored.
// Used from the benchmark's main thread.
class BenchSession
{
public:
    enum class Mode
    {
        Interactive,
        Tile
    };

    BenchSession(const std::string& host, int port, const std::string& padCode, Mode mode,
                 VideoDisplayWinBase* display = nullptr, SWDataSourceListener* listener = nullptr);
    ~BenchSession();

    // The session's own display (unused when a display was given).
    ProbeDisplay& display() { return *m_display; }
    // Frames published into the display in use.
    int frames() { return int(m_shown->framesPublished()); }
    SWDataSource& source() { return *m_source; }
    SWPlayer& player() { return *m_player; }
    void touch(int action, int x, int y);
    void release();

private:
    std::unique_ptr<SWDataSourceListener> m_listener;
    std::unique_ptr<ProbeDisplay> m_display;
    VideoDisplayWinBase* m_shown = nullptr; // m_display or the caller's display
    std::shared_ptr<SWPlayer> m_player;
    std::shared_ptr<SWDataSource> m_source;
};
