#pragma once

// How the client scales its windows on a high-density screen, the same on both toolkits: by the
// screen's exact factor (1.5 stays 1.5, not rounded to 2), with high-density pixmaps. Qt 6 scales
// by default and only the rounding policy is set; Qt 5 needs its attributes as well.
class HighDpi
{
public:
    // Before the QApplication is made, on the thread that makes it.
    static void configure();
};
