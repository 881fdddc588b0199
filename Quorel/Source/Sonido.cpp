#include "Quorel/Source/Sonido.h"

#if QUOREL_HAVE_SPEECH
#include <espeak-ng/speak_lib.h>
#include <pcaudiolib/audio.h>
#elif defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <mmsystem.h>
#endif

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <numbers>
#include <thread>
#include <variant>

#include "platform/core/CodePage.h"
#include "platform/core/Ini.h"
#include "platform/core/LogDebug.h"
#include "platform/core/Picture.h"

namespace quorel {
namespace {

// ---- words, in UTF-8

const char* const kUnits[] = {"", "uno", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve",
                              "diez", "once", "doce", "trece", "catorce", "quince", "dieciséis", "diecisiete",
                              "dieciocho", "diecinueve", "veinte", "veintiuno", "veintidós", "veintitrés",
                              "veinticuatro", "veinticinco", "veintiséis", "veintisiete", "veintiocho",
                              "veintinueve"};
const char* const kTens[] = {"", "", "", "treinta", "cuarenta", "cincuenta", "sesenta", "setenta", "ochenta", "noventa"};
const char* const kHundreds[] = {"", "ciento", "doscientos", "trescientos", "cuatrocientos", "quinientos",
                                 "seiscientos", "setecientos", "ochocientos", "novecientos"};

// 1 to 999; `apocope`: "un" and "veintiún" before a noun (pesos, mil).
std::string below1000(int n, bool apocope) {
  std::string out;
  const int h = n / 100, rest = n % 100;
  if (h) out = n == 100 ? "cien" : kHundreds[h];
  if (rest) {
    if (!out.empty()) out += " ";
    if (rest < 30) {
      if (apocope && rest == 1) out += "un";
      else if (apocope && rest == 21) out += "veintiún";
      else out += kUnits[rest];
    } else {
      out += kTens[rest / 10];
      if (rest % 10) out += std::string(" y ") + (apocope && rest % 10 == 1 ? "un" : kUnits[rest % 10]);
    }
  }
  return out;
}

// 1 to 999,999,999,999, as said before a noun.
std::string cardinal(long long n) {
  std::string out;
  const auto add = [&](const std::string& words) {
    if (words.empty()) return;
    if (!out.empty()) out += " ";
    out += words;
  };
  const long long millions = n / 1000000;
  const int thousands = static_cast<int>(n / 1000 % 1000), units = static_cast<int>(n % 1000);
  if (millions) {
    if (millions == 1) add("un millón");
    else add(cardinal(millions) + " millones");
  }
  if (thousands) add(thousands == 1 ? "mil" : below1000(thousands, true) + " mil");
  if (units) add(below1000(units, true));
  return out;
}

// ---- settings

std::optional<bool> yesNo(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (text.empty() || text == "no" || text == "n" || text == "0") return false;
  if (text == "si" || text == "s\xED" || text == "s" || text == "1") return true;
  return std::nullopt;
}

// ---- the speaker
#if QUOREL_HAVE_SPEECH

// espeak-ng keeps its state in globals: one synthesis at a time.
std::mutex& espeakMutex() {
  static std::mutex m;
  return m;
}

std::vector<std::int16_t>* g_collect = nullptr;

int collect(short* wav, int count, espeak_EVENT*) {
  if (wav && count > 0 && g_collect) g_collect->insert(g_collect->end(), wav, wav + count);
  return 0;
}

// The samples through pcaudiolib (PulseAudio or ALSA); false when no device opens.
class AudioDevice {
 public:
  AudioDevice() = default;
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;
  ~AudioDevice() {
    if (device_) {
      audio_object_close(device_);
      audio_object_destroy(device_);
    }
  }
  bool play(const Samples& s) {
    if (!device_) device_ = create_audio_device_object(nullptr, "Quorel", "Checador de precios");
    if (!device_) return false;
    if (audio_object_open(device_, AUDIO_OBJECT_FORMAT_S16LE, static_cast<std::uint32_t>(s.rate), 1) != 0) return false;
    audio_object_write(device_, s.data.data(), s.data.size() * sizeof(std::int16_t));
    audio_object_drain(device_);
    audio_object_close(device_);
    return true;
  }

