/*
 * Turns device bytes into a decimal list or a raw file text, and reads a list back into values
 * that remember their lines. ReadHexByteListFile only loads the content; ReadHexByteList does all
 * the parsing, so text and file input follow the same rules.
 */
#include "transfer/hex_list.h"

#include <QFile>
#include <QString>
#include <charconv>

namespace qvr {
namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n'; }

QString PathOf(const std::string& path) { return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())); }

}  // namespace

std::string HexByteListText(std::span<const std::uint8_t> bytes) {
  std::string text;
  // Six characters is the longest entry, as in " 255" with CR LF.
  text.reserve(bytes.size() * 6);
  for (std::uint8_t b : bytes) {
    text += ' ';
    text += std::to_string(b);
    text += "\r\n";
  }
  return text;
}

std::string RawFileText(std::span<const std::uint8_t> bytes) {
  std::string text(bytes.begin(), bytes.end());
  text += "\r\n";
  return text;
}

bool ReadHexByteList(std::string_view text, std::string_view fileName, HexList& list, std::string& error,
                     const LanguageTexts& texts) {
  // Old content goes first; after a bad value the list still holds the values read before it.
  list = {};
  list.values.reserve(text.size() / 4);
  int line = 1;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      // CR LF, a lone LF and a lone CR each end one line.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++i;
      ++line;
      continue;
    }
    if (IsSeparator(c)) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    const std::string_view token = text.substr(i, end - i);
    unsigned value = 0;
    const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    // The token must be used up entirely: "12x" stops at the x, "-1" does not parse as unsigned,
    // and "256" is out of range. It has at least one character, so front() is valid.
    if (ec != std::errc{} || ptr != token.data() + token.size() || token.front() == '+' || value > 255) {
      error = AtLineText(texts, std::string(fileName), line,
                         FillIn(texts.UiText[kNotAByteText], {std::string(token)}));
      return false;
    }
    list.values.push_back({static_cast<std::uint8_t>(value), line});
    list.lastLine = line;
    i = end;
  }
  return true;
}

bool ReadHexByteListFile(const std::string& path, HexList& list, std::string& error, const LanguageTexts& texts) {
  QFile file(PathOf(path));
  const auto unread = [&] {
    error = FillIn(texts.UiText[kListUnreadableText], {path, file.errorString().toStdString()});
    return false;
  };
  if (!file.open(QIODevice::ReadOnly)) return unread();
  const QByteArray content = file.readAll();
  // readAll reports no failure itself, so a read error could pass for a short or empty file. A
  // file that really is empty gives an empty list and true.
  if (file.error() != QFileDevice::NoError) return unread();
  return ReadHexByteList(std::string_view(content.constData(), static_cast<std::size_t>(content.size())), path,
                         list, error, texts);
}

}  // namespace qvr
