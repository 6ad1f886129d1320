// A bench instrument on a serial device (one end of a pseudo-terminal pair): the switch unit,
// the multimeter, the power supply or the calibrator. Started by the tests.
//
//   qvr_instrument_sim switch|multimeter|supply|calibrator DEVICE
//
// Control on stdin, one answer line each on stdout ("ready" once the device is open):
//   answer TEXT        the multimeter's reading line or the supply's current line; \r and \n
//                      stand for CR and LF
//   answers T1 T2 ...  the multimeter's next readings, one per ":READ?"; the last one stays
//                      (it becomes the answer). "answers" alone: how many are not read yet
//   temperature A B C D  the calibrator's answers (byte values) to the read frame's data bytes
//   fault none|silent|garbage|short|slow MS   how every following answer goes wrong
//   received [N]       everything received so far, as hex bytes ("" when nothing), after
//                      waiting up to 3 s for N bytes
//   clear              forgets what was received
//   quit
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

enum class Kind { Switch, Multimeter, Supply, Calibrator };
enum class Fault { None, Silent, Garbage, Short, Slow };

struct Instrument {
  Kind kind = Kind::Switch;
  int fd = -1;
  Fault fault = Fault::None;
  int slowMs = 0;
  std::string answer;
  std::vector<std::string> answers;  // scripted readings still to come
  std::size_t nextAnswer = 0;
  std::array<std::uint8_t, 4> temperature{0, 0, 9, 41};  // 23.45 degrees
  std::string received;
  std::string line;          // text instruments: the command so far
  int framePosition = 0;     // calibrator: position of the next byte in its frame
  std::uint8_t command = 0;  // calibrator: command byte of the frame in progress
};

std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 'r' || s[i + 1] == 'n')) {
      out += s[++i] == 'r' ? '\r' : '\n';
    } else {
      out += s[i];
    }
  }
  return out;
}

void Reply(Instrument& in, std::string text) {
  switch (in.fault) {
    case Fault::Silent: return;
    case Fault::Garbage: text = in.kind == Kind::Calibrator ? std::string("?") : std::string("#?*!x\r\n"); break;
    case Fault::Short:
      if (in.kind == Kind::Calibrator) return;
      text = text.substr(0, in.kind == Kind::Supply ? 6 : text.size() / 2);
      break;
    case Fault::Slow: std::this_thread::sleep_for(std::chrono::milliseconds(in.slowMs)); break;
    case Fault::None: break;
  }
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(in.fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void OnByte(Instrument& in, char c) {
  in.received += c;
  switch (in.kind) {
    case Kind::Switch: return;
    case Kind::Multimeter:
      in.line += c;
      if (c == '\n') {
        if (in.line == ":READ?\r\n") {
          if (in.nextAnswer < in.answers.size()) in.answer = in.answers[in.nextAnswer++];
          Reply(in, in.answer);
        }
        in.line.clear();
      }
      return;
    case Kind::Supply:
      in.line += c;
      if (c == '\r') {
        if (in.line == "A\r") Reply(in, in.answer);
        in.line.clear();
      }
      return;
    case Kind::Calibrator: {
      const auto byte = static_cast<std::uint8_t>(c);
      const int at = in.framePosition;
      in.framePosition = (at + 1) % 7;
      if (at == 1) in.command = byte;
      // The read frame's data bytes are answered with the temperature; every other byte with
      // itself.
      const bool reading = in.command == 1 && at >= 2 && at <= 5;
      Reply(in, std::string(1, static_cast<char>(reading ? in.temperature[at - 2] : byte)));
      return;
    }
  }
}

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (const char ch : bytes) {
    const auto b = static_cast<std::uint8_t>(ch);
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Handles one control line; false on quit.
bool OnControl(Instrument& in, const std::string& text) {
  std::istringstream words(text);
  std::string verb;
  words >> verb;
  if (verb == "quit") return false;
  if (verb == "answer") {
    in.answer = Unescape(text.size() > 7 ? text.substr(7) : "");
    std::cout << "ok" << std::endl;
  } else if (verb == "answers") {
    std::vector<std::string> texts;
    std::string word;
    while (words >> word) texts.push_back(Unescape(word));
    if (texts.empty()) {
      std::cout << in.answers.size() - in.nextAnswer << std::endl;
    } else {
      in.answers = std::move(texts);
      in.nextAnswer = 0;
      std::cout << "ok" << std::endl;
    }
  } else if (verb == "temperature") {
    for (auto& b : in.temperature) {
      int v = 0;
      words >> v;
      b = static_cast<std::uint8_t>(v);
    }
    std::cout << "ok" << std::endl;
  } else if (verb == "fault") {
    std::string name;
    words >> name;
    in.fault = name == "silent"    ? Fault::Silent
               : name == "garbage" ? Fault::Garbage
               : name == "short"   ? Fault::Short
               : name == "slow"    ? Fault::Slow
                                   : Fault::None;
    if (in.fault == Fault::Slow) words >> in.slowMs;
    std::cout << "ok" << std::endl;
  } else if (verb == "received") {
    // "received N" first waits up to 3 s for N bytes: they pass through socat on their way.
    std::size_t count = 0;
    words >> count;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (in.received.size() < count && std::chrono::steady_clock::now() < deadline) {
      pollfd fd{in.fd, POLLIN, 0};
      if (::poll(&fd, 1, 50) > 0 && (fd.revents & POLLIN)) {
        char buffer[256];
        const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
        for (ssize_t i = 0; i < n; ++i) OnByte(in, buffer[i]);
      }
    }
    std::cout << Hex(in.received) << std::endl;
  } else if (verb == "clear") {
    in.received.clear();
    std::cout << "ok" << std::endl;
  } else {
    std::cout << "error unknown command" << std::endl;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: qvr_instrument_sim switch|multimeter|supply|calibrator DEVICE\n";
    return 2;
  }
  Instrument in;
  const std::string kind = argv[1];
  if (kind == "switch") {
    in.kind = Kind::Switch;
  } else if (kind == "multimeter") {
    in.kind = Kind::Multimeter;
    in.answer = "+1.23456E+00\r\n";
  } else if (kind == "supply") {
    in.kind = Kind::Supply;
    in.answer = " 1.500 A\r";
  } else if (kind == "calibrator") {
    in.kind = Kind::Calibrator;
  } else {
    std::cerr << "unknown instrument " << kind << "\n";
    return 2;
  }
  in.fd = ::open(argv[2], O_RDWR | O_NOCTTY);
  if (in.fd < 0) {
    std::perror("open");
    return 1;
  }
  termios raw{};
  if (::tcgetattr(in.fd, &raw) == 0) {
    ::cfmakeraw(&raw);
    ::tcsetattr(in.fd, TCSANOW, &raw);
  }
  std::cout << "ready" << std::endl;

  std::string control;
  while (true) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {in.fd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents & POLLIN) {
      char buffer[256];
      const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
      for (ssize_t i = 0; i < n; ++i) OnByte(in, buffer[i]);
    }
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      char buffer[256];
      const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n <= 0) return 0;
      control.append(buffer, static_cast<std::size_t>(n));
      std::size_t end;
      while ((end = control.find('\n')) != std::string::npos) {
        const std::string text = control.substr(0, end);
        control.erase(0, end + 1);
        if (!OnControl(in, text)) return 0;
      }
    }
  }
}