 private:
  audio_object* device_ = nullptr;
};
#define QUOREL_HAVE_AUDIO_DEVICE 1

#elif defined(_WIN32)

// The samples through the system's wave output (winmm), opened for each sound
// since the tones and speech need not share a rate. False when no device
// opens (a machine without sound, Wine without a sound server).
class AudioDevice {
 public:
  AudioDevice() : done_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;
  ~AudioDevice() {
    if (done_) ::CloseHandle(done_);
  }
  bool play(const Samples& s) {
    if (!done_) return false;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = static_cast<DWORD>(s.rate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    HWAVEOUT out = nullptr;
    if (::waveOutOpen(&out, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(done_), 0, CALLBACK_EVENT) !=
        MMSYSERR_NOERROR)
      return false;
    WAVEHDR header{};
    header.lpData = reinterpret_cast<LPSTR>(const_cast<std::int16_t*>(s.data.data()));
    header.dwBufferLength = static_cast<DWORD>(s.data.size() * sizeof(std::int16_t));
    bool played = false;
    if (::waveOutPrepareHeader(out, &header, sizeof header) == MMSYSERR_NOERROR) {
      if (::waveOutWrite(out, &header, sizeof header) == MMSYSERR_NOERROR) {
        played = true;
        // The sound's own length and some slack: a driver that never reports
        // the end is cut off rather than left to hold the thread.
        const auto limit = static_cast<DWORD>(s.seconds() * 1000) + 2000;
        const DWORD started = ::GetTickCount();
        while (!(header.dwFlags & WHDR_DONE) && ::GetTickCount() - started < limit)
          ::WaitForSingleObject(done_, 100);
        if (!(header.dwFlags & WHDR_DONE)) ::waveOutReset(out);
      }
      ::waveOutUnprepareHeader(out, &header, sizeof header);
    }
    ::waveOutClose(out);
    return played;
  }

 private:
  HANDLE done_;
};
#define QUOREL_HAVE_AUDIO_DEVICE 1

#else
#define QUOREL_HAVE_AUDIO_DEVICE 0
#endif

#if QUOREL_HAVE_AUDIO_DEVICE
class Speaker : public SoundOutput {
 public:
  explicit Speaker(SoundSettings s) : settings_(std::move(s)), worker_([this] { run(); }) {}
  ~Speaker() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    worker_.join();
  }
  void Play(Tone tone) override { push(tone); }
  void Speak(const std::string& text) override { push(text); }
  void Wait() override {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [&] { return queue_.empty() && !busy_; });
  }

 private:
  using Request = std::variant<Tone, std::string>;

  void push(Request r) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // A customer scanning fast hears the last article, not a backlog.
      while (queue_.size() > 1) queue_.pop_front();
      queue_.push_back(std::move(r));
    }
    wake_.notify_one();
  }

  void run() {
    for (;;) {
      Request r;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        r = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
      }
      const Samples s = std::holds_alternative<Tone>(r) ? ToneSamples(std::get<Tone>(r))
                                                         : SpeechSamples(std::get<std::string>(r), settings_.cIdioma);
      if (!s.data.empty() && !device_.play(s) && !warned_) {
        kit::LOGDEBUG(kit::Array{kit::Value("Sonido: the audio device cannot be opened")});
        warned_ = true;
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        busy_ = false;
      }
      idle_.notify_all();
    }
  }

  SoundSettings settings_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Request> queue_;
  bool busy_ = false;
  bool stop_ = false;
  bool warned_ = false;
  AudioDevice device_;
  std::thread worker_;  // last: starts once the rest is ready
};
#else
// Built without espeak-ng and pcaudiolib: the settings are read, nothing sounds.
class Speaker : public SoundOutput {
 public:
  explicit Speaker(const SoundSettings&) {}
  void Play(Tone) override {}
  void Speak(const std::string&) override {}
};
#endif

}  // namespace

SoundSettings ReadSoundSettings(const std::string& iniFile, std::string* error) {
  if (error) error->clear();
  const kit::TIni ini(iniFile);
  SoundSettings s;
  const auto flag = [&](const char* entry, bool& out) {
    const std::string text = kit::trimmed(ini.GetEntry("Sonido", entry));
    const auto v = yesNo(text);
    out = v.value_or(false);
    if (!v && error) *error = std::string("Sonido: ") + entry + "=" + text;
  };
  flag("Tonos", s.lTonos);
  flag("Voz", s.lVoz);
  const std::string idioma = kit::trimmed(ini.GetEntry("Sonido", "Idioma"));
  // A voice name is letters, digits and '-' only: it reaches espeak-ng as is.
  if (!idioma.empty()) {
    if (std::all_of(idioma.begin(), idioma.end(), [](unsigned char c) { return std::isalnum(c) || c == '-'; }))
      s.cIdioma = idioma;
    else if (error)
      *error = "Sonido: Idioma=" + idioma;
  }
  return s;
}

