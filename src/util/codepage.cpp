/*
 * Converts text between single-byte Windows-1252 and UTF-8. Both directions use the same table for
 * bytes 0x80..0x9F, one by index and the other by search, so a byte and its character stay paired;
 * every other byte equals its code point. No state is kept between calls.
 */
#include "util/codepage.h"

#include <array>
#include <cstdint>

namespace qvr {
namespace {

// Code points of bytes 0x80..0x9F; 0 marks the five bytes the code page leaves undefined,
// which map to the C1 control of the same value so that every byte round-trips.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char32_t ByteToCodePoint(unsigned char b) {
  if (b >= 0x80 && b <= 0x9F) {
    const char32_t cp = kHighControls[b - 0x80];
    return cp ? cp : b;
  }
  return b;
}

// Three bytes are enough, as the largest code point in the table is 0x2122. The euro sign 0x20AC
// becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) AppendUtf8(out, ByteToCodePoint(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf8ToCp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    char32_t cp = 0;
    std::size_t len = 1;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      cp = lead & 0x1F;
      len = 2;
    } else if ((lead & 0xF0) == 0xE0) {
      cp = lead & 0x0F;
      len = 3;
    } else if ((lead & 0xF8) == 0xF0) {
      cp = lead & 0x07;
      len = 4;
    } else {
      out += '?';  // stray continuation byte
      ++i;
      continue;
    }
    // Checked before the loop, so a character cut off at the end of the text is not read past it.
    bool valid = i + len <= utf8.size();
    for (std::size_t k = 1; valid && k < len; ++k) {
      const auto c = static_cast<unsigned char>(utf8[i + k]);
      if ((c & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!valid) {
      out += '?';
      // Skips the lead byte alone, so what follows is decoded afresh: E2 41 gives "?A".
      ++i;
      continue;
    }
    i += len;
    char mapped = '?';
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      mapped = static_cast<char>(cp);
    } else {
      for (std::size_t k = 0; k < kHighControls.size(); ++k) {
        // An undefined slot stands for its own byte value, so U+0081 returns to byte 0x81, while
        // U+0080 matches no slot and stays '?'.
        const char32_t expect = kHighControls[k] ? kHighControls[k] : static_cast<char32_t>(0x80 + k);
        if (expect == cp) mapped = static_cast<char>(0x80 + k);
      }
    }
    out += mapped;
  }
  return out;
}

}  // namespace qvr
