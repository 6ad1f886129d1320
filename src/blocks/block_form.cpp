/*
 * Keeps the rules of the block form apart from any window. A block code is looked up in the
 * catalogue; for blocks with row templates these fill FbArguments, which says what each row
 * accepts, and ShowArg turns each descriptor into the lists and texts in Rows. Later input comes
 * through ChooseType, ChooseValue, SetRowText and PickRegister. LoadRungIntoForm must choose the
 * block before it puts in the stored texts, because choosing a block resets every row.
 */
#include "blocks/block_form.h"

#include <algorithm>

#include "blocks/number_text.h"

namespace qvr {
namespace {

ArgumentRow& RowAt(BlockForm& form, int index) { return form.Rows[static_cast<std::size_t>(index)]; }
ArgumentDescriptor& ArgAt(BlockForm& form, int index) {
  return form.FbArguments[static_cast<std::size_t>(index)];
}
bool ValidRow(int index) { return index >= 0 && index < kArgumentRows; }

// Index and text change together. A position outside the list changes nothing, so selecting
// position 0 of an empty list is harmless.
void SelectValue(ArgumentRow& row, int position) {
  if (position < 0 || position >= static_cast<int>(row.Values.size())) return;
  row.ValueIndex = position;
  row.Text = row.Values[static_cast<std::size_t>(position)].text;
}

std::string FormatName(const AppState& state, int code) {
  if (code < 0 || code >= kValueFormatNameCount) return {};
  return state.Texts.ValueFormatNames[static_cast<std::size_t>(code)];
}

// Rebuilds the list but leaves row.Text alone; callers select an entry afterwards. The count is
// capped at the number of table slots.
void AddTableNames(ArgumentRow& row, const AppState& state) {
  row.Values.clear();
  row.ValueIndex = -1;
  const int count = std::min<int>(state.Project.LinTableCount, kLinTableSlots);
  for (int t = 0; t < count; ++t) {
    row.Values.push_back({state.Project.LinTables[static_cast<std::size_t>(t)].Nome, t});
  }
}

// The labels of the current program's rungs, in rung order, the first one chosen.
void FillRungLabelList(BlockForm& form, int index, const AppState& state) {
  const int program = state.Editor.CurrentProgram;
  if (program < 0 || program >= kProgramSlots) return;
  const ProgramSlot& slot = state.Project.Programs[static_cast<std::size_t>(program)];
  ArgumentRow& row = RowAt(form, index);
  const int count = std::min<int>(slot.RungCount, kMaxRungs);
  // Rungs are numbered from 1 here, so a count of 3 reads rungs 1 to 3. Unlabelled rungs are left
  // out, which means a list position is not a rung number.
  for (int r = 1; r <= count; ++r) {
    const std::string& label = slot.Rungs[static_cast<std::size_t>(r)].Label;
    if (!label.empty()) row.Values.push_back({label, 0});
  }
  SelectValue(row, 0);
}

// The type a block takes back from the current rung for a row, if it takes one.
std::optional<std::uint8_t> RestoredType(const RowTemplate& def, const Rung& rung) {
  const bool valid = rung.Valid;
  switch (def.restore) {
    case TypeRestore::None:
      return std::nullopt;
    case TypeRestore::NibbleIfValid:
      if (!valid) return std::nullopt;
      [[fallthrough]];
    case TypeRestore::NibbleAlways: {
      // One byte holds two type codes: 0x93 gives 9 from the high half and 3 from the low half.
      // Codes from 8 up include the pointer types that ShowArg adds.
      const std::uint8_t byte = rung.Params[def.restoreSlot][def.restoreByte];
      return static_cast<std::uint8_t>(def.restoreHigh ? byte >> 4 : byte & 0x0F);
    }
    case TypeRestore::DirectSwapIfValid:
      if (!valid) return std::nullopt;
      return rung.Params[def.restoreSlot][def.restoreByte] == 1 ? FmtSwap : FmtDirect;
  }
  return std::nullopt;
}

void FillModuleList(BlockForm& form, int index, int code, const AppState& state) {
  ArgumentRow& row = RowAt(form, index);
  const bool readBlock = FbCatalogue(code).Funzione == ClassReadInput;
  for (const IoModule& m : IoModuleList(readBlock)) {
    // The module's code travels in the item's data; TxtVarClick later uses it to look up the
    // module's resources.
    row.Values.push_back({state.Texts.ModelNames[m.model], m.code});
  }
  SelectValue(row, 0);
}

void SetUpRows(BlockForm& form, const BlockInfo& info, int code, const AppState& state,
               const Rung& rung) {
  const DeviceType& device = state.CurrentDeviceType();
  for (const RowTemplate& def : info.rows) {
    // A skipped row keeps the blank state ImpostaFunzione gave it.
    if (def.needsBlockOperands && !device.HasBlockOperands) continue;
    ArgumentDescriptor& d = ArgAt(form, def.row);
    d.Caption = CaptionText(def.caption, state);
    d.Value = def.from == RowDefault::FirstUserRegister ? device.FirstUserRegister : def.value;
    // A type stored in the rung wins over the template's; without one the template's type is used.
    d.ValueType = RestoredType(def, rung).value_or(def.type);
    d.IsRegister = def.isRegister;
    // Bit m of the mask stands for format code m, so a mask of 5 allows codes 0 and 2.
    for (int m = 0; m < kFormatCodes; ++m) d.Allowed[static_cast<std::size_t>(m)] = (def.allowed >> m) & 1;
    const bool pointers = !def.pointersNeedDevice || device.HasPointerArgs;
    for (int m = 0; m < 8; ++m) {
      d.AllowedPointer[static_cast<std::size_t>(m)] = pointers && ((def.pointers >> m) & 1);
    }
    // The descriptor must be complete before this call. The row changes below must follow it,
    // because ShowArg makes the type box visible and, through ChooseType, clears SetVisible and
    // ValueLocked for a table.
    ShowArg(form, def.row, state);

    ArgumentRow& row = RowAt(form, def.row);
    if (def.hideTypeBox) row.TypeVisible = false;
    // A table row is chosen through the table editor only.
    if (d.Allowed[FmtTable]) {
      row.SetVisible = true;
      row.ValueLocked = true;
    }
    if (def.list == ValueList::RungLabels) FillRungLabelList(form, def.row, state);
    if (def.list == ValueList::IoModules) {
      FillModuleList(form, def.row, code, state);
      // The first module has just been selected, so its resources are filled in at once; rows
      // other than 0 are ignored there.
      TxtVarClick(form, def.row);
    }
  }
}

// These blocks get only captions and number fields starting at 0; their descriptors stay blank.
// Captions beyond the last row are dropped.
void SetUpBare(BlockForm& form, const BlockInfo& info) {
  for (std::size_t i = 0; i < info.bareCaptions.size() && i < kArgumentRows; ++i) {
    ArgumentRow& row = form.Rows[i];
    row.Caption = info.bareCaptions[i];
    row.CaptionVisible = true;
    row.Text = "0";
    row.ValueVisible = true;
  }
}

}  // namespace

std::string ArgumentRow::TypeText() const {
  if (TypeIndex < 0 || TypeIndex >= static_cast<int>(Types.size())) return {};
  return Types[static_cast<std::size_t>(TypeIndex)].name;
}

std::optional<std::uint8_t> ArgumentRow::TypeCode() const {
  if (TypeIndex < 0 || TypeIndex >= static_cast<int>(Types.size())) return std::nullopt;
  return Types[static_cast<std::size_t>(TypeIndex)].code;
}

// Gives null when the program or rung is out of range. Rung kMaxRungs itself is still valid, as
// rungs are counted from 1.
const Rung* CurrentRungOf(const AppState& state) {
  const int program = state.Editor.CurrentProgram;
  const int rung = state.Editor.CurrentRung;
  if (program < 0 || program >= kProgramSlots || rung < 0 || rung > kMaxRungs) return nullptr;
  return &state.Project.Programs[static_cast<std::size_t>(program)].Rungs[static_cast<std::size_t>(rung)];
}

void ChooseBlock(BlockForm& form, int code, const AppState& state) {
  // Stored before the set-up because TxtVarClick, which runs during it, looks the block up by
  // SelectedCode.
  form.SelectedCode = static_cast<std::int16_t>(code);
  ImpostaFunzione(form, code, state);
}

void ImpostaFunzione(BlockForm& form, int code, const AppState& state) {
  const BlockInfo& info = CatalogueInfo(code);
  // A block without a palette tab leaves the present tab selected.
  if (info.entry.Tab >= 1 && info.entry.Tab <= kPaletteTabs) form.SelectedTab = info.entry.Tab;

  form.Rows.fill(ArgumentRow{});
  form.FbArguments.fill(ArgumentDescriptor{});
  form.DelayVisible = false;
  form.BlockName = BlockName(state, code);
  form.TriggerVisible = state.CurrentDeviceType().HasEnableFlag;

  static const Rung kFreshRung{};
  // Without a current rung a fresh one is used, so the row set-up always has a rung to read.
  const Rung* current = CurrentRungOf(state);
  const Rung& rung = current ? *current : kFreshRung;
  // When the rung is not valid, the trigger fields keep what the form already held.
  if (rung.Valid) {
    form.TriggerChecked = rung.TriggerEnabled;
    if (rung.TriggerEnabled) {
      form.TriggerReg = NumberText(rung.TriggerValue1);
      form.TriggerMask = NumberText(rung.TriggerValue2);
    }
  }

  switch (info.style) {
    case SetUpStyle::Bare:
      SetUpBare(form, info);
      break;
    case SetUpStyle::Rows:
    case SetUpStyle::IoDevice:
      SetUpRows(form, info, code, state, rung);
      break;
  }
  if (info.delayBox) {
    // A starting value only; LoadRungIntoForm replaces it with the stored delay of a valid rung.
    form.DelayText = "10";
    form.DelayVisible = true;
  }
}

void ShowArg(BlockForm& form, int index, const AppState& state) {
  if (!ValidRow(index)) return;
  form.ArgomentoAttivo = static_cast<std::uint8_t>(index);
  ArgumentDescriptor& d = ArgAt(form, index);
  ArgumentRow& row = RowAt(form, index);
  // An empty caption marks an unused row: it is hidden and its lists stay as they are.
  if (d.Caption.empty()) {
    row.CaptionVisible = false;
    row.ValueVisible = false;
    row.TypeVisible = false;
    return;
  }

  // The list holds only allowed types, so a position is not a code: formats 0 and 3 plus pointer 1
  // give codes 0, 3 and 9 at positions 0, 1 and 2.
  row.Types.clear();
  row.TypeIndex = -1;
  for (int m = 0; m < kFormatCodes; ++m) {
    if (!d.Allowed[static_cast<std::size_t>(m)]) continue;
    row.Types.push_back({FormatName(state, m), static_cast<std::uint8_t>(m)});
    if (m == FmtTable) {
      // A row that allows a table is always set to the table type, whatever type was asked for.
      d.ValueType = FmtTable;
      AddTableNames(row, state);
    }
  }
  for (int m = 0; m < 8; ++m) {
    if (!d.AllowedPointer[static_cast<std::size_t>(m)]) continue;
    row.Types.push_back({kPointerPrefix + FormatName(state, m), static_cast<std::uint8_t>(8 + m)});
  }
  row.Caption = d.Caption;

  // A copy is compared because ChooseType writes d.ValueType. If the wanted code is not in the
  // list, no type is selected and ValueType stays as it was.
  const std::uint8_t wanted = d.ValueType;
  for (int j = 0; j < static_cast<int>(row.Types.size()); ++j) {
    if (row.Types[static_cast<std::size_t>(j)].code == wanted) ChooseType(form, index, j);
  }

  switch (d.ValueType) {
    case FmtUInt: case FmtInt: case FmtULong: case FmtLong: case FmtFloat: case FmtHex:
    case FmtAscii: case FmtBin: case FmtDirect: case FmtSwap:
      // Register 40 becomes "%R40", while a plain value is shown without the prefix.
      row.Text = (d.IsRegister ? "%R" : "") + NumberText(d.Value, form.DecimalSeparator);
      break;
    case FmtKFlt:
    case FmtKLong:
      row.Text = NumberText(d.Value, form.DecimalSeparator);
      break;
    case FmtTable:
      SelectValue(row, 0);
      break;
    default:
      break;
  }
  row.CaptionVisible = true;
  row.ValueVisible = true;
  row.TypeVisible = true;
}

// Takes a position in the row's type list, not a format code, and writes the matching code to the
// descriptor so that both stay in step.
void ChooseType(BlockForm& form, int index, int position) {
  if (!ValidRow(index)) return;
  ArgumentRow& row = RowAt(form, index);
  if (position < 0 || position >= static_cast<int>(row.Types.size())) return;
  form.ArgomentoAttivo = static_cast<std::uint8_t>(index);
  row.TypeIndex = position;
  const std::uint8_t code = row.Types[static_cast<std::size_t>(position)].code;
  ArgAt(form, index).ValueType = code;
  // A long constant is entered as a bit pattern only.
  row.SetVisible = code == FmtKLong;
  row.ValueLocked = code == FmtKLong;
}

void SetRowText(BlockForm& form, int index, const std::string& text) {
  if (!ValidRow(index)) return;
  ArgumentRow& row = RowAt(form, index);
  row.Text = text;
  // Text that matches no entry is kept as free text with index -1; with duplicate entries the
  // first match wins.
  row.ValueIndex = -1;
  for (int k = 0; k < static_cast<int>(row.Values.size()); ++k) {
    if (row.Values[static_cast<std::size_t>(k)].text == text) {
      row.ValueIndex = k;
      break;
    }
  }
}

void ChooseValue(BlockForm& form, int index, int position) {
  if (!ValidRow(index)) return;
  SelectValue(RowAt(form, index), position);
  TxtVarClick(form, index);
}

// For the input and output blocks tested below, the module in row 0 decides the resource list in
// row 4, whether channel rows 5 and 6 show, and the limits. Other rows and blocks return without a
// change.
void TxtVarClick(BlockForm& form, int index) {
  if (index != 0) return;
  const BlockCatalogueEntry entry = FbCatalogue(form.SelectedCode);
  const bool readBranch = (entry.Funzione == ClassReadInput || entry.Funzione == ClassReadHolding) &&
                          entry.TipoFunz == 1;
  const bool writeBranch = entry.Funzione == ClassWriteMultiple && entry.TipoFunz == 1;
  if (!readBranch && !writeBranch) return;

  ArgumentRow& resources = RowAt(form, 4);
  // Emptied before the early returns, so resources of the previous module never remain on offer.
  resources.Values.clear();
  resources.ValueIndex = -1;

  ArgumentRow& module = RowAt(form, 0);
  // The module is found by its text; without a match the index stays as it was.
  for (int k = 0; k < static_cast<int>(module.Values.size()); ++k) {
    if (module.Values[static_cast<std::size_t>(k)].text == module.Text) module.ValueIndex = k;
  }
  // A module chosen earlier may have hidden these rows, so they are shown again before the new one
  // is looked at.
  for (int r : {5, 6}) {
    RowAt(form, r).CaptionVisible = true;
    RowAt(form, r).ValueVisible = true;
  }
  form.Limits = {0, 7, 8};
  // With no module chosen there is no resource list to offer.
  if (module.ValueIndex < 0 || module.ValueIndex >= static_cast<int>(module.Values.size())) return;
  const std::int32_t code = module.Values[static_cast<std::size_t>(module.ValueIndex)].data;

  const ModuleResources list = IoModuleResources(readBranch, code);
  for (const IoResource& r : list.resources) resources.Values.push_back({r.name, r.base});
  SelectValue(resources, 0);
  if (list.resources.empty()) return;
  if (readBranch && list.channelsHidden) {
    for (int r : {5, 6}) {
      RowAt(form, r).ValueVisible = false;
      // A hidden row gets "0", so that a channel typed for another module does not linger unseen.
      RowAt(form, r).Text = "0";
      RowAt(form, r).CaptionVisible = false;
    }
  }
  form.Limits = list.limits;
}

void SetRowTexts(BlockForm& form, const Rung& rung) {
  // Row 0 goes first because TxtVarClick selects the first resource in row 4 and may reset rows 5
  // and 6; the stored texts must then overwrite those defaults.
  SetRowText(form, 0, rung.ArgTexts[0]);
  TxtVarClick(form, 0);
  for (int i = 1; i < kArgumentRows; ++i) SetRowText(form, i, rung.ArgTexts[static_cast<std::size_t>(i)]);
}

// Writes to the row that last became active. ShowArg then rebuilds that row, so register 12
// appears as "%R12" if the format is one it writes as text.
bool PickRegister(BlockForm& form, int registerNumber, std::uint8_t format, const AppState& state) {
  const int index = form.ArgomentoAttivo;
  if (!ValidRow(index)) return false;
  ArgumentDescriptor& d = ArgAt(form, index);
  if (!d.IsRegister) return false;
  d.Value = registerNumber;
  d.ValueType = format;
  ShowArg(form, index, state);
  return true;
}

// A row takes a name if it allows a table or if its template offers a list, such as rung labels or
// modules.
bool TakesName(const BlockForm& form, int index) {
  if (!ValidRow(index)) return false;
  if (form.FbArguments[static_cast<std::size_t>(index)].Allowed[FmtTable]) return true;
  for (const RowTemplate& def : CatalogueInfo(form.SelectedCode).rows) {
    if (def.row == index && def.list != ValueList::None) return true;
  }
  return false;
}

SetAction SetButtonAction(const BlockForm& form, int index) {
  if (!ValidRow(index)) return SetAction::None;
  switch (form.FbArguments[static_cast<std::size_t>(index)].ValueType) {
    case FmtKLong: return SetAction::BitPattern;
    case FmtTable: return SetAction::TableChooser;
    default: return SetAction::None;
  }
}

void RefillTableList(BlockForm& form, int index, int position, const AppState& state) {
  if (!ValidRow(index)) return;
  ArgumentRow& row = RowAt(form, index);
  // This resets the index to -1, so a position outside the new list leaves nothing selected and
  // the old text in place.
  AddTableNames(row, state);
  SelectValue(row, position);
}

void LoadRungIntoForm(BlockForm& form, AppState& state, int rung) {
  // Set first because CurrentRungOf and ChooseBlock both read the rung from the editor state.
  state.Editor.CurrentRung = static_cast<std::int16_t>(rung);
  const Rung* r = CurrentRungOf(state);
  if (!r) return;
  form.Label = r->Label;
  ChooseBlock(form, FunzToOpt(r->Funzione, r->TipoFunz, r->Sottofunzione), state);
  // A rung that is not valid keeps the defaults of its block; only its label is taken over.
  if (!r->Valid) return;
  SetRowTexts(form, *r);
  // Comes after ChooseBlock, which may have put in the default delay.
  form.DelayText = NumberText(r->Delay);
}

}  // namespace qvr
