#include "factory/ftp_client.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>
#include <optional>

namespace qvr {
namespace {

constexpr quint16 kFtpPort = 21;
constexpr qint64 kDataReadBuffer = 64 << 10;

// The data port of a 227 reply: six numbers 0..255, the last two its high and low byte.
std::optional<quint16> PassivePort(const QString& reply) {
  static const QRegularExpression kAddress(QStringLiteral("(\\d+),(\\d+),(\\d+),(\\d+),(\\d+),(\\d+)"));
  const auto m = kAddress.match(reply);
  if (!m.hasMatch()) return std::nullopt;
  int bytes[6] = {};
  for (int i = 0; i < 6; ++i) {
    bool ok = false;
    bytes[i] = m.captured(i + 1).toInt(&ok);
    if (!ok || bytes[i] > 255) return std::nullopt;
  }
  return static_cast<quint16>(bytes[4] * 256 + bytes[5]);
}

bool HasLineBreak(const QString& text) {
  return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

}  // namespace

QString FtpUrlProblem(const QUrl& url) {
  if (!url.isValid() || url.scheme() != QLatin1String("ftp") || url.host().isEmpty()) {
    return kFtpBadUrlText + url.toString(QUrl::RemovePassword);
  }
  if (HasLineBreak(url.userName(QUrl::FullyDecoded)) || HasLineBreak(url.password(QUrl::FullyDecoded)) ||
      HasLineBreak(url.path(QUrl::FullyDecoded))) {
    return kFtpUrlLineBreakText;
  }
  return {};
}

std::vector<std::string> FtpListingItems(std::string_view listing) {
  std::vector<std::string> items;
  while (!listing.empty()) {
    const auto end = listing.find("\r\n");
    const std::string_view line = listing.substr(0, end);
    if (!line.empty()) items.emplace_back(line);
    listing = end == std::string_view::npos ? std::string_view{} : listing.substr(end + 2);
  }
  return items;
}

FtpLister::FtpLister(QObject* parent) : QObject(parent), control_(new QTcpSocket(this)) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { Fail(QStringLiteral("nessuna risposta dal server")); });
  connect(control_, &QTcpSocket::readyRead, this, &FtpLister::OnControlData);
  connect(control_, &QTcpSocket::errorOccurred, this, [this] {
    if (step_ != Step::Idle && step_ != Step::Done) Fail(control_->errorString());
  });
}

FtpLister::~FtpLister() = default;

bool FtpLister::Start(const QUrl& url, std::chrono::milliseconds timeout) {
  if (Running() || !FtpUrlProblem(url).isEmpty()) return false;
  if (control_->state() != QAbstractSocket::UnconnectedState) control_->abort();
  url_ = url;
  pending_.clear();
  listing_.clear();
  multiLineCode_ = 0;
  dataClosed_ = false;
  transferDone_ = false;
  step_ = Step::Greeting;
  timer_.setInterval(static_cast<int>(timeout.count()));
  timer_.start();
  control_->connectToHost(url.host(), static_cast<quint16>(url.port(kFtpPort)));
  return true;
}

void FtpLister::OnControlData() {
  pending_ += control_->readAll();
  qsizetype end = 0;
  while (Running() && (end = pending_.indexOf("\r\n")) >= 0) {
    if (end > kFtpMaxControlLine) {
      Fail(QString::fromLatin1(kFtpLineTooLongText));
      return;
    }
    const QString line = QString::fromLatin1(pending_.left(end));
    pending_.remove(0, end + 2);
    static const QRegularExpression kCode(QStringLiteral("^(\\d{3})([ -]?)"));
    const auto m = kCode.match(line);
    if (!m.hasMatch()) continue;  // a middle line of a multi-line reply
    const int code = m.captured(1).toInt();
    if (multiLineCode_ == 0 && m.captured(2) == QLatin1String("-")) {
      multiLineCode_ = code;
      continue;
    }
    if (multiLineCode_ != 0 && (code != multiLineCode_ || m.captured(2) == QLatin1String("-"))) continue;
    multiLineCode_ = 0;
    OnReply(code, line);
  }
  // A CR at the end may be the start of the line's CR LF, not part of the line.
  const qsizetype lineSoFar = pending_.size() - (pending_.endsWith('\r') ? 1 : 0);
  if (Running() && lineSoFar > kFtpMaxControlLine) Fail(QString::fromLatin1(kFtpLineTooLongText));
}

