#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/modbus_link.h"
#include "model/language_texts.h"
#include "util/number_text.h"

// The raw Modbus terminal (frm_dialoga): a request typed byte by byte, sent once ("Send") or
// repeatedly ("Loop", "Cont") through the one exchange with messages off, and "Test Random",
// which writes a random bit to a fixed register and logs it. No widgets here.
namespace qvr {

// txt_comando(0..38): ADD, FUN, ST H, ST L, N° H, N° L, CNT, then 32 data bytes.
inline constexpr int kTerminalFieldCount = 39;
inline constexpr int kTerminalCountField = 6;
inline constexpr int kTerminalFirstDataField = 7;
inline constexpr int kTerminalDataFields = 32;
using TerminalFields = std::array<std::string, kTerminalFieldCount>;

// Labels above fields 0..6 (UTF-8).
inline constexpr std::array<const char*, 7> kTerminalHeaderLabels = {"ADD", "FUN", "ST H", "ST L",
                                                                     "N° H", "N° L", "CNT"};

// "1", "4", "0", "1", "0", "1", an empty count, and "0" in every data field.
TerminalFields InitialTerminalFields();

// A field's text as a byte: a decimal number read as the desktop reads it (ReadTypedNumber),
// blanks around it allowed, rounded to the nearest whole number (a half to the even one), then
// 0..255.
std::optional<std::uint8_t> TerminalFieldByte(std::string_view text, const NumberSeparators& separators = {});
// As TerminalFieldByte, but -256..-1 are taken plus 256 (-1 gives 255).
std::optional<std::uint8_t> TerminalFieldByteWrapped(std::string_view text,
                                                     const NumberSeparators& separators = {});

// The request (node, function, data; no CRC, no header) the fields describe, or nullopt when a
// field is refused: a text that is no byte, an empty or too large count for a function that
// carries data. Functions 15, 16, 20, 23 and 32 carry "CNT" and that many data bytes.
std::optional<std::vector<std::uint8_t>> BuildTerminalRequest(const TerminalFields& fields,
                                                                const NumberSeparators& separators = {});

// Two upper-case hex digits and a space per byte: "01 04 02 00 2A ".
std::string ReplyHexText(std::span<const std::uint8_t> reply);

// Whole milliseconds with thousands grouping ("##0,###"): 5, 1,234.
std::string FormatMilliseconds(std::int64_t ms, std::string_view groupSeparator = ",");

// Test Random writes 2^bit, then 0, to this register of this node.
inline constexpr std::uint8_t kTestRandomNode = 128;
inline constexpr std::uint16_t kTestRandomRegister = 26;
inline constexpr double kTestRandomBitSeconds = 10;   // the bit stays set this long
inline constexpr double kTestRandomClearSeconds = 15;  // then cleared this long
inline constexpr const char* kEventLogFileName = "log_eventi.csv";
// UiText of the log line for an event line that could not be appended ("%1" the file, "%2" why).
inline constexpr int kEventNotLoggedText = 240;

// "date and time;bit" ended by CR LF.
std::string EventLogLine(std::string_view dateTime, int bit);
// Appends one line to log_eventi.csv in `folder`, opening and closing the file. False (and
// nothing written) when the folder is empty or the line cannot be written whole; `reason`,
// when given, then says why the file refused it (left alone for an empty folder).
bool AppendEventLog(const std::filesystem::path& folder, std::string_view line,
                    std::string* reason = nullptr);

// A repeat pass that sent nothing (link not connected or busy, a field refused, a port that
// refused the request at once) is followed by this pause: the reply time-out of the current
// protocol, at least one second. Without it a repeat with no link logs two lines per pass as
// fast as the machine runs.
inline constexpr std::chrono::seconds kIdlePassMinimum{1};
SteadyClock::duration IdlePassPause(const LinkState& link);

// What the terminal shows and reads; the window implements it, tests record it.
class TerminalView {
 public:
  virtual ~TerminalView() = default;
  virtual TerminalFields Fields() const = 0;
  // The desktop's separators the fields are typed with.
  virtual NumberSeparators Separators() const { return {}; }
  virtual bool StopOnError() const = 0;            // chk_err
  virtual void ShowReply(const std::string& text) = 0;     // txt_buff_rx
  virtual void ShowDuration(std::int64_t ms) = 0;           // Text1
};

// The terminal's handlers. Repeats run inside the call and let events run while they wait, so
// a click can reach Stop; a repeat started inside another nests, and Stop ends both.
class TerminalSession {
 public:
  using DateTimeText = std::function<std::string()>;
  using RandomBit = std::function<int()>;  // 0..7

  // `dataFolder` holds log_eventi.csv (empty: no file); `texts`, in the user's language, say
  // when a line of it is lost; `now` gives the date and time of its lines; `random` the bits of
  // Test Random (default: seeded from the clock).
  TerminalSession(ModbusLink& link, RegisterTable& registers, TerminalView& view,
                  std::filesystem::path dataFolder, const LanguageTexts& texts, DateTimeText now,
                  RandomBit random = {});
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // "Send": one exchange of the fields' request, its reply and its time shown. Nullopt when a
  // field was refused, or a sequence holds the link (nothing sent, nothing shown).
  std::optional<ComResult> Send();
  // One frame built from `fields` (those of a click that waited for the link).
  std::optional<ComResult> Send(const TerminalFields& fields);
  // "Loop": repeats Send; with Stop on Error ticked a failed exchange ends it too.
  void Loop();
  // "Cont": repeats Send until Stop, whatever the check box says.
  void Cont();
  // "Stop": raises StopFlag and ends the repeats of this window.
  void Stop();
  // "Test Random": until StopFlag, writes a random bit to register 26 of node 128, logs it,
  // waits, clears it and waits. A line the event log cannot take is said in the Log window,
  // and the cycle goes on.
  void TestRandom();

  // True while a repeat of this window runs.
  bool Running() const { return depth_ > 0; }
  // 0 while a repeat runs, -1 once Stop was pressed.
  int TerminalLoop() const { return terminalLoop_; }

 private:
  void Repeat(bool honourStopOnError);
  bool RepeatEnds(bool honourStopOnError) const;
  // Waits `seconds` while events run; ends early on Stop. False when the session went meanwhile.
  bool Pause(double seconds, const std::function<bool()>& stop);
  // Waits while a sequence holds the link, so that no write of a repeat lands among its frames;
  // `stop` ends the wait early. False when the session went meanwhile.
  bool WaitOutSequence(const std::function<bool()>& stop);

  // Counts a running repeat; leaves the count alone when the session went meanwhile.
  class Depth {
   public:
    explicit Depth(TerminalSession& session) : alive_(session.alive_), depth_(session.depth_) { ++depth_; }
    ~Depth() {
      if (*alive_) --depth_;
    }
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;

   private:
    std::shared_ptr<bool> alive_;
    int& depth_;
  };

  ModbusLink& link_;
  RegisterTable& registers_;
  TerminalView& view_;
  std::filesystem::path dataFolder_;
  const LanguageTexts& texts_;
  DateTimeText now_;
  RandomBit random_;
  int terminalLoop_ = -1;
  int depth_ = 0;
  // Turns false when the session goes; a handler returning from a wait checks it first.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qvr
