/*
 * Turns the text of a configuration form into the byte image a module stores and back, and runs
 * the reads and writes that carry it over the link. A write goes from the form through
 * BuildImage3011 to blocks of bytes; a read goes block by block into the form, which is pushed to
 * the controls after each one. Commands come in two shapes: one pulls the controls first, the
 * other takes the form as it was at the click. Fields are numbered like the image bytes, with the
 * gains and the firmware after them, and a mark per field tells a read value from a typed one.
 * Pauses between blocks let a stop or a new connect come in, so both are checked again before
 * going on.
 */
#include "config/module3011.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "link/device_access.h"
#include "util/convert.h"
#include "util/number_text.h"
#include "util/wait.h"

namespace qvr {
namespace {

// A number as a byte: rounded, halves to the even neighbour, then 0..255.
std::optional<std::uint8_t> RoundedByte(std::optional<double> value) {
  if (!value) return std::nullopt;
  const double rounded = std::nearbyint(*value);
  // The range is checked after rounding: -0.4 gives 0, while 255.5 rounds to 256 and is refused.
  // The negated test also refuses NaN, for which every comparison is false.
  if (!(rounded >= 0 && rounded <= 255)) return std::nullopt;
  return static_cast<std::uint8_t>(rounded);
}

std::optional<double> Number(const Module3011Form& form, std::string_view text) {
  return ParseBoxNumber(text, form.decimalPoint, form.groupMark);
}

std::optional<std::uint8_t> Node(const Module3011Form& form) {
  return ParseNode(form.addSlave, form.decimalPoint, form.groupMark);
}

std::optional<std::uint8_t> ByteEntry(const Module3011Form& form, std::string_view text) {
  return RoundedByte(Number(form, text));
}

// Text that is no number and a number that fits no offset byte both end as an empty result, so
// callers need one check.
std::optional<std::uint8_t> OffsetEntry(const Module3011Form& form, std::string_view text) {
  const auto value = Number(form, text);
  return value ? OffsetToByte(*value) : std::nullopt;
}

// Model 0 hides the firmware number, and an unknown model keeps the caption passed in instead of
// clearing it.
std::string FirmwareCaption(std::uint8_t firmware, std::uint8_t model, const std::string& unchanged) {
  switch (model) {
    case 0: return "Fw ver: NaN";
    case 1: return "Fw ver: " + std::to_string(firmware) + " [ZLV3011]";
    case 2: return "Fw ver: " + std::to_string(firmware) + " [ZLV5028]";
    default: return unchanged;
  }
}

// The text keeps the code as the device sent it, while the item is what BuildImage3011 encodes.
// Both are set here so that the two displays change together.
void SelectTypeFromByte(Module3011Form& form, int channel, std::uint8_t code) {
  form.typeText[channel] = std::to_string(code);
  // A code without an item shows as "---".
  form.typeItem[channel] = InputTypeItemOf(code).value_or(0);
}

// Up to 15 significant digits, no trailing zeros.
std::string GainText(std::span<const std::uint8_t> bytes, char point) {
  return SignificantText(DecodeFloat24(bytes.first<3>()), 15, point);
}

}  // namespace

// Stores three of the four bytes, in reverse order, and drops the fourth. DecodeFloat24 puts 0 in
// its place, so a gain keeps only the precision of the first three bytes.
std::optional<std::array<std::uint8_t, 3>> EncodeFloat24(double k) {
  const auto b = FloatToBytes(k);
  if (!b) return std::nullopt;
  return std::array<std::uint8_t, 3>{(*b)[2], (*b)[1], (*b)[0]};
}

// Undoes the reversed order of EncodeFloat24: the last stored byte goes first.
double DecodeFloat24(std::span<const std::uint8_t, 3> stored) {
  return BytesToFloat(stored[2], stored[1], stored[0], 0);
}

// Negative offsets are stored as two's complement: -1 becomes 255 and -128 becomes 128. Values
// from 128 to 255 are taken as the raw byte, so 200 and -56 give the same result.
std::optional<std::uint8_t> OffsetToByte(double value) {
  const double rounded = std::nearbyint(value);
  // Below -128 the byte would read back as another number than the one typed.
  if (!(rounded >= -128 && rounded <= 255)) return std::nullopt;
  return static_cast<std::uint8_t>(rounded < 0 ? rounded + 256 : rounded);
}

// The signed reading of a stored offset: 127 stays 127, 128 becomes -128 and 255 becomes -1.
int OffsetFromByte(std::uint8_t byte) { return byte > 127 ? byte - 256 : byte; }

// Puts the zero in bytes 0 and 1 and the span in bytes 2 and 3. If either is out of range nothing
// is returned, so a caller can't send half a calibration.
std::optional<std::array<std::uint8_t, 4>> OutputCalibrationBytes(double zero, double span) {
  std::array<std::uint8_t, 4> out{};
  const double values[2] = {zero, span};
  for (int i = 0; i < 2; ++i) {
    const double rounded = std::nearbyint(values[i]);
    // The limits admit both signed and unsigned 16-bit values. NaN fails the negated test too.
    if (!(rounded >= -32768 && rounded <= 65535)) return std::nullopt;
    const auto word = WordToBytes(rounded);
    out[2 * i] = word[0];
    out[2 * i + 1] = word[1];
  }
  return out;
}

// Gives the position in the table, not the code. BuildImage3011 goes the other way, from position
// to code, so both must use the same table.
std::optional<int> InputTypeItemOf(int code) {
  for (std::size_t i = 0; i < kInputTypeCodes.size(); ++i) {
    if (kInputTypeCodes[i].code == code) return static_cast<int>(i);
  }
  return std::nullopt;
}

std::optional<double> ParseBoxNumber(std::string_view text, char point, std::string_view group) {
  return ReadTypedNumber(text, point, group, NumberEnd::Whole);
}

// The node follows the byte rule above, so a fraction is rounded and anything outside 0 to 255 is
// refused.
std::optional<std::uint8_t> ParseNode(std::string_view text, char point, std::string_view group) {
  return RoundedByte(ParseBoxNumber(text, point, group));
}

// All or nothing: one bad field gives no image, so a write never starts with part of the form.
// Bytes 0 to 7 are the channel offsets and 8 to 10 the single values; then come four groups of
// eight: types, masks, gain codes and enable codes.
std::optional<Image3011> BuildImage3011(const Module3011Form& form) {
  Image3011 image{};
  for (int i = 0; i < kChannels3011; ++i) {
    const auto offset = OffsetEntry(form, form.offset[i]);
    if (!offset) return std::nullopt;
    image[i] = *offset;
  }
  const auto cjc = OffsetEntry(form, form.offsetCjc);
  const auto cells = ByteEntry(form, form.cellCount);
  const auto measures = ByteEntry(form, form.measureCount);
  if (!cjc || !cells || !measures) return std::nullopt;
  image[8] = *cjc;
  image[9] = *cells;
  image[10] = *measures;
  for (int i = 0; i < kChannels3011; ++i) {
    const auto item = form.typeItem[i];
    // The item indexes the table below, so a missing or out-of-range choice must be refused first.
    if (!item || *item < 0 || *item >= static_cast<int>(kInputTypeCodes.size())) return std::nullopt;
    image[kArea3011InputType + i] = kInputTypeCodes[*item].code;
    image[kArea3011MuxMask + i] = form.mux[i];
    // Only the first two characters count: "5FA" is 0x5F.
    const auto gain = HexPairToByte(std::string_view(form.gainCode[i]).substr(0, 2));
    // The enable code is a decimal number while the gain code is hexadecimal: "25" here is byte
    // 25, but as a gain code it would be 0x25.
    const auto enable = ByteEntry(form, form.enableCode[i]);
    if (!gain || !enable) return std::nullopt;
    image[kArea3011GainCode + i] = *gain;
    image[kArea3011EnableCode + i] = *enable;
  }
  return image;
}

// clang-format off
const std::array<Preset3011, 9> kPresets3011{{
    {"Set 0", "ZLV 3011", "247", "5", "8", {1, 17, 22, 7, 8, 16, 0, 0}, {0x02, 0x03, 0x0C, 0x10, 0x20, 0x03, 0, 0},
     {"50", "51", "52", "53", "54", "55", "5F", "57"}, {"24", "25", "25", "25", "25", "25", "25", "25"}},
    {"Set 1", "ZLV 3011", "246", "2", "3", {7, 8, 0, 0, 0, 0, 0, 0}, {0x01, 0x02, 0, 0, 0, 0, 0, 0},
     {"50", "51", "5F", "5F", "5F", "5F", "5F", "57"}, {"24", "25", "25", "25", "25", "25", "25", "25"}},
    {"Set 0", "PARVO 7900", "247", "4", "8", {18, 18, 8, 8, 0, 0, 0, 0}, {0x03, 0x0C, 0x10, 0x20, 0, 0, 0, 0},
     {"50", "51", "52", "53", "54", "55", "5F", "57"}, {"24", "25", "26", "27", "25", "25", "25", "25"}},
    {"Set 1", "PARVO 7900", "246", "2", "3", {1, 1, 0, 0, 0, 0, 0, 0}, {0x01, 0x02, 0, 0, 0, 0, 0, 0},
     {"50", "51", "5F", "5F", "5F", "5F", "5F", "57"}, {"24", "25", "25", "25", "25", "25", "25", "25"}},
    {"Set 0", "ZLV 3027", "247", "4", "8", {18, 18, 8, 8, 0, 0, 0, 0}, {0x03, 0x0C, 0x10, 0x20, 0, 0, 0, 0},
     {"50", "51", "52", "53", "54", "55", "5F", "57"}, {"24", "25", "26", "27", "25", "25", "25", "25"}},
    {"Set 1", "ZLV 3027", "246", "2", "3", {1, 1, 0, 0, 0, 0, 0, 0}, {0x01, 0x02, 0, 0, 0, 0, 0, 0},
     {"20", "51", "5F", "5F", "5F", "5F", "5F", "57"}, {"24", "25", "25", "25", "25", "25", "25", "25"}},
    {"Set 0", "ZLV 5028", "246", "5", "8", {1, 0, 0, 0, 0, 0, 0, 0}, {0x02, 0x03, 0x03, 0x08, 0x10, 0, 0, 0},
     {"5F", "51", "5F", "5F", "5F", "5F", "5F", "57"}, {"24", "25", "25", "25", "25", "25", "25", "25"}},
    {"Set 0", "ZLV 3011-TCRTD", "247", "6", "8", {18, 18, 18, 18, 24, 24, 0, 0}, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0, 0},
     {"50", "51", "52", "53", "54", "55", "5F", "57"}, {"24", "25", "26", "27", "28", "29", "30", "31"}},
    {"Set 1", "ZLV 3011-TCRTD", "246", "2", "3", {24, 24, 0, 0, 0, 0, 0, 0}, {0x01, 0x02, 0, 0, 0, 0, 0, 0},
     {"50", "51", "5F", "5F", "5F", "5F", "5F", "57"}, {"24", "25", "25", "25", "25", "25", "25", "25"}},
}};
// clang-format on

