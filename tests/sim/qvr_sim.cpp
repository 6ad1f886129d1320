// qvr_sim: a Modbus slave that behaves like a controller of the family, for tests and for trying
// the program without hardware. Serves Modbus TCP on 127.0.0.1 and/or Modbus RTU on a serial or
// pseudo-terminal device; control commands arrive on standard input, one per line.

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/sim_engine.h"
#include "sim/sim_framing.h"

namespace qvr::test {
namespace {

// A request that stops short of its expected length is taken as complete after this silence.
constexpr int kRtuSilenceMs = 30;

using Bytes = std::vector<std::uint8_t>;

// The parsed command line. Both links may be set and then serve the same engine. Without a node
// list the engine holds a single device at the address in node; with one, node is not used.
struct Options {
  std::optional<quint16> tcpPort;
  std::string rtuDevice;
  std::uint8_t node = 10;
  // Kept apart from node because its default of 10 looks the same as an explicit --node 10, and
  // only the explicit one conflicts with --nodes.
  bool nodeGiven = false;
  std::optional<std::vector<SimNodeEntry>> nodes;
  std::optional<ModuleBenchWiring> moduleBench;
  bool controllerBench = false;
  // One hex digit per byte, two digits per register: the code 9AB2 becomes 0x090A and 0x0B02.
  std::array<std::uint16_t, 2> type{0x090A, 0x0B02};
  std::uint16_t rungs = 0;
  bool echo = false;
  bool verbose = false;
};

// Flushes after each line, because standard output to a pipe is block buffered and a program
// waiting for "ready" or a reply would not see it.
void PrintLine(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Goes to standard error so that standard output carries only the lines meant for the controlling
// program.
void Trace(bool verbose, const char* what, std::span<const std::uint8_t> bytes) {
  if (!verbose) return;
  std::string text;
  // Room for a blank, two hex digits and the terminating zero.
  char hex[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(hex, sizeof hex, " %02X", b);
    text += hex;
  }
  std::fprintf(stderr, "qvr_sim %s%s\n", what, text.c_str());
}

// Carries out a delivery; later pieces are sent by timers that die with `context`.
void Deliver(QObject* context, const SimDelivery& delivery,
             const std::function<void(const Bytes&)>& write, const std::function<void()>& close) {
  // A closing delivery sends none of its pieces.
  if (delivery.close) {
    close();
    return;
  }
  for (std::size_t i = 0; i < delivery.pieces.size(); ++i) {
    // Piece i is due at delayMs plus i times gapMs: with a delay of 100 and a gap of 20, three
    // pieces leave at 100, 120 and 140 ms.
    const int at = delivery.delayMs + static_cast<int>(i) * delivery.gapMs;
    const Bytes piece = delivery.pieces[i];
    // Pieces due at once are written before Deliver returns, without a trip through the event
    // loop.
    if (at == 0) {
      write(piece);
    } else {
      // The lambda holds copies of the writer and the piece, since the caller's delivery is gone
      // by the time the timer fires.
      QTimer::singleShot(at, context, [write, piece] { write(piece); });
    }
  }
}

// One TCP connection. It belongs to the server object but deletes itself when the socket
// disconnects, which also cancels its pending timers. The engine is shared with the other sessions
// and the serial link, so a change made through one is seen by all, and it must outlive them.
class TcpSession : public QObject {
 public:
  TcpSession(QTcpSocket* socket, SimEngine& engine, bool verbose, QObject* parent)
      : QObject(parent), socket_(socket), engine_(engine), verbose_(verbose) {
    // The socket starts as a child of the server; taking it over makes it go away together with
    // the session.
    socket_->setParent(this);
    // Turns off the delay TCP puts on small segments, so the pieces of a split answer are not held
    // back and joined.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket_, &QTcpSocket::readyRead, this, [this] { OnReadyRead(); });
    connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
  }

 private:
  void OnReadyRead() {
    const QByteArray data = socket_->readAll();
    std::vector<TcpRequest> requests;
    // The receiver is a member because a request may arrive spread over several reads. A false
    // result is acted on only after the loop, so requests completed before the bad bytes are still
    // answered.
    const bool valid = receiver_.Feed(
        {reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size())},
        requests);
    for (const TcpRequest& request : requests) {
      // An earlier request of the same read may have closed the connection; the rest are then
      // dropped.
      if (closing_) return;
      Trace(verbose_, "tcp rx", request.pdu);
      const SimDelivery delivery = engine_.OnTcpRequest(request.transaction, request.pdu);
      Deliver(
          this, delivery,
          [this](const Bytes& piece) {
            // A delayed piece can come due after the connection was closed from either side.
            if (closing_ || socket_->state() != QAbstractSocket::ConnectedState) return;
            Trace(verbose_, "tcp tx", piece);
            socket_->write(reinterpret_cast<const char*>(piece.data()),
                           static_cast<qint64>(piece.size()));
            // Pushes the piece out now; otherwise pieces could be collected in Qt's buffer and
            // sent as one.
            socket_->flush();
          },
          [this] { Close(); });
    }
    if (!valid) Close();
  }

  // Safe to reach twice through the flag. The disconnect lets data already written go out first,
  // and the resulting signal deletes the session.
  void Close() {
    if (closing_) return;
    closing_ = true;
    Trace(verbose_, "tcp close", {});
    socket_->disconnectFromHost();
  }

  QTcpSocket* socket_;
  SimEngine& engine_;
  bool verbose_;
  bool closing_ = false;
  TcpReceiver receiver_;
};

// The serial side. Bytes read go to the receiver, which cuts them into frames; Handle passes each
// frame to the engine and the answer leaves through an output queue. The silence timer hands over
// whatever the receiver still holds when the line goes quiet.
class RtuLink : public QObject {
 public:
  RtuLink(SimEngine& engine, bool echo, bool verbose) : engine_(engine), echo_(echo), verbose_(verbose) {
    // Started again after each read that leaves a partial frame, so it fires 30 ms after the last
    // bytes and not after the first.
    silence_.setSingleShot(true);
    silence_.setInterval(kRtuSilenceMs);
    connect(&silence_, &QTimer::timeout, this, [this] { Handle(receiver_.Flush()); });
  }
  ~RtuLink() override {
    if (fd_ >= 0) ::close(fd_);
  }
  RtuLink(const RtuLink&) = delete;
  RtuLink& operator=(const RtuLink&) = delete;

