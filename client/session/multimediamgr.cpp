#include "session/multimediamgr.h"

#include "session/sessionlogging.h"

MultimediaMgr* MultimediaMgr::instance()
{
    static MultimediaMgr* manager = new MultimediaMgr;
    return manager;
}

void MultimediaMgr::start()
{
    if (!m_capturing) {
        qCInfo(lcSession) << "the device asked for the camera: camera forwarding is not available";
    }
    m_capturing = true;
}

void MultimediaMgr::stop()
{
    m_capturing = false;
}
