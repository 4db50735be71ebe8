/*
 * Pins the mapping between code page 437 bytes and Unicode in both directions, together with the
 * UTF-8 encoding and decoding used with it. Hand-written samples fix what single codes draw, and
 * sweeps over the byte range check rules that must hold for the whole table. The round trip
 * decodes each glyph with its own arithmetic, so a table error cannot hide behind a decoder that
 * shares it. Later tests cover the one-shot decoder, the byte-by-byte one and the conversion of
 * whole strings.
 */
#include "text/code_page_437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace diskcat::text;

namespace diskcat {
namespace {

TEST(Cp437, ControlCodesDrawAsTheirGlyphs) {
  const std::string expected = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
  std::string drawn;
  // Code 0 is left out because it draws as a blank. Joining the glyphs in code order makes a
  // swapped pair fail as surely as a wrong glyph.
  for (int code = 1; code < 32; ++code) drawn += Cp437Glyph(static_cast<std::uint8_t>(code));
  EXPECT_EQ(expected, drawn);
  EXPECT_EQ("⌂", Cp437Glyph(127));
}

TEST(Cp437, SamplesOfTheUpperHalf) {
  struct Case {
    int code;
    const char* glyph;
  } cases[] = {
      {0x80, "Ç"}, {0x9B, "¢"}, {0x9E, "₧"}, {0xA9, "⌐"}, {0xB0, "░"}, {0xB3, "│"}, {0xC9, "╔"},
      {0xCD, "═"}, {0xDB, "█"}, {0xDF, "▀"}, {0xE0, "α"}, {0xE1, "ß"}, {0xE6, "µ"}, {0xEC, "∞"},
      {0xF0, "≡"}, {0xF9, "∙"}, {0xFA, "·"}, {0xFC, "ⁿ"}, {0xFE, "■"},
  };
  // The comparison is by UTF-8 bytes, so a look-alike from another alphabet fails too.
  for (const Case& c : cases) EXPECT_EQ(c.glyph, Cp437Glyph(static_cast<std::uint8_t>(c.code))) << "code " << c.code;
}

TEST(Cp437, PrintableAsciiIsItself) {
  for (int code = 32; code < 127; ++code) {
    EXPECT_EQ(std::string(1, static_cast<char>(code)), Cp437Glyph(static_cast<std::uint8_t>(code)));
  }
}

TEST(Cp437, NulAndNoBreakSpaceDrawAsBlanks) {
  EXPECT_EQ(" ", Cp437Glyph(0));
  EXPECT_EQ(" ", Cp437Glyph(255));
}

TEST(Cp437, NoGlyphHoldsAControlByte) {
  for (int code = 0; code < 256; ++code) {
    for (unsigned char byte : Cp437Glyph(static_cast<std::uint8_t>(code))) {
      // Bytes from 0x80 up pass here as parts of UTF-8 sequences; the C1 controls they might spell
      // are caught after decoding, in the round trip below.
      EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << "code " << code;
    }
  }
}

TEST(Cp437, EveryGlyphIsDistinctAndLeadsBackToItsCode) {
  std::set<std::string> seen;
  // Codes 0 and 255 are skipped: both draw as the space that code 32 already has, so they would
  // count as repeats and could not lead back.
  for (int code = 1; code < 255; ++code) {
    auto byte = static_cast<std::uint8_t>(code);
    std::string glyph(Cp437Glyph(byte));
    EXPECT_TRUE(seen.insert(glyph).second) << "code " << code << " repeats " << glyph;
    // Decode the UTF-8 independently of the table, then map back.
    char32_t code_point = 0;
    auto lead = static_cast<unsigned char>(glyph[0]);
    int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    ASSERT_EQ(static_cast<std::size_t>(length), glyph.size()) << "code " << code;
    // The shift leaves just the payload bits of the lead byte. For ☺, E2 98 BA, the length is 3
    // and the mask 0x0F, giving 2; the loop then makes 0x98 and finally 0x263A.
    code_point = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) code_point = code_point << 6 | (glyph[i] & 0x3F);
    EXPECT_FALSE(code_point >= 0x80 && code_point < 0xA0) << "code " << code << " is a C1 control";
    EXPECT_EQ(std::optional<std::uint8_t>(byte), Cp437FromUnicode(code_point)) << "code " << code;
  }
}

TEST(Cp437, ReverseMapKnowsNoBreakSpaceAndNothingForControls) {
  EXPECT_EQ(std::optional<std::uint8_t>(255), Cp437FromUnicode(0x00A0));
  EXPECT_EQ(std::optional<std::uint8_t>(27), Cp437FromUnicode(0x2190));  // ←
  // Code 27 draws as ←, but only the arrow's code point leads back to it; the escape control
  // itself has no code.
  EXPECT_EQ(std::nullopt, Cp437FromUnicode(0x1B));
  EXPECT_EQ(std::nullopt, Cp437FromUnicode(0x7F));
  EXPECT_EQ(std::nullopt, Cp437FromUnicode(0x20AC));  // € is not in the code page
  EXPECT_EQ(std::nullopt, Cp437FromUnicode(0x1F600));
}

TEST(Cp437, EncodesUtf8OfEveryLength) {
  EXPECT_EQ("A", EncodeUtf8(U'A'));
  EXPECT_EQ("\xC3\x87", EncodeUtf8(0xC7));
  EXPECT_EQ("\xE2\x94\x80", EncodeUtf8(0x2500));
  EXPECT_EQ("\xF0\x9F\x98\x80", EncodeUtf8(0x1F600));
  // An empty result marks a value that cannot be encoded, here the first one past U+10FFFF.
  EXPECT_EQ("", EncodeUtf8(0x110000));
  EXPECT_EQ("", EncodeUtf8(0xD800)) << "a surrogate is no character";
}

TEST(Cp437, Utf8IsDecodedOneCharacterAtATimeAndAnythingElseIsNone) {
  struct Case {
    const char* name;
    std::string text;
    char32_t code_point;  // 0: not UTF-8
    std::size_t length;
  } cases[] = {
      {"ASCII", "A.", U'A', 1},
      {"two bytes", "\xC3\xA9x", U'\u00E9', 2},
      {"three bytes", "\xE2\x82\xAC", U'\u20AC', 3},
      {"four bytes", "\xF0\x9F\x98\x80", U'\U0001F600', 4},
      {"a continuation byte", "\xA9", 0, 0},
      {"an overlong lead", "\xC0\x81", 0, 0},
      {"a lead past U+10FFFF", "\xF5\x80\x80\x80", 0, 0},
      {"a character cut short", "\xE2\x82", 0, 0},
      {"a lead followed by no continuation", "\xC3" "A", 0, 0},
      {"nothing", "", 0, 0},
      // The edges of each length: the first and last code point it may hold.
      {"U+0080", "\xC2\x80", U'\u0080', 2},
      {"U+07FF", "\xDF\xBF", U'\u07FF', 2},
      {"U+0800", "\xE0\xA0\x80", U'\u0800', 3},
      {"U+D7FF, below the surrogates", "\xED\x9F\xBF", U'\uD7FF', 3},
      {"U+E000, above the surrogates", "\xEE\x80\x80", U'\uE000', 3},
      {"U+FFFF", "\xEF\xBF\xBF", U'\uFFFF', 3},
      {"U+10000", "\xF0\x90\x80\x80", U'\U00010000', 4},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4},
      // Malformed: each would decode to some code point under looser rules.
      {"overlong two-byte NUL", "\xC0\x80", 0, 0},
      {"overlong two-byte slash", "\xC1\xAF", 0, 0},
      {"overlong three-byte A", "\xE0\x81\x81", 0, 0},
      {"overlong three-byte U+07FF", "\xE0\x9F\xBF", 0, 0},
      {"overlong four-byte U+FFFF", "\xF0\x8F\xBF\xBF", 0, 0},
      {"first surrogate", "\xED\xA0\x80", 0, 0},
      {"last surrogate", "\xED\xBF\xBF", 0, 0},
      {"U+110000", "\xF4\x90\x80\x80", 0, 0},
      {"five-byte form", "\xF8\x88\x80\x80\x80", 0, 0},
      {"six-byte form", "\xFC\x84\x80\x80\x80\x80", 0, 0},
      {"FE and FF", "\xFE\xFF", 0, 0},
      {"a continuation too many is the next character's problem", "\xC3\xA9\xA9", U'\u00E9', 2},
  };
  for (const Case& c : cases) {
    const std::optional<Utf8Character> character = DecodeUtf8(c.text);
    // Length 0 is what marks a row as malformed, not the code point. In valid rows the length
    // covers just the first character, so "A." gives 1 and the rest is left for the next call.
    if (c.length == 0) {
      EXPECT_FALSE(character) << c.name;
      continue;
    }
    ASSERT_TRUE(character) << c.name;
    EXPECT_EQ(character->code_point, c.code_point) << c.name;
    EXPECT_EQ(character->length, c.length) << c.name;
  }
}

