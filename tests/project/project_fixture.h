/*
 * Makes application states for the project tests and fills them with content. MakeProjectState and
 * MakeFullProjectState set the limits of the test device and then build the register map.
 * FillRichProject sizes the registers, variables, strings and text blocks by those limits, so it
 * has to come after one of them; it makes its rungs by passing the codes from StorableBlockCodes
 * to AddBlockRung. Rungs, page objects, tasks and watch entries are counted from 1, while
 * variables, strings and text blocks start at 0.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "blocks/block_form.h"
#include "blocks/block_state_fixture.h"
#include "blocks/catalogue.h"
#include "blocks/encoder.h"
#include "model/app_state.h"
#include "registers/register_map.h"
#include "support/file_bytes.h"

namespace qvr::test {

// A controller type small enough to write its files by hand: registers 0..40 (user registers
// from 30), four variables, three strings, two named text blocks.
inline std::unique_ptr<AppState> MakeProjectState() {
  auto state = MakeBlockState();
  state->Build.AppVersion = "1.8";
  // TestDevice gives a reference, so these writes change the state's own type. The map is built
  // after them because BuildRegisterMap gets nothing but the state and a flag to go by.
  DeviceType& d = TestDevice(*state);
  d.RegisterCount = 40;
  d.MaxVariables = 4;
  d.StringCount = 3;
  d.BlockCount = 2;
  d.MaxTasks = 36;
  d.HasBlockNames = true;
  d.HasDisplay = true;
  BuildRegisterMap(*state, false);
  return state;
}

// The largest tables the device-type table knows: every register, variable, string and block.
inline std::unique_ptr<AppState> MakeFullProjectState() {
  auto state = MakeProjectState();
  DeviceType& d = TestDevice(*state);
  d.RegisterCount = 2048;
  d.FirstUserRegister = 100;
  d.MaxVariables = 255;
  d.StringCount = 128;
  d.BlockCount = 32;
  // MakeProjectState built the map for 40 registers, so it is built again for 2048.
  BuildRegisterMap(*state, false);
  return state;
}

// Catalogue codes whose stored rung names the block again (the loader can rebuild them).
inline std::vector<int> StorableBlockCodes() {
  std::vector<int> codes;
  for (int code = 0; code < kBlockCodes; ++code) {
    const BlockCatalogueEntry e = FbCatalogue(code);
    if (e.Funzione == ClassNone) continue;
    // Keeps a code just when its three stored numbers lead back to it. If two codes share the same
    // three, FunzToOpt can name one of them at most, and the other is left out.
    if (FunzToOpt(e.Funzione, e.TipoFunz, static_cast<std::uint8_t>(e.Sottofunzione)) != code) continue;
    codes.push_back(code);
  }
  return codes;
}

// Appends one rung of block `code`, set up as a user would leave the dialog: the block's own
// default texts, a label and a comment; rows left empty get "1". Returns the encoder's verdict.
inline EncodeStatus AddBlockRung(AppState& state, int code, const std::string& label,
                                 const std::string& comment) {
  ProgramSlot& slot = state.Project.Programs[0];
  // The count goes up first and is then the index, so the first rung lands in slot 1. Rung and row
  // are cleared because a slot used before could leave old fields behind.
  slot.RungCount = static_cast<std::int16_t>(slot.RungCount + 1);
  slot.Rungs[static_cast<std::size_t>(slot.RungCount)] = Rung{};
  slot.Rows[static_cast<std::size_t>(slot.RungCount)] = ProgramViewRow{};
  state.Editor.CurrentProgram = 0;
  state.Editor.CurrentRung = slot.RungCount;
  BlockForm form;
  ChooseBlock(form, code, state);
  for (int i = 0; i < kArgumentRows; ++i) {
    ArgumentRow& row = form.Rows[static_cast<std::size_t>(i)];
    // A table argument is picked from the project's tables.
    if (row.TypeCode() == FmtTable && !row.Values.empty()) ChooseValue(form, i, 0);
    if (row.ValueVisible && row.Text.empty()) SetRowText(form, i, "1");
  }
  form.Label = label;
  // The rung stays counted even when the encoder refuses the block, so a caller that cares has to
  // look at the status. The comment is stored twice, in the view row and in the rung.
  const EncodeStatus status = CompilaComando(form, state, EditorRung(state));
  slot.Rows[static_cast<std::size_t>(slot.RungCount)].Comment = comment;
  slot.Rungs[static_cast<std::size_t>(slot.RungCount)].Description = comment;
  return status;
}

// Fills every part of a project: `rungs` rungs cycling through the storable blocks (texts with
// commas and quotes among them), full variable, string, text-block, table, page, task and watch
// tables, and labels on every user register.
inline void FillRichProject(AppState& state, int rungs) {
  ProjectTables& p = state.Project;
  const DeviceType& type = state.CurrentDeviceType();
  // Tables first: the Linearization rungs name one.
  p.LinTableCount = kLinTableSlots;
  for (int i = 0; i < kLinTableSlots; ++i) {
    LinTable& t = p.LinTables[static_cast<std::size_t>(i)];
    t.Nome = "Table " + std::to_string(i);
    t.Npunti = kLinTableMaxPoints;
    for (int j = 0; j < t.Npunti; ++j) {
      t.Ingresso[static_cast<std::size_t>(j)] = j * 0.5 - 3;
      t.Uscita[static_cast<std::size_t>(j)] = j * 1250.25 + i;
    }
  }

  const std::vector<int> codes = StorableBlockCodes();
  p.Programs[0].RungCount = 0;
  for (int i = 0; i < rungs; ++i) {
    const int code = codes[static_cast<std::size_t>(i) % codes.size()];
    std::string label = i % 7 == 0 ? "L" + std::to_string(i) : "";
    // The later rule wins: i = 14 first gets L14 and then "a,b", as 14 % 11 = 3, and i = 135 fits
    // both this rule and the next and ends with the quoted label.
    if (i % 11 == 3) label = "a,b";
    if (i % 13 == 5) label = "say \"hi\"";
    AddBlockRung(state, code, label, i % 3 == 0 ? "" : "comment " + std::to_string(i));
  }

  for (int n = type.FirstUserRegister; n <= type.RegisterCount; ++n) {
    // The first rule that fits wins, so 35 becomes a level label. Registers 30 to 40 thus give no
    // degree sign; counting from 100, the first is 112. The literal is split before the C because
    // C is a hex digit and would be read as part of the escape.
    RegisterRecord& r = state.Device.Registers[static_cast<std::size_t>(n)];
    // Some labels need the 8-bit code page: "\xC2\xB0" is the degree sign.
    r.Label = n % 5 == 0   ? "level, tank " + std::to_string(n)
              : n % 7 == 0 ? "T" + std::to_string(n) + " \xC2\xB0" "C"
                           : "reg" + std::to_string(n);
    r.Format = static_cast<std::uint8_t>(n % 19);
  }

  p.VariableCount = static_cast<std::uint8_t>(std::min<int>(type.MaxVariables, kMaxVariableCount));
  for (int i = 0; i < p.VariableCount; ++i) {
    VariableRecord& v = p.Variables[static_cast<std::size_t>(i)];
    v.Location = 1000 + i;
    v.Format = static_cast<std::uint8_t>(i % 19);
    v.OutputFormat = i % 4 == 0 ? "%+5.2f" : "%d";
    v.Label = i % 9 == 0 ? "flow, \"main\"" : "Var" + std::to_string(i);
    v.CsvHeader = "col" + std::to_string(i);
    v.AltLocation = 1200 + i;
    v.TriggerReg = 30 + i % 5;
    v.Mask = static_cast<std::int16_t>(i % 16);
    v.Swap = static_cast<std::int16_t>(i % 2);
  }

  const int strings = std::min<int>(type.StringCount, kStringEntries);
  for (int s = 0; s < strings; ++s) {
    p.StringTable[static_cast<std::size_t>(s)].Text = s % 4 == 0   ? ""
                                                      : s % 4 == 1 ? "Alarm, high \xE2\x82\xAC"  // euro sign
                                                                   : "Text " + std::to_string(s);
  }
  const int blocks = std::min<int>(type.BlockCount, kTextBlocks);
  for (int b = 0; b < blocks; ++b) {
    // Descriptions repeat after 3 blocks and texts after 4, so 12 blocks cover each pairing. With
    // two blocks there is one empty text and one with line breaks, a comma and a line that starts
    // with a tag.
    TextBlock& t = p.TextBlocks[static_cast<std::size_t>(b)];
    t.Description = b % 3 == 0 ? "head, " + std::to_string(b) : "Block" + std::to_string(b);
    t.Text = b % 4 == 0   ? ""
             : b % 4 == 1 ? "line one\r\n\r\n  indented, with comma\r\n<TEXT>not a head\r\n"
             : b % 4 == 2 ? "12345"
                          : "a \"quoted\" word\r\nlast";
  }

  p.DisplayPageCount = kMaxDisplayPages;
  for (int pg = 0; pg < kMaxDisplayPages; ++pg) {
    DisplayPage& page = p.DisplayPages[static_cast<std::size_t>(pg)];
    // Page 1 stays empty to cover a page without objects. Objects are indexed from 1, so the array
    // needs room for kMaxDisplayObjects + 1.
    page.ObjectCount = pg == 1 ? 0 : kMaxDisplayObjects;
    for (int o = 1; o <= page.ObjectCount; ++o) {
      DisplayObject& obj = page.Objects[static_cast<std::size_t>(o)];
      obj.Kind = static_cast<std::uint8_t>(o % 19);
      obj.X = static_cast<std::uint8_t>(o * 3);
      obj.Y = static_cast<std::uint8_t>(o % 32);
      obj.Width = 20;
      obj.Height = 8;
      obj.Border = 1;
      obj.Texts = {o % 6 == 0 ? "Temp, C" : "T" + std::to_string(o), o % 2 ? "alt" : ""};
      obj.Register = static_cast<std::int16_t>(30 + o);
      obj.RegisterType = static_cast<std::uint8_t>(o % 5);
      obj.Bit = static_cast<std::int16_t>(o % 16);
      obj.Max = 99.5;
      obj.Min = -0.5;
      obj.PictureOn = 1;
      obj.Negated = o % 2 == 0;
      obj.Bit1Flag = true;
      obj.Bit2Flag = true;
      obj.Vertical = o % 3 == 0;
      obj.AltText = o % 2 == 1;
    }
  }

  p.TaskCount = kMaxTaskCount;
  for (int t = 1; t <= kMaxTaskCount; ++t) {
    SchedulerTask& task = p.Tasks[static_cast<std::size_t>(t)];
    task.Kind = static_cast<std::uint8_t>(t % 7);
    task.ValidFrom = {24, 1, 1, 0, 0, 0};
    task.ValidTo = {30, 12, 31, 23, 59, 59};
    task.Period = {0, 0, 0, 0, static_cast<std::uint8_t>(t), 0};
    task.NewFileEvery = {0, 0, 1, 0};
    task.Directory = t % 5 == 0 ? "\\Dir, " + std::to_string(t) + "\\" : "\\Dir" + std::to_string(t) + "\\";
    task.RepeatNumber = static_cast<std::uint8_t>(t - 1);
    task.TriggerFlags = TrigTimed | TrigOnFlag;
    task.TriggerReg = 40;
    task.TriggerBit = static_cast<std::int16_t>(t % 16);
    // Task 2 has the full 100 items, and a multiple of 20 gives none. The item slots are filled
    // past ItemCount too, so the count alone tells how many belong to the task.
    task.ItemCount = static_cast<std::uint8_t>(t == 2 ? 100 : t % 20);
    for (int k = 0; k < 100; ++k) task.Items[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k);
    task.EnableByBit = t % 2 == 0;
    task.EnableReg = 41;
    task.EnableBit = 3;
    task.ActionReg = 42;
    task.ActionValue = static_cast<std::int16_t>(-t);
  }

  // Entry 0 holds the number of watched registers, and the registers follow from entry 1.
  p.WatchList[0] = kMaxWatched;
  for (int k = 1; k <= kMaxWatched; ++k)
    p.WatchList[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(k * 7);
  // Adding rungs already leaves the editor on the last one; with rungs = 0 this line is what sets
  // it to 0.
  state.Editor.CurrentRung = p.Programs[0].RungCount;
}

}  // namespace qvr::test
