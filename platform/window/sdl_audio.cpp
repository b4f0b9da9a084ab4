// The PC speaker on SDL audio: a square wave at the PIT's tone, ramped in and
// out without a click. The callback runs on SDL's audio thread and shares
// only the atomics below with the program's thread.
//
// A program may change the tone many times within one audio buffer (a
// smoothing asks for a tone a pixel, 400 in about a millisecond): the
// changes are queued in order and each is played for at least
// ShortestTone, so that the run of them is heard as the sweep it is; a tone
// that lasts longer plays as long as it lasts.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

#include "platform/window/sdl_parts.h"
#include "platform/window/sdl_state.h"

namespace window::sdl::audio {

namespace {

constexpr int Rate = 48000;
constexpr float Volume = 0.12f;     // a quiet speaker
constexpr float RampSeconds = 0.004f;  // fades in and out without a click
constexpr float ShortestTone = 0.003f;  // seconds
constexpr std::uint32_t QueueSize = 1024;  // tone changes not yet played; more are dropped

// What SDL's audio thread reads or writes while the program's thread runs
// stays here beside the callback, outside the module's State: that one is
// the program's thread's alone, and each new backend makes it anew.
std::atomic<std::uint32_t> wantHz{0};
std::atomic<bool> silent{true};  // the last buffer ended at zero amplitude with nothing queued
// The queue: written at `head` by the program's thread, read at `tail` by
// the audio thread, each index owned by one side.
std::array<std::uint16_t, QueueSize> queue{};
std::atomic<std::uint32_t> head{0}, tail{0};
// Owned by the audio thread; the rate and what follows from it are set
// before the device first plays.
double phase = 0.0;
double hz = 0.0;
std::uint16_t playing = 0;  // the tone being played, 0 for silence
int heldFor = 0;            // samples of it still owed before the next change
int shortest = static_cast<int>(ShortestTone * Rate);
float amplitude = 0.0f;
float rampStep = 1.0f / (RampSeconds * Rate);
int rate = Rate;

// The next change, once the tone playing has had its due.
void TakeNext() {
    const std::uint32_t t = tail.load(std::memory_order_relaxed);
    if (t == head.load(std::memory_order_acquire)) return;
    playing = queue[t % QueueSize];
    tail.store(t + 1, std::memory_order_release);
    heldFor = playing != 0 ? shortest : 0;
    // Frequencies above half the rate cannot be played; the PIT's highest
    // ones were inaudible anyway.
    if (playing != 0) hz = std::min<double>(playing, rate / 2.0);
}

void Callback(void*, Uint8* stream, int bytes) {
    auto* out = reinterpret_cast<float*>(stream);
    const int count = bytes / static_cast<int>(sizeof(float));
    for (int i = 0; i < count; ++i) {
        if (heldFor > 0) {
            --heldFor;
        } else {
            TakeNext();
        }
        if (playing != 0) {
            amplitude = std::min(1.0f, amplitude + rampStep);
        } else {
            amplitude = std::max(0.0f, amplitude - rampStep);
        }
        float sample = 0.0f;
        if (amplitude > 0.0f) {
            // The phase runs on through frequency changes, so a new pitch
            // starts where the old one left off.
            phase += hz / rate;
            phase -= std::floor(phase);
            sample = (phase < 0.5 ? 1.0f : -1.0f) * amplitude * Volume;
        }
        out[i] = sample;
    }
    silent.store(amplitude == 0.0f && playing == 0 && tail.load(std::memory_order_relaxed) ==
                                                           head.load(std::memory_order_acquire),
                 std::memory_order_relaxed);
}

// Opened at the first tone, so that a program that never sounds one never
// touches the sound system. No device is silence.
void Open() {
    AudioState& a = S().audio;
    a.tried = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{};
    want.freq = Rate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = Callback;
    SDL_AudioSpec have{};
    a.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (a.device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    rate = have.freq > 0 ? have.freq : Rate;
    rampStep = 1.0f / (RampSeconds * static_cast<float>(rate));
    shortest = static_cast<int>(ShortestTone * static_cast<float>(rate));
}

}  // namespace

void Tone(std::uint16_t toneHz) {
    AudioState& a = S().audio;
    wantHz.store(toneHz, std::memory_order_relaxed);
    if (toneHz == 0 && a.device == 0) return;
    if (!a.tried) Open();
    if (a.device != 0 && toneHz != a.lastQueued) {
        const std::uint32_t h = head.load(std::memory_order_relaxed);
        if (h - tail.load(std::memory_order_acquire) < QueueSize) {
            queue[h % QueueSize] = toneHz;
            head.store(h + 1, std::memory_order_release);
            a.lastQueued = toneHz;
        }
    }
    if (toneHz == 0) return;
    if (a.device != 0 && a.paused) {
        silent.store(false, std::memory_order_relaxed);
        SDL_PauseAudioDevice(a.device, 0);
        a.paused = false;
    }
}

// So that an idle program wakes no thread.
bool IdleCheck() {
    AudioState& a = S().audio;
    if (a.device == 0 || a.paused) return true;
    const bool queued = head.load(std::memory_order_relaxed) != tail.load(std::memory_order_acquire);
    if (wantHz.load(std::memory_order_relaxed) == 0 && !queued && silent.load(std::memory_order_relaxed)) {
        SDL_PauseAudioDevice(a.device, 1);
        a.paused = true;
    }
    return a.paused;
}

void Close() {
    AudioState& a = S().audio;
    if (a.device != 0) {
        SDL_CloseAudioDevice(a.device);
        a.device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

}  // namespace window::sdl::audio