void ApplyPreset3011(Module3011Form& form, int index) {
  // Defaults go in first and a valid index then overwrites them. With an index outside the table
  // the defaults stay, and the node keeps its text.
  form.cellCount = "4";
  form.measureCount = "8";
  for (int i = 0; i < kChannels3011; ++i) {
    form.offset[i] = "0";
    form.typeText[i] = "0";
    form.enableCode[i] = "25";
    form.mux[i] = 0;
    form.gainCode[i] = i < 7 ? "5F" : "57";
  }
  form.offsetCjc = "0";
  // The signed checks come before the cast, since a negative index would turn into a huge one.
  if (index >= 0 && index < static_cast<int>(kPresets3011.size())) {
    const Preset3011& p = kPresets3011[static_cast<std::size_t>(index)];
    form.addSlave = p.node;
    form.cellCount = p.cellCount;
    form.measureCount = p.measureCount;
    for (int i = 0; i < kChannels3011; ++i) {
      form.typeText[i] = std::to_string(p.types[i]);
      form.mux[i] = p.mux[i];
      form.gainCode[i] = p.gainCodes[i];
      form.enableCode[i] = p.enableCodes[i];
    }
  }
  // The loops above change only the type text, so the items are brought in line here; the image is
  // built from the items. A code that has no item leaves the earlier choice as it was.
  for (int i = 0; i < kChannels3011; ++i) {
    const auto code = Number(form, form.typeText[i]);
    if (!code || *code != std::trunc(*code)) continue;
    if (const auto item = InputTypeItemOf(static_cast<int>(*code))) form.typeItem[i] = *item;
  }
}

