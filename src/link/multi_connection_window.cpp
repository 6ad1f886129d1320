/*
 * Puts the connection test into a window, with one TCP socket behind each channel. Start checks
 * the two fields and then stays inside the test's Run until it is stopped, while button clicks and
 * socket arrivals are handled from within that call. Each arrival becomes a line of the list.
 * Because the window can be closed, hidden or destroyed during the run, the ending paths both stop
 * the test and close the sockets.
 */
#include "link/multi_connection_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTcpSocket>
#include <QVBoxLayout>
#include <functional>
#include <vector>

#include "util/deferred_close.h"
#include "util/user_locale.h"

namespace qvr {

// One Winsock1(i): a TCP socket that hands every data arrival to the window.
class MultiSock::SocketChannel : public MultiSockChannel {
 public:
  explicit SocketChannel(std::function<void(std::span<const std::uint8_t>)> arrived)
      : arrived_(std::move(arrived)) {
    QObject::connect(&socket_, &QTcpSocket::readyRead, &socket_, [this] {
      // TCP keeps no message boundaries, so one arrival, and with it one line of the list, may
      // hold part of a reply or several replies.
      const QByteArray data = socket_.readAll();
      if (data.isEmpty()) return;
      // QByteArray holds char, which may be signed; the conversion turns -85 back into 0xAB.
      const std::vector<std::uint8_t> bytes(data.begin(), data.end());
      arrived_(bytes);
    });
  }

  void Connect(const std::string& host, std::uint16_t port) override {
    // A socket still connected or connecting would refuse connectToHost, so it is reset first.
    socket_.abort();
    socket_.connectToHost(QString::fromStdString(host), port);
  }
  bool IsConnected() const override { return socket_.state() == QAbstractSocket::ConnectedState; }
  void Send(std::span<const std::uint8_t> bytes) override {
    socket_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  }
  void Close() override { socket_.abort(); }

 private:
  std::function<void(std::span<const std::uint8_t>)> arrived_;
  // Declared after arrived_ and so destroyed before it: the handler never outlives the function it
  // calls.
  QTcpSocket socket_;
};

MultiSock::MultiSock(Ui& ui, const LanguageTexts& texts, QWidget* parent)
    : QWidget(parent), ui_(ui), texts_(texts) {
  setObjectName("MultiSock");
  setWindowTitle("MultiSock");

  txtHost_ = new QLineEdit(QString::fromLatin1(kMultiSockHost), this);
  txtHost_->setObjectName("txt_host");
  txtPort_ = new QLineEdit(QString::number(kMultiSockPort), this);
  txtPort_->setObjectName("txt_port");
  txtPort_->setFixedWidth(64);
  list1_ = new QListWidget(this);
  list1_->setObjectName("List1");
  command1_ = new QPushButton("Start", this);
  command1_->setObjectName("Command1");
  command2_ = new QPushButton("Stop", this);
  command2_->setObjectName("Command2");

  auto* target = new QHBoxLayout;
  target->addWidget(txtHost_, 1);
  target->addWidget(txtPort_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(command1_);
  buttons->addWidget(command2_);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(target);
  layout->addWidget(list1_, 1);
  layout->addLayout(buttons);

  MultiSockChannels channels{};
  for (std::size_t i = 0; i < winsock1_.size(); ++i) {
    winsock1_[i] = std::make_unique<SocketChannel>([this](std::span<const std::uint8_t> bytes) {
      list1_->addItem(QString::fromStdString(MultiSockReplyLine(bytes)));
    });
    // The test gets plain pointers; winsock1_ keeps ownership.
    channels[i] = winsock1_[i].get();
  }
  test_ = std::make_unique<MultiConnectionTest>(ui_, channels);
  // Its own connections, not the link: they end at once, and StopFlag is not theirs.
  close_ = new DeferredClose(
      *this, nullptr, [this] { return test_->Running(); },
      [this] {
        // Stop only raises a flag that the run reads after its pause, so the sockets are closed
        // here without waiting for it.
        test_->Stop();
        CloseConnections();
      });

  connect(command1_, &QPushButton::clicked, this, [this] { Start(); });
  connect(command2_, &QPushButton::clicked, this, [this] { Stop(); });
}

MultiSock::~MultiSock() {
  // The test goes first: a run still on the stack then leaves the sockets alone.
  test_.reset();
  // With the test gone, Run returns before its own closing loop, so the sockets are closed here.
  CloseConnections();
}

void MultiSock::Start() {
  if (test_->Running()) return;
  const std::string host = txtHost_->text().trimmed().toStdString();
  if (host.empty()) {
    ui_.ShowMessage(texts_.UiText[kNoAddressText], MessageIcon::Exclamation);
    return;
  }
  // Read as every other box reads a typed whole number: "1502." is 1502, "1 502" is refused.
  const std::string typed = txtPort_->text().toStdString();
  const auto port = ReadWholeNumber(typed, UserSeparators(), 1, 65535);
  if (!port) {
    ui_.ShowMessage(FillIn(texts_.UiText[kNotAPortText], {typed}), MessageIcon::Exclamation);
    return;
  }
  list1_->clear();
  // Run may return after the window was destroyed; the QPointer is null then, and no member may be
  // touched.
  QPointer<MultiSock> self(this);
  // The limits 1 to 65535 make this narrowing lossless and keep out port 0, for which Run would
  // return at once.
  test_->Run(host, static_cast<std::uint16_t>(*port));
  // Carries out a close that was asked for during the run.
  if (self) close_->Finish();
}

void MultiSock::Stop() { test_->Stop(); }

int MultiSock::ConnectedCount() const {
  int n = 0;
  for (const auto& socket : winsock1_) n += socket->IsConnected() ? 1 : 0;
  return n;
}

void MultiSock::CloseConnections() {
  for (const auto& socket : winsock1_) socket->Close();
}

void MultiSock::hideEvent(QHideEvent* event) {
  // Hiding this widget inside a window that stays visible does not end the run, nor does
  // minimising, since Qt still counts a minimised window as visible.
  if (test_->Running() && !window()->isVisible()) {
    test_->Stop();
    CloseConnections();
  }
  QWidget::hideEvent(event);
}

}  // namespace qvr
