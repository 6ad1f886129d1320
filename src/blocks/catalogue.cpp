/*
 * Holds the description of the function blocks as compile-time tables and answers lookups on it.
 * Small helpers derive row templates from one another, MakeCatalogue joins them with kLines into
 * kCatalogue, indexed by block code, and most functions at the end read from there. Going from a
 * stored rung's codes back to a block searches kAliases and then kLines, in table order. The
 * tables are constant; names, UI texts and edition switches come in through the AppState argument.
 * A new block needs a line in kLines and, if it has argument rows, a set call in MakeCatalogue.
 */
#include "blocks/catalogue.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

namespace qvr {
namespace {

// Button colours, #RRGGBB.
constexpr std::uint32_t kCommColour = 0x00FF01;
constexpr std::uint32_t kYellow = 0xFFFF00;
constexpr std::uint32_t kCyan = 0x00FFFF;
constexpr std::uint32_t kLightOrange = 0xFFC080;
constexpr std::uint32_t kPaleCyan = 0x80FFFF;
constexpr std::uint32_t kMagenta = 0xFF00FF;
constexpr std::uint32_t kRed = 0xFF0000;

// UI text offsets of the captions.
constexpr std::int16_t kTextAddress = 64;
constexpr std::int16_t kTextRegister = 65;
constexpr std::int16_t kTextNumber = 66;
constexpr std::int16_t kTextDest = 67;
constexpr std::int16_t kTextDelay = 68;
constexpr std::int16_t kTextSource = 69;
constexpr std::int16_t kTextDevice = 70;
constexpr std::int16_t kTextResource = 71;
constexpr std::int16_t kTextFrom = 72;
constexpr std::int16_t kTextTo = 73;
constexpr std::int16_t kTextMask = 74;
constexpr std::int16_t kTextFunction = 75;
constexpr std::int16_t kTextBlock = 76;
constexpr std::int16_t kTextGotoIfTrue = 77;
constexpr std::int16_t kTextGotoIfFalse = 78;
constexpr std::int16_t kTextLatch = 152;

// Packs format codes into a 16-bit set, bit f for code f, so codes must lie in 0..15: Bits({2, 4})
// gives 0x14. The OR is worked out in unsigned int, hence the cast back.
constexpr std::uint16_t Bits(std::initializer_list<int> formats) {
  std::uint16_t mask = 0;
  for (int f : formats) mask = static_cast<std::uint16_t>(mask | (1u << f));
  return mask;
}
// The same kind of set for an unbroken range, both ends included: Span(0, 4) gives 0x1F and
// Span(0, 5) gives 0x3F. A last below first gives the empty set.
constexpr std::uint16_t Span(int first, int last) {
  std::uint16_t mask = 0;
  for (int f = first; f <= last; ++f) mask = static_cast<std::uint16_t>(mask | (1u << f));
  return mask;
}
// Up to three pieces that CaptionText joins in this order. The UI texts stay numbers here because
// their strings are only available from AppState at run time; -1 stands for no text.
constexpr Caption Text(std::int16_t first, const char* middle = "", std::int16_t second = -1) {
  return Caption{first, middle, second};
}
// Wording that does not pass through the UI texts: both numbers are -1, so CaptionText returns the
// middle alone.
constexpr Caption Literal(const char* text) { return Caption{-1, text, -1}; }

// Notes on a copy of def where a stored rung keeps this row's type: slot, byte, and low or high
// half of that byte. A template derived from one that already restores has to be given its own
// place, or both rows would read the same half byte.
constexpr RowTemplate Restoring(RowTemplate def, TypeRestore kind, int slot, int byte, bool high) {
  def.restore = kind;
  def.restoreSlot = static_cast<std::uint8_t>(slot);
  def.restoreByte = static_cast<std::uint8_t>(byte);
  def.restoreHigh = high;
  return def;
}
// Puts a copy into another row. A template's position in its array is only the order of set-up;
// this field says which of the eight rows it fills.
constexpr RowTemplate At(RowTemplate def, int row) {
  def.row = static_cast<std::int8_t>(row);
  return def;
}
// Replaces the whole caption on a copy, middle and second text included, and leaves the template
// it came from unchanged.
constexpr RowTemplate Titled(RowTemplate def, Caption caption) {
  def.caption = caption;
  return def;
}

// ---- Modbus communication ---------------------------------------------------------------

constexpr RowTemplate kModAddress{.row = 0, .caption = Text(kTextAddress), .value = 1,
                                 .type = FmtUInt, .allowed = Bits({FmtUInt})};
constexpr RowTemplate kModRegister{.row = 1, .caption = Text(kTextRegister), .value = 1,
                                  .type = FmtUInt, .allowed = Bits({FmtUInt})};
constexpr RowTemplate kModNumber{.row = 2, .caption = Text(kTextNumber), .value = 1,
                                .type = FmtUInt, .allowed = Bits({FmtUInt})};
// The starting value follows the FirstUserRegister rule, so no number is given. The row is 4, not
// 3, although the number row before it is 2.
constexpr RowTemplate kModDest{.row = 4, .caption = Text(kTextDest),
                              .from = RowDefault::FirstUserRegister, .type = FmtUInt,
                              .isRegister = true, .allowed = Bits({FmtUInt})};
// Same row, default and format as kModDest under another caption, for the blocks that write. A
// change to kModDest reaches this one as well.
constexpr RowTemplate kModSource = Titled(kModDest, Text(kTextSource));
// The pointer block's register holding the block: the pointer entry of "uInt" only.
constexpr RowTemplate kModBlock{.row = 0, .caption = Text(kTextBlock), .value = 1, .type = 8,
                               .pointers = 1};

constexpr RowTemplate kModRead[] = {kModAddress, kModRegister, kModNumber, kModDest};
constexpr RowTemplate kModWrite[] = {kModAddress, kModRegister, kModNumber, kModSource};
constexpr RowTemplate kModWriteSingle[] = {kModAddress, kModRegister, kModSource};
// The block row stands in for address, register and number, so rows 1 and 2 have no template here.
constexpr RowTemplate kModReadPointer[] = {kModBlock, kModDest};

// ---- I/O-module device blocks -----------------------------------------------------------

constexpr RowTemplate kIoPlain{.row = 0, .value = 1, .type = FmtUInt, .allowed = Bits({FmtUInt})};
// The lambda runs at compile time and sets the one field that has no helper of its own. Value 1
// and the uInt format carry over from kIoPlain.
constexpr RowTemplate kIoResource = [] {
  RowTemplate s = At(Titled(kIoPlain, Text(kTextResource)), 4);
  s.list = ValueList::IoResources;
  return s;
}();
// Stays in row 0 because TxtVarClick treats row 0 of a device block as the module and rebuilds the
// resource list from it. In another row a click would no longer do that.
constexpr RowTemplate kIoDevice = [] {
  RowTemplate s = Titled(kIoPlain, Text(kTextDevice));
  s.list = ValueList::IoModules;
  return s;
}();
constexpr RowTemplate kIoAddress = At(Titled(kIoPlain, Text(kTextAddress)), 1);
// Starts at 0 where kIoPlain starts at 1. kIoTo does the same, so a new block begins with both
// ends at 0.
constexpr RowTemplate kIoFrom = [] {
  RowTemplate s = At(Titled(kIoPlain, Text(kTextFrom)), 5);
  s.value = 0;
  return s;
}();
constexpr RowTemplate kIoTo = [] {
  RowTemplate s = At(Titled(kIoPlain, Text(kTextTo)), 6);
  s.value = 0;
  return s;
}();
// Starts on FmtInt and also takes FmtUInt, unlike the Modbus register rows, which take FmtUInt
// alone. It sits in row 7, as resource, from and to occupy rows 4 to 6.
constexpr RowTemplate kIoDest{.row = 7, .caption = Text(kTextDest),
                             .from = RowDefault::FirstUserRegister, .type = FmtInt,
                             .isRegister = true, .allowed = Bits({FmtUInt, FmtInt})};
constexpr RowTemplate kIoSource = Titled(kIoDest, Text(kTextSource));

// Resource first, then the module list (whose choice fills the resources), then the rest.
constexpr RowTemplate kIoRead[] = {kIoResource, kIoDevice, kIoAddress, kIoFrom, kIoTo, kIoDest};
constexpr RowTemplate kIoWrite[] = {kIoResource, kIoDevice, kIoAddress, kIoFrom, kIoTo,
                                   kIoSource};

// ---- Arithmetic, scaling and PID --------------------------------------------------------

constexpr RowTemplate kArithSourceA = Restoring(
    RowTemplate{.row = 0, .caption = Text(kTextSource, " A"), .from = RowDefault::FirstUserRegister,
               .type = FmtInt, .isRegister = true, .allowed = Span(0, 5), .pointers = 0x1F,
               .pointersNeedDevice = true},
    TypeRestore::NibbleIfValid, 1, 0, false);
// Derived from A, so caption, row and restore place all have to be replaced. The two types share
// byte 0: if it holds 0x31, the low half, 1, belongs to A and the high half, 3, to B.
constexpr RowTemplate kArithSourceB = Restoring(
    At(Titled(kArithSourceA, Text(kTextSource, " B")), 1), TypeRestore::NibbleIfValid, 1, 0,
    true);
// Takes over row 1 from the second source in the blocks that use kArithCounted. Only one format is
// offered, so there is no type to read back.
constexpr RowTemplate kArithCount{.row = 1, .caption = Text(kTextNumber), .value = 2,
                                 .type = FmtKFlt, .allowed = Bits({FmtKFlt})};
// Row 1 names a table here instead of giving a second source. No starting value is set, so the
// template's default stands.
constexpr RowTemplate kArithTable{.row = 1, .caption = Text(kTextFunction), .type = FmtTable,
                                 .allowed = Bits({FmtTable})};
// needsBlockOperands makes this row conditional, so code that walks these templates cannot assume
// that each of them ends up visible.
constexpr RowTemplate kArithBlock{.row = 3, .caption = Text(kTextBlock), .value = 1,
                                 .type = FmtKFlt, .allowed = Bits({FmtKFlt}),
                                 .needsBlockOperands = true};
// The formats stop at 4 where the sources go on to 5, so a result is not offered that last one.
// The pointers mask 0x1F adds pointer entries for formats 0 to 4. As type codes these are 8 +
// format, so 8 to 12, which ends exactly at the highest code a row can offer.
constexpr RowTemplate kArithDest = Restoring(
    RowTemplate{.row = 4, .caption = Text(kTextDest), .from = RowDefault::FirstUserRegister,
               .type = FmtInt, .isRegister = true, .allowed = Span(0, 4), .pointers = 0x1F,
               .pointersNeedDevice = true},
    TypeRestore::NibbleIfValid, 1, 1, false);
// Conditional in the same way as kArithBlock, but in row 5 and with a uInt count.
constexpr RowTemplate kArithMoveCount{.row = 5, .caption = Text(kTextNumber), .value = 1,
                                     .type = FmtUInt, .allowed = Bits({FmtUInt}),
                                     .needsBlockOperands = true};

// "Dest" is shown after the optional rows 3 and 5.
constexpr RowTemplate kArithTwoOperand[] = {kArithSourceA, kArithSourceB, kArithBlock, kArithDest};
constexpr RowTemplate kArithCounted[] = {kArithSourceA, kArithCount, kArithDest};
constexpr RowTemplate kArithLinearize[] = {kArithSourceA, kArithTable, kArithDest};
constexpr RowTemplate kArithMoveRows[] = {kArithSourceA, kArithMoveCount, kArithDest};
// With one source, the high half of byte 0, where the two-operand blocks keep the type of B, is
// not read.
constexpr RowTemplate kArithSingle[] = {kArithSourceA, kArithDest};

// Scale and PID: every row a register row; the value rows also take constants.
constexpr RowTemplate kScaleRegister{.row = 0, .caption = Text(kTextSource),
                                    .from = RowDefault::FirstUserRegister, .type = FmtInt,
                                    .isRegister = true, .allowed = Span(0, 4)};
// isRegister is set although the start is the number 1, since the row takes a register as well.
// Format 5 is what it allows beyond kScaleRegister.
constexpr RowTemplate kScaleConstant{.row = 1, .value = 1, .type = FmtKFlt, .isRegister = true,
                                    .allowed = Span(0, 5)};
// Builds one value row with its own restore place. In kScaleRows six types fill three bytes of
// slot 1, low half first: source and Dest in byte 0, Span In and Zero In in byte 1, Span Out and
// Zero Out in byte 2. Giving two rows the same byte and half would make them share a type.
constexpr RowTemplate ScaleValue(int row, const char* caption, double value, int byte, bool high) {
  RowTemplate s = At(Titled(kScaleConstant, Literal(caption)), row);
  s.value = value;
  return Restoring(s, TypeRestore::NibbleIfValid, 1, byte, high);
}
constexpr RowTemplate kScaleSource = Restoring(kScaleRegister, TypeRestore::NibbleIfValid, 1, 0, false);
// This Dest has its type in the high half of byte 0, beside the source, whereas kArithDest uses
// the low half of byte 1. The two cannot stand in for each other, even though both sit in row 4.
constexpr RowTemplate kScaleDest = Restoring(At(Titled(kScaleRegister, Text(kTextDest)), 4),
                                            TypeRestore::NibbleIfValid, 1, 0, true);
constexpr RowTemplate kScaleRows[] = {
    kScaleSource,
    ScaleValue(1, "Span In", 1, 1, false),
    ScaleValue(2, "Zero In", 0, 1, true),
    kScaleDest,
    ScaleValue(5, "Span Out", 1, 2, false),
    ScaleValue(6, "Zero Out", 0, 2, true),
};
// Follows the byte layout of kScaleRows without row 6, so the high half of byte 2 is not read. A
// new block starts with Kp 1, Kd 0 and Ki 1.
constexpr RowTemplate kPidRows[] = {
    kScaleSource,
    ScaleValue(1, "Kp", 1, 1, false),
    ScaleValue(2, "Kd", 0, 1, true),
    kScaleDest,
    ScaleValue(5, "Ki", 1, 2, false),
};

// ---- Compare, relation and trip ---------------------------------------------------------

constexpr const char* kCompareCaptions[] = {"Reg A",       "Reg B",       "Mask",
                                            "Dest",        "And if True", "Or if True",
                                            "And if False", "Or if False"};

// Base for Operand, which replaces the row, the caption, the starting value and the restore place.
// What the operands share is the rest: formats 0 to 5 and the register flag.
constexpr RowTemplate kRelOperand{.row = 0, .value = 1, .type = FmtInt, .isRegister = true,
                                 .allowed = Span(0, 5)};
// Takes FmtUInt and FmtULong only, fewer than the operands. It has no restore place of its own;
// the arrays below add one with Restoring.
constexpr RowTemplate kRelDest{.row = 3, .caption = Text(kTextDest),
                              .from = RowDefault::FirstUserRegister, .type = FmtUInt,
                              .isRegister = true, .allowed = Bits({FmtUInt, FmtULong})};
// A constant with a single format, so the arrays use it as it stands, without Restoring.
constexpr RowTemplate kRelMask{.row = 4, .caption = Text(kTextMask), .value = 1,
                              .type = FmtKLong, .allowed = Bits({FmtKLong})};
// The slot is fixed at 1 for these operands. The kind is a parameter because the limit blocks read
// their operand types back under another rule than trip and relation.
constexpr RowTemplate Operand(int row, const char* caption, double value, TypeRestore kind,
                             int byte, bool high) {
  RowTemplate s = At(Titled(kRelOperand, Literal(caption)), row);
  s.value = value;
  return Restoring(s, kind, 1, byte, high);
}
// MAX and MIN share byte 0, Dest and Input share byte 1. Input is in row 0 but has its type in the
// high half of byte 1, so the place cannot be worked out from the row number. The mask and the
// three timer rows offer one format each and need no place.
constexpr RowTemplate kTripRows[] = {
    Operand(0, "Input", 1, TypeRestore::NibbleIfValid, 1, true),
    Operand(1, "MAX", 1, TypeRestore::NibbleIfValid, 0, false),
    Operand(2, "MIN", 1, TypeRestore::NibbleIfValid, 0, true),
    Restoring(kRelDest, TypeRestore::NibbleIfValid, 1, 1, false),
    kRelMask,
    RowTemplate{.row = 5, .caption = Literal("Timer"), .value = 0, .type = FmtUInt,
               .allowed = Bits({FmtUInt})},
    RowTemplate{.row = 6, .caption = Literal("Timer ON"), .value = 1000, .type = FmtUInt,
               .allowed = Bits({FmtUInt})},
    RowTemplate{.row = 7, .caption = Literal("Timer OFF"), .value = 1000, .type = FmtUInt,
               .allowed = Bits({FmtUInt})},
};
// Input A is in the high half of byte 0 and Input B in the low half, the reverse of the arithmetic
// sources. Swapping them to match would exchange the operand types of stored rungs when they are
// opened.
constexpr RowTemplate kRelationRows[] = {
    Operand(0, "Input A", 26, TypeRestore::NibbleIfValid, 0, true),
    Operand(1, "Input B", 26, TypeRestore::NibbleIfValid, 0, false),
    Restoring(kRelDest, TypeRestore::NibbleIfValid, 1, 1, false),
    kRelMask,
};
// The limit blocks read their three operand types back even from a rung that is not valid.
constexpr RowTemplate kLimitRows[] = {
    Operand(2, "MIN", 26, TypeRestore::NibbleAlways, 0, true),
    Operand(0, "Input", 26, TypeRestore::NibbleAlways, 1, true),
    Operand(1, "MAX", 26, TypeRestore::NibbleAlways, 0, false),
    Restoring(kRelDest, TypeRestore::NibbleIfValid, 1, 1, false),
    kRelMask,
};

// ---- Bitwise and shift --------------------------------------------------------------------

constexpr RowTemplate kBitSource = Restoring(
    RowTemplate{.row = 0, .caption = Text(kTextSource), .from = RowDefault::FirstUserRegister,
               .isRegister = true, .allowed = Bits({FmtUInt, FmtULong, FmtKLong})},
    TypeRestore::NibbleAlways, 1, 0, false);
// Row 2 leaves row 1 free for the mask of A in kBitBitRows. The type goes into the other half of
// the byte that kBitSource uses.
constexpr RowTemplate kBitSourceB = Restoring(At(Titled(kBitSource, Text(kTextSource, " B")), 2),
                                             TypeRestore::NibbleAlways, 1, 0, true);
// Narrows the choice to one format. The starting register and the restore place come along from
// kBitSource, so a change there also applies here.
constexpr RowTemplate kBitEdgeSource = [] {
  RowTemplate s = kBitSource;
  s.allowed = Bits({FmtUInt});
  return s;
}();
// Uses the same row and the same half byte as kBitSourceB. That works because no array holds both.
constexpr RowTemplate kBitLatch = Restoring(At(Titled(kBitEdgeSource, Text(kTextLatch)), 2),
                                           TypeRestore::NibbleAlways, 1, 0, true);
// Shares row 2 with the second source and the latch; the shift blocks have neither. It is a plain
// number, not a register.
constexpr RowTemplate kBitNumber{.row = 2, .caption = Text(kTextNumber), .value = 1,
                                .type = FmtUInt, .allowed = Bits({FmtUInt})};
// Row 5 is the place for the mask of Dest. For the masks of the sources, copies are moved to row 1
// or 3 with At.
constexpr RowTemplate kBitMask{.row = 5, .caption = Text(kTextMask), .value = 1,
                              .type = FmtKLong, .allowed = Bits({FmtKLong})};
// Leaves out FmtKLong, which kBitSource offers, so the result can only be given one of the two
// other formats. Its type is in the low half of byte 1.
constexpr RowTemplate kBitDest = Restoring(
    RowTemplate{.row = 4, .caption = Text(kTextDest), .from = RowDefault::FirstUserRegister,
               .isRegister = true, .allowed = Bits({FmtUInt, FmtULong})},
    TypeRestore::NibbleAlways, 1, 1, false);

constexpr RowTemplate kBitWordRows[] = {Titled(kBitSource, Text(kTextSource, " A")), kBitSourceB,
                                       kBitMask, kBitDest};
constexpr RowTemplate kBitNotRows[] = {Titled(kBitSource, Text(kTextSource, "A")), kBitMask,
                                      kBitDest};
constexpr RowTemplate kBitShiftRows[] = {kBitSource, kBitNumber, kBitDest};
// Each operand has its mask in the row after it: A in 0 and 1, B in 2 and 3, Dest in 4 and 5. The
// last mask keeps row 5 and gets a caption made of two UI texts with a space between them.
constexpr RowTemplate kBitBitRows[] = {
    Titled(kBitSource, Text(kTextSource, " A")),
    At(Titled(kBitMask, Text(kTextMask, " A")), 1),
    kBitSourceB,
    At(Titled(kBitMask, Text(kTextMask, " B")), 3),
    Titled(kBitMask, Text(kTextMask, " ", kTextDest)),
    kBitDest,
};
// There is no source row: the block is described by Dest and the mask alone.
constexpr RowTemplate kBitSetRows[] = {kBitMask, kBitDest};
// Only the source has a mask here, so rows 3 and 5 have no template.
constexpr RowTemplate kBitEdgeRows[] = {
    kBitEdgeSource,
    At(Titled(kBitMask, Text(kTextMask, " ", kTextSource)), 1),
    kBitLatch,
    kBitDest,
};

// ---- Flow ----------------------------------------------------------------------------------

constexpr RowTemplate kFlowTarget{.row = 4, .value = 0, .type = FmtUInt,
                                 .allowed = Bits({FmtUInt}), .list = ValueList::RungLabels,
                                 .hideTypeBox = true};
// Not built on kBitSource: uInt is the only format, so no type is read back from the rung.
constexpr RowTemplate kFlowBitSource{.row = 0, .caption = Text(kTextSource),
                                    .from = RowDefault::FirstUserRegister, .type = FmtUInt,
                                    .isRegister = true, .allowed = Bits({FmtUInt})};
constexpr RowTemplate kFlowBitNumber{.row = 1, .caption = Literal("Bit [0\u00F715]"), .value = 1,
                                    .type = FmtUInt, .allowed = Bits({FmtUInt})};
// Used for both the source and the limit of the While block, so that the two offer the same five
// formats.
constexpr std::uint16_t kLoopTypes = Bits({FmtUInt, FmtInt, FmtULong, FmtLong, FmtKFlt});

constexpr RowTemplate kGotoRows[] = {Titled(kFlowTarget, Text(kTextBlock))};
// The target for false is the common template moved to row 5, while the one for true stays in row
// 4, where Goto and Call have theirs. Both keep the label list and the hidden type box.
constexpr RowTemplate kIfBitGotoRows[] = {
    kFlowBitSource, kFlowBitNumber, Titled(kFlowTarget, Text(kTextGotoIfTrue)),
    At(Titled(kFlowTarget, Text(kTextGotoIfFalse)), 5)};
constexpr RowTemplate kIfBitCallRows[] = {kFlowBitSource, kFlowBitNumber,
                                         Titled(kFlowTarget, Text(kTextGotoIfTrue))};
// These types are in slot 0, whereas the other restoring rows in these tables use slot 1. They
// take the low halves of bytes 0 and 1. The source type is read back from a rung that is not valid
// too.
constexpr RowTemplate kWhileRows[] = {
    Restoring(RowTemplate{.row = 0, .caption = Text(kTextSource),
                         .from = RowDefault::FirstUserRegister, .isRegister = true,
                         .allowed = kLoopTypes},
              TypeRestore::NibbleAlways, 0, 0, false),
    // The limit's type comes back from a valid rung too, so that reopening and OK keep it.
    Restoring(RowTemplate{.row = 1, .caption = Literal("While <="), .value = 0, .type = FmtKFlt,
                         .allowed = kLoopTypes},
              TypeRestore::NibbleIfValid, 0, 1, false),
    Titled(kFlowTarget, Literal("Call")),
};
// By its caption the value counts steps of 50 ms, so 20 means one second. The row resembles a flow
// target, with row 4 and a hidden type box, but has no label list because it takes a number.
constexpr RowTemplate kWatchdogRows[] = {RowTemplate{.row = 4,
                                                   .caption = Text(kTextDelay, "(*50mS)"),
                                                   .value = 0,
                                                   .type = FmtUInt,
                                                   .allowed = Bits({FmtUInt}),
                                                   .hideTypeBox = true}};

// ---- Timer and block move -----------------------------------------------------------------

constexpr RowTemplate kTimerRows[] = {
    RowTemplate{.row = 0, .caption = Literal("Timer"), .value = 0, .type = FmtUInt,
               .allowed = Bits({FmtUInt})},
    RowTemplate{.row = 1, .caption = Literal("mSec"), .value = 1000, .type = FmtUInt,
               .allowed = Bits({FmtUInt})},
    RowTemplate{.row = 2, .caption = Literal("Reg"), .from = RowDefault::FirstUserRegister,
               .type = FmtUInt, .isRegister = true, .allowed = Bits({FmtUInt})},
};
// The source type is in the low half of byte 1, not byte 0 as in the arithmetic blocks. Dest
// chooses between FmtDirect and FmtSwap, not between number formats, and therefore has a restore
// kind of its own, applied to byte 2.
constexpr RowTemplate kBlockMoveRows[] = {
    Restoring(RowTemplate{.row = 0, .caption = Text(kTextSource),
                         .from = RowDefault::FirstUserRegister, .type = FmtUInt,
                         .isRegister = true, .allowed = Bits({FmtUInt, FmtULong})},
              TypeRestore::NibbleIfValid, 1, 1, false),
    RowTemplate{.row = 1, .caption = Text(kTextNumber), .value = 1, .type = FmtUInt,
               .allowed = Bits({FmtUInt})},
    Restoring(RowTemplate{.row = 4, .caption = Text(kTextDest),
                         .from = RowDefault::FirstUserRegister, .type = FmtDirect,
                         .isRegister = true, .allowed = Bits({FmtDirect, FmtSwap})},
              TypeRestore::DirectSwapIfValid, 1, 2, false),
};

// ---- Program view row texts ---------------------------------------------------------------

constexpr std::uint8_t Rows(std::initializer_list<int> rows) {
  // One bit for each of the rows 0..7: {0, 1, 4} gives 0x13.
  std::uint8_t mask = 0;
  for (int r : rows) mask = static_cast<std::uint8_t>(mask | (1u << r));
  return mask;
}
// typed and plain become sets, so the order of their lists is lost, while summary keeps the order
// given. The written flag tells such a block from one that never gets a RowText and keeps the
// defaults.
constexpr RowText Shows(std::initializer_list<int> typed, std::initializer_list<int> plain,
                        std::initializer_list<int> summary) {
  RowText t;
  t.written = true;
  t.typed = Rows(typed);
  t.plain = Rows(plain);
  std::size_t i = 0;
  // Fills summary from the front and leaves the remaining places at their default. The results
  // below are constexpr, so a list longer than the array stops the build.
  for (int r : summary) t.summary[i++] = static_cast<std::int8_t>(r);
  return t;
}

constexpr RowText kModbusText = Shows({4}, {0, 1, 2}, {0, 1, 2, 4});
constexpr RowText kPointerText = Shows({4}, {0}, {0, 4});
constexpr RowText kIoText = Shows({7}, {0, 1, 4, 5, 6}, {0, 1, 4, 5, 6, 7});
// Shared by the arithmetic blocks other than scaling and PID. It therefore lists row 1 even for
// the blocks with a single source, and it does not list the conditional rows 3 and 5.
constexpr RowText kArithText = Shows({0, 1, 4}, {}, {0, 1, 4});
constexpr RowText kScaleText = Shows({0, 1, 2, 4, 5, 6}, {}, {0, 1, 2, 4, 5, 6});
constexpr RowText kPidText = Shows({0, 1, 2, 4, 5}, {}, {0, 1, 2, 4, 5});
// Lists all eight rows, so summary must have at least eight places.
constexpr RowText kTripText = Shows({0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7});
// The limit blocks use this one too; their rows 0 to 4 are all set up, only in another order.
constexpr RowText kRelationText = Shows({0, 1, 2, 3, 4}, {}, {0, 1, 2, 3, 4});
// One text for the whole bitwise family. It names rows 0 to 5, although a block such as bit set
// has templates for rows 4 and 5 only.
constexpr RowText kBitText = Shows({0, 2, 4}, {1, 3, 5}, {0, 1, 2, 3, 4, 5});
// Serves Goto and Call, and also the watchdog block, whose row 4 holds a delay and not a target.
constexpr RowText kTargetText = Shows({}, {4}, {4});
constexpr RowText kIfBitGotoText = Shows({0}, {1, 4, 5}, {0, 1, 4, 5});
constexpr RowText kIfBitCallText = Shows({0}, {1, 4}, {0, 1, 4});
constexpr RowText kWhileText = Shows({0, 1}, {4}, {0, 1, 4});
constexpr RowText kTimerText = Shows({}, {0, 1, 2}, {0, 1, 2});
constexpr RowText kBlockMoveText = Shows({0, 1, 4}, {}, {0, 1, 4});

// ---- The table ----------------------------------------------------------------------------

// Which of a stored rung's codes bring it back to its block.
enum class Match : std::uint8_t {
  Never,     // shares its codes with another block, or no rung carries them
  Class,     // the class alone, whatever the opcode and sub-operation
  Opcode,    // class and opcode, whatever the sub-operation
  AllCodes,  // class, opcode and sub-operation
};

// Opcodes of the Modbus classes: the plain block, or the I/O-module device block.
constexpr std::int16_t kPlain = 0;
constexpr std::int16_t kIoModule = 1;
// The block's encoding leaves Rung.EncodedLength as it was.
constexpr std::int16_t kKeeps = -1;

// One block of the table. MakeCatalogue uses code as the index, so two lines with the same code
// would overwrite each other. A row and column of -1 mean no place on the palette. match is used
// by FunzToOpt alone and is not copied into BlockInfo.
struct Line {
  int code;
  FunctionTab tab;
  std::uint32_t colour;
  FunctionClass cls;
  std::int16_t op;
  std::int16_t sub;
  std::int16_t icon;
  std::int8_t row, column;
  Offer offer;
  BlockFamily family;
  std::int16_t length;
  Match match;
};

// clang-format off
constexpr Line kLines[kBlockCodes] = {
    {0,  TabComm,    kCommColour,  ClassReadInput,     kPlain,          0,               1,  0,  1,  Offer::Always,         BlockFamily::Modbus,       0,      Match::Opcode},
    {1,  TabComm,    kCommColour,  ClassWriteMultiple, kPlain,          0,               2,  1,  1,  Offer::Always,         BlockFamily::Modbus,       0,      Match::Opcode},
    {2,  TabComm,    kCommColour,  ClassReadInput,     kIoModule,       0,               8,  3,  0,  Offer::UnlessBrandC,   BlockFamily::IoDevice,     0,      Match::Opcode},
    {3,  TabMath,    kYellow,      ClassLocal,         OpScale,         0,               5,  1,  1,  Offer::Always,         BlockFamily::Arithmetic,   34,     Match::Opcode},
    {4,  TabMath,    kYellow,      ClassLocal,         OpArith,         ArithAdd,        17, 0,  0,  Offer::Always,         BlockFamily::Arithmetic,   34,     Match::AllCodes},
    {5,  TabMath,    kYellow,      ClassLocal,         OpArith,         ArithSub,        18, 0,  1,  Offer::Always,         BlockFamily::Arithmetic,   34,     Match::AllCodes},
    {6,  TabComp,    kLightOrange, ClassLocal,         OpDisplay,       0,               7,  -1, -1, Offer::Never,          BlockFamily::TimerDisplay, kKeeps, Match::Never},
    {7,  TabMove,    kYellow,      ClassLocal,         OpArith,         ArithMove,       3,  0,  0,  Offer::Always,         BlockFamily::Arithmetic,   34,     Match::AllCodes},
    {8,  TabMath,    kYellow,      ClassLocal,         OpArith,         ArithSqrt,       6,  1,  2,  Offer::Always,         BlockFamily::Arithmetic,   34,     Match::AllCodes},
    {9,  TabComm,    kCommColour,  ClassWriteMultiple, kIoModule,       0,               9,  3,  1,  Offer::UnlessBrandC,   BlockFamily::IoDevice,     0,      Match::Opcode},
    {10, TabComp,    kLightOrange, ClassLocal,         OpCompare,       0,               10, -1, -1, Offer::Never,          BlockFamily::Compare,      34,     Match::Opcode},
    {11, TabFlow,    kPaleCyan,    ClassLocal,         OpGoto,          0,               11, 0,  0,  Offer::Always,         BlockFamily::Flow,         6,      Match::Opcode},
    {12, TabMath,    kPaleCyan,    ClassNone,          kPlain,          0,               0,  -1, -1, Offer::Never,          BlockFamily::None,         kKeeps, Match::Never},
    {13, TabFlow,    kPaleCyan,    ClassLocal,         OpIfBitGoto,     0,               12, 0,  1,  Offer::Always,         BlockFamily::Flow,         34,     Match::Opcode},
    {14, TabFlow,    kPaleCyan,    ClassLocal,         OpCall,          0,               13, 0,  2,  Offer::Always,         BlockFamily::Flow,         6,      Match::Opcode},
    {15, TabFlow,    kPaleCyan,    ClassLocal,         OpReturn,        0,               14, 1,  0,  Offer::Always,         BlockFamily::Flow,         2,      Match::Opcode},
    {16, TabTimers,  kMagenta,     ClassLocal,         OpTimer,         0,               15, 0,  0,  Offer::Always,         BlockFamily::TimerDisplay, 10,     Match::Opcode},
    {17, TabMove,    kYellow,      ClassNone,          kPlain,          0,               0,  -1, -1, Offer::Never,          BlockFamily::None,         kKeeps, Match::Never},
    {18, TabMath,    kYellow,      ClassLocal,         OpArith,         ArithMult,       21, 0,  2,  Offer::Always,         BlockFamily::Arithmetic,   34,     Match::AllCodes},
    {19, TabMath,    kYellow,      ClassLocal,         OpArith,         ArithDiv,        22, 1,  0,  Offer::Always,         BlockFamily::Arithmetic,   34,     Match::AllCodes},
    {20, TabComp,    kLightOrange, ClassLocal,         OpTrip,          0,               20, 2,  2,  Offer::Always,         BlockFamily::Compare,      34,     Match::Opcode},
    {21, TabBitwise, kCyan,        ClassLocal,         OpBitwise,       BitAndWord,      23, 1,  0,  Offer::Always,         BlockFamily::Bitwise,      34,     Match::AllCodes},
    {22, TabBitwise, kCyan,        ClassLocal,         OpBitwise,       BitOrWord,       24, 1,  1,  Offer::Always,         BlockFamily::Bitwise,      34,     Match::AllCodes},
    {23, TabBitwise, kCyan,        ClassLocal,         OpBitwise,       BitXorWord,      25, 1,  2,  Offer::Always,         BlockFamily::Bitwise,      34,     Match::AllCodes},
    {24, TabBitwise, kCyan,        ClassLocal,         OpBitwise,       BitNot,          26, 2,  0,  Offer::Always,         BlockFamily::Bitwise,      34,     Match::AllCodes},
    {25, TabShift,   kCyan,        ClassLocal,         OpBitwise,       BitShiftRight,   27, 0,  0,  Offer::Always,         BlockFamily::Bitwise,      34,     Match::AllCodes},
    {26, TabShift,   kCyan,        ClassLocal,         OpBitwise,       BitShiftLeft,    28, 0,  1,  Offer::Always,         BlockFamily::Bitwise,      34,     Match::AllCodes},
    {27, TabShift,   kCyan,        ClassLocal,         OpBitwise,       BitRotateRight,  29, 1,  0,  Offer::Always,         BlockFamily::Bitwise,      34,     Match::AllCodes},
    {28, TabShift,   kCyan,        ClassLocal,         OpBitwise,       BitRotateLeft,   30, 1,  1,  Offer::Always,         BlockFamily::Bitwise,      34,     Match::AllCodes},
    {29, TabMath,    kYellow,      ClassLocal,         OpArith,         ArithAverage,    31, 2,  0,  Offer::Always,         BlockFamily::Arithmetic,   34,     Match::AllCodes},
    {30, TabMath,    kYellow,      ClassLocal,         OpArith,         ArithLinearize,  32, 2,  1,  Offer::Always,         BlockFamily::Arithmetic,   34,     Match::AllCodes},
    {31, TabComm,    kCommColour,  ClassReadInput,     kPlain,          0,               33, -1, -1, Offer::Never,          BlockFamily::Modbus,       0,      Match::Never},
    {32, TabMath,    kYellow,      ClassLocal,         OpArith,         ArithAbs,        34, 2,  2,  Offer::Always,         BlockFamily::Arithmetic,   34,     Match::AllCodes},
    {33, TabBitwise, kCyan,        ClassLocal,         OpBitwise,       BitAndBit,       35, 0,  0,  Offer::Always,         BlockFamily::Bitwise,      34,     Match::AllCodes},
    {34, TabBitwise, kCyan,        ClassLocal,         OpBitwise,       BitOrBit,        36, 0,  1,  Offer::Always,         BlockFamily::Bitwise,      34,     Match::AllCodes},
    {35, TabBitwise, kCyan,        ClassLocal,         OpBitwise,       BitXorBit,       37, 0,  2,  Offer::Always,         BlockFamily::Bitwise,      34,     Match::AllCodes},
    {36, TabBitwise, kCyan,        ClassLocal,         OpBitwise,       BitSet,          38, 2,  1,  Offer::Always,         BlockFamily::Bitwise,      34,     Match::AllCodes},
    {37, TabBitwise, kCyan,        ClassLocal,         OpBitwise,       BitReset,        39, 2,  2,  Offer::Always,         BlockFamily::Bitwise,      34,     Match::AllCodes},
    {38, TabMath,    kYellow,      ClassLocal,         OpArith,         ArithExp,        40, 3,  0,  Offer::Always,         BlockFamily::Arithmetic,   34,     Match::AllCodes},
    {39, TabMath,    kYellow,      ClassLocal,         OpArith,         ArithPower,      41, 3,  1,  Offer::Always,         BlockFamily::Arithmetic,   34,     Match::AllCodes},
    {40, TabComm,    kCommColour,  ClassReadHolding,   kPlain,          0,               4,  0,  0,  Offer::Always,         BlockFamily::Modbus,       0,      Match::Class},
    {41, TabLogger,  kRed,         ClassLocal,         OpLogWrite,      0,               42, -1, -1, Offer::Never,          BlockFamily::TimerDisplay, 10,     Match::Opcode},
    {42, TabFlow,    kPaleCyan,    ClassLocal,         OpIfBitCall,     0,               44, 1,  1,  Offer::Always,         BlockFamily::Flow,         34,     Match::Opcode},
    {43, TabDisplay, kRed,         ClassLocal,         OpDisplay,       DisplayCallPage, 45, 0,  0,  Offer::Always,         BlockFamily::TimerDisplay, 34,     Match::AllCodes},
    {44, TabDisplay, kRed,         ClassLocal,         OpDisplay,       DisplayRefresh,  46, -1, -1, Offer::Never,          BlockFamily::TimerDisplay, 6,      Match::AllCodes},
    {45, TabFlow,    kPaleCyan,    ClassLocal,         OpClearWatchdog, 0,               47, 1,  2,  Offer::Always,         BlockFamily::Flow,         6,      Match::Opcode},
    {46, TabMove,    kYellow,      ClassLocal,         OpBlockMove,     0,               48, 0,  1,  Offer::Always,         BlockFamily::TimerDisplay, 10,     Match::Opcode},
    {47, TabComp,    kLightOrange, ClassLocal,         OpRelation,      RelEqual,        49, 0,  0,  Offer::Always,         BlockFamily::Compare,      34,     Match::AllCodes},
    {48, TabComp,    kLightOrange, ClassLocal,         OpRelation,      RelNotEqual,     50, 0,  1,  Offer::Always,         BlockFamily::Compare,      34,     Match::AllCodes},
    {49, TabComp,    kLightOrange, ClassLocal,         OpRelation,      RelGreater,      51, 0,  2,  Offer::Always,         BlockFamily::Compare,      34,     Match::AllCodes},
    {50, TabComp,    kLightOrange, ClassLocal,         OpRelation,      RelLess,         52, 1,  0,  Offer::Always,         BlockFamily::Compare,      34,     Match::AllCodes},
    {51, TabComp,    kLightOrange, ClassLocal,         OpRelation,      RelGreaterEqual, 53, 1,  1,  Offer::Always,         BlockFamily::Compare,      34,     Match::AllCodes},
    {52, TabComp,    kLightOrange, ClassLocal,         OpRelation,      RelLessEqual,    54, 1,  2,  Offer::Always,         BlockFamily::Compare,      34,     Match::AllCodes},
    {53, TabComp,    kLightOrange, ClassLocal,         OpRelation,      RelLimitInside,  55, 2,  0,  Offer::Always,         BlockFamily::Compare,      34,     Match::AllCodes},
    {54, TabComp,    kLightOrange, ClassLocal,         OpRelation,      RelLimitOutside, 56, 2,  1,  Offer::Always,         BlockFamily::Compare,      34,     Match::AllCodes},
    {55, TabMath,    kYellow,      ClassLocal,         OpPid,           0,               57, 3,  2,  Offer::Always,         BlockFamily::Arithmetic,   34,     Match::Opcode},
    {56, TabBitwise, kCyan,        ClassLocal,         OpBitwise,       BitPos,          58, 3,  0,  Offer::Always,         BlockFamily::Bitwise,      34,     Match::AllCodes},
    {57, TabBitwise, kCyan,        ClassLocal,         OpBitwise,       BitNeg,          59, 3,  1,  Offer::Always,         BlockFamily::Bitwise,      34,     Match::AllCodes},
    {58, TabBitwise, kCyan,        ClassLocal,         OpBitwise,       BitToggleUp,     60, 4,  0,  Offer::Always,         BlockFamily::Bitwise,      34,     Match::AllCodes},
    {59, TabBitwise, kCyan,        ClassLocal,         OpBitwise,       BitToggleDown,   61, 4,  1,  Offer::Always,         BlockFamily::Bitwise,      34,     Match::AllCodes},
    {60, TabComm,    kCommColour,  ClassReadCoils,     kPlain,          0,               62, 2,  0,  Offer::DeviceCode92A2, BlockFamily::Modbus,       0,      Match::Class},
    {61, TabComm,    kCommColour,  ClassWriteCoils,    kPlain,          0,               63, 2,  1,  Offer::DeviceCode92A2, BlockFamily::Modbus,       0,      Match::Class},
    {62, TabComm,    kCommColour,  ClassWriteCoil,     kPlain,          0,               64, 2,  2,  Offer::DeviceCode92A2, BlockFamily::Modbus,       0,      Match::Class},
    {63, TabComm,    kCommColour,  ClassReadPointer,   kPlain,          0,               1,  4,  0,  Offer::FactoryEdition, BlockFamily::Modbus,       0,      Match::Class},
    {64, TabComm,    kCommColour,  ClassWritePointer,  kPlain,          0,               2,  4,  1,  Offer::FactoryEdition, BlockFamily::None,         kKeeps, Match::Class},
    {65, TabComm,    kCommColour,  ClassWriteSingle,   kPlain,          0,               65, 1,  0,  Offer::Always,         BlockFamily::Modbus,       0,      Match::Class},
    {66, TabFlow,    kPaleCyan,    ClassLocal,         OpWhile,         0,               66, 2,  0,  Offer::Always,         BlockFamily::Flow,         18,     Match::AllCodes},
    {67, TabMath,    kYellow,      ClassLocal,         OpArith,         ArithMin,        67, 4,  0,  Offer::Always,         BlockFamily::Arithmetic,   34,     Match::AllCodes},
    {68, TabMath,    kYellow,      ClassLocal,         OpArith,         ArithMax,        68, 4,  1,  Offer::Always,         BlockFamily::Arithmetic,   34,     Match::AllCodes},
};
// clang-format on

constexpr std::array<BlockInfo, kCatalogueSize> MakeCatalogue() {
  // Codes without a line in kLines keep these BlockInfo defaults.
  std::array<BlockInfo, kCatalogueSize> c{};
  for (const Line& l : kLines) {
    BlockInfo& b = c[static_cast<std::size_t>(l.code)];
    b.entry = {l.tab, l.cls, l.op, l.sub, l.icon};
    b.colour = l.colour;
    b.paletteRow = l.row;
    b.paletteColumn = l.column;
    b.offer = l.offer;
    b.family = l.family;
    // Zero is a real length, which the Modbus blocks have, and is stored. Only kKeeps leaves the
    // field at its default.
    if (l.length != kKeeps) b.encodedLength = l.length;
  }
  // Gives several codes the same rows and row text. The span is a view, not a copy, so the arrays
  // must have static storage, as those above do. A second call for the same code would replace
  // both values.
  const auto set = [&c](std::initializer_list<int> codes, std::span<const RowTemplate> rows,
                        RowText text) {
    for (int code : codes) {
      c[static_cast<std::size_t>(code)].rows = rows;
      c[static_cast<std::size_t>(code)].rowText = text;
    }
  };
  set({0, 40, 60}, kModRead, kModbusText);
  set({1, 61, 62}, kModWrite, kModbusText);
  set({65}, kModWriteSingle, kModbusText);
  set({63}, kModReadPointer, kPointerText);
  set({31}, {}, kModbusText);  // never set up: no palette place and no stored rung maps to it
  set({2}, kIoRead, kIoText);
  set({9}, kIoWrite, kIoText);
  // Listed by code because the family does not settle it: code 31 belongs to the Modbus family but
  // is not in this list.
  for (int code : {0, 1, 2, 9, 40, 60, 61, 62, 63, 65}) c[static_cast<std::size_t>(code)].delayBox = true;
  c[2].style = SetUpStyle::IoDevice;
  c[9].style = SetUpStyle::IoDevice;

  set({4, 5, 18, 19, 39}, kArithTwoOperand, kArithText);
  set({29, 67, 68}, kArithCounted, kArithText);
  set({30}, kArithLinearize, kArithText);
  set({7}, kArithMoveRows, kArithText);
  set({8, 32, 38}, kArithSingle, kArithText);
  set({3}, kScaleRows, kScaleText);
  set({55}, kPidRows, kPidText);

  // This block is set up from captions alone: it gets no row templates, and its row text stays at
  // the default.
  c[10].style = SetUpStyle::Bare;
  c[10].bareCaptions = kCompareCaptions;
  set({20}, kTripRows, kTripText);
  set({47, 48, 49, 50, 51, 52}, kRelationRows, kRelationText);
  set({53, 54}, kLimitRows, kRelationText);

  set({21, 22, 23}, kBitWordRows, kBitText);
  set({24}, kBitNotRows, kBitText);
  set({25, 26, 27, 28}, kBitShiftRows, kBitText);
  set({33, 34, 35}, kBitBitRows, kBitText);
  set({36, 37}, kBitSetRows, kBitText);
  set({56, 57, 58, 59}, kBitEdgeRows, kBitText);

  set({11, 14}, kGotoRows, kTargetText);
  set({13}, kIfBitGotoRows, kIfBitGotoText);
  set({42}, kIfBitCallRows, kIfBitCallText);
  set({66}, kWhileRows, kWhileText);
  set({45}, kWatchdogRows, kTargetText);

  set({16}, kTimerRows, kTimerText);
  set({46}, kBlockMoveRows, kBlockMoveText);
  // Return, Log Write, Call Page, Display Refresh, Write (pointer) and the never-offered
  // entries set up no rows and write no row texts.
  return c;
}

// Evaluated by the compiler, so it is ready before other static initialisers run, and an index
// outside the array in MakeCatalogue stops the build.
constexpr std::array<BlockInfo, kCatalogueSize> kCatalogue = MakeCatalogue();
// This and kNoName give the functions that return a reference something lasting to refer to when
// the code is out of range.
const BlockInfo kNoBlock{};
const std::string kNoName;

// Tabs count from 1, so the empty string at index 0 lets the tab number be used directly: "Comm"
// is 1 and "Display" is 9.
constexpr const char* kTabCaptions[kPaletteTabs + 1] = {
    "", "Comm", "Move", "Bitwise", "Shift", "Math", "Comp", "Flow", "Timers", "Display"};

// Stored codes that bring a rung back to a block other than by that block's own row.
struct Alias {
  // An alias has no sub-operation, so it holds for any value of it.
  FunctionClass cls;
  std::int16_t op;
  std::uint8_t code;
};
constexpr Alias kAliases[] = {
    {ClassLocal, 4, 8},  // an early SQRT opcode, still found in stored rungs
};

// Compares as many codes as the line asks for. ClassReadInput is shared by blocks 0 and 2, so
// their lines test the opcode too; block 40 is found by its class alone. Class is only right for a
// class that leads to a single block.
constexpr bool Matches(const Line& l, std::int16_t Funzione, std::int16_t TipoFunz,
                       std::uint8_t Sottofunzione) {
  switch (l.match) {
    case Match::Never: return false;
    case Match::Class: return Funzione == l.cls;
    case Match::Opcode: return Funzione == l.cls && TipoFunz == l.op;
    case Match::AllCodes:
      return Funzione == l.cls && TipoFunz == l.op && Sottofunzione == l.sub;
  }
  return false;
}

}  // namespace

const BlockInfo& CatalogueInfo(int code) {
  // Tested before the cast, because a negative code would turn into a huge index. Callers can
  // therefore pass a code they have not checked.
  if (code < 0 || code >= kCatalogueSize) return kNoBlock;
  return kCatalogue[static_cast<std::size_t>(code)];
}

BlockCatalogueEntry FbCatalogue(int code) { return CatalogueInfo(code).entry; }

// The limit is the number of names, not the size of the catalogue. The reference points into
// state, so it holds only while state lives and its names are left unchanged.
const std::string& BlockName(const AppState& state, int code) {
  if (code < 0 || code >= kFbNameCount) return kNoName;
  return state.Texts.FbNames[static_cast<std::size_t>(code)];
}

const char* TabCaption(int tab) {
  // A tab outside the range gives an empty string, never a null pointer.
  return (tab >= 1 && tab <= kPaletteTabs) ? kTabCaptions[tab] : "";
}

std::uint8_t FunzToOpt(std::int16_t Funzione, std::int16_t TipoFunz, std::uint8_t Sottofunzione) {
  // Aliases come first, so ClassLocal with opcode 4 gives block 8 whatever kLines contains.
  for (const Alias& a : kAliases) {
    if (Funzione == a.cls && TipoFunz == a.op) return a.code;
  }
  // The first matching line wins, so a line that matches by class alone must not stand above a
  // stricter one for the same class.
  for (const Line& l : kLines) {
    if (Matches(l, Funzione, TipoFunz, Sottofunzione)) return static_cast<std::uint8_t>(l.code);
  }
  return 0;
}

std::optional<std::int16_t> EncodedLengthFor(std::int16_t Funzione, std::int16_t TipoFunz,
                                             std::uint8_t Sottofunzione) {
  for (const Line& l : kLines) {
    // All three codes must be equal here; match and the aliases play no part. A Goto rung with
    // sub-operation 3 is still block 11 for FunzToOpt, yet finds no line in this loop and gets an
    // empty result.
    if (l.cls == Funzione && l.op == TipoFunz && l.sub == Sottofunzione) {
      return CatalogueInfo(l.code).encodedLength;
    }
  }
  return std::nullopt;
}

// Three of the rules look at state: two edition switches and the code of the current device type.
// The same block can thus be offered in one state and not in another.
bool PaletteOffers(int code, const AppState& state) {
  switch (CatalogueInfo(code).offer) {
    case Offer::Always: return true;
    case Offer::UnlessBrandC: return !state.Build.Switches.EditionBrandC;
    case Offer::DeviceCode92A2: return state.CurrentDeviceType().Code == "92A2";
    case Offer::FactoryEdition: return state.Build.Switches.EditionFactory;
    case Offer::Never: return false;
  }
  return false;
}

// Collects the blocks of one tab in code order and then sorts them by position. An unknown tab
// gives an empty list.
std::vector<PalettePlacement> PaletteLayout(int tab, const AppState& state) {
  std::vector<PalettePlacement> placed;
  if (tab < 1 || tab > kPaletteTabs) return placed;
  for (int code = 0; code < kBlockCodes; ++code) {
    const BlockInfo& b = kCatalogue[static_cast<std::size_t>(code)];
    // A negative row means the block has no button. The index needs no range test because the loop
    // stays below kBlockCodes.
    if (b.entry.Tab != tab || b.paletteRow < 0 || !PaletteOffers(code, state)) continue;
    placed.push_back({code, b.paletteRow, b.paletteColumn});
  }
  // Code order is not palette order: on the Comm tab, block 40 at row 0, column 0 has to come
  // before block 0 at row 0, column 1. No two blocks of a tab share a cell in kLines, so the
  // result is settled even though std::sort does not keep the order of equals.
  std::sort(placed.begin(), placed.end(), [](const PalettePlacement& a, const PalettePlacement& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  });
  return placed;
}

// Turns a template's caption into text with the current UI texts. Text(kTextSource, " A") gives UI
// text 69 followed by " A"; its second number is -1 and adds nothing.
std::string CaptionText(const Caption& caption, const AppState& state) {
  // A number outside the table gives an empty string, which is how -1 comes to mean no text.
  const auto ui = [&state](std::int16_t k) -> std::string {
    return (k >= 0 && k < kUiTextCount) ? state.Texts.UiText[static_cast<std::size_t>(k)]
                                        : std::string{};
  };
  // The middle is appended as a C string and must not be null. Text passes an empty string when
  // none is given.
  return ui(caption.first) + caption.middle + ui(caption.second);
}

}  // namespace qvr