TEST(Cp437, WholeTextsAreUtf8OnlyWhenEveryCharacterIs) {
  EXPECT_TRUE(IsUtf8(""));
  EXPECT_TRUE(IsUtf8("CAF\xC3\x89 *.TXT"));
  EXPECT_FALSE(IsUtf8("X\xE0\x81\x81Y"));
  EXPECT_FALSE(IsUtf8("ends cut \xE2\x82"));
}

TEST(Cp437, TheStreamDecoderFeedsABrokenOffByteAgainButNotAStrayContinuation) {
  Utf8Decoder decoder;
  EXPECT_EQ(Utf8Decoder::Step::kMore, decoder.Feed(0xE2));
  EXPECT_TRUE(decoder.Pending());
  EXPECT_EQ(Utf8Decoder::Step::kMalformed, decoder.Feed('A'));
  // The 'A' broke off the sequence begun by E2 but may start a character itself, so the caller
  // must feed it again or lose it.
  EXPECT_TRUE(decoder.Refeeds());
  EXPECT_EQ(Utf8Decoder::Step::kCharacter, decoder.Feed('A'));
  EXPECT_EQ(U'A', decoder.code_point());
  EXPECT_EQ(Utf8Decoder::Step::kMore, decoder.Feed(0xED));
  EXPECT_EQ(Utf8Decoder::Step::kMalformed, decoder.Feed(0xA0)) << "a surrogate, told at its second byte";
  // A0 is a continuation byte and cannot start a character, so it is used up along with the ED
  // before it.
  EXPECT_FALSE(decoder.Refeeds());
  EXPECT_FALSE(decoder.Pending());
}