// The reading that UpdateGainFromReading divides by the measured one. Channel 1 depends on the
// node in the form, 3000 for 247 and 20000 for 246; with another node, and for channels 5 to 7,
// there is none and the gain can't be worked out.
std::optional<double> NominalReading(const Module3011Form& form, int channel) {
  switch (channel) {
    case 0: return 10000;
    case 1: {
      const auto node = Node(form);
      if (node && *node == 247) return 3000;
      if (node && *node == 246) return 20000;
      return std::nullopt;
    }
    case 2: return 1000;
    case 3: return 10000;
    case 4: return 20000;
    default: return std::nullopt;
  }
}

// The gain is nominal over measured: on channel 0 a reading of 8000 gives 10000 / 8000 = 1.25.
// Without a nominal value or a usable reading the old gain stays.
void UpdateGainFromReading(Module3011Form& form, int channel) {
  if (channel < 0 || channel >= kChannels3011) return;
  const auto nominal = NominalReading(form, channel);
  const auto reading = Number(form, form.measured[channel]);
  if (!nominal || !reading || *reading == 0) return;
  form.k[channel] = SignificantText(*nominal / *reading, 15, form.decimalPoint);
}

// A separate calculator: its result goes to its own field, not into a channel's gain. On failure
// the previous result stays.
bool CalcGain(Module3011Form& form) {
  const auto numerator = Number(form, form.calcNumerator);
  const auto denominator = Number(form, form.calcDenominator);
  if (!numerator || !denominator || *denominator == 0) return false;
  const double k = *numerator / *denominator;
  // A nonzero but tiny denominator can still overflow the quotient to infinity.
  if (!std::isfinite(k)) return false;
  form.calcResult = FixedText(k, 4, form.decimalPoint);
  return true;
}

