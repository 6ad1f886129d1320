/*
 * Takes lists of device addresses from a Modbus read through adding, assigning, saving, reloading
 * and reporting to the question on closing. The fixture's hooks stand in for the file dialogs:
 * they return preset names and note the filters they were given. Questions take their replies from
 * ui.answers, and messages collect in ui.messages, which is cleared between steps where a check
 * needs it. Loads and saves work on files in a temporary directory, so their bytes can be
 * compared. Within a test the steps build on each other through the records, the known file name
 * and the modified mark, so their order matters.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <string>

#include "factory/mac_list.h"
#include "factory/node_text.h"
#include "link/link_fixture.h"
#include "link/modbus_frame.h"

// The MAC list: the device read, IDs, rows, the list file, the report and every message.
namespace qvr::test {
namespace {

const MacRecord kRecord7{"00-04-A3-12-34-56", 7, "ABC", "09", "Zuzod"};

// The "<missing>" text keeps a file that is not there apart from an empty one. The file is opened
// without the Text flag, so "\r\n" comes back as written.
std::string ReadFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "<missing>";
  return f.readAll().toStdString();
}

// Returns void because ASSERT_TRUE needs it; a failed open ends this function but not the test
// that called it. The file is closed when f goes out of scope, before the test reads it.
void WriteFile(const QString& path, const std::string& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

class MacListTest : public LinkFixture {
 protected:
  MacFileHooks MakeHooks() {
    MacFileHooks h;
    // The hooks read the answers through this when they are called, so a test may change
    // openAnswer or saveAnswer at any point. An empty answer stands for a cancelled dialog.
    h.openFileName = [this](const char* filter) {
      filters.push_back(filter);
      return openAnswer;
    };
    h.saveFileName = [this](const char* filter) {
      filters.push_back(filter);
      return saveAnswer;
    };
    return h;
  }
  std::string Path(const char* leaf) const { return QDir(dir.path()).filePath(leaf).toStdString(); }

  QTemporaryDir dir;
  std::string openAnswer;
  std::string saveAnswer;
  std::vector<std::string> filters;
  MacFileHooks hooks = MakeHooks();
  MacList list{ui, hooks};
  MacEntry entry{"ABC", "09", "Zuzod"};
};

TEST_F(MacListTest, ReadsTheDeviceMacAndAddsItOnce) {
  MacList macs(ui, hooks);
  MemoryTransport& t = ConnectRtu();
  // The reply holds six data bytes, two for each input register, high byte first; they become
  // 00-04-A3-12-34-56.
  t.QueueReply(RtuFrame(Hex("01 04 06 00 04 A3 12 34 56")));
  EXPECT_EQ(macs.ReadAndAdd(*link, "1", entry), MacList::AddResult::Added);
  ASSERT_EQ(t.written.size(), 1u);
  // Node 1, function 4, first register 000E hex (14), three registers, then the CRC.
  EXPECT_EQ(t.written[0], Hex("01 04 00 0E 00 03 D1 C8"));
  ASSERT_EQ(macs.Records().size(), 1u);
  EXPECT_EQ(macs.Records()[0], (MacRecord{"00-04-A3-12-34-56", 1, "ABC", "09", "Zuzod"}));
  EXPECT_TRUE(macs.Modified());
  EXPECT_TRUE(ui.messages.empty());

  // The same address again: warned, not added.
  t.QueueReply(RtuFrame(Hex("01 04 06 00 04 A3 12 34 56")));
  EXPECT_EQ(macs.ReadAndAdd(*link, "1", entry), MacList::AddResult::Duplicate);
  EXPECT_EQ(ui.messages, std::vector<std::string>{"MAC già inserito"});
  EXPECT_EQ(macs.Records().size(), 1u);

  // An unprogrammed EEPROM.
  ui.messages.clear();
  t.QueueReply(RtuFrame(Hex("01 04 06 FF FF FF FF FF FF")));
  EXPECT_EQ(macs.ReadAndAdd(*link, "1", entry), MacList::AddResult::Invalid);
  EXPECT_EQ(ui.messages, std::vector<std::string>{"MAC non valido"});
  EXPECT_EQ(ui.lastIcon, MessageIcon::Critical);

  // A refused read: the exchange's own report, then "Errore Lettura".
  ui.messages.clear();
  // 84 is function 4 with its top bit set, the Modbus mark of an exception; 02 is the exception
  // code.
  t.QueueReply(RtuFrame(Hex("01 84 02")));
  EXPECT_EQ(macs.ReadAndAdd(*link, "1", entry), MacList::AddResult::ReadFailed);
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.messages.back(), "Errore Lettura");

  // A node that is no byte sends nothing.
  ui.messages.clear();
  t.written.clear();
  EXPECT_EQ(macs.ReadAndAdd(*link, "256", entry), MacList::AddResult::BadNode);
  EXPECT_EQ(ui.messages, std::vector<std::string>{kBadNodeText});
  EXPECT_TRUE(t.written.empty());
  EXPECT_EQ(macs.Records().size(), 1u);
}

TEST_F(MacListTest, NewIdFollowsTheHighestAndDuplicatesWarnOncePerRecord) {
  EXPECT_EQ(list.Add("00-00-00-00-00-01", entry), MacList::AddResult::Added);
  EXPECT_EQ(list.Records().back().Id, 1);

  // The highest ID stands in the middle, so 58 shows that the whole list is searched and not just
  // the last row, which would give 11. 0A is held twice, and the add below warns once for each.
  list.SetRecords({{"00-00-00-00-00-0A", 3, "", "", ""},
                   {"00-00-00-00-00-0B", 57, "", "", ""},
                   {"00-00-00-00-00-0A", 10, "", "", ""}});
  EXPECT_EQ(list.Add("00-00-00-00-00-0C", entry), MacList::AddResult::Added);
  EXPECT_EQ(list.Records().back().Id, 58);
  EXPECT_EQ(list.Add("00-00-00-00-00-0A", entry), MacList::AddResult::Duplicate);
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"MAC già inserito", "MAC già inserito"}));
}

TEST_F(MacListTest, FullTableRefusesTheNewRecord) {
  list.SetRecords(std::vector<MacRecord>(kMacListCapacity, MacRecord{"00-00-00-00-00-00", 1, "", "", ""}));
  EXPECT_EQ(list.Add("00-00-00-00-00-01", entry), MacList::AddResult::Full);
  EXPECT_EQ(ui.messages, std::vector<std::string>{kMacFullText});
  EXPECT_EQ(list.Records().size(), kMacListCapacity);
  // A refused add is no change to save, and neither is filling the table through SetRecords.
  EXPECT_FALSE(list.Modified());
}

TEST_F(MacListTest, IdThatLeavesNoNextIsRefused) {
  const QString path = QString::fromStdString(Path("high.csv"));
  // 2147483647 is the largest 32-bit int, so no ID could follow it. The load stops there and keeps
  // the first line, and the next add gets 5 + 1 = 6.
  WriteFile(path, "5\tA\t/\t\r\n2147483647\tB\t/\t\r\n");
  openAnswer = path.toStdString();
  ASSERT_TRUE(list.Load());
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Riga 2 non valida: caricati solo i primi 1 MAC"});
  EXPECT_EQ(list.Add("00-00-00-00-00-01", entry), MacList::AddResult::Added);
  EXPECT_EQ(list.Records().back().Id, 6);

  // The last ID that still leaves a next one is taken by no add: the file could not load it.
  ui.messages.clear();
  // 2147483645 + 1 is still taken; the next would be 2147483647, which a load refuses, so that add
  // gives NoId.
  list.SetRecords({{"00-00-00-00-00-0A", 2147483645, "", "", ""}});
  EXPECT_EQ(list.Add("00-00-00-00-00-0B", entry), MacList::AddResult::Added);
  EXPECT_EQ(list.Records().back().Id, 2147483646);
  EXPECT_EQ(list.Add("00-00-00-00-00-0C", entry), MacList::AddResult::NoId);
  EXPECT_EQ(ui.messages, std::vector<std::string>{kMacNoIdText});
  EXPECT_EQ(list.Records().size(), 2u);
}

TEST_F(MacListTest, EntryTheFileCannotGiveBackIsRefusedTheRestRoundTrips) {
  struct Case {
    MacEntry entry;
    std::string message;  // empty: accepted
  };
  const std::string codePage = kMacFieldCodePageText;
  const std::string lineBreak = kMacFieldLineBreakText;
  // "A/B" passes because in "A/B/10" the slash before the year is the fourth character. "AB" with
  // "/1" would be written "AB//1", whose fourth character is a slash too, and would come back as
  // "AB/" and "1". The line break in "Zuzod\r\n8\tFF" would start a second record with ID 8.
  const Case cases[] = {
      {{"ABC", "09", "Caffè € Zuzod"}, ""},
      {{"A/B", "10", "Zuzod"}, ""},
      {{"AB", "9", ""}, ""},
      {{"", "", ""}, ""},
      {{"ABC", "09", "Zuzod 東京"}, codePage + "Cliente"},
      {{"Ω", "09", ""}, codePage + "PFC"},
      {{"ABC", "09", "Zuzod\r\n8\tFF"}, lineBreak + "Cliente"},
      {{"A\tB", "09", ""}, lineBreak + "PFC"},
      {{"ABC", "0\n", ""}, lineBreak + "Anno"},
      {{"A/", "10", ""}, kMacPfcSlashText},
      {{"/", "", ""}, kMacPfcSlashText},
      {{"AB", "/1", ""}, kMacYearSlashText},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.pfc + "|" + c.entry.year + "|" + c.entry.customer);
    ui.messages.clear();
    // A MAC of its own for each case, so that no add ends as a duplicate.
    const std::string mac = "00-00-00-00-00-" + std::to_string(10 + n++);
    const std::size_t before = list.Records().size();
    if (c.message.empty()) {
      EXPECT_EQ(list.Add(mac, c.entry), MacList::AddResult::Added);
      EXPECT_TRUE(ui.messages.empty());
      continue;
    }
    EXPECT_EQ(list.Add(mac, c.entry), MacList::AddResult::BadEntry);
    EXPECT_EQ(ui.messages, std::vector<std::string>{c.message});
    // "Modifica MAC -->" refuses it the same way, before its question.
    ASSERT_GT(before, 0u);
    // Record 0 has the PFC "ABC", so an accepted Assign would ask its question; the empty
    // questions show that the entry is checked first.
    EXPECT_FALSE(list.Assign(0, c.entry));
    EXPECT_EQ(ui.messages, (std::vector<std::string>{c.message, c.message}));
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_EQ(list.Records().size(), before);
  }
  ASSERT_EQ(list.Records().size(), 4u);
  saveAnswer = Path("entries.csv");
  ASSERT_TRUE(list.Save());
  MacList other(ui, hooks);
  openAnswer = saveAnswer;
  ASSERT_TRUE(other.Load());
  EXPECT_EQ(other.Records(), list.Records());

  // The device is not read for an entry that would be refused.
  MemoryTransport& t = ConnectRtu();
  ui.messages.clear();
  EXPECT_EQ(list.ReadAndAdd(*link, "1", {"A/", "10", ""}), MacList::AddResult::BadEntry);
  EXPECT_EQ(ui.messages, std::vector<std::string>{kMacPfcSlashText});
  EXPECT_TRUE(t.written.empty());
}

TEST_F(MacListTest, RowAndFileLine) {
  EXPECT_EQ(MacRow(kRecord7), "[7]\t00-04-A3-12-34-56\tPFC:ABC/09\tCl.:Zuzod");
  // MacFileText ends the line with CR and LF; MacFileLine leaves them out. An empty PFC and year
  // still write the slash, and an empty customer leaves the last tab in place.
  EXPECT_EQ(MacFileText(std::vector{kRecord7}), "7\t00-04-A3-12-34-56\tABC/09\tZuzod\r\n");
  EXPECT_EQ(MacFileLine(MacRecord{"00-04-A3-12-34-57", 8, "", "", ""}), "8\t00-04-A3-12-34-57\t/\t");
}

TEST_F(MacListTest, LinesParse) {
  struct Case {
    const char* line;
    std::optional<MacRecord> record;
  };
  // The first three tabs divide a line, and later ones belong to the customer. The ID has to be a
  // number to its end, so "7a" is refused and not read as 7. In "C\xE8/09" the escape ends at the
  // slash, which is no hex digit.
  const Case cases[] = {
      {"7\t00-04-A3-12-34-56\tABC/09\tZuzod", kRecord7},
      // Shorter codes split at their "/" instead of at fixed places.
      {"7\tM\tAB/9\tX", MacRecord{"M", 7, "AB", "9", "X"}},
      // A full code keeps its own "/": the year follows the fourth character.
      {"7\tM\tA/B/10\tX", MacRecord{"M", 7, "A/B", "10", "X"}},
      {"7\tM\t////\tX", MacRecord{"M", 7, "///", "", "X"}},
      // One byte per character of the code page: 0xE8 is "è".
      {"7\tM\tC\xE8/09\tCaff\xE8", MacRecord{"M", 7, "Cè", "09", "Caffè"}},
      {"2147483646\tM\t/\t", MacRecord{"M", 2147483646, "", "", ""}},
      // No ID would follow it.
      {"2147483647\tM\t/\t", std::nullopt},
      {"7\tM\t/\t", MacRecord{"M", 7, "", "", ""}},
      {"7\tM\t/\tRossi, Bianchi\tand more", MacRecord{"M", 7, "", "", "Rossi, Bianchi\tand more"}},
      // Fewer fields read as empty ones.
      {"12\tM", MacRecord{"M", 12, "", "", ""}},
      {"12", MacRecord{"", 12, "", "", ""}},
      {"x\tM\t/\t", std::nullopt},
      {"", std::nullopt},
      {"7a\tM\t/\t", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseMacLine(c.line), c.record) << '"' << c.line << '"';
}

TEST_F(MacListTest, SaveAndLoadRoundTripKeepsACommaInACustomer) {
  saveAnswer = Path("list.csv");
  // Tabs part the fields, so the comma is plain text in spite of the file's extension.
  list.SetRecords({kRecord7, {"00-04-A3-12-34-57", 8, "", "", "Rossi, Bianchi & C."}});
  ASSERT_TRUE(list.Save());
  EXPECT_EQ(filters, std::vector<std::string>{" (*.csv);;(*.*)"});
  EXPECT_EQ(ReadFile(QString::fromStdString(saveAnswer)),
            "7\t00-04-A3-12-34-56\tABC/09\tZuzod\r\n8\t00-04-A3-12-34-57\t/\tRossi, Bianchi & C.\r\n");

  MacList other(ui, hooks);
  openAnswer = saveAnswer;
  ASSERT_TRUE(other.Load());
  EXPECT_EQ(other.Records(), list.Records());
  EXPECT_FALSE(other.Modified());
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(MacListTest, BadLineStopsTheLoadSaysWhereAndSaveAsksBeforeDroppingTheRest) {
  const QString path = QString::fromStdString(Path("bad.csv"));
  const std::string text = "1\tA\t/\t\r\n2\tB\t/\t\r\nthree\tC\t/\t\r\n4\tD\t/\t\r\n";
  WriteFile(path, text);
  openAnswer = path.toStdString();
  ASSERT_TRUE(list.Load());
  EXPECT_EQ(list.Records().size(), 2u);
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Riga 3 non valida: caricati solo i primi 2 MAC"});

  ui.answers = {Answer::No};
  EXPECT_FALSE(list.Save());
  EXPECT_EQ(ui.questions, std::vector<std::string>{kMacOverwriteText});
  EXPECT_EQ(ReadFile(path), text);

  ui.answers = {Answer::Yes};
  EXPECT_TRUE(list.Save());
  EXPECT_EQ(ReadFile(path), "1\tA\t/\t\r\n2\tB\t/\t\r\n");
  // Once written, the file holds the list: no more questions.
  ui.questions.clear();
  EXPECT_TRUE(list.Save());
  EXPECT_TRUE(ui.questions.empty());
}

TEST_F(MacListTest, LoadAsksBeforeDiscardingUnsavedRecords) {
  const QString path = QString::fromStdString(Path("l.csv"));
  WriteFile(path, "5\tE\t/\t\r\n");
  openAnswer = path.toStdString();
  ASSERT_TRUE(list.Load());
  // The add makes the list differ from its file, which is what the next Load asks about.
  list.Add("00-00-00-00-00-01", entry);

  ui.answers = {Answer::No};
  EXPECT_FALSE(list.Load());
  EXPECT_EQ(ui.questions, std::vector<std::string>{kMacDiscardText});
  EXPECT_EQ(list.Records().size(), 2u);

  ui.answers = {Answer::Yes};
  EXPECT_TRUE(list.Load());
  EXPECT_EQ(list.Records().size(), 1u);
  // A known name is reloaded without the dialog.
  EXPECT_EQ(filters.size(), 1u);
}

TEST_F(MacListTest, UnreadableFileAndFailedSaveAreReported) {
  openAnswer = Path("missing.csv");
  EXPECT_FALSE(list.Load());
  EXPECT_EQ(ui.messages, std::vector<std::string>{kMacOpenFailedText + openAnswer});

  ui.messages.clear();
  // A new list has no file name yet, so Save takes saveAnswer. Its folder does not exist, which
  // puts the ENOENT text in the message, and the record still counts as unsaved.
  MacList macs(ui, hooks);
  macs.Add("00-00-00-00-00-01", entry);
  saveAnswer = Path("no-such-folder/list.csv");
  EXPECT_FALSE(macs.Save());
  EXPECT_EQ(ui.messages,
            std::vector<std::string>{kMacSaveFailedText + saveAnswer + ": " + std::strerror(ENOENT)});
  EXPECT_TRUE(macs.Modified());
}

TEST_F(MacListTest, ReportsFilterByOption) {
  const std::vector<MacRecord> records{kRecord7,
                                       {"00-04-A3-12-34-57", 8, "", "", ""},
                                       {"00-04-A3-12-34-58", 9, "XY", "10", "Zuzod"},
                                       {"00-04-A3-12-34-59", 10, "ABC", "09", "Other"}};
  const std::string head = "-----------------------------------------------------\r\nID\tMAC\t\t\tPFC\tCliente\r\n";
  // The title puts "20" before the year. IDs 7 and 10 share the year 09, though their customers
  // differ.
  EXPECT_EQ(MacReportText(records, MacReportOption::Year, {"", "09", ""}, "12/12/26"),
            "Report MAC per Anno 2009\r\n12/12/26\r\n" + head +
                "7\t00-04-A3-12-34-56\tABC/09\tZuzod\r\n10\t00-04-A3-12-34-59\tABC/09\tOther\r\n");
  EXPECT_EQ(MacReportText(records, MacReportOption::Customer, {"", "", "Zuzod"}, "d"),
            "Report MAC per Cliente Zuzod\r\nd\r\n" + head +
                "7\t00-04-A3-12-34-56\tABC/09\tZuzod\r\n9\t00-04-A3-12-34-58\tXY/10\tZuzod\r\n");
  // An empty PFC and year pick the record that has none, and its empty fields print as
  // underscores.
  EXPECT_EQ(MacReportText(records, MacReportOption::Pfc, {"", "", ""}, "d"),
            "Report MAC per PCF /\r\nd\r\n" + head + "8\t00-04-A3-12-34-57\t___/__\t_________________\r\n");
  // Case counts: "abc" does not find "ABC", and a report without matches still has its title and
  // heading.
  EXPECT_EQ(MacReportText(records, MacReportOption::Pfc, {"abc", "09", ""}, "d"),
            "Report MAC per PCF abc/09\r\nd\r\n" + head);
}

TEST_F(MacListTest, ReportFileIsNotTheListFile) {
  list.SetRecords({kRecord7});
  list.Add("00-00-00-00-00-01", entry);
  saveAnswer = Path("report.txt");
  // The report's name must not become the list's, or the next Save would write over the report.
  // Modified stays set too, as the list itself is still unsaved.
  ASSERT_TRUE(list.WriteReport(MacReportOption::Pfc, entry, "d"));
  EXPECT_EQ(filters.back(), " (*.txt);;(*.*)");
  EXPECT_TRUE(list.FileName().empty());
  EXPECT_TRUE(list.Modified());

  saveAnswer = Path("list.csv");
  ASSERT_TRUE(list.Save());
  EXPECT_EQ(list.FileName(), saveAnswer);
  EXPECT_EQ(ReadFile(QString::fromStdString(Path("report.txt"))).substr(0, 25), "Report MAC per PCF ABC/09");
  EXPECT_EQ(ReadFile(QString::fromStdString(saveAnswer)).substr(0, 2), "7\t");
  // A cancelled dialog writes nothing.
  saveAnswer.clear();
  EXPECT_FALSE(list.WriteReport(MacReportOption::Pfc, entry, "d"));
}

TEST_F(MacListTest, AssignAsksWhenTheRecordHasAPfc) {
  list.SetRecords({{"00-00-00-00-00-01", 1, "", "", ""}, kRecord7});
  EXPECT_FALSE(list.Assign(std::nullopt, entry));
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Selezionare un MAC"});
  EXPECT_EQ(ui.lastIcon, MessageIcon::Information);

  // Record 0 has no PFC, so nothing is asked; its MAC and ID stay, and the entry replaces the
  // other three fields.
  EXPECT_TRUE(list.Assign(0, {"QQ", "11", "New"}));
  EXPECT_EQ(list.Records()[0], (MacRecord{"00-00-00-00-00-01", 1, "QQ", "11", "New"}));
  EXPECT_TRUE(ui.questions.empty());

  // The answers are used up in order: No leaves record 1 as it was, Yes then overwrites it.
  ui.answers = {Answer::No, Answer::Yes};
  EXPECT_FALSE(list.Assign(1, {"QQ", "11", "New"}));
  EXPECT_EQ(list.Records()[1], kRecord7);
  EXPECT_TRUE(list.Assign(1, {"QQ", "11", "New"}));
  EXPECT_EQ(list.Records()[1].Customer, "New");
  EXPECT_EQ(ui.questions, (std::vector<std::string>{"MAC già in uso. Continuare?", "MAC già in uso. Continuare?"}));
}

TEST_F(MacListTest, CloseQuestionOnlyWhenModified) {
  EXPECT_TRUE(list.MayClose());
  EXPECT_TRUE(ui.questions.empty());
  list.Add("00-00-00-00-00-01", entry);
  // Cancel keeps the window open; No lets it close without a save, so the list stays modified and
  // the next call asks again.
  ui.answers = {Answer::Cancel, Answer::No};
  EXPECT_FALSE(list.MayClose());
  EXPECT_TRUE(list.MayClose());
  EXPECT_EQ(ui.questions, (std::vector<std::string>{kMacCloseText, kMacCloseText}));
  // Yes saves, asking for a name; a cancelled name keeps the window open.
  ui.answers = {Answer::Yes};
  EXPECT_FALSE(list.MayClose());
  saveAnswer = Path("c.csv");
  ui.answers = {Answer::Yes};
  EXPECT_TRUE(list.MayClose());
  EXPECT_FALSE(list.Modified());
}

}  // namespace
}  // namespace qvr::test
