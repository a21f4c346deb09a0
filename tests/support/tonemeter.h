#pragma once

#include <cstdint>
#include <vector>

// Measures mono 16-bit sound for tests: the frequency that carries the most power in a range
// (Goertzel's algorithm, scanned in steps), and the level.
class ToneMeter
{
public:
    // The frequency in [fromHz, toHz] with the most power in samples, to within stepHz.
    static double dominantFrequency(const std::vector<int16_t>& samples, int sampleRate, double fromHz = 100,
                                    double toHz = 4000, double stepHz = 1);
    // Root mean square of the samples, as a fraction of full scale.
    static double rms(const std::vector<int16_t>& samples);
    // Seconds from the start of samples to the first 5 ms whose level is above level; -1 when
    // none is.
    static double onset(const std::vector<int16_t>& samples, int sampleRate, double level);
};
