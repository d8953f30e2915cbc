// The block converter against the plain whole-text forms: ApplyChain and the
// recogniser's own result text, for any cut of the input into blocks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ChainStream.h"
#include "Recog.h"
#include "Unicode.h"
#include "Utf8.h"

namespace {

using kvrecog::Chain;
using kvrecog::ChainStream;
using kvrecog::kToUtf8;
using kvrecog::Step;
using kvrecog::StepKind;

const std::string kRussian =
    "Осенью мы переехали в старый дом на окраине города. Рядом была школа, небольшой парк и булочная.\n"
    "Зимой дом было трудно протопить, но весной, когда зацвела сирень, мы поняли всё.\n";
// A table drawn with frames, as DOS 866 and KOI8-R have them and Windows-1251 lacks.
const std::string kTable = "┌───────┬─────┐\n│ Итого │ 125 │\n└───────┴─────┘\n" + kRussian;
// Characters that Windows-1251 lacks, and a Russian line among them.
const std::string kMixed = "\xEF\xBB\xBF" "Café «Au lait» ≈ 25 °C ✓ 😊 Łódź, Straße\n" + kRussian;

std::string Encode(const std::string& utf8, char page) {
  std::vector<char32_t> cps;
  kvrecog::DecodeUtf8(utf8, cps);
  std::string out;
  kvrecog::EncodeCodePage(cps, page, out);
  return out;
}

// UTF-8 read as `page` and saved as UTF-8 again.
std::string ReadAs(const std::string& bytes, char page) {
  std::string out;
  for (char ch : bytes) kvrecog::AppendUtf8(out, kvrecog::PageChar(page, static_cast<std::uint8_t>(ch)));
  return out;
}

const Step kUtf8{StepKind::Utf8, 0, 0};
Step Layer(char page) { return {StepKind::Utf8Layer, page, 0}; }
Step Table(char from, char to) { return {StepKind::Table, from, to}; }
Step Standard(char from, char to) { return {StepKind::Standard, from, to}; }

// The input cut at random points, fed block by block.
std::string Blockwise(const std::string& input, const Chain& chain, char target, bool lossy, std::mt19937& gen,
                      bool* ok = nullptr) {
  ChainStream stream(chain, target, lossy);
  std::string out;
  bool good = true;
  for (std::size_t at = 0; at < input.size() && good;) {
    const std::size_t size = std::min<std::size_t>(input.size() - at, gen() % 7 == 0 ? gen() % 300 : gen() % 5);
    good = stream.Convert(std::string_view(input).substr(at, size), out);
    at += size;
  }
  good = good && stream.Finish(out);
  if (ok != nullptr) *ok = good;
  return out;
}

struct Case {
  const char* name;
  std::string input;
  Chain chain;
  std::string expected;  // UTF-8
};

// UTF-8 read as Windows-1251 by a decoder that knows no character for its
// undefined 0x98, which wrote `lost` instead.
std::string StrictlyReadAsWindows1251(const std::string& bytes, const std::string& lost) {
  std::string out;
  for (char ch : bytes) {
    const auto b = static_cast<std::uint8_t>(ch);
    if (b == 0x98) {
      out += lost;
    } else {
      kvrecog::AppendUtf8(out, kvrecog::PageChar('A', b));
    }
  }
  return out;
}

// "И" (0xD0 0x98) and "‘" (0xE2 0x80 0x98) hold the byte; a "?" ends a
// sentence, after a whole letter or after "И".
const std::string kLosing = "Иван Ильич: ‘Иди’. Куда? И? ИЗ\n" + kRussian;

std::vector<Case> LosslessCases() {
  const std::string koi = Encode(kRussian, 'B');
  const std::string koiAsDos = Encode(ReadAs(Encode(kRussian, 'A'), 'B'), 'C');  // read as koi, saved as dos
  const std::string mixedAsWin = ReadAs(kMixed, 'A');
  const std::string cut = kMixed.substr(0, kMixed.size() - 1);  // a file cut inside a character
  return {
      {"one code page", koi, {Table('B', 'A')}, kRussian},
      {"standard table", koiAsDos, {Standard('C', 'B')}, kRussian},
      {"read as it stands", Encode(kRussian, 'A'), {}, kRussian},
      {"UTF-8 kept byte for byte", kMixed, {kUtf8}, kMixed},
      {"UTF-8 read as Windows-1251", mixedAsWin, {Layer('A'), kUtf8}, kMixed},
      {"two layers", ReadAs(ReadAs(kRussian, 'B'), 'A'), {Layer('A'), Layer('B'), kUtf8}, kRussian},
      {"stray bytes stay", "\xFF" + kMixed + "\x80\xC3", {kUtf8}, "\xFF" + kMixed + "\x80\xC3"},
      {"stray bytes in a layer", ReadAs(kRussian, 'A') + "\xFE", {Layer('A'), kUtf8}, kRussian + "\xFE"},
      // A character whose bytes a layer cannot finish stays as it was read.
      {"unfinished character in a layer", ReadAs("Да\xD0", 'A'), {Layer('A'), kUtf8}, "Да" + ReadAs("\xD0", 'A')},
      {"cut file", cut, {kUtf8}, cut},
      {"UTF-8 then a table", ReadAs(Encode(kRussian, 'B'), 'A') + "😊", {kUtf8, Standard('B', 'A')}, kRussian + "😊"},
      // The last reading keeps its code page's frames.
      {"frames of DOS 866", Encode(kTable, 'C'), {Table('C', 'A')}, kTable},
      {"frames of KOI8-R, standard table", Encode(kTable, 'B'), {Standard('B', 'A')}, kTable},
      // Read as Windows-1252 (or ISO 8859-1: the C1 controls) and saved as UTF-8.
      {"Windows-1251 read as Western European", ReadAs(Encode(kRussian, 'A'), kvrecog::kWesternPage),
       {Layer(kvrecog::kWesternPage)}, kRussian},
      {"KOI8-R read as Western European", ReadAs(Encode(kRussian, 'B'), kvrecog::kWesternPage),
       {Layer(kvrecog::kWesternPage), Table('B', 'A')}, kRussian},
      {"UTF-8 read as Western European", ReadAs(kMixed, kvrecog::kWesternPage), {Layer(kvrecog::kWesternPage), kUtf8},
       kMixed},
      {"UTF-8 that lost bytes to \"\uFFFD\"", StrictlyReadAsWindows1251(kLosing, "\uFFFD"), {Layer('A'), kUtf8}, kLosing},
      {"UTF-8 that lost bytes to \"?\"", StrictlyReadAsWindows1251(kLosing, "?"), {Layer('A'), kUtf8}, kLosing},
      {"UTF-8 that lost bytes", StrictlyReadAsWindows1251(kLosing, ""), {Layer('A'), kUtf8}, kLosing},
      // Saved in Windows-1251 again, the "?" form: the bytes are UTF-8 but for them.
      {"UTF-8 that lost bytes, in Windows-1251", Encode(StrictlyReadAsWindows1251(kLosing, "?"), 'A'),
       {Step{StepKind::Utf8, 'A', 0}}, kLosing},
      {"DOS 866 read as code page 437", ReadAs(Encode(kRussian, 'C'), kvrecog::kDosLatinPage),
       {Layer(kvrecog::kDosLatinPage), Table('C', 'A')}, kRussian},
  };
}

TEST(ChainStream, KeepsEveryCharacterWhereverTheBlocksAreCut) {
  std::mt19937 gen(7);
  for (const Case& c : LosslessCases()) {
    SCOPED_TRACE(c.name);
    std::string whole;
    ASSERT_TRUE(kvrecog::ConvertWithChain(c.input, c.chain, kToUtf8, false, whole));
    EXPECT_EQ(whole, c.expected);
    for (int round = 0; round < 20; ++round) ASSERT_EQ(Blockwise(c.input, c.chain, kToUtf8, false, gen), whole);
    // A code page target gets the same text, minus what the page lacks.
    for (char page = 'A'; page <= 'E'; ++page) {
      std::string lossy;
      ASSERT_TRUE(kvrecog::ConvertWithChain(c.input, c.chain, page, true, lossy));
      EXPECT_EQ(Blockwise(c.input, c.chain, page, true, gen), lossy) << page;
    }
  }
}

// Every chain of the recogniser, on random Russian text it garbles: the same
// bytes as the plain step-by-step form, in one go or in blocks.
TEST(ChainStream, AgreesWithApplyChainOnEveryPermutationChain) {
  const kvrecog::PermutationSet& set = kvrecog::Permutations();
  std::mt19937 gen(11);
  const std::string win = Encode(kRussian, 'A');
  for (std::size_t p = 0; p < set.perms.size(); p += 37) {
    Chain chain(set.chains[p].begin(), set.chains[p].begin() + set.lengths[p]);
    // The input whose reading through `chain` gives `win`: the inverse permutation.
    std::string input = win;
    for (char& ch : input) {
      const auto b = static_cast<std::uint8_t>(ch);
      if (b < 0x80) continue;
      for (int x = 0; x < 128; ++x) {
        if (set.perms[p][static_cast<std::size_t>(x)] == b) ch = static_cast<char>(0x80 + x);
      }
    }
    std::string plain;
    ASSERT_TRUE(kvrecog::ApplyChain(input, chain, plain));
    ASSERT_EQ(plain, win) << kvrecog::ChainText(chain);
    std::string streamed;
    ASSERT_TRUE(kvrecog::ConvertWithChain(input, chain, 'A', false, streamed));
    EXPECT_EQ(streamed, plain) << kvrecog::ChainText(chain);
    EXPECT_EQ(Blockwise(input, chain, kToUtf8, false, gen), kRussian) << kvrecog::ChainText(chain);
  }
}

// What decode writes for a short text is the recogniser's own result text.
TEST(ChainStream, GivesTheRecognisersResultText) {
  kvrecog::Recogniser recogniser("");
  const std::string inputs[] = {
      Encode(kRussian, 'B'),
      Encode(kTable, 'C'),
      ReadAs(Encode(kRussian, 'B'), 'A'),
      ReadAs(kMixed, 'A'),
      ReadAs(ReadAs(kRussian, 'C'), 'A'),
      ReadAs(Encode(kRussian, 'A'), kvrecog::kWesternPage),
      ReadAs(kMixed, kvrecog::kWesternPage),
      kMixed,
      StrictlyReadAsWindows1251(kLosing, "\uFFFD"),
      StrictlyReadAsWindows1251(kLosing, ""),
      Encode(StrictlyReadAsWindows1251(kLosing, "?"), 'A'),
  };
  for (const std::string& input : inputs) {
    const kvrecog::Result result = recogniser.Recognise(input);
    for (const kvrecog::Candidate& c : result.candidates) {
      if (c.chain.empty()) continue;  // the input itself
      std::string text;
      ASSERT_TRUE(kvrecog::ConvertWithChain(input, c.chain, kToUtf8, false, text));
      EXPECT_EQ(text, c.text) << kvrecog::ChainText(c.chain);
    }
  }
}

// Bytes lost where a layer of UTF-8 read as Windows-1251 is undone are put
// back and counted, as the recogniser counts them; a "?" that stands for no
// lost byte stays.
TEST(ChainStream, CountsTheBytesItPutsBack) {
  kvrecog::Recogniser recogniser("");
  const std::string input = StrictlyReadAsWindows1251("Иван, ты здесь? Иди сюда!", "\uFFFD") + " ??";
  const kvrecog::Result result = recogniser.Recognise(input);
  ASSERT_EQ(result.verdict, kvrecog::Verdict::Apply);
  const kvrecog::Candidate& best = result.candidates.front();
  EXPECT_EQ(best.text, "Иван, ты здесь? Иди сюда! ??");
  EXPECT_EQ(best.restored, 2);
  ChainStream stream(best.chain, kToUtf8, false);
  std::string out;
  ASSERT_TRUE(stream.Convert(input, out) && stream.Finish(out));
  EXPECT_EQ(out, best.text);
  EXPECT_EQ(stream.Restored(), 2u);
}

// Letters lost where UTF-8 was read as Windows-1252 by a strict reader are
// chosen by the words around them: block by block, the stream chooses what
// the recogniser chose, however the text is cut. So where that text was
// then read as Windows-1251 too. Where the UTF-8 so read was UTF-8 read as
// Windows-1251 already ("РЎРїР°" for "Спа"), a lost byte is told by the
// letter before it: "Ш" and "я" come back.
TEST(ChainStream, ChoosesLettersLostToAWesternReadingAsTheRecogniserDoes) {
  kvrecog::Recogniser recogniser("");
  // Its last letter lost its second byte too, with nothing after it; the
  // "?" after a lost byte is the text's own where the reader dropped them.
  const std::string text = "Россия и мясо, сейчас здесь всё есть. Нет, Анна, я не знаю. А у вас? Широкая шапка.\n" +
                           kRussian + "\nПривет, Вася";
  auto strictWestern = [](const std::string& utf8, const std::string& lost) {
    std::string out;
    for (const char ch : utf8) {
      const auto b = static_cast<std::uint8_t>(ch);
      const bool undefined = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
      out += undefined ? lost : ReadAs(std::string(1, ch), kvrecog::kWesternPage);
    }
    return out;
  };
  enum class Form { Western, ThenWindows1251, OfWindows1251 };
  std::mt19937 gen(5);
  for (const Form form : {Form::Western, Form::ThenWindows1251, Form::OfWindows1251}) {
    for (const std::string lost : {"\uFFFD", "?", ""}) {
      SCOPED_TRACE("form " + std::to_string(static_cast<int>(form)) + ", lost as '" + lost + "'");
      const std::string input = form == Form::Western           ? strictWestern(text, lost)
                                : form == Form::ThenWindows1251 ? ReadAs(strictWestern(text, lost), 'A')
                                                                : strictWestern(ReadAs(text, 'A'), lost);
      const kvrecog::Result result = recogniser.Recognise(input);
      ASSERT_EQ(result.verdict, kvrecog::Verdict::Apply) << lost;
      const kvrecog::Candidate& best = result.candidates.front();
      if (form == Form::OfWindows1251) {
        EXPECT_EQ(best.text, text);
      } else {
        EXPECT_GT(best.guessed, 20) << lost;
        // The last letter too is guessed: "Вас" and a Cyrillic letter, not "ВасÑ".
        ASSERT_GE(best.text.size(), 2u);
        const auto lead = static_cast<std::uint8_t>(best.text[best.text.size() - 2]);
        EXPECT_TRUE(lead == 0xD0 || lead == 0xD1) << best.text.substr(best.text.size() - 20);
      }
      for (int round = 0; round < 10; ++round) {
        ChainStream stream(best.chain, kToUtf8, false);
        stream.SetWords(&recogniser.Words());
        std::string out;
        for (std::size_t at = 0; at < input.size();) {
          const std::size_t size = std::min<std::size_t>(input.size() - at, gen() % 9);
          ASSERT_TRUE(stream.Convert(std::string_view(input).substr(at, size), out));
          at += size;
        }
        ASSERT_TRUE(stream.Finish(out));
        EXPECT_EQ(out, best.text) << lost;
        EXPECT_EQ(stream.Guessed(), static_cast<std::uint64_t>(best.guessed));
      }
    }
  }
}

TEST(ChainStream, NamesTheFirstCharacterTheTargetLacks) {
  struct Failing {
    const char* name;
    std::string input;
    Chain chain;
    char target;
    char32_t character;
    std::uint8_t byte;
    std::uint64_t line, column;
  };
  const Failing cases[] = {
      {"kept character", "Привет\nмир é ✓", {kUtf8}, 'B', U'é', 0, 2, 5},
      {"byte-order mark only dropped at the start", "\xEF\xBB\xBFмир\xEF\xBB\xBF", {kUtf8}, 'A', 0xFEFF, 0, 1, 4},
      {"byte that is not UTF-8", "ab\ncd\xFF", {kUtf8}, 'C', 0, 0xFF, 2, 3},
      {"table chain", Encode("один\nдва №", 'A'), {}, 'B', U'№', 0, 2, 5},
      {"after a layer", ReadAs("x\n😊", 'A'), {Layer('A'), kUtf8}, 'D', U'😊', 0, 2, 1},
      {"a frame of the last reading", Encode("итог\n └─┘", 'C'), {Table('C', 'A')}, 'A', U'└', 0, 2, 2},
  };
  std::mt19937 gen(3);
  for (const Failing& c : cases) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < 10; ++round) {
      ChainStream stream(c.chain, c.target, false);
      std::string out;
      bool ok = true;
      for (std::size_t at = 0; at < c.input.size() && ok; ++at) {
        // Blocks of one byte, or the whole text in one.
        ok = round == 0 ? stream.Convert(c.input, out) : stream.Convert(c.input.substr(at, 1), out);
        if (round == 0) break;
      }
      ok = ok && stream.Finish(out);
      ASSERT_FALSE(ok);
      EXPECT_EQ(stream.Failure().character, c.character);
      EXPECT_EQ(stream.Failure().byte, c.byte);
      EXPECT_EQ(stream.Failure().line, c.line);
      EXPECT_EQ(stream.Failure().column, c.column);
    }
    std::string lossy;
    ChainStream stream(c.chain, c.target, true);
    EXPECT_TRUE(stream.Convert(c.input, lossy) && stream.Finish(lossy));
    EXPECT_GE(stream.Replaced(), 1u);
    (void)gen;
  }
}

