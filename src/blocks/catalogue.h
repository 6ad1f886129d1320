#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/app_state.h"

// The function-block catalogue: the 69 blocks, the codes a rung of each carries, where the
// palette offers it, its argument rows and what its Program view row shows. The dialog, the
// encoder, the project loader and the printout all read this one table.
namespace qvr {

inline constexpr int kCatalogueSize = 71;  // codes 0..70; 69 and 70 stay empty
inline constexpr int kBlockCodes = 69;     // codes 0..68 are defined
inline constexpr int kArgumentRows = 8;

enum FunctionTab : std::int16_t {
  TabNone = 0,
  TabComm = 1,
  TabMove = 2,
  TabBitwise = 3,
  TabShift = 4,
  TabMath = 5,
  TabComp = 6,
  TabFlow = 7,
  TabTimers = 8,
  TabDisplay = 9,
  TabLogger = 10,  // named by Log Write only; no such tab is created
};
inline constexpr int kPaletteTabs = 9;  // tabs 1..9

// Values of Rung.Funzione.
enum FunctionClass : std::int16_t {
  ClassNone = 0,
  ClassWriteMultiple = 1,
  ClassReadInput = 2,
  ClassLocal = 3,
  ClassReadHolding = 4,
  ClassReadCoils = 6,
  ClassWriteCoils = 7,
  ClassWriteCoil = 8,
  ClassWriteSingle = 9,
  ClassReadPointer = 14,
  ClassWritePointer = 15,
};

// Values of Rung.TipoFunz for ClassLocal.
enum BlockOpcode : std::int16_t {
  OpArith = 1,
  OpScale = 2,
  OpDisplay = 3,
  OpBlockMove = 6,
  OpCompare = 128,
  OpIfBitGoto = 129,
  OpGoto = 130,
  OpCall = 131,
  OpReturn = 132,
  OpBitwise = 133,
  OpTimer = 134,
  OpTrip = 137,
  OpLogWrite = 138,
  OpIfBitCall = 139,
  OpClearWatchdog = 140,
  OpRelation = 141,
  OpPid = 142,
  // Scheduler task blocks: they reach the image only as task records.
  OpEmail = 143,
  OpLogFormat = 144,
  OpSchedule = 145,
  OpLogXml = 146,
  OpWhile = 147,
};

enum ArithSubOp : std::uint8_t {
  ArithAdd = 0,
  ArithSub = 1,
  ArithMult = 2,
  ArithDiv = 3,
  ArithMove = 4,
  ArithAverage = 5,
  ArithPower = 6,
  ArithSqrt = 7,
  ArithLinearize = 8,
  ArithAbs = 9,
  ArithExp = 10,
  ArithMin = 11,
  ArithMax = 12,
};

enum RelationSubOp : std::uint8_t {
  RelEqual = 0,
  RelNotEqual = 1,
  RelGreater = 2,
  RelLess = 3,
  RelGreaterEqual = 4,
  RelLessEqual = 5,
  RelLimitInside = 6,
  RelLimitOutside = 7,
};

enum BitSubOp : std::uint8_t {
  BitAndWord = 0,
  BitOrWord = 1,
  BitXorWord = 2,
  BitNot = 3,
  BitShiftRight = 4,
  BitShiftLeft = 5,
  BitRotateRight = 6,
  BitRotateLeft = 7,
  BitAndBit = 8,
  BitOrBit = 9,
  BitXorBit = 10,
  BitPos = 11,
  BitNeg = 12,
  BitSet = 13,
  BitReset = 14,
  BitToggleUp = 15,
  BitToggleDown = 16,
};

enum DisplaySubOp : std::uint8_t {
  DisplayCallPage = 253,
  DisplayRefresh = 254,
};

// The encoder part that writes a block's parameter slots.
enum class BlockFamily : std::uint8_t {
  None,          // no block-specific part: straight to the common end
  Modbus,        // plain Modbus reads and writes, and the pointer forms
  IoDevice,      // Read Device and Write Device
  Arithmetic,    // arithmetic, Scale and PID
  Compare,       // Compare, Trip and the relation blocks
  Bitwise,       // word and bit logic, shifts, edges
  Flow,          // jumps, calls, loops, watchdog
  TimerDisplay,  // Timer, Block Move, Log Write and the display blocks
};

// What a rung of a block carries, and its picture.
struct BlockCatalogueEntry {
  std::int16_t Tab = 0;
  std::int16_t Funzione = 0;
  std::int16_t TipoFunz = 0;
  std::int16_t Sottofunzione = 0;
  std::int16_t Icon = 0;

