/*
 * Mixes short sound buffers into an SDL output device. Open makes the buffers at the device's
 * rate, Play queues a voice that points into one of them, and SDL's audio thread enters through
 * Callback, where Mix adds the voices up and drops the finished ones. The buffers are filled
 * before playback starts and only read while it runs.
 */
#include "platform/render/AudioPlayer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

AudioPlayer::AudioPlayer() {
  // Play keeps the list within kMaxVoices, so push_back never has to reallocate while the device
  // lock is held.
  voices.reserve(kMaxVoices);
}

AudioPlayer::~AudioPlayer() {
  Close();
}

bool AudioPlayer::Open() {
  if (device) return true;
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    // Close shuts down only a subsystem that was started here; one already running is left alone.
    ownsSubsystem = true;
  }
  SDL_AudioSpec want{};
  want.freq = SoundSynth::kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 512;
  want.callback = &AudioPlayer::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // The final 0 allows no deviation from the wanted format, so SDL converts for the hardware and
  // Callback can rely on float samples.
  device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!device) {
    if (ownsSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ownsSubsystem = false;
    return false;
  }
  channels = have.channels;
  for (size_t i = 0; i < sounds.size(); ++i)
    sounds[i] = SoundSynth::Make(static_cast<SoundEffect>(i), have.freq);
  // SDL opens a device paused. Unpausing it last means the callback cannot meet half-built
  // buffers.
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void AudioPlayer::Close() {
  if (device) {
    // This ends the callbacks, so the voices can be cleared below without the lock.
    SDL_CloseAudioDevice(device);
    device = 0;
  }
  voices.clear();
  if (ownsSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  ownsSubsystem = false;
}

void AudioPlayer::Play(SoundEffect effect, float volume) {
  size_t index = static_cast<size_t>(effect);
  if (!device || muted || index >= sounds.size() || sounds[index].empty()) return;
  volume = std::clamp(volume, 0.0f, 1.0f);
  SDL_LockAudioDevice(device);
  // New voices go to the back, so the front one is the oldest.
  if (voices.size() >= static_cast<size_t>(kMaxVoices)) voices.erase(voices.begin());
  voices.push_back({&sounds[index], 0, volume});
  SDL_UnlockAudioDevice(device);
}

void AudioPlayer::SetMuted(bool value) {
  muted = value;
  if (muted && device) {
    SDL_LockAudioDevice(device);
    voices.clear();
    SDL_UnlockAudioDevice(device);
  }
}

int AudioPlayer::ActiveVoices() const {
  if (!device) return 0;
  SDL_LockAudioDevice(device);
  int n = static_cast<int>(voices.size());
  SDL_UnlockAudioDevice(device);
  return n;
}

void AudioPlayer::Callback(void* user, uint8_t* stream, int length) {
  AudioPlayer* self = static_cast<AudioPlayer*>(user);
  // For example, 4096 bytes are 1024 floats, or 512 stereo frames.
  int frames = length / static_cast<int>(sizeof(float)) / std::max(self->channels, 1);
  float* out = reinterpret_cast<float*>(stream);
  // Mix adds onto what the buffer holds, so it has to start as silence.
  std::memset(stream, 0, static_cast<size_t>(length));
  self->Mix(out, frames, self->channels);
}

void AudioPlayer::Mix(float* out, int frames, int channelCount) {
  for (Voice& v : voices) {
    const std::vector<float>& s = *v.samples;
    for (int f = 0; f < frames && v.position < s.size(); ++f, ++v.position) {
      float sample = s[v.position] * v.volume;
      for (int c = 0; c < channelCount; ++c) out[f * channelCount + c] += sample;
    }
  }
  voices.erase(std::remove_if(voices.begin(), voices.end(),
                              [](const Voice& v) { return v.position >= v.samples->size(); }),
               voices.end());
  // Soft clip so several loud effects at once do not crackle.
  for (int i = 0; i < frames * channelCount; ++i) {
    float x = out[i];
    // A sum of 1 comes out as 0.8, and 3 as 1.44, which the clamp below cuts to 1.
    out[i] = x / (1.0f + std::fabs(x) * 0.5f) * 1.2f;
    out[i] = std::clamp(out[i], -1.0f, 1.0f);
  }
}
