#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/modbus_link.h"
#include "model/ui.h"

// The factory's list of MAC addresses handed out to devices: records, the list file, the
// report, and what the window's buttons do with them.
namespace qvr {

inline constexpr const char* kMacReadErrorText = "Errore Lettura";
inline constexpr const char* kMacInvalidText = "MAC non valido";
inline constexpr const char* kMacDuplicateText = "MAC già inserito";
inline constexpr const char* kMacSelectText = "Selezionare un MAC";
inline constexpr const char* kMacInUseText = "MAC già in uso. Continuare?";
inline constexpr const char* kMacCloseText = "L'elenco è stato modificato. Salvare il file?";
inline constexpr const char* kMacFullText = "Elenco MAC pieno: il MAC non è stato aggiunto";
inline constexpr const char* kMacNoIdText = "Nessun ID libero dopo il più alto dell'elenco: il MAC non è stato aggiunto";
// Followed by the field's label.
inline constexpr const char* kMacFieldCodePageText = "Caratteri che il file dell'elenco non può contenere nel campo ";
inline constexpr const char* kMacFieldLineBreakText = "Tabulazioni e a capo non ammessi nel campo ";
inline constexpr const char* kMacPfcSlashText = "Il campo PFC può contenere \"/\" solo con tre caratteri";
inline constexpr const char* kMacYearSlashText = "Il campo Anno non può contenere \"/\"";
inline constexpr const char* kMacDiscardText = "L'elenco è stato modificato. Caricare il file e perdere le modifiche?";
inline constexpr const char* kMacOverwriteText =
    "Il file contiene righe non caricate, che andrebbero perse. Sovrascrivere il file?";
// Followed by the file name.
inline constexpr const char* kMacOpenFailedText = "Impossibile leggere il file ";
// Followed by the file name, ": " and the reason.
inline constexpr const char* kMacReportFailedText = "Impossibile scrivere il report: ";
inline constexpr const char* kMacSaveFailedText = "Salvataggio non riuscito, l'elenco resta modificato: ";

inline constexpr std::size_t kMacListCapacity = 65536;
// The highest ID that leaves a next one.
inline constexpr std::int32_t kMacHighestId = std::numeric_limits<std::int32_t>::max() - 1;
inline constexpr const char* kMacListFilter = " (*.csv);;(*.*)";
inline constexpr const char* kMacReportFilter = " (*.txt);;(*.*)";

struct MacRecord {
  std::string Mac;
  std::int32_t Id = 0;
  std::string Pfc;
  std::string Year;
  std::string Customer;
  bool operator==(const MacRecord&) const = default;
};

// What the three entry boxes hold.
struct MacEntry {
  std::string pfc;
  std::string year;
  std::string customer;
};

enum class MacReportOption { Pfc, Customer, Year };

// Window settings: the node whose input registers 14 to 16 hold the MAC.
struct MacSettings {
  std::string node = "1";
};

// "[7]\t00-04-A3-12-34-56\tPFC:ABC/09\tCl.:Zuzod".
std::string MacRow(const MacRecord& record);
// The list file's line, without its CR LF.
std::string MacFileLine(const MacRecord& record);
// One line of a list file, in the file's code page; nothing when its ID is not an integer or
// leaves no next ID. The PFC code is the first three characters of the third field and the year
// what follows its fourth, a "/"; a shorter code ends at its "/".
std::optional<MacRecord> ParseMacLine(std::string_view line);

struct MacFileRead {
  std::vector<MacRecord> records;
  std::optional<int> badLine;  // 1-based: the line where reading stopped
};
// The records of a list file's bytes, up to its end or its first bad line.
MacFileRead ParseMacFile(std::string_view bytes);
// The list file's text: one CR LF line per record.
std::string MacFileText(std::span<const MacRecord> records);

// Why the list file could not give the entry boxes' texts back as they are, empty when it can.
std::string MacEntryProblem(const MacEntry& entry);

// The report's text; `date` is today in the short date format.
std::string MacReportText(std::span<const MacRecord> records, MacReportOption option, const MacEntry& entry,
                          const std::string& date);

// Six bytes as upper-case hex pairs joined by "-".
std::string MacText(std::span<const std::uint8_t, 6> bytes);

// File names come from the common dialogs: an empty answer is a cancel.
struct MacFileHooks {
  std::function<std::string(const char* filter)> openFileName;
  std::function<std::string(const char* filter)> saveFileName;
};

class MacList {
 public:
  MacList(Ui& ui, MacFileHooks hooks) : ui_(ui), hooks_(std::move(hooks)) {}

  const std::vector<MacRecord>& Records() const { return records_; }
  std::vector<std::string> Rows() const;
  const std::string& FileName() const { return fileName_; }
  bool Modified() const { return modified_; }

  enum class AddResult { Added, BadNode, BadEntry, ReadFailed, Invalid, Duplicate, Full, NoId };
  // "Carica MAC da 25AA02E48": reads the device's MAC at `nodeText` and adds it. An entry the
  // file cannot carry is refused before the read.
  AddResult ReadAndAdd(ModbusLink& link, std::string_view nodeText, const MacEntry& entry);
  // Adds `mac` with the next ID after the highest, unless the entry is refused, the MAC is
  // invalid or known, or no ID is left.
  AddResult Add(const std::string& mac, const MacEntry& entry);
  // "Modifica MAC -->": gives the selected record the entry's fields, unless the file cannot
  // carry them. False when nothing changed.
  bool Assign(std::optional<std::size_t> selected, const MacEntry& entry);
  // "Load File"; false when the list was not replaced.
  bool Load();
  // "Save File"; false when nothing was written.
  bool Save();
  // "Crea Report"; false when nothing was written.
  bool WriteReport(MacReportOption option, const MacEntry& entry, const std::string& date);
  // The close question; false when the window must stay open.
  bool MayClose();
  // Its last answer was No, and the list has not changed since: a close that follows it (the
  // program's end asks first, then closes) need not ask again.
  bool ChangesLetGo() const { return changesLetGo_; }
  // The close that No was for did not come (the program's end was cancelled).
  void ForgetCloseAnswer() { changesLetGo_ = false; }

  // For tests and the lead's store: the list as a file once held it.
  void SetRecords(std::vector<MacRecord> records) { records_ = std::move(records); }

 private:
  // Says the entry's problem, if any.
  bool AcceptEntry(const MacEntry& entry);

  Ui& ui_;
  MacFileHooks hooks_;
  std::vector<MacRecord> records_;
  std::string fileName_;
  bool modified_ = false;
  // The close question was answered No for the changes as they stand.
  bool changesLetGo_ = false;
  // The list file has lines after the one where the last load stopped.
  bool fileHasMore_ = false;
};

}  // namespace qvr
