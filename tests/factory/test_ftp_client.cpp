#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QTcpServer>
#include <functional>
#include <string>
#include <vector>

#include "factory/ftp_client.h"
#include "ftp_test_server.h"
#include "support/when_ready.h"

// The FTP listing against a scripted server on 127.0.0.1: the command sequence, the whole
// listing, and the failures that must end it.
namespace qvr::test {
namespace {

struct Outcome {
  bool done = false;
  bool ok = false;
  QByteArray listing;
  QString error;
};

class Ftp : public ::testing::Test {
 protected:
  Ftp() {
    QObject::connect(&lister, &FtpLister::finished, [this](bool ok, const QByteArray& listing, const QString& error) {
      outcome = {true, ok, listing, error};
    });
  }
  QUrl Url(quint16 port) const { return QUrl(QStringLiteral("ftp://collaudo:pw%40x@127.0.0.1:%1/").arg(port)); }
  bool Finish(int ms = 5000) { return WaitFor([this] { return outcome.done; }, ms); }

  FtpLister lister;
  Outcome outcome;
};

TEST(FtpListing, OneItemPerNonEmptyLine) {
  struct Case {
    const char* listing;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {"a.hex\r\nb.hex\r\n", {"a.hex", "b.hex"}},
      {"a.hex\r\n\r\n\r\nb.hex\r\n", {"a.hex", "b.hex"}},
      {"", {}},
      {"\r\n", {}},
      {"a.hex\r\nlast", {"a.hex", "last"}},
  };
  for (const Case& c : cases) EXPECT_EQ(FtpListingItems(c.listing), c.items) << c.listing;
}

TEST_F(Ftp, LogsInListsThePathAndQuits) {
  FtpTestServer server("a.hex\r\nb.hex\r\n");
  ASSERT_TRUE(lister.Start(Url(server.Port())));
  EXPECT_TRUE(lister.Running());
  // One listing at a time.
  EXPECT_FALSE(lister.Start(Url(server.Port())));
  ASSERT_TRUE(Finish());
  EXPECT_TRUE(outcome.ok) << outcome.error.toStdString();
  EXPECT_EQ(outcome.listing, "a.hex\r\nb.hex\r\n");
  EXPECT_FALSE(lister.Running());
  ASSERT_TRUE(WaitFor([&] { return server.commands.contains("QUIT"); }));
  EXPECT_EQ(server.commands, (QStringList{"USER collaudo", "PASS pw@x", "TYPE A", "PASV", "NLST /", "QUIT"}));
}

TEST_F(Ftp, LongListingArrivesWhole) {
  QByteArray listing;
  for (int i = 0; i < 250; ++i) listing += QStringLiteral("file_%1.hex\r\n").arg(i, 4, 10, QChar('0')).toLatin1();
  ASSERT_GT(listing.size(), 3000);
  FtpTestServer server(listing);
  ASSERT_TRUE(lister.Start(Url(server.Port())));
  ASSERT_TRUE(Finish());
  ASSERT_TRUE(outcome.ok);
  const auto items = FtpListingItems(outcome.listing.toStdString());
  ASSERT_EQ(items.size(), 250u);
  EXPECT_EQ(items.back(), "file_0249.hex");
}

TEST_F(Ftp, FailuresEndTheListingWithAReason) {
  {
    FtpTestServer server("a\r\n", FtpTestServer::Mode::RefuseLogin);
    ASSERT_TRUE(lister.Start(Url(server.Port())));
    ASSERT_TRUE(Finish());
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.error.startsWith("530")) << outcome.error.toStdString();
    EXPECT_FALSE(lister.Running());
  }
  {
    outcome = {};
    FtpTestServer server("a\r\n", FtpTestServer::Mode::Silent);
    ASSERT_TRUE(lister.Start(Url(server.Port()), std::chrono::milliseconds(200)));
    ASSERT_TRUE(Finish());
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.error.isEmpty());
  }
  {
    outcome = {};
    quint16 closedPort = 0;
    {
      QTcpServer probe;
      ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
      closedPort = probe.serverPort();
    }
    ASSERT_TRUE(lister.Start(Url(closedPort)));
    ASSERT_TRUE(Finish());
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.error.isEmpty());
  }
  EXPECT_FALSE(lister.Start(QUrl("http://127.0.0.1/")));
}

