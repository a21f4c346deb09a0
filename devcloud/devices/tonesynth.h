#pragma once

#include <cstdint>
#include <vector>

// The simulated phone's sound: sine notes mixed into mono 16-bit samples at kSampleRate. Each note
// fades in and out over kFadeMs, so that notes start and stop without a click. Silence is cheap:
// while idle() nothing needs rendering. Not thread-safe; one owner uses it from one thread.
class ToneSynth
{
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kFadeMs = 5;

    // What the phone plays for a sound it makes.
    enum class Cue
    {
        Tap,       // a finger touched the screen: a short tone of kTapHz
        GameStart, // the game opened: a short rising melody
        Fire,      // the game's FIRE button
        Jump,      // the game's JUMP button
    };
    static constexpr double kTapHz = 880.0;
    static constexpr int kTapMs = 80;

    struct Note
    {
        double frequencyHz = 0;
        int startMs = 0; // after the cue starts
        int lengthMs = 0;
    };
    static std::vector<Note> notes(Cue cue);

    // The notes start with the next sample rendered, mixed into whatever still sounds.
    void play(const std::vector<Note>& notes);
    // Nothing sounds any more.
    bool idle() const { return m_voices.empty(); }
    // Writes the next frames samples (silence where no note sounds) and moves on by as much.
    void render(int16_t* out, int frames);

private:
    struct Voice
    {
        double step = 0;    // phase advance per sample, radians
        int64_t start = 0;  // first sample, on the synth's position count
        int64_t length = 0; // samples
    };
    std::vector<Voice> m_voices;
    int64_t m_position = 0; // samples rendered so far
};
