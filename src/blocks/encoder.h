#pragma once

#include <cstdint>
#include <optional>

#include "blocks/block_form.h"
#include "blocks/slot_encoding.h"
#include "model/app_state.h"

// The rung encoder: turns what a BlockForm holds into the current rung and its Program view
// row. The dialog's OK, the undo of the rung editor and the project loader all run it.
namespace qvr {

inline constexpr const char* kCheckValuesMessage = "Error: Check Values";

enum class EncodeStatus : std::uint8_t {
  Encoded,
  NoRung,              // the rung named is no rung of its program
  BadRegisterText,     // "%" alone, or a register text longer than 255 characters
  OutOfRange,          // a value the rung cannot hold (delay, trigger, slot value, a count
                       // or Modbus address past a byte, a table not in the project, an
                       // operand without a type)
  ChannelCheckFailed,  // the I/O-module channel range is outside the module's limits or runs
                       // backwards (From above To), or its module or resource names no entry
                       // of its list
};

// The rung the editor has selected: what the block dialog encodes into.
RungAt EditorRung(const AppState& state);

// Encodes the form into rung `at`. The rung and its row are
// written only when the whole block encodes: any refusal leaves both exactly as they were.
// The form's argument texts get their decimal commas turned into points and the descriptors
// the parsed values, refused or not. On success the rung is valid.
EncodeStatus CompilaComando(BlockForm& form, AppState& state, RungAt at);

// The project loader's re-encoding of a stored rung (`at`, already read from the file
// and marked valid): its row shows the stored comment and label, the form is set up for the
// stored block and texts as a user would (the set-up reads the editor's current rung, so `at`
// is that rung), and the rung is encoded again. `blockMoveOrder`
// also restores a Block Move's word order from the stored bytes (the tagged file layout).
EncodeStatus ReencodeStoredRung(BlockForm& form, AppState& state, RungAt at,
                                bool blockMoveOrder = true);

// The value a register text or a plain text stands for, as the encoder reads argument texts:
// "%" and any character, then the number ("%R12" gives 12); otherwise the leading number
// after "," became ".". Nothing for a register text that cannot be read.
std::optional<double> ArgumentValue(const std::string& text);

// The first shown, non-empty number row of the form (a register or a constant, not a name)
// whose text holds no number, which the encoder would read as 0 ("%Rxyz" as register 0), or
// whose number goes on with a separator and a digit ("1.234,5" read as 1.234).
// The dialog's OK refuses such a form; the project loader encodes stored texts as they are.
std::optional<int> ArgumentWithoutNumber(const BlockForm& form);

// The same for the shown delay box and the ticked trigger's two boxes, which the encoder would
// also read as 0 (a delay of 10 saved as 0), or as the number before a comma ("1,000" as 1).
bool DelayOrTriggerWithoutNumber(const BlockForm& form);

}  // namespace qvr