namespace {

// The text by which a mark recognises its field. The tests run in field order, each relying on the
// ones before it, so a new field must be placed here and in Empty3011 alike.
std::string Shown3011(const Module3011Form& form, std::size_t field) {
  const auto ch = [field](std::size_t first) { return static_cast<int>(field - first); };
  if (field < 8) return form.offset[ch(0)];
  if (field == 8) return form.offsetCjc;
  if (field == 9) return form.cellCount;
  if (field == 10) return form.measureCount;
  if (field < kArea3011MuxMask) {
    const auto& item = form.typeItem[ch(kArea3011InputType)];
    // A type is shown twice, as code text and as item, so both are joined: changing either one
    // makes the field the user's. Code 7 at item 3 gives "7|3", and "7|" when no item is chosen.
    return form.typeText[ch(kArea3011InputType)] + "|" + (item ? std::to_string(*item) : "");
  }
  if (field < kArea3011GainCode) return std::to_string(form.mux[ch(kArea3011MuxMask)]);
  if (field < kArea3011EnableCode) return form.gainCode[ch(kArea3011GainCode)];
  if (field < kField3011K) return form.enableCode[ch(kArea3011EnableCode)];
  if (field < kField3011Firmware) return form.k[ch(kField3011K)];
  return form.firmware;
}

// Splits the field numbers by the same limits as Shown3011; the two must stay in step, or
// forgetting one field would empty another.
void Empty3011(Module3011Form& form, std::size_t field) {
  const auto ch = [field](std::size_t first) { return static_cast<int>(field - first); };
  if (field < 8) {
    form.offset[ch(0)].clear();
  } else if (field == 8) {
    form.offsetCjc.clear();
  } else if (field == 9) {
    form.cellCount.clear();
  } else if (field == 10) {
    form.measureCount.clear();
  } else if (field < kArea3011MuxMask) {
    form.typeText[ch(kArea3011InputType)].clear();
    // With no item chosen BuildImage3011 refuses the form, so a forgotten type can't be sent as
    // some default.
    form.typeItem[ch(kArea3011InputType)].reset();
  } else if (field < kArea3011GainCode) {
    // A mask is a plain number with no empty state, so zero stands for it.
    form.mux[ch(kArea3011MuxMask)] = 0;
  } else if (field < kArea3011EnableCode) {
    form.gainCode[ch(kArea3011GainCode)].clear();
  } else if (field < kField3011K) {
    form.enableCode[ch(kArea3011EnableCode)].clear();
  } else if (field < kField3011Firmware) {
    form.k[ch(kField3011K)].clear();
  } else {
    // The caption returns to what a new form shows.
    form.firmware = Module3011Form{}.firmware;
  }
}

}  // namespace