TEST_F(Ftp, ControlLineWithoutAnEndFailsOnItsLength) {
  // A time-out far beyond the wait: only the length of the line can end this listing.
  FtpTestServer server("", FtpTestServer::Mode::EndlessLine);
  ASSERT_TRUE(lister.Start(Url(server.Port()), std::chrono::minutes(1)));
  ASSERT_TRUE(Finish());
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error.toStdString(), "riga di risposta del server troppo lunga");
  EXPECT_FALSE(lister.Running());
}

TEST_F(Ftp, ControlLineLengthCountsHoweverTheLineArrives) {
  // The longest line taken is 4096 bytes without its CR LF; the greeting is one such line.
  const QByteArray longest = "220 " + QByteArray(4096 - 4, 'x');
  const QByteArray tooLong = longest + "x";
  struct Case {
    const char* name;
    QList<QByteArray> parts;  // written 200 ms apart
    bool taken;
  };
  const Case cases[] = {
      {"4096 bytes in one write", {longest + "\r\n"}, true},
      {"4096 bytes, CR LF later", {longest, "\r\n"}, true},
      {"4096 bytes and CR, LF later", {longest + "\r", "\n"}, true},
      {"4097 bytes in one write", {tooLong + "\r\n"}, false},
      {"4097 bytes, CR LF later", {tooLong, "\r\n"}, false},
      {"4097 bytes and CR, LF later", {tooLong + "\r", "\n"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    outcome = {};
    FtpTestServer server("a.hex\r\n");
    server.greeting = c.parts;
    ASSERT_TRUE(lister.Start(Url(server.Port())));
    ASSERT_TRUE(Finish(20000));
    EXPECT_FALSE(lister.Running());
    if (c.taken) {
      EXPECT_TRUE(outcome.ok) << outcome.error.toStdString();
      EXPECT_EQ(outcome.listing, "a.hex\r\n");
      continue;
    }
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error.toStdString(), kFtpLineTooLongText);
    // Refused before it was answered.
    EXPECT_TRUE(server.commands.isEmpty()) << server.commands.join('|').toStdString();
  }
}

TEST_F(Ftp, ListingPastFourMebibytesFails) {
  // 4 MiB in lines of 64 bytes: the longest listing taken, and one more byte.
  QByteArray longest(qsizetype{4} << 20, 'x');
  for (qsizetype end = 64; end <= longest.size(); end += 64) {
    longest[end - 2] = '\r';
    longest[end - 1] = '\n';
  }
  struct Case {
    const char* name;
    QByteArray listing;
    bool taken;
  };
  const Case cases[] = {
      {"4194304 bytes", longest, true},
      {"4194305 bytes", longest + "y", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    outcome = {};
    FtpTestServer server(c.listing);
    ASSERT_TRUE(lister.Start(Url(server.Port()), std::chrono::minutes(1)));
    ASSERT_TRUE(Finish(60000));
    EXPECT_FALSE(lister.Running());
    if (c.taken) {
      EXPECT_TRUE(outcome.ok) << outcome.error.toStdString();
      EXPECT_EQ(outcome.listing.size(), c.listing.size());
      EXPECT_TRUE(outcome.listing == c.listing);
      continue;
    }
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error.toStdString(), kFtpListingTooLongText);
    EXPECT_TRUE(outcome.listing.isEmpty());
  }
}

// The most the system's buffers on both ends of a connection on this machine may hold.
qint64 SystemBuffers() {
  qint64 total = 0;
  for (const char* path : {"/proc/sys/net/ipv4/tcp_rmem", "/proc/sys/net/ipv4/tcp_wmem"}) {
    QFile f(QString::fromLatin1(path));
    if (!f.open(QIODevice::ReadOnly)) return qint64{64} << 20;
    total += f.readAll().simplified().split(' ').value(2).toLongLong();
  }
  return total;
}

TEST_F(Ftp, ListingWithoutEndFailsOnItsLengthNotOnTheTimeOut) {
  // What the server got out is what the client read plus what the buffers between hold: the
  // client stopped reading once past the cap, long before the server's own limit.
  const qint64 bound = kFtpMaxListing + SystemBuffers() + (qint64{1} << 20);
  FtpTestServer server("", FtpTestServer::Mode::FloodListing);
  server.floodLimit = bound + (qint64{32} << 20);
  // A time-out far beyond the wait: only the length of the listing can end it.
  ASSERT_TRUE(lister.Start(Url(server.Port()), std::chrono::minutes(10)));
  ASSERT_TRUE(Finish(120000));
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error.toStdString(), kFtpListingTooLongText);
  EXPECT_TRUE(outcome.listing.isEmpty());
  EXPECT_FALSE(lister.Running());
  EXPECT_GT(server.dataSent, kFtpMaxListing);
  EXPECT_LE(server.dataSent, bound);
}

