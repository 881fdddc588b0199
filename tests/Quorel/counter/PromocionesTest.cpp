// The promotion pictures of a day and their settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Quorel/Source/Promociones.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::ScratchDir;

// Checks the promotion pictures: PromotionEndDate takes the date after the last "_hasta_" in a
// file name, in either case, PromotionPictures lists a folder's picture files in name order and
// drops those whose end date is before the given day, and ReadPromotionSettings reads section
// Promociones of the settings file. A name without a well-formed date has no end date and is
// listed on every day.
TEST(Promociones, TheEndDateInAPicturesName) {
  const struct {
    const char* name;
    const char* last;  // YYYYMMDD, "" for none
  } cases[] = {
      {"oferta_hasta_2026-12-31.jpg", "20261231"},
      {"OFERTA_HASTA_2027-01-15.PNG", "20270115"},
      {"dos_hasta_2026-01-01_hasta_2026-02-01.jpg", "20260201"},  // the last one counts
      {"oferta_hasta_2026-02-30.jpg", ""},                        // no such day
      {"oferta_hasta_26-12-31.jpg", ""},
      {"oferta_hasta_2026-1-31x.jpg", ""},
      {"oferta.jpg", ""},
  };
  for (const auto& c : cases) {
    const auto got = quorel::PromotionEndDate(c.name);
    EXPECT_EQ(got ? got->dtos() : std::string(), c.last) << c.name;
  }
}

TEST(Promociones, ThePicturesOfTheDayInNameOrder) {
  ScratchDir dir("promos");
  for (const char* name : {"b.jpg", "a.PNG", "oferta_hasta_2026-12-31.jpg", "oferta_hasta_2026-12-30.gif",
                           "notas.txt", "c.jpeg", "d.bmp"})
    testing_support::writeFile(dir.file(name), "x");
  // A folder whose name has a picture's extension is not listed.
  std::filesystem::create_directories(dir.file("carpeta.jpg"));
  const std::string f = dir.folder();
  // On 2026-12-31 the picture ending that day is still listed but the .gif that ended on the 30th
  // is not, and notas.txt never counts; a.PNG sorts before b.jpg.
  EXPECT_EQ(quorel::PromotionPictures(f, kit::Date::fromYmd(2026, 12, 31)),
            (std::vector<std::string>{f + "a.PNG", f + "b.jpg", f + "c.jpeg", f + "d.bmp",
                                      f + "oferta_hasta_2026-12-31.jpg"}));
  // From 2027-01-01 only the four undated pictures remain; on the 30th both dated ones are listed
  // as well, six in all.
  EXPECT_EQ(quorel::PromotionPictures(f, kit::Date::fromYmd(2027, 1, 1)).size(), 4u);
  EXPECT_EQ(quorel::PromotionPictures(f, kit::Date::fromYmd(2026, 12, 30)).size(), 6u);
  // A folder that does not exist gives an empty list.
  EXPECT_TRUE(quorel::PromotionPictures(dir.file("nada"), kit::Date::today()).empty());
}

TEST(Promociones, SettingsOffUntilAFolderIsSet) {
  ScratchDir dir("ini");
  const std::string ini = dir.file("Quorel.Ini");
  // Without a settings file promotions are off.
  EXPECT_FALSE(quorel::ReadPromotionSettings(ini));
  const struct {
    const char* text;
    int ms;
    bool complaint;
  } cases[] = {
      {"[Promociones]\r\nCarpeta=/srv/promos\r\n", 8000, false},
      {"[Promociones]\r\nCarpeta=/srv/promos\r\nIntervalo=3\r\n", 3000, false},
      {"[Promociones]\r\nCarpeta=/srv/promos\r\nIntervalo=0.25\r\n", 250, false},
      {"[Promociones]\r\nCarpeta=/srv/promos\r\nIntervalo=0\r\n", 8000, true},
      {"[Promociones]\r\nCarpeta=/srv/promos\r\nIntervalo=ocho\r\n", 8000, true},
      {"[Promociones]\r\nCarpeta=/srv/promos\r\nIntervalo=1e9\r\n", 8000, true},
  };
  // Intervalo is in seconds and defaults to 8000 ms: 3 gives 3000 and 0.25 gives 250, while 0, a
  // word or 1e9 keep 8000 and leave a complaint in why; Carpeta always comes back with a trailing
  // slash.
  for (const auto& c : cases) {
    testing_support::writeFile(ini, c.text);
    std::string why;
    const auto s = quorel::ReadPromotionSettings(ini, &why);
    ASSERT_TRUE(s) << c.text;
    EXPECT_EQ(s->cCarpeta, "/srv/promos/");
    EXPECT_EQ(s->nIntervaloMs, c.ms) << c.text;
    EXPECT_EQ(!why.empty(), c.complaint) << c.text;
  }
  testing_support::writeFile(ini, "[Promociones]\r\nIntervalo=3\r\n");
  // Without Carpeta the settings are off even though Intervalo is given.
  EXPECT_FALSE(quorel::ReadPromotionSettings(ini));
}

}  // namespace