// Gives no connect once the field differs from what the read put there, which is how an edit turns
// it into the user's value.
ReadUnder ReadUnder3011(const Module3011Form& form, std::size_t field) {
  return form.readMarks.Of(field, Shown3011(form, field));
}

// Call it after the field has been filled, as it records the text the form holds at that moment.
void MarkRead3011(Module3011Form& form, std::size_t field, std::uint64_t session) {
  form.readMarks.Mark(field, session, Shown3011(form, field));
}

void ForgetReadValues3011(Module3011Form& form, std::uint64_t session) {
  for (std::size_t field = 0; field < kReadFields3011; ++field) {
    // The origin is looked up before the mark is cleared; afterwards a read value would look like
    // a typed one and stay.
    const ReadUnder read = ReadUnder3011(form, field);
    form.readMarks.Clear(field);
    if (read && *read != session) Empty3011(form, field);
  }
}

Module3011Commands::Module3011Commands(ModbusLink& link, DeviceModel& device, Module3011Form& form,
                                       std::function<void()> pull, std::function<void()> push)
    : link_(link), device_(device), form_(form), pull_(std::move(pull)), push_(std::move(push)) {}

// Shows the common error and returns false, so that a command can report and leave in one
// statement.
bool Module3011Commands::Refuse() {
  link_.GetUi().ShowMessage(kModule3011ErrorText, MessageIcon::Critical);
  return false;
}

// Checks fields first to last, both included, in the form of the click. It tells the user itself,
// so callers return false without Refuse and only one message appears.
bool Module3011Commands::ReadBeforeConnect(const Module3011Form& clicked, std::size_t first,
                                           std::size_t last) {
  std::vector<ReadUnder> fields;
  for (std::size_t field = first; field <= last; ++field) fields.push_back(ReadUnder3011(clicked, field));
  return RefusedAsReadBefore(link_, fields);
}

bool Module3011Commands::WriteBytes(std::uint8_t node, int address, std::span<const std::uint8_t> bytes) {
  return WriteDeviceBytes(link_, node, address, bytes);
}

bool Module3011Commands::ReadBlock(const std::string& nodeText, int address, int count,
                                   std::span<std::uint8_t> into) {
  const auto node = ParseNode(nodeText, form_.decimalPoint, form_.groupMark);
  // A node that can't be parsed is logged like a failed exchange, and nothing is sent.
  if (!node) {
    Ui& ui = link_.GetUi();
    ui.LogStart();
    ui.LogWrite("Error");
    return false;
  }
  const auto bytes = ReadDeviceBytes(link_, *node, address, count);
  if (!bytes) return false;
  // The target must hold all the bytes received. Read asks for at most 16 at a time, the size of
  // its buffer.
  std::copy(bytes->begin(), bytes->end(), into.begin());
  return true;
}

bool Module3011Commands::Read() {
  Pull();
  return Read(form_.addSlave);
}

