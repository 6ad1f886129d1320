/*
 * Edits the rungs of the current program, where record n in Rungs and display row n in Rows
 * describe the same rung and must change together. Entry 0 is the copy buffer and the program
 * itself runs from 1 to RungCount. Comments pass through CommentChanged, which derives the rung's
 * Description, so other code should not write a row's Comment directly.
 */
#include "project/program_rows.h"

#include <string>

namespace qvr {
namespace {

// The second upper bound keeps the index inside the tables even if RungCount is larger than
// kMaxRungs.
bool RowExists(const ProgramSlot& slot, int n) { return n >= 0 && n <= slot.RungCount && n <= kMaxRungs; }

}  // namespace

ProgramSlot* CurrentProgramSlot(AppState& state) {
  const int program = state.Editor.CurrentProgram;
  if (program < 0 || program >= kProgramSlots) return nullptr;
  return &state.Project.Programs[static_cast<std::size_t>(program)];
}

bool AddRungRow(AppState& state, Ui& ui) {
  ProgramSlot* slot = CurrentProgramSlot(state);
  if (!slot) return false;
  if (slot->RungCount >= kMaxRungs) {
    ui.ShowMessage(state.Texts.UiText[kProgramFullText], MessageIcon::Exclamation);
    return false;
  }
  // The count goes up first because rungs count from 1: with 3 rungs it becomes 4, and entry 4 is
  // the one cleared below.
  slot->RungCount = static_cast<std::int16_t>(slot->RungCount + 1);
  // A record left behind by an earlier delete must not show up in the new, empty row.
  const auto n = static_cast<std::size_t>(slot->RungCount);
  slot->Rungs[n] = Rung{};
  slot->Rows[n] = ProgramViewRow{};
  return true;
}

bool CopyRungRow(AppState& state, int from, int to) {
  ProgramSlot* slot = CurrentProgramSlot(state);
  if (!slot || !RowExists(*slot, from) || !RowExists(*slot, to)) return false;
  // Copying a rung onto itself succeeds without touching anything.
  if (from == to) return true;
  const Rung& src = slot->Rungs[static_cast<std::size_t>(from)];
  Rung& dst = slot->Rungs[static_cast<std::size_t>(to)];
  const ProgramViewRow& srcRow = slot->Rows[static_cast<std::size_t>(from)];
  ProgramViewRow& dstRow = slot->Rows[static_cast<std::size_t>(to)];

  dstRow.IconVisible = true;
  dstRow.Icon = srcRow.Icon;
  // The comment reaches Description through the change of the box only.
  if (dstRow.Comment != srcRow.Comment) CommentChanged(state, to, srcRow.Comment);
  dstRow.ArgValues = srcRow.ArgValues;
  dstRow.ValueVisible = srcRow.ValueVisible;
  dstRow.ArgCaptions = srcRow.ArgCaptions;
  dstRow.CaptionVisible = srcRow.CaptionVisible;
  dstRow.Label = srcRow.Label;
  dstRow.BlockName = srcRow.BlockName;
  dstRow.BlockColour = srcRow.BlockColour;
  dstRow.Summary = srcRow.Summary;

  dst.Funzione = src.Funzione;
  dst.TipoFunz = src.TipoFunz;
  dst.Sottofunzione = src.Sottofunzione;
  dst.Label = src.Label;
  dst.Delay = src.Delay;
  dst.Breakpoint = src.Breakpoint;
  dst.Valid = src.Valid;
  dst.EncodedLength = src.EncodedLength;
  dst.TriggerEnabled = src.TriggerEnabled;
  dst.TriggerValue2 = src.TriggerValue2;
  dst.TriggerValue1 = src.TriggerValue1;
  for (std::size_t j = 0; j < 8; ++j) {
    dst.ArgTexts[j] = src.ArgTexts[j];
    dst.Params[j] = src.Params[j];
  }
  return true;
}

void SelectRung(AppState& state, int rung) {
  ProgramSlot* slot = CurrentProgramSlot(state);
  if (!slot || !RowExists(*slot, rung)) return;
  state.Editor.CurrentRung = static_cast<std::int16_t>(rung);
}

// The limit is kMaxRungs, not RungCount, so a row beyond the program's end is accepted too.
void CommentChanged(AppState& state, int rung, const std::string& text) {
  ProgramSlot* slot = CurrentProgramSlot(state);
  if (!slot || rung < 0 || rung > kMaxRungs) return;
  slot->Rows[static_cast<std::size_t>(rung)].Comment = text;
  std::string description = text;
  // "start, stop" is kept in the row as typed, while Description becomes "start stop".
  std::erase(description, ',');
  slot->Rungs[static_cast<std::size_t>(rung)].Description = std::move(description);
}

void CommentClicked(AppState& state, int rung) {
  SelectRung(state, rung);
  ProgramSlot* slot = CurrentProgramSlot(state);
  if (!slot || !RowExists(*slot, rung)) return;
  // The placeholder is emptied through CommentChanged so that Description is emptied with it; any
  // other comment stays, and the click has just selected the rung.
  if (slot->Rows[static_cast<std::size_t>(rung)].Comment == kEmptyRungDescription) {
    CommentChanged(state, rung, "");
  }
}

}  // namespace qvr
