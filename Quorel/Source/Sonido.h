// The kiosk's sound: a short tone for an article found and another for a
// code not found, and the description and price spoken in Spanish (espeak-ng),
// each off until the shop sets it:
//
//   [Sonido]
//   Tonos=Si        ; the two tones
//   Voz=Si          ; description and price spoken
//   Idioma=es-419   ; the espeak-ng voice (Latin-American Spanish by default)
//
// The window hands what it wants heard to a SoundOutput after the labels
// show; the speaker's output renders and plays on a thread of its own, so a
// slow or missing audio device never holds the display.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorel {

enum class Tone { Found, NotFound };

struct SoundSettings {
  bool lTonos = false;
  bool lVoz = false;
  std::string cIdioma = "es-419";
  bool any() const { return lTonos || lVoz; }
};

// Section "Sonido" of the settings file (all off when absent); an entry that
// is neither Si nor No counts as No, and `error` says so.
SoundSettings ReadSoundSettings(const std::string& iniFile, std::string* error = nullptr);

// Where the kiosk's sounds go. Texts are UTF-8.
class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  virtual void Play(Tone tone) = 0;
  virtual void Speak(const std::string& text) = 0;
  // Returns once every sound asked for so far has played or been dropped:
  // for the tests, the kiosk never waits.
  virtual void Wait() {}
};

// The speaker: tones and speech rendered and played on a thread of its own,
// each request after the one before; requests that pile up while one plays
// are dropped but the newest. Never blocks the caller.
std::unique_ptr<SoundOutput> MakeSpeakerOutput(const SoundSettings& settings);

// An amount of money as a person says it, in UTF-8: "ochenta y nueve pesos
// con noventa centavos", "un peso", "cincuenta centavos", "mil
// doscientos un pesos", "un millón de pesos". Rounded to cents as the
// pictures round (2.675 is said as 2.68, as the price label shows it); ""
// for an amount that cannot be said (not finite, a million million pesos
// or more).
std::string SpokenAmount(double amount);

// What the kiosk says for an article: the description (Windows-1252, the
// program's text) and the price with tax, the number the price label shows.
std::string SpokenArticle(const std::string& cDescripcion1252, double nPrecio);

// 16-bit mono samples.
struct Samples {
  std::vector<std::int16_t> data;
  int rate = 0;
  double seconds() const { return rate ? static_cast<double>(data.size()) / rate : 0; }
};

// The tones: found, a short high beep (0.15 s at 1,320 Hz); not found, two
// low ones (0.45 s in all, at 440 Hz).
Samples ToneSamples(Tone tone, int rate = 22050);
// The text spoken by espeak-ng with the voice; empty samples when espeak-ng
// or the voice is missing.
Samples SpeechSamples(const std::string& text, const std::string& voice = "es-419");
// A WAV file of the samples; false when it cannot be written.
bool WriteWav(const std::string& path, const Samples& samples);

}  // namespace quorel