// Reads six blocks and shows each as it arrives. When a later one fails or a stop comes in, the
// values already shown stay and the result is false.
bool Module3011Commands::Read(const std::string& nodeText) {
  Ui& ui = link_.GetUi();
  std::array<std::uint8_t, 16> b{};
  // Its pauses let a connect run: what it read before that is another device's, and the rest
  // would come from the new one.
  const std::uint64_t session = link_.ConnectCount();
  const auto moved = [this, session] { return link_.ConnectCount() != session; };
  // A stop and a new connect both end the reading, but they are kept apart because the first block
  // treats them differently.
  const auto ends = [this, moved] { return Stopped() || moved(); };
  const auto block = [&](int address, int count) {
    if (ends()) return false;
    return ReadBlock(nodeText, address, count, b);
  };
  const auto pause = [&] { PauseSeconds(ui, kRead3011PauseSeconds, ends); };
  const auto mark = [&](std::size_t first, std::size_t last) {
    for (std::size_t field = first; field <= last; ++field) MarkRead3011(form_, field, session);
  };

  if (!block(0, 16)) return false;
  pause();
  // Here a pause lies between the read and the filling of the form, so a new connect discards the
  // block. A stop does not: the values are still shown, and the next block then ends the read.
  if (moved()) return false;
  // Pulled again after every pause, so that what the user typed meanwhile is in the form before
  // Push writes it back to the controls.
  Pull();
  for (int i = 0; i < kChannels3011; ++i) form_.offset[i] = std::to_string(OffsetFromByte(b[i]));
  form_.offsetCjc = std::to_string(OffsetFromByte(b[8]));
  form_.cellCount = std::to_string(b[9]);
  form_.measureCount = std::to_string(b[10]);
  // The block ends after five types, bytes 11 to 15; the other three open the next block.
  for (int i = 0; i < 5; ++i) SelectTypeFromByte(form_, i, b[11 + i]);
  // Marked only once filled, since the mark keeps the text of the form. The last field is the type
  // of channel 4.
  mark(0, kArea3011InputType + 4);
  Push();

  pause();
  if (!block(16, 16)) return false;
  Pull();
  // Bytes 0 to 2 are the types of channels 5 to 7; the eight masks and the first five gain codes
  // follow. Subtracting 16 turns an image position into one in this block.
  for (int i = 5; i < kChannels3011; ++i) SelectTypeFromByte(form_, i, b[i - 5]);
  for (int i = 0; i < kChannels3011; ++i) form_.mux[i] = b[kArea3011MuxMask - 16 + i];
  for (int i = 0; i < 5; ++i) form_.gainCode[i] = ByteToHex(b[kArea3011GainCode - 16 + i]);
  mark(kArea3011InputType + 5, kArea3011GainCode + 4);
  Push();

  pause();
  if (!block(32, 16)) return false;
  Pull();
  // The three gain codes left over come first, then the eight enable codes; the last five bytes
  // are not used.
  for (int i = 5; i < kChannels3011; ++i) form_.gainCode[i] = ByteToHex(b[i - 5]);
  for (int i = 0; i < kChannels3011; ++i) form_.enableCode[i] = std::to_string(b[kArea3011EnableCode - 32 + i]);
  mark(kArea3011GainCode + 5, kField3011K - 1);
  Push();

  pause();
  if (!block(kArea3011GainK, 16)) return false;
  Pull();
  // Five gains of three bytes fill 15 of the 16 bytes, channel 2 for example from byte 6. The
  // sixteenth is left out, as the next block reads channel 5 whole.
  for (int i = 0; i < 5; ++i) form_.k[i] = GainText(std::span(b).subspan(3 * i, 3), form_.decimalPoint);
  mark(kField3011K, kField3011K + 4);
  Push();

  pause();
  // Starts where the first five gains end and holds exactly three more.
  if (!block(58, 9)) return false;
  Pull();
  for (int i = 5; i < kChannels3011; ++i) form_.k[i] = GainText(std::span(b).subspan(3 * (i - 5), 3), form_.decimalPoint);
  mark(kField3011K + 5, kField3011Firmware - 1);
  Push();

  pause();
  if (!block(kArea3011Firmware, 2)) return false;
  Pull();
  // The first byte is the firmware number and the second the model. The old caption is passed in
  // for a model without a text of its own.
  form_.firmware = FirmwareCaption(b[0], b[1], form_.firmware);
  mark(kField3011Firmware, kField3011Firmware);
  Push();
  return true;
}

bool Module3011Commands::Write() {
  Pull();
  return Write(form_);
}