void FtpLister::Send(const QByteArray& line, Step next) {
  step_ = next;
  control_->write(line + "\r\n");
}

void FtpLister::OnReply(int code, const QString& text) {
  // 1xx is preliminary: the final reply of the command follows.
  if (code >= 100 && code < 200) return;
  if (code >= 400) {
    Fail(text);
    return;
  }
  switch (step_) {
    case Step::Greeting:
      Send("USER " + url_.userName(QUrl::FullyDecoded).toLatin1(), Step::User);
      break;
    case Step::User:
      if (code == 331) {
        Send("PASS " + url_.password(QUrl::FullyDecoded).toLatin1(), Step::Pass);
      } else {
        Send("TYPE A", Step::Type);
      }
      break;
    case Step::Pass:
      Send("TYPE A", Step::Type);
      break;
    case Step::Type:
      Send("PASV", Step::Pasv);
      break;
    case Step::Pasv: {
      const std::optional<quint16> port = PassivePort(text);
      if (code != 227 || !port) {
        Fail(text);
        return;
      }
      // The data connection goes where the control connection went: a server behind NAT may
      // announce an address the client cannot reach, and no third host is ever contacted.
      data_ = new QTcpSocket(this);
      // What the socket holds unread adds to the listing's memory: keep it to a read's worth.
      data_->setReadBufferSize(kDataReadBuffer);
      connect(data_, &QTcpSocket::readyRead, this, &FtpLister::OnDataRead);
      connect(data_, &QTcpSocket::disconnected, this, &FtpLister::OnDataClosed);
      connect(data_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError) return;
        if (Running()) Fail(data_->errorString());
      });
      data_->connectToHost(control_->peerAddress(), *port);
      const QString path = url_.path().isEmpty() ? QStringLiteral("/") : url_.path();
      Send("NLST " + path.toLatin1(), Step::List);
      break;
    }
    case Step::List:
      transferDone_ = true;
      TryFinish();
      break;
    case Step::Idle:
    case Step::Done:
      break;
  }
}

void FtpLister::OnDataRead() { TakeListing(); }

void FtpLister::OnDataClosed() {
  if (!TakeListing()) return;
  dataClosed_ = true;
  TryFinish();
}

// False when the listing has failed on its length.
bool FtpLister::TakeListing() {
  // One byte past the cap is enough to know it is passed.
  listing_ += data_->read(kFtpMaxListing + 1 - listing_.size());
  if (listing_.size() <= kFtpMaxListing) return true;
  Fail(QString::fromLatin1(kFtpListingTooLongText));
  return false;
}

void FtpLister::TryFinish() {
  if (step_ != Step::List || !transferDone_ || !dataClosed_) return;
  control_->write("QUIT\r\n");
  control_->flush();
  Finish(true, {});
}

void FtpLister::Fail(const QString& error) { Finish(false, error); }

void FtpLister::Finish(bool ok, const QString& error) {
  if (!Running()) return;
  step_ = Step::Idle;
  timer_.stop();
  if (data_) {
    data_->disconnect(this);
    data_->abort();
    data_->deleteLater();
    data_ = nullptr;
  }
  // After a listing the QUIT still has to go out; after a failure nothing more is said.
  if (ok) {
    control_->disconnectFromHost();
  } else {
    control_->abort();
  }
  const QByteArray listing = ok ? listing_ : QByteArray{};
  emit finished(ok, listing, error);
}

}  // namespace qvr