  bool operator==(const BlockCatalogueEntry&) const = default;
};

// When the palette offers a block.
enum class Offer : std::uint8_t {
  Never,
  Always,
  UnlessBrandC,     // the I/O-module device blocks
  DeviceCode92A2,   // the coil blocks: only for the device type with that code
  FactoryEdition,   // the pointer blocks
};

// A caption: UI text `first` (offset, -1 for none), then `middle`, then UI text `second`.
struct Caption {
  std::int16_t first = -1;
  const char* middle = "";
  std::int16_t second = -1;
};

enum class RowDefault : std::uint8_t { Constant, FirstUserRegister };
enum class ValueList : std::uint8_t { None, RungLabels, IoModules, IoResources };

// Where a block takes a row's type back from the current rung when it is set up again.
enum class TypeRestore : std::uint8_t {
  None,
  NibbleIfValid,      // a 4-bit code, only from a valid rung
  NibbleAlways,       // a 4-bit code, whether the rung is valid or not
  DirectSwapIfValid,  // "Swap" when the byte is 1, else "Direct"; only from a valid rung
};

// One argument row as a block sets it up.
struct RowTemplate {
  std::int8_t row = 0;
  Caption caption;
  RowDefault from = RowDefault::Constant;
  double value = 0.0;
  std::uint8_t type = 0;       // default ValueType
  bool isRegister = false;
  std::uint16_t allowed = 0;   // bit m: ValueFormat m offered (m 0..12)
  std::uint8_t pointers = 0;   // bit m: the pointer entry of format m (m 0..7)
  bool pointersNeedDevice = false;  // pointer entries only where the device takes them
  bool needsBlockOperands = false;  // row shown only where the device takes block operands
  ValueList list = ValueList::None;
  bool hideTypeBox = false;
  TypeRestore restore = TypeRestore::None;
  std::uint8_t restoreSlot = 0;
  std::uint8_t restoreByte = 0;
  bool restoreHigh = false;  // high nibble, else low nibble
};

// How a block's rows are set up beyond the row table.
enum class SetUpStyle : std::uint8_t {
  Rows,      // the row table, row by row
  Bare,      // fixed captions and "0" texts on the controls, descriptors left empty
  IoDevice,  // the row table with the module and resource lists
};

// What the encoder writes into the block's Program view row besides the common texts:
// argument captions (with " (type)" for `typed` rows) and the one-line summary.
struct RowText {
  bool written = false;
  std::uint8_t typed = 0;  // bit n: caption n with its type
  std::uint8_t plain = 0;  // bit n: caption n alone
  std::array<std::int8_t, kArgumentRows> summary{-1, -1, -1, -1, -1, -1, -1, -1};
};

// Everything the catalogue knows about one block.
struct BlockInfo {
  BlockCatalogueEntry entry;
  std::uint32_t colour = 0;  // button colour, #RRGGBB
  std::int8_t paletteRow = -1;
  std::int8_t paletteColumn = -1;
  Offer offer = Offer::Never;
  SetUpStyle style = SetUpStyle::Rows;
  std::span<const RowTemplate> rows;  // in the order they are set up and shown
  std::span<const char* const> bareCaptions;  // SetUpStyle::Bare: captions of rows 0..7
  bool delayBox = false;  // the delay box is shown with "10"
  RowText rowText;
  BlockFamily family = BlockFamily::None;
  // Rung.EncodedLength the encoding stores; nothing where it leaves the length as it was.
  std::optional<std::int16_t> encodedLength;
};

// The block of `code` (0..70); codes outside give the empty entry.
const BlockInfo& CatalogueInfo(int code);
// The five codes of `code`'s entry (all zero for 69, 70 and codes outside).
BlockCatalogueEntry FbCatalogue(int code);

// Name of a block: FbNames of the current texts (empty outside 0..70).
const std::string& BlockName(const AppState& state, int code);

// Key and caption of tab 1..9; empty for others.
const char* TabCaption(int tab);

// The catalogue code of a stored rung's class, opcode and sub-operation; 0 when no block
// matches. Not a full inverse of the catalogue: blocks sharing their codes with another come
// back as one of them, and a few old codes come back as the block that replaced them.
std::uint8_t FunzToOpt(std::int16_t Funzione, std::int16_t TipoFunz, std::uint8_t Sottofunzione);

// Rung.EncodedLength of the block with exactly these codes, or nothing when its encoding
// leaves the length as it was (or no block carries them).
std::optional<std::int16_t> EncodedLengthFor(std::int16_t Funzione, std::int16_t TipoFunz,
                                             std::uint8_t Sottofunzione);

struct PalettePlacement {
  int code = 0;
  int row = 0;
  int column = 0;
};

// True when the palette offers `code` for this build and device type.
bool PaletteOffers(int code, const AppState& state);
// The buttons of tab `tab` (1..9), row by row and each row from column 0.
std::vector<PalettePlacement> PaletteLayout(int tab, const AppState& state);

// Text of a caption in the current language.
std::string CaptionText(const Caption& caption, const AppState& state);

}  // namespace qvr
