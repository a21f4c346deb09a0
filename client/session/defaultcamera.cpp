#include "session/defaultcamera.h"

#include <QCamera>

void DefaultCamera::start()
{
    m_camera->start();
}

void DefaultCamera::stop()
{
    m_camera->stop();
}
