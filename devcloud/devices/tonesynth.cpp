/*
 * Mixes sine notes into 16-bit samples. play() turns notes into voices placed on a running sample
 * count, and each render() adds the part of every voice that falls into its block, advances the
 * count and drops voices that have ended, which is what makes idle() true again.
 */
#include "devices/tonesynth.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
// Each note's peak, as a fraction of full scale; two notes at once stay below clipping.
constexpr double kAmplitude = 0.35;

int64_t samplesOf(int ms)
{
    return int64_t(ms) * ToneSynth::kSampleRate / 1000;
}
} // namespace

std::vector<ToneSynth::Note> ToneSynth::notes(Cue cue)
{
    switch (cue) {
    case Cue::Tap:
        return {{kTapHz, 0, kTapMs}};
    case Cue::GameStart: // C5 E5 G5 C6
        return {{523.25, 0, 110}, {659.25, 120, 110}, {783.99, 240, 110}, {1046.5, 360, 220}};
    case Cue::Fire:
        return {{1318.5, 0, 40}, {987.77, 40, 60}};
    case Cue::Jump:
        return {{392.0, 0, 50}, {587.33, 50, 70}};
    }
    return {};
}

void ToneSynth::play(const std::vector<Note>& notes)
{
    for (const Note& note : notes) {
        if (note.lengthMs <= 0 || note.frequencyHz <= 0)
            continue;
        // The 880 Hz, 80 ms tap becomes a step of about 0.115 radians over 3840 samples.
        m_voices.push_back(Voice{2 * kPi * note.frequencyHz / kSampleRate,
                                 m_position + samplesOf(note.startMs), samplesOf(note.lengthMs)});
    }
}

void ToneSynth::render(int16_t* out, int frames)
{
    std::fill(out, out + frames, int16_t(0));
    const int64_t fade = samplesOf(kFadeMs);
    for (const Voice& v : m_voices) {
        // Cuts the voice to this block, so a note may begin or end anywhere in it or span several.
        const int64_t from = std::max(v.start, m_position);
        const int64_t to = std::min(v.start + v.length, m_position + frames);
        for (int64_t n = from; n < to; ++n) {
            const int64_t t = n - v.start;
            // Distance to the nearer end of the note: the gain is 0 at the end itself, 0.5 at 120
            // samples and 1 from 240 on.
            const int64_t edge = std::min(t, v.length - 1 - t);
            const double gain = edge >= fade ? 1.0 : 0.5 - 0.5 * std::cos(kPi * double(edge) / double(fade));
            const double sample = kAmplitude * gain * std::sin(v.step * double(t));
            int16_t& slot = out[n - m_position];
            // Three notes peaking together reach 1.05 of full scale, so the sum is clamped instead
            // of wrapping round.
            slot = int16_t(std::clamp(int(slot) + int(std::lround(sample * 32767.0)), -32768, 32767));
        }
    }
    m_position += frames;
    m_voices.erase(std::remove_if(m_voices.begin(), m_voices.end(),
                                  [this](const Voice& v) { return v.start + v.length <= m_position; }),
                   m_voices.end());
}
