// The PC speaker on SDL audio: a square wave at the PIT's tone, ramped in and
// out without a click. The callback runs on SDL's audio thread and shares
// only the atomics below with the program's thread.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/window/sdl_parts.h"

namespace pc::sdl::audio {

namespace {

constexpr int Rate = 48000;
constexpr float Volume = 0.12f;     // a quiet speaker
constexpr float RampSeconds = 0.004f;  // fades in and out without a click

SDL_AudioDeviceID device = 0;
bool tried = false;
bool paused = true;
std::atomic<std::uint32_t> wantHz{0};
std::atomic<bool> silent{true};  // the last buffer ended at zero amplitude
// Owned by the audio thread.
double phase = 0.0;
double hz = 0.0;
float amplitude = 0.0f;
float rampStep = 1.0f / (RampSeconds * Rate);
int rate = Rate;

void Callback(void*, Uint8* stream, int bytes) {
    auto* out = reinterpret_cast<float*>(stream);
    const int count = bytes / static_cast<int>(sizeof(float));
    const std::uint32_t want = wantHz.load(std::memory_order_relaxed);
    // Frequencies above half the rate cannot be played; the PIT's highest
    // ones were inaudible anyway.
    if (want != 0) hz = std::min<double>(want, rate / 2.0);
    for (int i = 0; i < count; ++i) {
        if (want != 0) {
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
    silent.store(amplitude == 0.0f, std::memory_order_relaxed);
}

// Opened at the first tone, so that a program that never sounds one never
// touches the sound system. No device is silence.
void Open() {
    tried = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{};
    want.freq = Rate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = Callback;
    SDL_AudioSpec have{};
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    rate = have.freq > 0 ? have.freq : Rate;
    rampStep = 1.0f / (RampSeconds * static_cast<float>(rate));
}

}  // namespace

void Tone(std::uint16_t toneHz) {
    wantHz.store(toneHz, std::memory_order_relaxed);
    if (toneHz == 0) return;
    if (!tried) Open();
    if (device != 0 && paused) {
        silent.store(false, std::memory_order_relaxed);
        SDL_PauseAudioDevice(device, 0);
        paused = false;
    }
}

// So that an idle program wakes no thread.
void IdleCheck() {
    if (device == 0 || paused) return;
    if (wantHz.load(std::memory_order_relaxed) == 0 && silent.load(std::memory_order_relaxed)) {
        SDL_PauseAudioDevice(device, 1);
        paused = true;
    }
}

void Close() {
    if (device != 0) {
        SDL_CloseAudioDevice(device);
        device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

}  // namespace pc::sdl::audio
