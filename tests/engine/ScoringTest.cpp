#include <gtest/gtest.h>

#include "RunState.h"
#include "Scoring.h"
#include "TestText.h"

using namespace EncFun;
using testtext::Bytes;
using testtext::Win;

namespace {

TTextScore Score(const std::string& reduced, bool caseSensitive, bool useLexicon) {
  TOptionControls controls;
  controls.CaseSensitive = caseSensitive;
  controls.UseLexicon = useLexicon;
  DetectOptions = MakeDetectOptions(controls);
  return ScoreText(Bytes(reduced));
}

}  // namespace

TEST(ScoreText, DeviationFigures) {
  struct Case { const char* utf8; bool caseSensitive; double deviation; };
  const Case cases[] = {
      {"", true, 215689386.0},
      {"", false, 231898194.0},
      {"Да ", true, 1949526396.0},
      {"Да ", false, 1839341064.0},
      {"ДА ", false, 1839341064.0},
      {"да ", false, 1839341064.0},
  };
  for (const Case& c : cases) {
    const TTextScore s = Score(Win(c.utf8), c.caseSensitive, false);
    EXPECT_EQ(s.Deviation, c.deviation) << c.utf8 << " case " << c.caseSensitive;
  }
  EXPECT_NE(Score(Win("ДА "), true, false).Deviation, Score(Win("да "), true, false).Deviation);
  const TTextScore da = Score(Win("Да "), true, false);
  EXPECT_EQ(da.StrayKinds, 0);
  EXPECT_EQ(da.ShapedLetters, 2);
  EXPECT_EQ(da.LexiconLetters, 0);
  const TTextScore empty = Score("", true, true);
  EXPECT_EQ(empty.StrayKinds + empty.ShapedLetters + empty.LexiconLetters, 0);
}

TEST(ScoreText, WordShapes) {
  struct Case { const char* utf8; int shaped; };
  const Case cases[] = {
      {"Я ", 1}, {"ЯКОРЬ ", 5}, {"Якорь ", 5}, {"я ", 1}, {"якорь ", 5},
      {"ЯкОрь ", 0}, {"яКорь ", 0}, {"якорЬ ", 0},
      {"Ёлка ", 4},  // Ё is a capital for shapes
      {"Якорь якорь ЯкОрь ", 10},
  };
  for (const Case& c : cases) EXPECT_EQ(Score(Win(c.utf8), true, false).ShapedLetters, c.shaped) << c.utf8;

  // A non-letter high byte anywhere in a word spoils its shape.
  EXPECT_EQ(Score("\xE4\xE0\xB9 ", true, false).ShapedLetters, 0);
  EXPECT_EQ(Score("\xAB\xE4\xE0 ", true, false).ShapedLetters, 0);
}

TEST(ScoreText, StrayKindsAndTheirWeight) {
  const TTextScore yo = Score(Win("Ёлка "), true, false);
  EXPECT_EQ(yo.StrayKinds, 1);
  // № five times is one kind of stray byte.
  EXPECT_EQ(Score("\xB9 \xB9 \xB9 \xB9 \xB9 ", true, false).StrayKinds, 1);
  // A stray byte weighs 100 times a letter: Ё in place of Е costs more than Ж in its place.
  EXPECT_GT(Score(Win("Ёлка "), true, false).Deviation, Score(Win("Жлка "), true, false).Deviation);
}

TEST(ScoreText, LexiconClaimsWordsBeforeShapes) {
  // "это" is a stem entry; "ЭТОт" is badly shaped but known with case ignored.
  const TTextScore on = Score(Win("это якорь "), true, true);
  EXPECT_EQ(on.LexiconLetters, 3);
  EXPECT_EQ(on.ShapedLetters, 5);
  const TTextScore off = Score(Win("это якорь "), true, false);
  EXPECT_EQ(off.LexiconLetters, 0);
  EXPECT_EQ(off.ShapedLetters, 8);
  const TTextScore mixed = Score(Win("ЭТОт "), false, true);
  EXPECT_EQ(mixed.LexiconLetters, 4);
  EXPECT_EQ(mixed.ShapedLetters, 0);
}