TEST(ChainStream, CodePageOutputDropsTheByteOrderMarkAndCountsReplacements) {
  std::string out;
  ChainStream stream({kUtf8}, 'A', true);
  ASSERT_TRUE(stream.Convert("\xEF\xBB\xBF" "Цена ≈ 5 €, ✓", out) && stream.Finish(out));
  EXPECT_EQ(out, Encode("Цена ? 5 €, ?", 'A'));
  EXPECT_EQ(stream.Replaced(), 2u);

  // Readable bytes come back as they are, 0x98 of Windows-1251 included.
  std::string all(256, '\0');
  for (int b = 0; b < 256; ++b) all[static_cast<std::size_t>(b)] = static_cast<char>(b);
  std::string same;
  ASSERT_TRUE(kvrecog::ConvertWithChain(all, {}, 'A', false, same));
  EXPECT_EQ(same, all);
  std::string utf8, back;
  ASSERT_TRUE(kvrecog::ConvertWithChain(all, {}, kToUtf8, false, utf8));
  EXPECT_EQ(utf8, EncFun::Win1251ToUtf8(all));
  ASSERT_TRUE(kvrecog::ConvertWithChain(utf8, {kUtf8}, 'A', false, back));
  EXPECT_EQ(back, all);
}

}  // namespace