  bool Open(const std::string& device) {
    // O_NOCTTY keeps the device from becoming the controlling terminal. O_NONBLOCK is needed by
    // the read loop, which runs until EAGAIN, and by the writer, which must not stall the event
    // loop.
    fd_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) return false;
    termios tio{};
    // Raw mode passes binary bytes through without echo, line editing or newline translation; the
    // line speed stays as it was. A device without terminal settings is used as it is.
    if (::tcgetattr(fd_, &tio) == 0) {
      ::cfmakeraw(&tio);
      ::tcsetattr(fd_, TCSANOW, &tio);
    }
    readNotifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, [this] { OnReadable(); });
    writeNotifier_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
    // A descriptor is writable nearly all the time, so this notifier would fire without pause;
    // FlushOutput enables it only while output is left over.
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_, &QSocketNotifier::activated, this, [this] { FlushOutput(); });
    return true;
  }

 private:
  void OnReadable() {
    std::uint8_t buffer[512];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        const std::span<const std::uint8_t> bytes(buffer, static_cast<std::size_t>(n));
        // Echoed before the bytes are interpreted, so the echo precedes the answer, and it
        // continues while the link is deaf, as the line itself does the echoing.
        if (echo_) Write(Bytes(bytes.begin(), bytes.end()));
        if (deaf_) {
          Trace(verbose_, "rtu unheard", bytes);
          continue;
        }
        for (const Bytes& frame : receiver_.Feed(bytes)) {
          // Checked again for each frame, because handling the previous one of the same read may
          // have made the link deaf.
          if (deaf_) {
            Trace(verbose_, "rtu unheard", frame);
          } else {
            Handle(frame);
          }
        }
        continue;
      }
      // Nothing more to read for now; the notifier fires again when bytes arrive. End of file and
      // other errors fall through and end the program with code 1.
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
      // The other end of the line is gone for good.
      std::fprintf(stderr, "qvr_sim: serial device closed\n");
      readNotifier_->setEnabled(false);
      QCoreApplication::exit(1);
      return;
    }
    // Only a partial frame needs the timeout; a stale timer would otherwise cut short the next
    // one.
    if (receiver_.Pending())
      silence_.start();
    else
      silence_.stop();
  }

  void Handle(const Bytes& frame) {
    // The timer's flush can come up empty.
    if (frame.empty()) return;
    Trace(verbose_, "rtu rx", frame);
    const SimDelivery delivery = engine_.OnRtuFrame(frame);
    // Deaf until the last piece has gone; what is half received now is not heard either.
    auto left = std::make_shared<std::size_t>(delivery.pieces.size());
    // A delivery without pieces never counts down, so it must not make the link deaf, or it would
    // stay so.
    const bool deaf = delivery.deaf && *left > 0;
    if (deaf) {
      deaf_ = true;
      receiver_.Flush();
    }
    Deliver(
        this, delivery,
        [this, deaf, left](const Bytes& piece) {
          Write(piece);
          // Each timer holds its own copy of this lambda, so the count is shared between them:
          // with three pieces it goes 3, 2, 1, 0 and the last one restores hearing.
          if (deaf && --*left == 0) deaf_ = false;
        },
        [] {});
  }

  // Appends to the queue instead of writing directly, so new bytes cannot overtake older ones
  // still waiting for a full device.
  void Write(const Bytes& bytes) {
    Trace(verbose_, "rtu tx", bytes);
    output_.insert(output_.end(), bytes.begin(), bytes.end());
    FlushOutput();
  }

  void FlushOutput() {
    while (!output_.empty()) {
      const ssize_t n = ::write(fd_, output_.data(), output_.size());
      if (n > 0) {
        // A write may take only part of the data; the rest stays at the front for the next round.
        output_.erase(output_.begin(), output_.begin() + n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;  // full: the write notifier resumes
    }
    writeNotifier_->setEnabled(!output_.empty());
  }

  SimEngine& engine_;
  bool echo_;
  bool verbose_;
  int fd_ = -1;
  QSocketNotifier* readNotifier_ = nullptr;
  QSocketNotifier* writeNotifier_ = nullptr;
  QTimer silence_;
  RtuReceiver receiver_;
  Bytes output_;
  bool deaf_ = false;  // busy with a late answer: nothing received is heard
};

// Reads control commands from standard input; its end quits, so no simulator outlives its user.
class ControlInput : public QObject {
 public:
  explicit ControlInput(SimEngine& engine)
      : engine_(engine), notifier_(STDIN_FILENO, QSocketNotifier::Read) {
    connect(&notifier_, &QSocketNotifier::activated, this, [this] { OnReadable(); });
  }

 private:
  void OnReadable() {
    char buffer[1024];
    // One read per activation, because standard input is left in blocking mode and a second read
    // could stall the event loop.
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {
      notifier_.setEnabled(false);
      QCoreApplication::quit();
      return;
    }
    // A read may end in the middle of a line or hold several; the unfinished tail waits here for
    // the next read.
    pending_.append(buffer, static_cast<std::size_t>(n));
    std::size_t end;
    while ((end = pending_.find('\n')) != std::string::npos) {
      const std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      PrintLine(engine_.Command(line));
      // Checked after the reply is printed, so a quitting command is still answered, while lines
      // behind it are not carried out.
      if (engine_.QuitRequested()) {
        notifier_.setEnabled(false);
        QCoreApplication::quit();
        return;
      }
    }
  }

  SimEngine& engine_;
  QSocketNotifier notifier_;
  std::string pending_;
};

void Usage() {
  std::fputs(
      "usage: qvr_sim [--tcp PORT] [--rtu DEVICE] [--node N | --nodes LIST] [--type CODE] [--rungs N] "
      "[--echo] [--verbose]\n"
      "  --tcp PORT    serve Modbus TCP on 127.0.0.1:PORT (0: a free port, printed as \"listening "
      "PORT\")\n"
      "  --rtu DEVICE  serve Modbus RTU on a serial or pseudo-terminal device\n"
      "  --node N      RTU node address, 1..255 (default 10)\n"
      "  --nodes LIST  several devices on the link, each answering only its own address or unit\n"
      "                id: ADDR:KIND,... with KIND controller, io3011, io7010 or meter; or the set\n"
      "                io3011 (10, 1 controllers, 247, 246 3011 modules), io7010 (10, 7010 module\n"
      "                247), factory (1, 10, 255 controllers, meter 5), the I/O-module bench\n"
      "                bench3011 / bench5028 (module 1 / 255, bench unit 10, 247, 246) or\n"
      "                ctltest (unit under test 10 and bench controller 99, wired as the\n"
      "                controller-test bench)\n"
      "  --type CODE   4-hex-digit type code reported in input registers 1 and 2 (default 9AB2)\n"
      "  --rungs N     single steps wrap to rung 0 after N rungs (default 0: never)\n"
      "  --echo        RTU: send every received byte straight back, like an echoing line\n"
      "  --verbose     trace frames on standard error\n"
      "At least one of --tcp and --rtu. Commands on standard input, one per line; see the README.\n",
      stderr);
}

// Accepts digits only, so signs and blanks are refused. The limit of nine digits keeps the value
// at 999999999 or less, which fits even a 32-bit long; the range check comes last, so 70000 is
// refused as a port.
std::optional<long> ParseLong(std::string_view text, long min, long max) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // The two flags without a value are tested first; any other argument in last place is refused
    // before argv is read past its end.
    const bool hasValue = i + 1 < argc;
    if (arg == "--echo") {
      options.echo = true;
    } else if (arg == "--verbose") {
      options.verbose = true;
    } else if (!hasValue) {
      return std::nullopt;
    } else if (arg == "--tcp") {
      const auto port = ParseLong(argv[++i], 0, 65535);
      if (!port) return std::nullopt;
      options.tcpPort = static_cast<quint16>(*port);
    } else if (arg == "--rtu") {
      options.rtuDevice = argv[++i];
    } else if (arg == "--node") {
      const auto node = ParseLong(argv[++i], 1, 255);
      if (!node) return std::nullopt;
      options.node = static_cast<std::uint8_t>(*node);
      options.nodeGiven = true;
    } else if (arg == "--nodes") {
      // Looks at the value without advancing, because the same text is read three times: for the
      // two bench wirings and for the node list. Only the last read moves i on.
      options.moduleBench = ModuleBenchWiringFor(argv[i + 1]);
      options.controllerBench = argv[i + 1] == kSimControllerBenchSet;
      options.nodes = ParseNodeList(argv[++i]);
      if (!options.nodes) return std::nullopt;
    } else if (arg == "--type") {
      const auto type = TypeCodeRegisters(argv[++i]);
      if (!type) return std::nullopt;
      options.type = *type;
    } else if (arg == "--rungs") {
      const auto rungs = ParseLong(argv[++i], 0, 65535);
      if (!rungs) return std::nullopt;
      options.rungs = static_cast<std::uint16_t>(*rungs);
    } else {
      return std::nullopt;
    }
  }
  if (!options.tcpPort && options.rtuDevice.empty()) return std::nullopt;
  // A single address and a list of devices exclude each other.
  if (options.nodeGiven && options.nodes) return std::nullopt;
  return options;
}