// Works on the form of the click, so edits made while the command waited or pauses are not sent.
bool Module3011Commands::Write(const Module3011Form& clicked) {
  // Checked before anything is built or sent: a single value of an earlier connect in the image
  // stops the whole write.
  if (ReadBeforeConnect(clicked, 0, kImage3011Size - 1)) return false;
  const auto image = BuildImage3011(clicked);
  const auto node = Node(clicked);
  if (!image || !node) return Refuse();
  // Together 43 bytes, from the offsets to the enable codes. The gains are not among them;
  // WriteGains sends those.
  static constexpr struct {
    int address, count;
  } kBlocks[] = {{0, 16}, {16, 16}, {32, 11}};
  for (const auto& b : kBlocks) {
    // A stop returns without a message, and the blocks already sent stay in the device.
    if (Stopped()) return false;
    const auto bytes = std::span(*image).subspan(static_cast<std::size_t>(b.address), static_cast<std::size_t>(b.count));
    // A mixed image is worse than the old one: stop at the first refusal.
    if (!WriteBytes(*node, b.address, bytes)) return Refuse();
    PauseSeconds(link_.GetUi(), kWrite3011PauseSeconds, [this] { return Stopped(); });
  }
  return true;
}

bool Module3011Commands::WriteDefault() {
  Pull();
  return WriteDefault(form_);
}

bool Module3011Commands::WriteDefault(const Module3011Form& clicked) {
  // Starts at the cell count because the offsets are not sent here, so where they were read does
  // not matter. They must still be valid numbers, as the image is built whole.
  if (ReadBeforeConnect(clicked, kArea3011CellCount, kImage3011Size - 1)) return false;
  const auto image = BuildImage3011(clicked);
  if (!image) return Refuse();
  // The node is the link's own, not the one typed in the form as in Write.
  const std::uint8_t node = link_.Node();
  // The addresses are relative to a base that depends on the selected device type.
  const int base = device_.TypeAt(link_.Settings().Connection.DeviceIndex()).ConfigBase;
  // Offset is the place in the device and index the place in the image, always 23 lower: image
  // bytes 11 to 26, types and masks, go to base + 34. The three blocks join without a gap.
  static constexpr struct {
    int offset, index, count;
  } kBlocks[] = {{32, 9, 2}, {34, 11, 16}, {50, 27, 16}};
  bool first = true;
  for (const auto& b : kBlocks) {
    // Pauses only between blocks, and checks for a stop afterwards so that one during the pause
    // prevents the next write.
    if (!first) PauseSeconds(link_.GetUi(), kWrite3011PauseSeconds, [this] { return Stopped(); });
    first = false;
    if (Stopped()) return false;
    const auto bytes = std::span(*image).subspan(static_cast<std::size_t>(b.index), static_cast<std::size_t>(b.count));
    if (!WriteBytes(node, base + b.offset, bytes)) return Refuse();
  }
  return true;
}

bool Module3011Commands::WriteProg(int index) {
  Pull();
  return WriteProg(index, form_);
}

// Index 0 writes the image to its own addresses and 1 to those of the device type. Another index
// sends nothing and returns false, but an invalid form is still reported.
bool Module3011Commands::WriteProg(int index, const Module3011Form& clicked) {
  if (index == 0) return Write(clicked);
  if (index == 1) return WriteDefault(clicked);
  if (!BuildImage3011(clicked)) return Refuse();
  return false;
}

// Both values are converted before the write, so an invalid one leaves the device unchanged. Any
// output other than 0 means the second one.
bool Module3011Commands::WriteCalibration(int output, double zero, double span) {
  const auto bytes = OutputCalibrationBytes(zero, span);
  if (!bytes) return Refuse();
  const int address = output == 0 ? kOutput0Calibration : kOutput1Calibration;
  if (!WriteBytes(link_.Node(), address, *bytes)) return Refuse();
  return true;
}

bool Module3011Commands::WriteOutput(int output) {
  Pull();
  return WriteOutput(output, form_);
}

// Read does not fill these boxes, so there is no earlier connect to check for.
bool Module3011Commands::WriteOutput(int output, const Module3011Form& clicked) {
  const auto zero = Number(clicked, output == 0 ? clicked.out0Zero : clicked.out1Zero);
  const auto span = Number(clicked, output == 0 ? clicked.out0Span : clicked.out1Span);
  if (!zero || !span) return Refuse();
  return WriteCalibration(output, *zero, *span);
}

