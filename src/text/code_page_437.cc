/*
 * Translates between code page 437 bytes and UTF-8 through one table built on first use. Going
 * out, bytes index ready-made glyph strings; coming back, decoded code points are found by binary
 * search. CodePointOf feeds the search and DrawnCodePoint the strings, so the two directions are
 * not exact inverses: code 255 is drawn as a blank, which comes back as code 32.
 */
#include "text/code_page_437.h"

#include <algorithm>
#include <array>
#include <utility>

#include "text/utf8.h"

namespace diskcat::text {
namespace {

// Unicode code point of each code's glyph; 0 stands for "drawn as a blank".
constexpr std::array<char32_t, 32> kControlGlyphs = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

constexpr char32_t kHouse = 0x2302;  // code 127

constexpr std::array<char32_t, 128> kHighGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// What the code means as a character; the reverse map is built from this too.
char32_t CodePointOf(std::uint8_t code) {
  if (code < 32) return kControlGlyphs[code];
  if (code == 127) return kHouse;
  if (code > 127) return kHighGlyphs[code - 128];
  return code;
}

// Code 255 is a no-break space; a plain blank is what the operator should see.
char32_t DrawnCodePoint(std::uint8_t code) {
  char32_t code_point = CodePointOf(code);
  return code_point == 0 || code_point == 0x00A0 ? U' ' : code_point;
}

struct GlyphTable {
  std::array<std::string, 256> utf8;
  std::array<std::pair<char32_t, std::uint8_t>, 255> by_code_point;  // code 0 has no glyph
};

const GlyphTable& Table() {
  static const GlyphTable table = [] {
    GlyphTable built;
    for (int code = 0; code < 256; ++code) {
      auto byte = static_cast<std::uint8_t>(code);
      built.utf8[code] = EncodeUtf8(DrawnCodePoint(byte));
      // Code 0 is left out and the others move down by one, filling all 255 entries. Storing
      // CodePointOf, not the drawn form, keeps U+00A0 mapped to 255 and leaves the blank to code
      // 32.
      if (code > 0) built.by_code_point[code - 1] = {CodePointOf(byte), byte};
    }
    // Pairs order by code point first, which the binary search in Cp437FromUnicode relies on.
    std::sort(built.by_code_point.begin(), built.by_code_point.end());
    return built;
  }();
  return table;
}

}  // namespace

// The view points into the static table, so it does not depend on any caller's buffer.
std::string_view Cp437Glyph(std::uint8_t code) { return Table().utf8[code]; }

std::optional<std::uint8_t> Cp437FromUnicode(char32_t code_point) {
  const auto& entries = Table().by_code_point;
  auto found = std::lower_bound(entries.begin(), entries.end(), std::pair{code_point, std::uint8_t{0}});
  // An absent code point lands on a larger neighbour or on the end, so both must be ruled out.
  if (found == entries.end() || found->first != code_point) return std::nullopt;
  return found->second;
}

void AppendCp437ToUtf8(std::string_view cp437, std::string& out) {
  // Printable ASCII stands for itself: the common case, appended a run at a time.
  const auto printable = [](char c) { return static_cast<std::uint8_t>(c) >= 0x20 && static_cast<std::uint8_t>(c) < 0x7F; };
  // For the bytes 41 80 42 (hex), the first pass appends A and the glyph of code 128, then drops
  // two bytes; the second appends B and returns.
  while (!cp437.empty()) {
    std::size_t run = 0;
    while (run < cp437.size() && printable(cp437[run])) ++run;
    out.append(cp437.data(), run);
    if (run == cp437.size()) return;
    out.append(Cp437Glyph(static_cast<std::uint8_t>(cp437[run])));
    cp437.remove_prefix(run + 1);
  }
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string utf8;
  AppendCp437ToUtf8(cp437, utf8);
  return utf8;
}

std::string Utf8ToCp437(std::string_view utf8, char missing) {
  std::string cp437;
  while (!utf8.empty()) {
    const std::optional<Utf8Character> character = DecodeUtf8(utf8);
    // One-byte characters skip the lookup, which would turn a line feed into `missing`, since code
    // 10 is listed under U+25D9. A byte that fails to decode is copied alone, and decoding resumes
    // right behind it.
    if (!character || character->length == 1) {
      cp437.push_back(utf8.front());
      utf8.remove_prefix(1);
      continue;
    }
    const std::optional<std::uint8_t> code = Cp437FromUnicode(character->code_point);
    cp437.push_back(code ? static_cast<char>(*code) : missing);
    utf8.remove_prefix(character->length);
  }
  return cp437;
}

}  // namespace diskcat::text