TEST(Cp437ToUtf8, EveryByteIsItsGlyph) {
  EXPECT_EQ("GR\u00dc\u00dfE.TXT", Cp437ToUtf8("GR\x9A\xE1" "E.TXT"));
  EXPECT_EQ("\u263a\u2190\u2302", Cp437ToUtf8("\x01\x1B\x7F"));
  EXPECT_EQ("<a href='x'>", Cp437ToUtf8("<a href='x'>"));  // escaping is the next step's
  std::string out = "A:";
  // The explicit length keeps the leading NUL, which would end a C string at once. The prefix in
  // out shows that the function appends and does not overwrite.
  AppendCp437ToUtf8(std::string("\x00\xFF", 2), out);
  EXPECT_EQ("A:" + std::string(Cp437Glyph(0)) + std::string(Cp437Glyph(255)), out);
}

TEST(Utf8ToCp437, GlyphsBackToTheirCodesAndWhatTheCodePageLacksMarked) {
  const struct {
    std::string utf8, cp437;
  } cases[] = {{"GR\u00dc\u00dfE.TXT", "GR\x9A\xE1" "E.TXT"},  // the glyphs Cp437ToUtf8 gives, back
               {"\u20ac5", "?5"},                           // no euro sign in the code page
               {"A\xFF", "A\xFF"},                          // no UTF-8: the byte as it is
               {"", ""}};
  // The marker replaces a whole character, so the three bytes of the euro sign become one '?'. It
  // is not used for a byte that is not UTF-8, which is passed through.
  for (const auto& one : cases) EXPECT_EQ(one.cp437, Utf8ToCp437(one.utf8, '?')) << one.utf8;
}

}  // namespace
}  // namespace diskcat
