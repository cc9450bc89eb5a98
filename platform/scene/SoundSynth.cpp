/*
 * Synthesises each sound effect by mixing tones and filtered noise into one buffer and then
 * normalising it. Make creates a Voice of fixed length, its Tone and Noise calls add on top of
 * each other, and Finish scales the sum and hands the buffer over. Gains within an effect are
 * therefore only relative to each other, while the Finish argument sets the loudness. Times are in
 * seconds, so the sample rate changes the number of samples and not the duration.
 */
#include "platform/scene/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr float kTau = 6.2831853f;

/// Accumulates partials into a buffer of fixed length.
class Voice {
 public:
  // The length is fixed here: 0.16 s at 44100 Hz is about 7056 samples, and whatever a partial
  // would add past the end is dropped.
  Voice(float seconds, int sampleRate)
      : rate(sampleRate),
        samples(static_cast<size_t>(std::max(0.0f, seconds) * static_cast<float>(sampleRate)), 0.0f) {}

  /// A tone starting at `start` [s]: frequency glides exponentially from f0 to f1 over `glide` [s];
  /// `decay` is the exponential time constant [s]; `shape` 0 sine, 1 triangle, 2 soft square.
  void Tone(float start, float length, float f0, float f1, float glide, float decay, float gain,
            int shape = 0, float vibrato = 0.0f) {
    size_t first = static_cast<size_t>(std::max(0.0f, start) * static_cast<float>(rate));
    size_t count = static_cast<size_t>(length * static_cast<float>(rate));
    // Counted in cycles and summed sample by sample, so the wave stays continuous while the
    // frequency glides.
    double phase = 0.0;
    for (size_t i = 0; i < count && first + i < samples.size(); ++i) {
      float t = static_cast<float>(i) / static_cast<float>(rate);
      float g = glide > 0.0f ? std::min(t / glide, 1.0f) : 1.0f;
      // Equal times give equal pitch ratios: halfway from 620 to 1240 Hz is 877 Hz. Both
      // frequencies must be above zero. With no glide the tone sits at f1 from the start.
      float f = f0 * std::pow(f1 / f0, g);
      // The 5.5 Hz wobble swells in over the first quarter second.
      if (vibrato > 0.0f) f *= 1.0f + vibrato * std::sin(kTau * 5.5f * t) * std::min(t * 4.0f, 1.0f);
      phase += static_cast<double>(f) / rate;
      float p = static_cast<float>(phase - std::floor(phase));
      float wave;
      if (shape == 1)
        wave = 4.0f * std::fabs(p - 0.5f) - 1.0f;
      else if (shape == 2)
        wave = std::tanh(3.0f * std::sin(kTau * p)) * 0.8f;
      else
        wave = std::sin(kTau * p);
      // The 4 ms ramp prevents a click, notably for the triangle, which starts at its peak. The 10
      // ms release does the same at the tone's end.
      float attack = std::min(t / 0.004f, 1.0f);
      float release = std::min((static_cast<float>(count - i)) / (0.01f * static_cast<float>(rate)), 1.0f);
      samples[first + i] += wave * gain * attack * release * std::exp(-t / decay);
    }
  }

  /// Low-passed noise with an exponential fade; the cut-off glides from c0 to c1 [Hz].
  void Noise(float start, float length, float c0, float c1, float decay, float gain) {
    size_t first = static_cast<size_t>(std::max(0.0f, start) * static_cast<float>(rate));
    size_t count = static_cast<size_t>(length * static_cast<float>(rate));
    float low = 0.0f, low2 = 0.0f;
    for (size_t i = 0; i < count && first + i < samples.size(); ++i) {
      float t = static_cast<float>(i) / static_cast<float>(rate);
      float cutoff = c0 * std::pow(c1 / c0, std::min(t / length, 1.0f));
      // One-pole filter coefficient, between 0 and 1: a 2500 Hz cut-off at 44100 Hz gives about
      // 0.3.
      float a = 1.0f - std::exp(-kTau * cutoff / static_cast<float>(rate));
      low += a * (White() - low);
      // A second identical pass makes the roll-off steeper.
      low2 += a * (low - low2);
      float attack = std::min(t / 0.003f, 1.0f);
      samples[first + i] += low2 * gain * attack * std::exp(-t / decay);
    }
  }

  /// Scales so the loudest sample is `peak`.
  std::vector<float> Finish(float peak) {
    float loudest = 0.0f;
    for (float s : samples) loudest = std::max(loudest, std::fabs(s));
    // A silent buffer is left as it is, since there is nothing to divide by.
    if (loudest > 0.0f) {
      for (float& s : samples) s = s / loudest * peak;
    }
    // Moves the buffer out, so Finish must be the last call on a Voice.
    return std::move(samples);
  }

 private:
  // Xorshift generator with a fixed start per Voice, which makes the noise repeatable. The state
  // must never be zero, as zero maps to itself. The top 24 bits are scaled to -1 up to just below
  // 1.
  float White() {
    noise ^= noise << 13;
    noise ^= noise >> 17;
    noise ^= noise << 5;
    return static_cast<float>(noise >> 8) / 8388608.0f - 1.0f;
  }
  int rate;
  std::vector<float> samples;
  uint32_t noise = 0x9e3779b9u;
};

// Twelve semitones double the frequency: 3 gives about 523 Hz, the C above A4.
float Note(int semitonesFromA4) {
  return 440.0f * std::pow(2.0f, static_cast<float>(semitonesFromA4) / 12.0f);
}

}  // namespace

