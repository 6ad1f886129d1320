/*
 * Converts the connection and language settings between the program's state and a file of ten
 * lines, where a line's position alone says what it holds. Loading reads the bytes, splits them
 * and checks each line by itself, so one bad line does not cost the others. Saving formats the
 * same ten values in the same order and hands them to an atomic write. Texts are UTF-8 in the
 * state and code page 1252 in the file. The link type must be read before the port line, whose
 * meaning depends on it.
 */
#include "app/settings.h"

#include <charconv>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include "model/device_table.h"
#include "model/write_failure_text.h"
#include "util/atomic_files.h"
#include "util/codepage.h"

namespace qvr {
namespace {

// A settings file is ten short lines; anything far larger is not one.
constexpr std::size_t kMaxFileBytes = 64 * 1024;
constexpr std::size_t kMaxLineBytes = 255;

// The views point into `bytes`, which must outlive them. Empty lines are kept so that later ones
// hold their positions: "1\r\n\r\n0" gives "1", "" and "0". Whatever follows the tenth line is
// ignored.
std::vector<std::string_view> SplitLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < bytes.size() && lines.size() < 10) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Printable text of sensible length; control and binary bytes mark a damaged line.
std::optional<std::string> ReadText(std::string_view line) {
  // Trimming comes before the checks, so a tab at either end is accepted but one inside the text
  // is refused. A blank line yields an empty string, not a refusal.
  line = TrimBlanks(line);
  if (line.size() > kMaxLineBytes) return std::nullopt;
  for (char c : line) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return std::nullopt;
  }
  return Cp1252ToUtf8(line);
}

}  // namespace

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::optional<long> ParseSettingsNumber(std::string_view text, long lo, long hi) {
  text = TrimBlanks(text);
  if (text.empty() || text.size() > 12) return std::nullopt;
  // std::from_chars takes a minus sign but no plus, so a leading plus is dropped here.
  if (text.front() == '+') text.remove_prefix(1);
  long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed: "12ab" is refused, not read as 12. A number too large for
  // long fails through `ec`.
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (value < lo || value > hi) return std::nullopt;
  return value;
}

void ParseSettings(AppState& state, std::string_view fileBytes) {
  if (fileBytes.size() > kMaxFileBytes) fileBytes = fileBytes.substr(0, kMaxFileBytes);
  const auto lines = SplitLines(fileBytes);
  // Counts from 1, as the file's lines do; a line past the end gives nothing and its setting is
  // left alone.
  auto line = [&](std::size_t n) -> std::optional<std::string_view> {
    if (n > lines.size()) return std::nullopt;
    return lines[n - 1];
  };
  ConnectionRecord& c = state.Link.Connection;

  if (auto l = line(1)) {
    if (auto v = ParseSettingsNumber(*l, LangItalian, LangEnglish)) state.Language = static_cast<std::uint8_t>(*v);
  }
  if (auto l = line(2)) {
    // A code that matches no row of the device table leaves the current type in force.
    if (auto code = ReadText(*l)) {
      // Read at start-up only, before any project: no change of a project's type.
      if (auto row = FindDeviceTypeByCode(state.Device.DeviceTypes, *code)) SetStartUpDeviceType(state, *row);
    }
  }
  if (auto l = line(3)) {
    if (auto v = ParseSettingsNumber(*l, LinkEthernet, LinkSerial)) c.LinkType = static_cast<std::uint8_t>(*v);
  }
  if (auto l = line(4)) {
    if (auto v = ParseSettingsNumber(*l, 0, 255)) c.NodeAddress = static_cast<std::uint8_t>(*v);
  }
  if (auto l = line(5)) {
    if (auto t = ReadText(*l)) c.IpAddress = *t;
  }
  if (auto l = line(6)) {
    if (auto v = ParseSettingsNumber(*l, 0, 65535)) {
      c.Port = static_cast<std::uint16_t>(*v);
      // A name left from before would win over the number in FormatSettings, so reading a number
      // drops it.
      c.SerialPortName.clear();
    } else if (auto name = ReadText(*l); name && !name->empty() && c.LinkType == LinkSerial) {
      // A serial device that has no COM number ("/dev/ttyUSB0").
      c.SerialPortName = *name;
    }
  }
  if (auto l = line(7)) {
    if (auto v = ParseSettingsNumber(*l, 1, 32767)) c.TimeoutMs = static_cast<std::int32_t>(*v);
  }
  if (auto l = line(8)) {
    if (auto t = ReadText(*l)) c.Baud = *t;
  }
  // A flag that is not a number reads as false.
  if (auto l = line(9)) c.TwoStopBits = ParseSettingsNumber(*l, -2147483647L, 2147483647L).value_or(0) != 0;
  // For both flags any nonzero number means true, so "1" and "-1" read alike; only a missing line
  // keeps the old value.
  if (auto l = line(10)) c.Modem = ParseSettingsNumber(*l, -2147483647L, 2147483647L).value_or(0) != 0;
}

std::string FormatSettings(const AppState& state) {
  const ConnectionRecord& c = state.Link.Connection;
  std::string out;
  auto add = [&out](const std::string& value) {
    out += value;
    out += "\r\n";
  };
  add(std::to_string(state.Language));
  add(Utf8ToCp1252(state.CurrentDeviceType().Code));
  add(std::to_string(c.LinkType));
  add(std::to_string(c.NodeAddress));
  add(Utf8ToCp1252(c.IpAddress));
  // The port line holds one value: a serial link with a device name writes the name and leaves the
  // number out. On Ethernet a name still in the record is not written, and the port number is.
  const bool namedPort = c.LinkType == LinkSerial && !c.SerialPortName.empty();
  add(namedPort ? Utf8ToCp1252(c.SerialPortName) : std::to_string(c.Port));
  add(std::to_string(c.TimeoutMs));
  add(Utf8ToCp1252(c.Baud));
  add(c.TwoStopBits ? "1" : "0");
  add(c.Modem ? "1" : "0");
  return out;
}

bool LoadSettings(AppState& state, const std::filesystem::path& folder) {
  std::ifstream in(folder / kSettingsFileName, std::ios::binary);
  if (!in) return false;
  // A file shorter than the buffer makes read() set the fail bit, which is expected here: gcount()
  // tells how many bytes arrived, and the buffer is cut to that. An empty file therefore still
  // counts as read and changes nothing.
  std::string bytes(kMaxFileBytes + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  ParseSettings(state, bytes);
  return true;
}

// `error` is written only on failure; after a success it keeps whatever the caller had in it.
bool SaveSettings(const AppState& state, const std::filesystem::path& folder, std::string& error) {
  WriteFailure failure;
  if (WriteFileAtomically((folder / kSettingsFileName).string(), FormatSettings(state), failure)) return true;
  error = WriteFailureText(failure, state.Texts);
  return false;
}

}  // namespace qvr
