/*
 * Keeps a numbered list of MAC addresses, each with its Pfc, Year and Customer, and carries it
 * between a Modbus device, a tab-separated CP1252 file and a text report. Records hold UTF-8 in
 * memory and are converted when a file is parsed or written. ReadAndAdd fetches an address and
 * hands it to Add; Load replaces the records and Save writes them all. These methods share three
 * flags: modified_ for unsaved changes, changesLetGo_ for changes given up at closing, and
 * fileHasMore_ for a file that was loaded only in part.
 */
#include "factory/mac_list.h"

#include <QFile>
#include <algorithm>
#include <charconv>

#include "factory/node_text.h"
#include "link/device_access.h"
#include "util/atomic_files.h"
#include "util/codepage.h"

namespace qvr {
namespace {

constexpr std::uint8_t kReadInputRegisters = 4;
// ReadAndAdd sends this as the low address byte with a high byte of 0, so a start above 255 would
// need both bytes filled.
constexpr std::uint16_t kMacFirstRegister = 14;
constexpr const char* kInvalidMac = "FF-FF-FF-FF-FF-FF";

// Cuts the text up to the next tab off `rest` and returns it. Without a tab the whole remainder is
// the field and `rest` becomes empty, so further calls yield empty fields instead of failing.
std::string_view NextField(std::string_view& rest, bool& more) {
  const auto tab = rest.find('\t');
  more = tab != std::string_view::npos;
  const std::string_view field = rest.substr(0, tab);
  rest = more ? rest.substr(tab + 1) : std::string_view{};
  return field;
}

std::string ReportLine(const MacRecord& r) {
  std::string line = std::to_string(r.Id) + "\t" + r.Mac + "\t";
  // An empty Pfc marks a record not yet assigned, so the year is left out too and blanks to fill
  // in by hand are printed.
  line += r.Pfc.empty() ? std::string("___/__") : r.Pfc + "/" + r.Year;
  line += "\t";
  line += r.Customer.empty() ? std::string(17, '_') : r.Customer;
  return line;
}

bool Selected(const MacRecord& r, MacReportOption option, const MacEntry& entry) {
  switch (option) {
    case MacReportOption::Pfc: return r.Pfc == entry.pfc && r.Year == entry.year;
    case MacReportOption::Customer: return r.Customer == entry.customer;
    case MacReportOption::Year: return r.Year == entry.year;
  }
  return false;
}

std::string FilterDescription(MacReportOption option, const MacEntry& entry) {
  switch (option) {
    case MacReportOption::Pfc: return "PCF " + entry.pfc + "/" + entry.year;
    // The year is expected without its century: "24" reads "Anno 2024".
    case MacReportOption::Customer: return "Cliente " + entry.customer;
    case MacReportOption::Year: return "Anno 20" + entry.year;
  }
  return {};
}

// Through the one writer: a write that fails, a full disk among others, keeps the old file.
// The window speaks Italian whatever the language, and so does the cause it adds to the
// system's.
bool WriteWhole(const std::string& path, const std::string& utf8Text, std::string& reason) {
  WriteFailure failure;
  if (WriteFileAtomically(path, Utf8ToCp1252(utf8Text), failure)) return true;
  reason = failure.folderInTheWay ? "una cartella con lo stesso nome ne occupa il posto" : failure.reason;
  return false;
}

}  // namespace

std::string MacRow(const MacRecord& r) {
  return "[" + std::to_string(r.Id) + "]\t" + r.Mac + "\tPFC:" + r.Pfc + "/" + r.Year + "\tCl.:" + r.Customer;
}

// ParseMacLine reads this layout back, so the two must change together. The line end is added by
// MacFileText.
std::string MacFileLine(const MacRecord& r) {
  return std::to_string(r.Id) + "\t" + r.Mac + "\t" + r.Pfc + "/" + r.Year + "\t" + r.Customer;
}

std::optional<MacRecord> ParseMacLine(std::string_view line) {
  bool more = false;
  std::string_view rest = line;
  const std::string_view id = NextField(rest, more);
  MacRecord r;
  const auto [ptr, ec] = std::from_chars(id.data(), id.data() + id.size(), r.Id);
  // The id must fill its field to the last character: "12" passes, while "12x", an empty field or
  // a number too large for the type rejects the line. The fields after it are optional and stay
  // empty when absent.
  if (id.empty() || ec != std::errc{} || ptr != id.data() + id.size() || r.Id > kMacHighestId) return std::nullopt;
  r.Mac = Cp1252ToUtf8(NextField(rest, more));
  const std::string_view third = NextField(rest, more);
  // Fixed places when the fourth byte is the "/", which keeps a "/" inside a full code; codes
  // written shorter end at their "/".
  const auto slash = third.size() > 3 && third[3] == '/' ? 3 : third.find('/');
  // "A/C/24" has its fourth byte "/" and gives "A/C" and "24"; "12/24" splits at its first "/"
  // into "12" and "24". With no "/" at all, everything is Pfc and the year stays empty.
  r.Pfc = Cp1252ToUtf8(third.substr(0, slash));
  if (slash != std::string_view::npos) r.Year = Cp1252ToUtf8(third.substr(slash + 1));
  // The customer is all that remains, further tabs included.
  r.Customer = Cp1252ToUtf8(rest);
  return r;
}

// Stops at the first line that does not parse and keeps the records before it. A blank line counts
// as bad, but the end of line after the last record does not start another one.
MacFileRead ParseMacFile(std::string_view bytes) {
  MacFileRead read;
  int number = 0;
  while (!bytes.empty()) {
    const auto end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes = end == std::string_view::npos ? std::string_view{} : bytes.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number;
    auto record = ParseMacLine(line);
    // A valid line beyond the capacity is also reported as bad, so the caller learns that the file
    // holds more than was taken.
    if (!record || read.records.size() >= kMacListCapacity) {
      read.badLine = number;
      break;
    }
    read.records.push_back(std::move(*record));
  }
  return read;
}

std::string MacFileText(std::span<const MacRecord> records) {
  std::string text;
  for (const MacRecord& r : records) text += MacFileLine(r) + "\r\n";
  return text;
}

std::string MacEntryProblem(const MacEntry& entry) {
  const std::pair<const char*, const std::string*> fields[] = {
      {"PFC", &entry.pfc}, {"Anno", &entry.year}, {"Cliente", &entry.customer}};
  for (const auto& [label, text] : fields) {
    // The file holds one byte per character of its code page: anything else would come back '?'.
    if (Cp1252ToUtf8(Utf8ToCp1252(*text)) != *text) return kMacFieldCodePageText + std::string(label);
    // A tab would end the field early and a line break would end the record when the file is read
    // back.
    if (text->find_first_of("\t\r\n") != std::string::npos) return kMacFieldLineBreakText + std::string(label);
  }
  // Read back, a "/" in the year or in a code shorter than three would move the split.
  if (entry.year.find('/') != std::string::npos) return kMacYearSlashText;
  // Length is counted in CP1252 bytes because ParseMacLine looks at the fourth byte of the file:
  // "È/1" takes four bytes in UTF-8 but three there, and passes.
  if (entry.pfc.find('/') != std::string::npos && Utf8ToCp1252(entry.pfc).size() != 3) return kMacPfcSlashText;
  return {};
}

std::string MacReportText(std::span<const MacRecord> records, MacReportOption option, const MacEntry& entry,
                          const std::string& date) {
  std::string text = "Report MAC per " + FilterDescription(option, entry) + "\r\n";
  text += date + "\r\n";
  text += std::string(53, '-');
  text += "\r\n";
  text += "ID\tMAC\t\t\tPFC\tCliente\r\n";
  for (const MacRecord& r : records) {
    if (Selected(r, option, entry)) text += ReportLine(r) + "\r\n";
  }
  return text;
}

// Bytes keep their order and become two upper-case digits each, so 0x0A gives "0A". Add compares
// addresses as text, so this form must match kInvalidMac and the stored records.
std::string MacText(std::span<const std::uint8_t, 6> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) text += '-';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

std::vector<std::string> MacList::Rows() const {
  std::vector<std::string> rows;
  rows.reserve(records_.size());
  for (const MacRecord& r : records_) rows.push_back(MacRow(r));
  return rows;
}

MacList::AddResult MacList::ReadAndAdd(ModbusLink& link, std::string_view nodeText, const MacEntry& entry) {
  // The node comes from the window's settings, written with a point, not typed on the desktop.
  const auto node = ParseNodeText(nodeText, NumberSeparators{});
  if (!node) {
    ui_.ShowMessage(kBadNodeText, MessageIcon::Exclamation);
    return AddResult::BadNode;
  }
  // Checked before the exchange, so that a bad entry costs no traffic on the link.
  if (!AcceptEntry(entry)) return AddResult::BadEntry;
  // Function 4 for three registers from address 14, high bytes first.
  const std::uint8_t request[] = {*node, kReadInputRegisters, 0, kMacFirstRegister, 0, 3};
  const Exchange e = SendRequest(link, request, false);
  // Node, function and byte count take three bytes and the three registers six, so nine is the
  // least that makes the span below valid.
  if (e.result != ComOk || e.reply.size() < 9) {
    ui_.ShowMessage(kMacReadErrorText, MessageIcon::Critical);
    return AddResult::ReadFailed;
  }
  return Add(MacText(std::span<const std::uint8_t, 6>(e.reply.data() + 3, 6)), entry);
}

bool MacList::AcceptEntry(const MacEntry& entry) {
  const std::string problem = MacEntryProblem(entry);
  if (problem.empty()) return true;
  ui_.ShowMessage(problem, MessageIcon::Exclamation);
  return false;
}

MacList::AddResult MacList::Add(const std::string& mac, const MacEntry& entry) {
  if (!AcceptEntry(entry)) return AddResult::BadEntry;
  if (mac == kInvalidMac) {
    ui_.ShowMessage(kMacInvalidText, MessageIcon::Critical);
    return AddResult::Invalid;
  }
  // One pass finds both the highest id and a duplicate. The new id is the highest plus one, so
  // gaps are not filled: ids 1, 2 and 7 are followed by 8.
  std::int32_t highest = 0;
  bool known = false;
  for (const MacRecord& r : records_) {
    highest = std::max(highest, r.Id);
    if (r.Mac == mac) {
      ui_.ShowMessage(kMacDuplicateText, MessageIcon::Exclamation);
      known = true;
    }
  }
  if (known) return AddResult::Duplicate;
  if (records_.size() >= kMacListCapacity) {
    ui_.ShowMessage(kMacFullText, MessageIcon::Exclamation);
    return AddResult::Full;
  }
  // ParseMacLine refuses ids above this limit, so a record numbered past it could not be loaded
  // again.
  if (highest >= kMacHighestId) {
    ui_.ShowMessage(kMacNoIdText, MessageIcon::Exclamation);
    return AddResult::NoId;
  }
  records_.push_back(MacRecord{mac, highest + 1, entry.pfc, entry.year, entry.customer});
  modified_ = true;
  changesLetGo_ = false;
  return AddResult::Added;
}

bool MacList::Assign(std::optional<std::size_t> selected, const MacEntry& entry) {
  if (!selected || *selected >= records_.size()) {
    ui_.ShowMessage(kMacSelectText, MessageIcon::Information);
    return false;
  }
  if (!AcceptEntry(entry)) return false;
  MacRecord& r = records_[*selected];
  // Only a record that already has a Pfc needs the user's consent to be overwritten.
  if (!r.Pfc.empty() && ui_.Ask(kMacInUseText, Buttons::YesNo) != Answer::Yes) return false;
  r.Pfc = entry.pfc;
  r.Year = entry.year;
  r.Customer = entry.customer;
  modified_ = true;
  changesLetGo_ = false;
  return true;
}

bool MacList::Load() {
  if (modified_ && ui_.Ask(kMacDiscardText, Buttons::YesNo) != Answer::Yes) return false;
  if (fileName_.empty()) {
    const std::string name = hooks_.openFileName ? hooks_.openFileName(kMacListFilter) : std::string{};
    if (name.empty()) return false;
    // The name is kept, so later calls of Load and Save use it without asking.
    fileName_ = name;
  }
  QFile file(QString::fromStdString(fileName_));
  if (!file.open(QIODevice::ReadOnly)) {
    ui_.ShowMessage(kMacOpenFailedText + fileName_, MessageIcon::Critical);
    return false;
  }
  const QByteArray bytes = file.readAll();
  MacFileRead read = ParseMacFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  // The old records are replaced only here, so a cancelled dialog or a file that does not open
  // leaves them as they were.
  records_ = std::move(read.records);
  changesLetGo_ = false;
  fileHasMore_ = read.badLine.has_value();
  if (read.badLine) {
    ui_.ShowMessage("Riga " + std::to_string(*read.badLine) + " non valida: caricati solo i primi " +
                        std::to_string(records_.size()) + " MAC",
                    MessageIcon::Exclamation);
  }
  return true;
}

bool MacList::Save() {
  if (fileName_.empty()) {
    const std::string name = hooks_.saveFileName ? hooks_.saveFileName(kMacListFilter) : std::string{};
    if (name.empty()) return false;
    fileName_ = name;
    fileHasMore_ = false;
  }
  // Only the records that were loaded would be written, and the rest of the file would be lost,
  // hence the question.
  if (fileHasMore_ && ui_.Ask(kMacOverwriteText, Buttons::YesNo) != Answer::Yes) return false;
  std::string reason;
  if (!WriteWhole(fileName_, MacFileText(records_), reason)) {
    ui_.ShowMessage(kMacSaveFailedText + fileName_ + ": " + reason, MessageIcon::Critical);
    return false;
  }
  // Reached only after a successful write; a failed one leaves the changes marked as unsaved.
  modified_ = false;
  fileHasMore_ = false;
  return true;
}

bool MacList::WriteReport(MacReportOption option, const MacEntry& entry, const std::string& date) {
  const std::string name = hooks_.saveFileName ? hooks_.saveFileName(kMacReportFilter) : std::string{};
  if (name.empty()) return false;
  std::string reason;
  if (!WriteWhole(name, MacReportText(records_, option, entry, date), reason)) {
    ui_.ShowMessage(kMacReportFailedText + name + ": " + reason, MessageIcon::Critical);
    return false;
  }
  return true;
}

bool MacList::MayClose() {
  changesLetGo_ = false;
  if (!modified_) return true;
  switch (ui_.Ask(kMacCloseText, Buttons::YesNoCancel)) {
    // Closing depends on the save: if it fails or is cancelled, the window stays open with its
    // changes.
    case Answer::Yes: return Save();
    case Answer::No:
      // modified_ stays set; this flag alone records that the user gave the changes up, and the
      // next Add, Assign, Load or MayClose clears it or asks anew.
      changesLetGo_ = true;
      return true;
    default: return false;
  }
}

}  // namespace qvr