TEST_F(Ftp, TimeOutEndsTheListingWhateverArrives) {
  struct Case {
    const char* name;
    FtpTestServer::Mode mode;
  };
  const Case cases[] = {
      {"reply lines that never end the reply", FtpTestServer::Mode::EndlessReply},
      {"a listing that never ends", FtpTestServer::Mode::EndlessListing},
  };
  constexpr std::chrono::milliseconds kTimeout{300};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    outcome = {};
    FtpTestServer server("", c.mode);
    ASSERT_TRUE(lister.Start(Url(server.Port()), kTimeout));
    ASSERT_TRUE(Finish());
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.error.isEmpty());
    EXPECT_TRUE(outcome.listing.isEmpty());
    EXPECT_FALSE(lister.Running());
  }
}

TEST_F(Ftp, PassiveReplyWithANumberAboveAByteIsRefused) {
  struct Case {
    const char* name;
    std::function<QString(quint16)> numbers;
  };
  const Case cases[] = {
      // 256 more in the high byte is 65536 more: wrapped, it would reach the real data port.
      {"256 in the high byte", [](quint16 p) { return QStringLiteral("127,0,0,1,%1,%2").arg(p / 256 + 256).arg(p % 256); }},
      {"2147483647 in the high byte", [](quint16 p) { return QStringLiteral("127,0,0,1,2147483647,%1").arg(p % 256); }},
      {"a number past 32 bits", [](quint16 p) { return QStringLiteral("127,0,0,1,%1,4294967296").arg(p / 256); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    outcome = {};
    FtpTestServer server("a.hex\r\n");
    server.passiveNumbers = c.numbers;
    ASSERT_TRUE(lister.Start(Url(server.Port())));
    ASSERT_TRUE(Finish());
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.error.startsWith("227 ")) << outcome.error.toStdString();
    EXPECT_EQ(server.dataConnections, 0);
    EXPECT_FALSE(server.commands.contains("NLST /"));
  }
}

TEST(FtpUrl, LineBreakInUserPasswordOrPathIsRefused) {
  struct Case {
    const char* url;
    const char* problem;  // empty: none
  };
  const Case cases[] = {
      {"ftp://collaudo:pw%40x@127.0.0.1:2121/", ""},
      {"ftp://collaudo:pw%0D%0ADELE@127.0.0.1/", kFtpUrlLineBreakText},
      {"ftp://collaudo:pw%0ADELE@127.0.0.1/", kFtpUrlLineBreakText},
      {"ftp://coll%0Daudo:pw@127.0.0.1/", kFtpUrlLineBreakText},
      {"ftp://collaudo:pw@127.0.0.1/dir%0D%0ADELE%20x", kFtpUrlLineBreakText},
      {"http://collaudo:pw@127.0.0.1/", "indirizzo FTP non valido: http://collaudo@127.0.0.1/"},
  };
  for (const Case& c : cases) EXPECT_EQ(FtpUrlProblem(QUrl(c.url)).toStdString(), c.problem) << c.url;
}

TEST_F(Ftp, LineBreakInThePasswordSendsNothing) {
  FtpTestServer server("a.hex\r\n");
  // Not through arg(): "%0D" would count as a place marker.
  const QUrl url(QStringLiteral("ftp://collaudo:pw%0D%0ADELE@127.0.0.1:") + QString::number(server.Port()) + "/");
  ASSERT_TRUE(url.isValid());
  EXPECT_FALSE(lister.Start(url));
  EXPECT_FALSE(lister.Running());
}

}  // namespace
}  // namespace qvr::test
