// The kiosk's sound on Windows: the tones go to the system's wave output
// (none under Wine without a sound server: the speaker stays silent and says
// so once), speech is not built in and the kiosk says that once when the shop
// asks for it. QUOREL_SOUND_DEVICE=1 says the run has a device (Wine on
// ALSA's null device, alsa-null.conf), which must then play every tone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Quorel/Source/Sonido.h"
#include "platform/core/LogDebug.h"
#include "tests/support/TestSupport.h"

namespace {

const std::string kNoVoice = " Sonido: la voz no est\xE1 disponible en esta compilaci\xF3n";
const std::string kNoDevice = " Sonido: the audio device cannot be opened";

TEST(WindowsSound, TonesPlayOnTheSpeakersThreadAndTheSpeakerEndsCleanly) {
  const char* device = std::getenv("QUOREL_SOUND_DEVICE");
  const bool withDevice = device && std::string(device) == "1";
  const struct {
    const char* ini;
    int scans;   // articles looked up before the speaker is destroyed
    bool wait;   // each scan's sound heard to the end, or the speaker destroyed with them pending
  } cases[] = {
      {"[Sonido]\r\nTonos=Si\r\n", 2, true},
      {"[Sonido]\r\nTonos=Si\r\nVoz=Si\r\n", 3, true},
      {"[Sonido]\r\nVoz=S\xED\r\n", 2, true},
      {"[Sonido]\r\nTonos=Si\r\nVoz=Si\r\n", 4, false},
      {"[Sonido]\r\nTonos=Si\r\n", 0, false},
  };
  testing_support::ScratchDir dir("sound");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    SCOPED_TRACE(c.scans);
    testing_support::writeFile(dir.file("Quorel.Ini"), c.ini);
    std::string why;
    const quorel::SoundSettings settings = quorel::ReadSoundSettings(dir.file("Quorel.Ini"), &why);
    ASSERT_EQ(why, "");
    // The lines are read once the speaker's thread has ended.
    kit::DebugLines log;
    {
      std::unique_ptr<quorel::SoundOutput> speaker = quorel::MakeSpeakerOutput(settings);
      for (int i = 0; i < c.scans; ++i) {
        // What the kiosk asks for after a scan: a tone, the article spoken.
        if (settings.lTonos) speaker->Play(i % 2 ? quorel::Tone::NotFound : quorel::Tone::Found);
        if (settings.lVoz) speaker->Speak("Leche entera. veintis\xC3\xA9is pesos");
        if (c.wait) speaker->Wait();
      }
    }
    const auto& lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), kNoVoice), settings.lVoz ? 1 : 0);
    // A tone that went to the device either played or, with no device, was
    // dropped, said once however many were.
    const bool played = settings.lTonos && c.wait && c.scans > 0;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), kNoDevice), played && !withDevice ? 1 : 0);
    for (const std::string& line : lines) EXPECT_TRUE(line == kNoVoice || line == kNoDevice) << line;
  }
}

}  // namespace