bool Module3011Commands::ResetOutput(int output) { return WriteCalibration(output, 0, kOutputResetSpan); }

bool Module3011Commands::TestOutput(int output, double value) {
  const std::uint16_t reg = output == 0 ? kOutputTestRegister0 : kOutputTestRegister1;
  return WriteRegister(link_, device_.Registers, link_.Node(), reg, value);
}

bool Module3011Commands::Enable(bool enable) {
  Pull();
  form_.addSlave = kEnableNodeText;
  // Shown before the write, so the node box changes even when the write fails.
  Push();
  double value = enable ? -32768.0 : 0.0;
  return WriteRegister(link_, device_.Registers, link_.Node(), kEnableRegister, value);
}

bool Module3011Commands::WriteGains(int first, int last) {
  Pull();
  return WriteGains(first, last, form_);
}

bool Module3011Commands::WriteGains(int first, int last, const Module3011Form& clicked) {
  // An empty range counts as done, with nothing sent and no message.
  if (first > last) return true;
  if (first < 0 || last >= kChannels3011) return false;
  if (ReadBeforeConnect(clicked, kField3011K + static_cast<std::size_t>(first),
                        kField3011K + static_cast<std::size_t>(last))) {
    return false;
  }
  const auto node = Node(clicked);
  // Every gain is encoded before the first is sent, so one bad text keeps the whole range from
  // being written.
  std::array<std::array<std::uint8_t, 3>, kChannels3011> stored{};
  for (int ch = first; ch <= last; ++ch) {
    const auto k = Number(clicked, clicked.k[ch]);
    const auto bytes = k ? EncodeFloat24(*k) : std::nullopt;
    if (!bytes) return Refuse();
    stored[ch] = *bytes;
  }
  if (!node) return Refuse();
  bool allWritten = true;
  for (int ch = first; ch <= last; ++ch) {
    if (Stopped()) return false;
    // A refused gain does not end the loop, unlike a block in Write: each channel has its own
    // three bytes, so the others can still be stored.
    if (!WriteBytes(*node, kArea3011GainK + 3 * ch, stored[ch])) allWritten = false;
  }
  // One message at the end, however many channels were refused.
  return allWritten || Refuse();
}

// Says only whether to cut a pause short; endNow in Blink finds out why.
bool Module3011Commands::BlinkEnds() const {
  return stopRequested_ || link_.StopFlag() || !link_.Settings().Connection.Connected;
}

Module3011Commands::BlinkEnd Module3011Commands::Blink() {
  const LinkLoop loop(link_);
  bool& stopFlag = link_.StopFlag();
  const ConnectionRecord& c = link_.Settings().Connection;
  stopRequested_ = false;
  blinking_ = true;
  // A finished loop leaves this flag true, so without clearing it the first check would end the
  // blinking at once.
  stopFlag = false;
  // A stop is tested first, so it is the reason given when the connection has gone as well.
  const auto endNow = [&]() -> std::optional<BlinkEnd> {
    if (stopRequested_ || stopFlag) return BlinkEnd::Stopped;
    if (!c.Connected) return BlinkEnd::Disconnected;
    return std::nullopt;
  };
  BlinkEnd end = BlinkEnd::Done;
  // The break below leaves only the inner loop; the test of the end value here stops the rounds.
  for (int round = 0; round < kBlinkRounds && end == BlinkEnd::Done; ++round) {
    for (const double level : {0.0, 65535.0}) {
      if (const auto e = endNow()) {
        end = *e;
        break;
      }
      double value = level;
      if (!WriteRegister(link_, device_.Registers, kBlinkNode, kBlinkRegister, value)) {
        // A write that failed because the connection was lost counts as a disconnect, not as a
        // failure of the device.
        end = c.Connected ? BlinkEnd::Failed : BlinkEnd::Disconnected;
        break;
      }
      // Ends early on a stop or disconnect, and the check before the next write then records the
      // reason. After the very last write no check follows, so the result stays Done.
      PauseSeconds(link_.GetUi(), kBlinkPauseSeconds, [this] { return BlinkEnds(); });
    }
  }
  // As every loop leaves it: disconnect and reconnect work again.
  stopFlag = true;
  blinking_ = false;
  return end;
}

}  // namespace qvr
