// Helpers for engine tests: Russian text written in UTF-8 in the test source,
// turned into Windows-1251 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace testtext {

// Converts UTF-8 holding ASCII and the Russian alphabet (Ё/ё included) into
// Windows-1251. Other characters are a mistake in the test and become '?'.
inline std::string Win(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    const unsigned cp = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
    i += 2;
    if (cp >= 0x410 && cp <= 0x44F) out += static_cast<char>(0xC0 + (cp - 0x410));
    else if (cp == 0x401) out += '\xA8';
    else if (cp == 0x451) out += '\xB8';
    else out += '?';
  }
  return out;
}

// A reduced text: words of the given Windows-1251 text, as the detection run
// builds it (no length limit).
inline std::string Reduced(std::string_view win) {
  std::string out;
  bool inWord = false;
  for (char c : win) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      out += c;
      inWord = true;
    } else if (inWord) {
      out += ' ';
      inWord = false;
    }
  }
  if (inWord) out += ' ';
  return out;
}

inline const std::uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.c_str()); }

// A few paragraphs of ordinary Russian prose.
inline constexpr std::string_view kLetter =
    "Здравствуйте, уважаемые коллеги! Спасибо за ваше письмо, которое пришло вчера вечером. "
    "Мы внимательно прочитали все вопросы и постараемся ответить на них сегодня или завтра. "
    "Программа работает хорошо, но иногда файл с настройками теряется после обновления системы. "
    "Если это снова случится, пожалуйста, пришлите нам журнал и опишите, что вы делали перед этим. "
    "Новая версия будет готова через неделю, и мы обязательно сообщим вам об этом. "
    "С уважением, служба поддержки.";

}  // namespace testtext
