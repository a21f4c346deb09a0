#pragma once

// Nothing in the client draws with OpenGL: the views paint with QPainter, the camera takes still
// pictures, recording remuxes, and the web engine composites in software. The X11 platform's GL
// integration would still load a driver and hold a context in this process (about 100 MiB resident
// under a software driver), so it stays off unless the user sets it; the pages lose only WebGL and
// GPU compositing. Qt 6's web view hands its pictures to the window through Qt Quick, which must
// then draw in software too (without GL the window crashes on its first flush).
class SoftwareRendering
{
public:
    // Sets the environment for the above where the user has not set it. On the main thread before
    // the application object exists.
    static void configure();
};
