#include "blocks/encoder.h"

#include <cmath>

#include "blocks/family_encoders.h"
#include "blocks/number_text.h"
#include "util/convert.h"

namespace qvr {
namespace {

constexpr std::size_t kMaxRegisterText = 255;

bool TakesDelay(BlockFamily family) {
  return family == BlockFamily::Modbus || family == BlockFamily::IoDevice;
}

std::string Summary(const BlockForm& form, const RowText& text) {
  std::string s = "[ ";
  bool first = true;
  for (std::int8_t row : text.summary) {
    if (row < 0) break;
    if (!first) s += " , ";
    s += form.Rows[static_cast<std::size_t>(row)].Text;
    first = false;
  }
  return s + " ]";
}

void WriteRowTexts(const BlockForm& form, const RowText& text, ProgramViewRow& row) {
  if (!text.written) return;
  for (std::size_t n = 0; n < kArgumentRows; ++n) {
    const ArgumentRow& arg = form.Rows[n];
    if ((text.typed >> n) & 1) row.ArgCaptions[n] = arg.Caption + " (" + arg.TypeText() + ")";
    else if ((text.plain >> n) & 1) row.ArgCaptions[n] = arg.Caption;
  }
  row.Summary = Summary(form, text);
}

// The program of `at`, when `at` names one of its rungs.
ProgramSlot* ProgramOf(ProjectTables& project, RungAt at) {
  if (at.program < 0 || at.program >= kProgramSlots) return nullptr;
  ProgramSlot& slot = project.Programs[static_cast<std::size_t>(at.program)];
  if (at.rung < 1 || at.rung > slot.RungCount || at.rung > kMaxRungs) return nullptr;
  return &slot;
}

}  // namespace

namespace {

// An argument text as the encoder reads it: `readable` is false for a register text that
// cannot be read, `number` empty when the text holds no number; `goesOn` when the number goes
// on with a separator and a digit.
struct ArgumentReading {
  bool readable = true;
  std::optional<double> number;
  bool goesOn = false;
};

ArgumentReading ReadArgument(const std::string& text) {
  if (!text.empty() && text[0] == '%') {
    if (text.size() < 2 || text.size() > kMaxRegisterText) return {false, std::nullopt};
    const std::string_view number = std::string_view(text).substr(2);
    return {true, ReadLeadingNumber(number), LeadingNumberGoesOn(number)};
  }
  std::string plain = text;
  CommaToDot(plain);
  return {true, ReadLeadingNumber(plain), LeadingNumberGoesOn(plain)};
}

}  // namespace

std::optional<double> ArgumentValue(const std::string& text) {
  const ArgumentReading reading = ReadArgument(text);
  if (!reading.readable) return std::nullopt;
  return reading.number.value_or(0.0);
}

std::optional<int> ArgumentWithoutNumber(const BlockForm& form) {
  for (int i = 0; i < kArgumentRows; ++i) {
    const ArgumentRow& row = form.Rows[static_cast<std::size_t>(i)];
    if (!row.ValueVisible || row.Text.empty() || TakesName(form, i)) continue;
    const ArgumentReading reading = ReadArgument(row.Text);
    // An unreadable register text has its own refusal in the encoder.
    if (reading.readable && (!reading.number || reading.goesOn)) return i;
  }
  return std::nullopt;
}

bool DelayOrTriggerWithoutNumber(const BlockForm& form) {
  const auto withoutNumber = [](const std::string& text) {
    return !text.empty() && (!ReadLeadingNumber(text) || LeadingNumberGoesOn(text));
  };
  if (form.DelayVisible && withoutNumber(form.DelayText)) return true;
  return form.TriggerChecked && (withoutNumber(form.TriggerReg) || withoutNumber(form.TriggerMask));
}

RungAt EditorRung(const AppState& state) {
  return {state.Editor.CurrentProgram, state.Editor.CurrentRung};
}

EncodeStatus CompilaComando(BlockForm& form, AppState& state, RungAt at) {
  ProgramSlot* program = ProgramOf(state.Project, at);
  if (!program) return EncodeStatus::NoRung;
  ProgramSlot& slot = *program;
  const int number = at.rung;

  // Everything goes into copies; the rung and its row change only when the block encodes.
  Rung rung = slot.Rungs[static_cast<std::size_t>(number)];
  ProgramViewRow row = slot.Rows[static_cast<std::size_t>(number)];

  EncodeStatus status = EncodeStatus::Encoded;
  for (std::size_t i = 0; i < kArgumentRows; ++i) {
    std::string& text = form.Rows[i].Text;
    if (text.empty() || text[0] != '%') CommaToDot(text);
    const std::optional<double> value = ArgumentValue(text);
    if (!value) {
      status = EncodeStatus::BadRegisterText;
      continue;
    }
    form.FbArguments[i].Value = *value;
  }
  if (status != EncodeStatus::Encoded) return status;

  for (std::size_t n = 0; n < kArgumentRows; ++n) {
    row.ValueVisible[n] = form.Rows[n].ValueVisible;
    row.ArgValues[n] = form.Rows[n].Text;
    row.CaptionVisible[n] = form.Rows[n].CaptionVisible;
    rung.ArgTexts[n] = form.Rows[n].Text;
  }
  rung.Label = form.Label;
  row.Label = form.Label;

  if (form.TriggerChecked) {
    const auto reg = RoundToInt16(ReadNumber(form.TriggerReg));
    const auto mask = RoundToInt16(ReadNumber(form.TriggerMask));
    if (!reg || !mask) return EncodeStatus::OutOfRange;
    rung.TriggerEnabled = true;
    rung.TriggerValue1 = *reg;
    rung.TriggerValue2 = *mask;
  } else {
    rung.TriggerEnabled = false;
    rung.TriggerValue1 = 0;
    rung.TriggerValue2 = 0;
  }

  const BlockInfo& info = CatalogueInfo(form.SelectedCode);
  rung.Funzione = info.entry.Funzione;
  rung.TipoFunz = info.entry.TipoFunz;
  rung.Sottofunzione = static_cast<std::uint8_t>(info.entry.Sottofunzione);
  row.Icon = info.entry.Icon;
  row.IconVisible = true;
  row.BlockName = BlockName(state, form.SelectedCode);
  row.BlockColour = info.colour;

  const BlockFamily family = info.family;
  if (family != BlockFamily::None) {
    // The delay box is read as it stands: a decimal comma ends the number.
    const double delay = ReadNumber(form.DelayText);
    std::optional<std::int16_t> delayWord;
    if (TakesDelay(family)) {
      delayWord = RoundToInt16(delay);
      if (!delayWord) return EncodeStatus::OutOfRange;
    }

    EncodeContext ctx{form, state.Project, rung, delay};
    const EncodeStatus familyStatus = EncoderFor(family)(ctx);
    if (familyStatus != EncodeStatus::Encoded) return familyStatus;
    if (ctx.refused) return EncodeStatus::OutOfRange;

    if (delayWord) rung.Delay = *delayWord;
    else if (rung.TipoFunz != OpLogWrite) rung.Delay = 0;
    if (info.encodedLength) rung.EncodedLength = *info.encodedLength;
    WriteRowTexts(form, info.rowText, row);
  }

  rung.Valid = true;
  slot.Rungs[static_cast<std::size_t>(number)] = std::move(rung);
  slot.Rows[static_cast<std::size_t>(number)] = std::move(row);
  return EncodeStatus::Encoded;
}

EncodeStatus ReencodeStoredRung(BlockForm& form, AppState& state, RungAt at, bool blockMoveOrder) {
  ProgramSlot* program = ProgramOf(state.Project, at);
  if (!program) return EncodeStatus::NoRung;
  ProgramSlot& slot = *program;
  const int number = at.rung;
  Rung& stored = slot.Rungs[static_cast<std::size_t>(number)];

  // The row shows the stored comment (a description never keeps a comma) and label.
  ProgramViewRow& row = slot.Rows[static_cast<std::size_t>(number)];
  row.Comment = stored.Description;
  std::erase(stored.Description, ',');
  row.Label = stored.Label;
  const Rung r = stored;

  ChooseBlock(form, FunzToOpt(r.Funzione, r.TipoFunz, r.Sottofunzione), state);
  form.Label = r.Label;
  SetRowTexts(form, r);
  // The file keeps no delay field: the delay is the word a Modbus block split into slot 4
  // byte 0 (low) and slot 5 byte 0 (high). Reading the low byte alone would turn a delay of
  // 300 into 44 at every open. Blocks without a delay box never read this text.
  form.DelayText = NumberText(BytesToWord(r.Params[5][0], r.Params[4][0], true));
  if (blockMoveOrder && r.Sottofunzione == 0 && r.Funzione == ClassLocal && r.TipoFunz == OpBlockMove) {
    ChooseType(form, 4, r.Params[1][2]);
  }
  return CompilaComando(form, state, at);
}

}  // namespace qvr
