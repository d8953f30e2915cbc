// Texts the CLI tests feed the tool.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "CliRunner.h"
#include "Codepages.h"

namespace KvCliTest {

// A few plain Russian paragraphs, in UTF-8.
inline const char* const kParagraphUtf8 =
    "Осенью мы переехали в старый дом на окраине города. Рядом была школа, "
    "небольшой парк и булочная, где по утрам продавали горячий хлеб.\n"
    "Соседи оказались приветливыми людьми: в первый же вечер они принесли нам "
    "пирог и рассказали, как найти поликлинику, почту и остановку автобуса.\n"
    "Зимой дом было трудно протопить, но весной, когда зацвела сирень, мы поняли, "
    "что не хотим жить нигде больше. Дети быстро нашли друзей, а я полюбил долгие "
    "прогулки вдоль реки.\n";

inline std::string ToWin(const char* utf8) { return IconvConvert(utf8, "UTF-8", "CP1251"); }

inline std::string InCode(std::string win, EncFun::TEncCode code) {
  EncFun::RecodeStr(win, EncFun::kWin, code);
  return win;
}

// `words` words of random Windows-1251 letters from a fixed seed: no code
// page reads them as Russian, so a strict run accepts nothing.
inline std::string RandomLetters(int words, std::uint32_t seed = 1) {
  std::mt19937 gen(seed);
  std::string text;
  for (int w = 0; w < words; ++w) {
    const auto length = static_cast<std::uint32_t>(3 + gen() % 7);
    for (std::uint32_t i = 0; i < length; ++i) text += static_cast<char>(0xE0 + static_cast<int>(gen() % 32));
    text += ' ';
  }
  return text;
}

}  // namespace KvCliTest