// Returns 2 for a bad command line or a link that cannot be opened, otherwise the exit code of the
// event loop. The order of the locals matters: the engine is created before the server, serial
// link and control input that hold references to it, so it is destroyed after them.
int Run(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const auto options = ParseOptions(argc, argv);
  if (!options) {
    Usage();
    return 2;
  }

  SimEngine engine = options->nodes ? SimEngine(*options->nodes, options->type)
                                    : SimEngine(options->node, options->type);
  if (options->nodes) {
    // The rung count applies to every listed device, as there is no way to set it per device here.
    for (const auto& entry : *options->nodes) engine.DeviceAt(entry.address)->SetRungCount(options->rungs);
  } else {
    engine.Device().SetRungCount(options->rungs);
  }
  if (options->moduleBench) engine.AttachModuleBench(*options->moduleBench);
  if (options->controllerBench) engine.AttachControllerBench();

  QTcpServer server;
  if (options->tcpPort) {
    if (!server.listen(QHostAddress::LocalHost, *options->tcpPort)) {
      std::fprintf(stderr, "qvr_sim: cannot listen on 127.0.0.1:%u: %s\n", *options->tcpPort,
                   server.errorString().toLocal8Bit().constData());
      return 2;
    }
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
      // One signal may stand for several waiting connections, so the queue is emptied each time.
      while (QTcpSocket* socket = server.nextPendingConnection()) {
        new TcpSession(socket, engine, options->verbose, &server);
      }
    });
    // Asks the server for the port, since with --tcp 0 the system picks it and the caller learns
    // it only from this line.
    PrintLine("listening " + std::to_string(server.serverPort()));
  }

  RtuLink rtu(engine, options->echo, options->verbose);
  // Open fails only when ::open does, so errno still holds the reason for the message.
  if (!options->rtuDevice.empty() && !rtu.Open(options->rtuDevice)) {
    std::fprintf(stderr, "qvr_sim: cannot open %s: %s\n", options->rtuDevice.c_str(),
                 std::strerror(errno));
    return 2;
  }

  ControlInput control(engine);
  // Printed once the requested links are open, so a caller can wait for this line before
  // connecting; a "listening" line comes before it.
  PrintLine("ready");
  return app.exec();
}

}  // namespace
}  // namespace qvr::test

int main(int argc, char** argv) { return qvr::test::Run(argc, argv); }
