#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

class QTcpSocket;

// The FTP directory listing of the factory server: a small client of its own over QTcpSocket
// (USER, PASS, TYPE A, PASV, NLST on the passive data connection, QUIT), as Qt has none.
namespace qvr {

inline constexpr std::chrono::milliseconds kFtpDefaultTimeout{10000};

// Window settings: the account, host and root path of the factory server, and how long the
// whole listing may take.
struct FtpSettings {
  std::string url = "ftp://collaudo:collaudo@ftp.fabbrica.local/";  // as the settings store's default
  std::chrono::milliseconds timeout = kFtpDefaultTimeout;
};

// The longest control line taken from the server, without its CR LF, however it arrives; a reply
// line is a few dozen bytes, so a longer one is a server that will not end its line.
inline constexpr qsizetype kFtpMaxControlLine = 4096;
inline constexpr const char* kFtpLineTooLongText = "riga di risposta del server troppo lunga";

// The longest listing taken from the server. A factory folder lists in kilobytes: past this the
// server is sending without end, and the listing fails instead of filling the memory.
inline constexpr qsizetype kFtpMaxListing = qsizetype{4} << 20;
inline constexpr const char* kFtpListingTooLongText = "elenco del server troppo lungo";

// One item per non-empty line of a name listing; a last line without CR LF counts too.
std::vector<std::string> FtpListingItems(std::string_view listing);

// Followed by the URL without its password.
inline constexpr const char* kFtpBadUrlText = "indirizzo FTP non valido: ";
inline constexpr const char* kFtpUrlLineBreakText =
    "l'indirizzo FTP contiene un a capo nel nome utente, nella password o nel percorso";

// Why the URL cannot be listed, empty when it can: it must be an ftp:// address with a host, and
// a CR or LF in its user, password or path would end a command line and start another.
QString FtpUrlProblem(const QUrl& url);

class FtpLister : public QObject {
  Q_OBJECT
 public:
  explicit FtpLister(QObject* parent = nullptr);
  ~FtpLister() override;

  // Starts listing the URL's path; false (and no signal) when a listing runs already or the
  // URL has a problem (FtpUrlProblem). The listing fails once `timeout` has passed since the
  // start, however much the server is still sending, and once it passes kFtpMaxListing bytes.
  bool Start(const QUrl& url, std::chrono::milliseconds timeout = kFtpDefaultTimeout);
  bool Running() const { return step_ != Step::Idle; }

 signals:
  // The whole listing when `ok`, else what went wrong.
  void finished(bool ok, const QByteArray& listing, const QString& error);

 private:
  enum class Step { Idle, Greeting, User, Pass, Type, Pasv, List, Done };

  void OnControlData();
  void OnReply(int code, const QString& text);
  void OnDataRead();
  void OnDataClosed();
  bool TakeListing();
  void Send(const QByteArray& line, Step next);
  void TryFinish();
  void Fail(const QString& error);
  void Finish(bool ok, const QString& error);

  QTcpSocket* control_;
  QTcpSocket* data_ = nullptr;
  QTimer timer_;
  QUrl url_;
  Step step_ = Step::Idle;
  QByteArray pending_;      // control bytes not yet a whole line
  int multiLineCode_ = 0;   // code of an open multi-line reply
  QByteArray listing_;
  bool dataClosed_ = false;
  bool transferDone_ = false;
};

}  // namespace qvr
