#include "display/page_compiler.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "blocks/catalogue.h"
#include "util/codepage.h"
#include "util/convert.h"

namespace qvr {
namespace {

constexpr int kObjectRungLength = 34;
constexpr int kClosingRungLength = 2;
constexpr int kLastOperand = 31;       // the last byte a length of 34 carries
constexpr std::int16_t kLabelRegister = 21;  // a label without alternate text shows register 21
constexpr std::uint8_t kGraphMarker = 2;

// Where a text lies in the operand block: from byte `From`, its closing 0 at or before `Last`.
struct TextSlot {
  int From;
  int Last;
};

std::optional<TextSlot> TextSlotOf(std::uint8_t kind, bool altText, int entry) {
  const DisplayKindInfo* info = DisplayKindOf(kind);
  if (info == nullptr) return std::nullopt;
  switch (info->Family) {
    case DisplayFamily::Label:
      if (!altText) {
        if (entry == 0) return TextSlot{8, kLastOperand};
        break;
      }
      return entry == 0 ? TextSlot{8, 19} : TextSlot{20, kLastOperand};
    case DisplayFamily::Number:
      // The register type follows at P12.
      if (entry == 0) return TextSlot{4, 11};
      break;
    case DisplayFamily::Date:
    case DisplayFamily::Time:
      if (entry == 0) return TextSlot{4, kLastOperand};
      break;
    default:
      break;
  }
  return std::nullopt;
}

// Writes text entry `entry` of `o` and its closing 0 into its slot, cut to fit; nothing for a
// text the kind does not carry.
void PutText(ObjectOperands& p, const DisplayObject& o, int entry) {
  const std::optional<TextSlot> slot = TextSlotOf(o.Kind, o.AltText, entry);
  if (!slot) return;
  const std::string bytes = Utf8ToCp1252(o.Texts[static_cast<std::size_t>(entry)]);
  const std::size_t room = static_cast<std::size_t>(slot->Last - slot->From);
  const std::size_t n = std::min(bytes.size(), room);
  const auto from = static_cast<std::size_t>(slot->From);
  for (std::size_t i = 0; i < n; ++i) p[from + i] = static_cast<std::uint8_t>(bytes[i]);
  p[from + n] = 0;
}

// The register as an unsigned word, low byte first.
void PutRegister(ObjectOperands& p, int at, std::int16_t reg) {
  const auto word = static_cast<std::uint16_t>(reg);
  p[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(word & 0xFF);
  p[static_cast<std::size_t>(at) + 1] = static_cast<std::uint8_t>(word >> 8);
}

// 2 to the power of the bit, high byte first; no bit at all outside 0..15.
void PutMask(ObjectOperands& p, int at, std::int16_t bit) {
  const std::uint16_t mask = bit >= 0 && bit <= 15 ? static_cast<std::uint16_t>(1u << bit) : 0;
  p[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(mask >> 8);
  p[static_cast<std::size_t>(at) + 1] = static_cast<std::uint8_t>(mask & 0xFF);
}

// An IEEE single, least significant byte first; a value a single cannot hold gives 0.
void PutFloat(ObjectOperands& p, int at, double value) {
  const auto msbFirst = FloatToBytes(value);
  for (int i = 0; i < 4; ++i) {
    p[static_cast<std::size_t>(at + i)] = msbFirst ? (*msbFirst)[static_cast<std::size_t>(3 - i)] : 0;
  }
}

void PutSize(ObjectOperands& p, const DisplayObject& o) {
  p[4] = o.Width;
  p[5] = o.Height;
}

// Register type at P12 and the register at P16, P17 (P18, P19 stay 0).
void PutTypedRegister(ObjectOperands& p, const DisplayObject& o) {
  p[12] = o.RegisterType;
  PutRegister(p, 16, o.Register);
}

Rung& RungOf(ProgramSlot& slot, int r) { return slot.Rungs[static_cast<std::size_t>(r)]; }

// A rung written from nothing: only the breakpoint the user set on it stays.
Rung& FreshRung(ProgramSlot& slot, int r) {
  Rung& rung = RungOf(slot, r);
  const bool breakpoint = rung.Breakpoint;
  rung = Rung{};
  rung.Breakpoint = breakpoint;
  rung.Funzione = ClassLocal;
  rung.Valid = true;
  return rung;
}

}  // namespace

ObjectOperands EncodeObject(const DisplayObject& o) {
  ObjectOperands p{};
  p[0] = o.Kind;
  p[1] = o.X;
  p[2] = o.Y;
  p[3] = static_cast<std::uint8_t>((o.Negated ? 1 : 0) | (o.Bit1Flag ? 2 : 0) | (o.Bit2Flag ? 4 : 0) |
                                   (o.Vertical ? 8 : 0));
  // Labels, numbers, dates and times: their texts, each in its own slot.
  PutText(p, o, 0);
  PutText(p, o, 1);
  const DisplayKindInfo* info = DisplayKindOf(o.Kind);
  if (info == nullptr) return p;
  switch (info->Family) {
    case DisplayFamily::Label:
      if (o.AltText) {
        PutRegister(p, 4, o.Register);
        PutMask(p, 6, o.Bit);
      } else {
        PutRegister(p, 4, kLabelRegister);
      }
      break;
    case DisplayFamily::Number:
      PutTypedRegister(p, o);
      break;
    case DisplayFamily::Image:
      PutSize(p, o);
      break;
    case DisplayFamily::Picture:
      PutSize(p, o);
      PutTypedRegister(p, o);
      PutMask(p, 20, o.Bit);
      p[8] = o.PictureOn;
      p[9] = o.PictureOff;
      break;
    case DisplayFamily::ProgressBar:
      PutSize(p, o);
      PutTypedRegister(p, o);
      PutFloat(p, 24, o.Max);
      PutFloat(p, 28, o.Min);
      break;
    case DisplayFamily::Rectangle:
      PutSize(p, o);
      p[6] = o.Border;
      break;
    case DisplayFamily::Graph:
      PutSize(p, o);
      PutTypedRegister(p, o);
      PutMask(p, 20, o.Bit);
      p[8] = kGraphMarker;
      break;
    default:
      break;
  }
  return p;
}

std::optional<int> CompiledTextRoom(std::uint8_t kind, bool altText, int entry) {
  const std::optional<TextSlot> slot = TextSlotOf(kind, altText, entry);
  if (!slot) return std::nullopt;
  return slot->Last - slot->From;
}

std::vector<CutText> CutTexts(const ProjectTables& project) {
  std::vector<CutText> cuts;
  const int pages = std::min<int>(project.DisplayPageCount, kMaxDisplayPages);
  for (int page = 0; page < pages; ++page) {
    const DisplayPage& source = project.DisplayPages[static_cast<std::size_t>(page)];
    const int objects = std::min<int>(source.ObjectCount, kMaxDisplayObjects);
    for (int o = 1; o <= objects; ++o) {
      const DisplayObject& object = source.Objects[static_cast<std::size_t>(o)];
      for (int entry : {0, 1}) {
        const std::optional<int> room = CompiledTextRoom(object.Kind, object.AltText, entry);
        const std::string& text = object.Texts[static_cast<std::size_t>(entry)];
        const std::string bytes = Utf8ToCp1252(text);
        if (!room || bytes.size() <= static_cast<std::size_t>(*room)) continue;
        const std::string shown = bytes.substr(0, static_cast<std::size_t>(*room));
        cuts.push_back({page + 1, o, entry, text, Cp1252ToUtf8(shown), *room});
      }
    }
  }
  return cuts;
}

void CompilaOggetti(ProjectTables& project) {
  const int pages = std::min<int>(project.DisplayPageCount, kMaxDisplayPages);
  for (int page = 0; page < pages; ++page) {
    const DisplayPage& source = project.DisplayPages[static_cast<std::size_t>(page)];
    ProgramSlot& slot = project.Programs[static_cast<std::size_t>(page + 1)];
    const int objects = std::min<int>(source.ObjectCount, kMaxDisplayObjects);

    for (int o = 1; o <= objects; ++o) {
      Rung& rung = FreshRung(slot, o);
      rung.TipoFunz = OpDisplay;
      rung.EncodedLength = kObjectRungLength;
      const ObjectOperands operands = EncodeObject(source.Objects[static_cast<std::size_t>(o)]);
      for (std::size_t i = 0; i < operands.size(); ++i) rung.Params[i / 4][i % 4] = operands[i];
    }
    Rung& closing = FreshRung(slot, objects + 1);
    closing.TipoFunz = OpReturn;
    closing.EncodedLength = kClosingRungLength;

    RungOf(slot, 1).Label = "PAG" + std::to_string(page + 1);
    slot.RungCount = static_cast<std::int16_t>(objects + 1);
  }
}

}  // namespace qvr