std::vector<float> SoundSynth::Make(SoundEffect effect, int rate) {
  // A rate outside this range is adjusted silently, so the result then has a different sample
  // count than the caller's rate implies.
  rate = std::clamp(rate, 8000, 192000);
  switch (effect) {
    case SoundEffect::PickUp: {
      // A quick rising blip.
      Voice v(0.16f, rate);
      v.Tone(0.0f, 0.16f, 620.0f, 1240.0f, 0.08f, 0.06f, 1.0f);
      // An octave above the main tone, quieter and fading sooner.
      v.Tone(0.0f, 0.16f, 1240.0f, 2480.0f, 0.08f, 0.04f, 0.25f);
      return v.Finish(0.45f);
    }
    case SoundEffect::Delivery: {
      // Two bell notes, a fifth apart.
      Voice v(0.6f, rate);
      for (auto [start, note] : {std::pair{0.0f, Note(19)}, std::pair{0.075f, Note(26)}}) {
        v.Tone(start, 0.5f, note, note, 0.0f, 0.16f, 1.0f);
        // A partial at no whole multiple of the note, gone quickly, gives the metallic strike of a
        // bell.
        v.Tone(start, 0.3f, note * 2.76f, note * 2.76f, 0.0f, 0.05f, 0.25f);
      }
      return v.Finish(0.4f);
    }
    case SoundEffect::Bump: {
      Voice v(0.3f, rate);
      v.Tone(0.0f, 0.3f, 190.0f, 55.0f, 0.14f, 0.08f, 1.0f);
      // A short noise burst adds the impact on top of the falling thud.
      v.Noise(0.0f, 0.12f, 2500.0f, 400.0f, 0.03f, 1.6f);
      return v.Finish(0.7f);
    }
    case SoundEffect::Explosion: {
      Voice v(1.3f, rate);
      v.Noise(0.0f, 1.3f, 4000.0f, 160.0f, 0.32f, 1.0f);
      v.Tone(0.0f, 1.1f, 90.0f, 38.0f, 0.6f, 0.3f, 0.7f);
      // A brighter, shorter burst slightly after the start adds crackle over the long rumble.
      v.Noise(0.05f, 0.5f, 6000.0f, 1500.0f, 0.08f, 0.4f);
      return v.Finish(0.85f);
    }
    case SoundEffect::RoundBanner: {
      // Rising arpeggio that lands on a held top note.
      Voice v(0.9f, rate);
      const int notes[] = {3, 7, 10, 15};
      for (int i = 0; i < 4; ++i) {
        float start = 0.07f * static_cast<float>(i);
        bool last = i == 3;
        v.Tone(start, last ? 0.8f : 0.2f, Note(notes[i]), Note(notes[i]), 0.0f, last ? 0.3f : 0.12f, 1.0f, 1,
               last ? 0.006f : 0.0f);
        v.Tone(start, last ? 0.6f : 0.15f, Note(notes[i] + 12), Note(notes[i] + 12), 0.0f, 0.1f, 0.2f);
      }
      return v.Finish(0.45f);
    }
    case SoundEffect::Win: {
      // Fanfare: C E G, then a bright major chord.
      Voice v(1.7f, rate);
      const int notes[] = {3, 7, 10};
      for (int i = 0; i < 3; ++i) {
        float start = 0.12f * static_cast<float>(i);
        v.Tone(start, 0.2f, Note(notes[i]), Note(notes[i]), 0.0f, 0.15f, 1.0f, 2);
      }
      for (int n : {15, 19, 22}) {
        // The chord enters at 0.38 s, just before the third note ends at 0.44 s, so no gap is
        // heard.
        v.Tone(0.38f, 1.3f, Note(n), Note(n), 0.0f, 0.6f, 0.7f, 1, 0.005f);
        v.Tone(0.38f, 1.0f, Note(n + 12), Note(n + 12), 0.0f, 0.3f, 0.15f);
      }
      v.Noise(0.38f, 0.4f, 9000.0f, 4000.0f, 0.12f, 0.25f);
      return v.Finish(0.5f);
    }
    case SoundEffect::Lose: {
      // Four sliding notes down, the last one long and wobbly.
      Voice v(1.9f, rate);
      const int notes[] = {-2, -3, -4, -5};
      for (int i = 0; i < 4; ++i) {
        bool last = i == 3;
        float start = 0.36f * static_cast<float>(i);
        float f = Note(notes[i]);
        // Each note sags by 3 percent, about half a semitone.
        v.Tone(start, last ? 0.8f : 0.34f, f, f * 0.97f, last ? 0.7f : 0.3f, last ? 0.5f : 0.3f, 1.0f, 1,
               last ? 0.02f : 0.0f);
      }
      return v.Finish(0.45f);
    }
    case SoundEffect::Count:
      break;
  }
  // Count is not a sound, so it gives an empty buffer.
  return {};
}

const char* SoundSynth::Name(SoundEffect effect) {
  switch (effect) {
    case SoundEffect::PickUp:
      return "pickup";
    case SoundEffect::Delivery:
      return "delivery";
    case SoundEffect::Bump:
      return "bump";
    case SoundEffect::Explosion:
      return "explosion";
    case SoundEffect::RoundBanner:
      return "round";
    case SoundEffect::Win:
      return "win";
    case SoundEffect::Lose:
      return "lose";
    case SoundEffect::Count:
      break;
  }
  return "";
}
