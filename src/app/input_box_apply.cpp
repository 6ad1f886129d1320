/*
 * Carries out the OK of a register edit: the model turns its field into one write request, the
 * switch passes it to the link by kind, and the table row then takes the label and format whatever
 * came of the write.
 */
#include "app/input_box_apply.h"

#include "link/device_access.h"

namespace qvr {

void ApplyRegisterEdit(AppState& state, ModbusLink& link, const InputBoxModel& model) {
  if (model.mode() != InputBoxModel::Mode::RegisterEdit) return;
  const int indice = model.indice();
  // The narrowing to 16 bits and the table index below both rely on this check.
  if (indice < 0 || indice >= kRegisterEntries) return;
  const auto reg = static_cast<std::uint16_t>(indice);
  const ConnectionRecord& c = state.Link.Connection;
  if (c.Connected) {
    const InputBoxModel::Write w = model.OkWrite(link.ConnectCount());
    double number = w.number;
    using Kind = InputBoxModel::Write::Kind;
    switch (w.kind) {
      case Kind::Word:
        WriteRegister(link, state.Device.Registers, c.NodeAddress, reg, number);
        break;
      case Kind::Long:
        WriteRegister32(link, state.Device.Registers, number, true, reg);
        break;
      case Kind::Float:
        WriteRegisterFloat(link, state.Device.Registers, number, reg);
        break;
      case Kind::Text:
        WriteRegisterText(link, state.Device.Registers, w.text, reg);
        break;
      case Kind::NotANumber:
        link.GetUi().ShowMessage(state.Texts.UiText[kNotANumberBoxText], MessageIcon::Exclamation);
        break;
      // With -5 typed for "uLong", OkWrite turns Long into OutOfRange: only the message appears,
      // and the label and format are still stored.
      case Kind::OutOfRange:
        link.GetUi().ShowMessage(state.Texts.UiText[kValueOutOfRangeText], MessageIcon::Exclamation);
        break;
      case Kind::None:
        break;
    }
  }
  // After a text write the registers that follow keep "String (Ram)"; the first one gets the
  // format picked here.
  RegisterRecord& r = state.Device.Registers[static_cast<std::size_t>(indice)];
  r.Label = model.label();
  // With no type selected, this is the format the register had when the model was built.
  r.Format = model.OkFormat();
}

}  // namespace qvr