std::unique_ptr<SoundOutput> MakeSpeakerOutput(const SoundSettings& settings) {
  // Said once, when the shop asks for the voice in a build that has none.
  if (settings.lVoz && !QUOREL_HAVE_SPEECH)
    kit::LOGDEBUG(kit::Array{kit::Value("Sonido: la voz no est\xE1 disponible en esta compilaci\xF3n")});
  return std::make_unique<Speaker>(settings);
}

std::string SpokenAmount(double amount) {
  const std::optional<long long> units = kit::roundedUnits(amount, 2);
  // Spanish counts past 999,999 millones in billones, which cardinal() does not say.
  constexpr long long kUnsayable = 1'000'000'000'000 * 100LL;
  if (!units || *units >= kUnsayable || *units <= -kUnsayable) return "";
  const long long cents = *units < 0 ? -*units : *units;
  const long long pesos = cents / 100, centavos = cents % 100;
  std::string out = *units < 0 ? "menos " : "";
  if (pesos == 0 && centavos) return out + cardinal(centavos) + (centavos == 1 ? " centavo" : " centavos");
  if (pesos == 0) return "cero pesos";
  // "un millón de pesos", "dos millones de pesos"
  const bool wholeMillions = pesos % 1000000 == 0;
  out += cardinal(pesos) + (pesos == 1 ? " peso" : wholeMillions ? " de pesos" : " pesos");
  if (centavos) out += " con " + cardinal(centavos) + (centavos == 1 ? " centavo" : " centavos");
  return out;
}

std::string SpokenArticle(const std::string& cDescripcion1252, double nPrecio) {
  std::string text = kit::toUtf8(kit::trimmed(cDescripcion1252), "CP1252");
  const std::string amount = SpokenAmount(nPrecio);
  if (!amount.empty()) text += ". " + amount;
  return text;
}

Samples ToneSamples(Tone tone, int rate) {
  Samples s;
  s.rate = rate;
  const auto beep = [&](double hz, double seconds, double gapAfter) {
    const int n = static_cast<int>(seconds * rate);
    const int fade = rate / 200;  // 5 ms either end: no click
    for (int i = 0; i < n; ++i) {
      const double envelope = std::min({1.0, static_cast<double>(i) / fade, static_cast<double>(n - i) / fade});
      s.data.push_back(static_cast<std::int16_t>(
          12000 * envelope * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate)));
    }
    s.data.insert(s.data.end(), static_cast<std::size_t>(gapAfter * rate), 0);
  };
  if (tone == Tone::Found) {
    beep(1320, 0.15, 0);
  } else {
    beep(440, 0.18, 0.09);
    beep(440, 0.18, 0);
  }
  return s;
}

#if QUOREL_HAVE_SPEECH
Samples SpeechSamples(const std::string& text, const std::string& voice) {
  std::lock_guard<std::mutex> lock(espeakMutex());
  static int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
  Samples s;
  if (rate <= 0) return s;
  if (espeak_SetVoiceByName(voice.c_str()) != EE_OK) return s;
  espeak_SetSynthCallback(collect);
  g_collect = &s.data;
  const espeak_ERROR rc =
      espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
  g_collect = nullptr;
  if (rc != EE_OK) s.data.clear();
  s.rate = rate;
  return s;
}
#else
Samples SpeechSamples(const std::string&, const std::string&) { return {}; }
#endif

bool WriteWav(const std::string& path, const Samples& s) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const auto u32 = [&](std::uint32_t v) {
    const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    out.write(b, 4);
  };
  const auto u16 = [&](std::uint16_t v) {
    const char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
    out.write(b, 2);
  };
  const auto bytes = static_cast<std::uint32_t>(s.data.size() * 2);
  out.write("RIFF", 4);
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(static_cast<std::uint32_t>(s.rate));
  u32(static_cast<std::uint32_t>(s.rate) * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(bytes);
  for (const std::int16_t v : s.data) u16(static_cast<std::uint16_t>(v));
  return static_cast<bool>(out);
}

}  // namespace quorel
