#include "display/page_compiler.h"

#include <algorithm>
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

// Writes `text` and its closing 0 from byte `from`, cut so that the 0 lies at or before `last`.
void PutText(ObjectOperands& p, int from, int last, const std::string& text) {
  const std::string bytes = Utf8ToCp1252(text);
  const std::size_t room = static_cast<std::size_t>(last - from);
  const std::size_t n = std::min(bytes.size(), room);
  for (std::size_t i = 0; i < n; ++i) p[static_cast<std::size_t>(from) + i] = static_cast<std::uint8_t>(bytes[i]);
  p[static_cast<std::size_t>(from) + n] = 0;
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
  switch (o.Kind) {
    case KindLabelLarge:
    case KindLabelSmall:
    case KindLabelMedium:
      if (o.AltText) {
        PutText(p, 8, 19, o.Texts[0]);
        PutText(p, 20, kLastOperand, o.Texts[1]);
        PutRegister(p, 4, o.Register);
        PutMask(p, 6, o.Bit);
      } else {
        PutText(p, 8, kLastOperand, o.Texts[0]);
        PutRegister(p, 4, kLabelRegister);
      }
      break;
    case KindNumberLarge:
    case KindNumberSmall:
    case KindNumberMedium:
      PutText(p, 4, 11, o.Texts[0]);
      PutTypedRegister(p, o);
      break;
    case KindDateLarge:
    case KindDateSmall:
    case KindDateMedium:
    case KindTimeLarge:
    case KindTimeSmall:
    case KindTimeMedium:
      PutText(p, 4, kLastOperand, o.Texts[0]);
      break;
    case KindImage:
      PutSize(p, o);
      break;
    case KindPictureLarge:
    case KindPictureSmall:
    case KindPictureMedium:
      PutSize(p, o);
      PutTypedRegister(p, o);
      PutMask(p, 20, o.Bit);
      p[8] = o.PictureOn;
      p[9] = o.PictureOff;
      break;
    case KindProgressBar:
      PutSize(p, o);
      PutTypedRegister(p, o);
      PutFloat(p, 24, o.Max);
      PutFloat(p, 28, o.Min);
      break;
    case KindRectangle:
      PutSize(p, o);
      p[6] = o.Border;
      break;
    case KindGraph:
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
