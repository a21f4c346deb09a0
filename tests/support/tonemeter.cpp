/*
 * Analyses 16-bit samples directly in the time domain: one pass over the sound per frequency
 * tried, and a level measure that the onset search applies window by window.
 */
#include "support/tonemeter.h"

#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;

// Goertzel's recurrence keeps just the last two states and derives the squared magnitude at hz
// from them. The result is not normalised for length, so compare it only between frequencies of
// the same samples.
double powerAt(const std::vector<int16_t>& samples, int sampleRate, double hz)
{
    const double coefficient = 2 * std::cos(2 * kPi * hz / sampleRate);
    double previous = 0;
    double beforePrevious = 0;
    for (int16_t sample : samples) {
        const double s = double(sample) + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = s;
    }
    return previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
}
} // namespace

double ToneMeter::dominantFrequency(const std::vector<int16_t>& samples, int sampleRate, double fromHz,
                                    double toHz, double stepHz)
{
    double best = fromHz;
    double bestPower = -1;
    for (double hz = fromHz; hz <= toHz; hz += stepHz) {
        const double power = powerAt(samples, sampleRate, hz);
        // A tie keeps the lower frequency, so silence or empty input returns fromHz.
        if (power > bestPower) {
            bestPower = power;
            best = hz;
        }
    }
    return best;
}

double ToneMeter::rms(const std::vector<int16_t>& samples)
{
    if (samples.empty())
        return 0;
    double sum = 0;
    for (int16_t sample : samples)
        sum += double(sample) * double(sample);
    // Example: a constant 16384 gives 0.5.
    return std::sqrt(sum / double(samples.size())) / 32768.0;
}

double ToneMeter::onset(const std::vector<int16_t>& samples, int sampleRate, double level)
{
    // A window is 5 ms, 240 samples at 48000 Hz. Below 200 Hz it would be 0, which the loop
    // condition catches; a tail shorter than a window is not examined.
    const size_t window = size_t(sampleRate / 200);
    for (size_t at = 0; window > 0 && at + window <= samples.size(); at += window) {
        const std::vector<int16_t> part(samples.begin() + long(at), samples.begin() + long(at + window));
        if (rms(part) > level)
            return double(at) / sampleRate;
    }
    return -1;
}
