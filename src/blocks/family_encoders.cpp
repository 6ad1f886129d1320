#include "blocks/family_encoders.h"

namespace qvr {

BlockFamily FamilyOf(std::int16_t Funzione, std::int16_t TipoFunz) {
  switch (Funzione) {
    case ClassWriteMultiple:
    case ClassWriteCoils:
    case ClassWriteCoil:
    case ClassWriteSingle:
    case ClassReadInput:
    case ClassReadHolding:
    case ClassReadCoils:
      return TipoFunz == 0 ? BlockFamily::Modbus : BlockFamily::IoDevice;
    case 12:
    case ClassReadPointer:
    case 16:
      return BlockFamily::Modbus;
    case ClassLocal:
      break;
    default:
      return BlockFamily::None;
  }
  switch (TipoFunz) {
    case OpArith:
    case OpScale:
    case OpPid:
      return BlockFamily::Arithmetic;
    case OpCompare:
    case OpTrip:
    case OpRelation:
      return BlockFamily::Compare;
    case OpBitwise:
      return BlockFamily::Bitwise;
    case OpIfBitGoto:
    case OpGoto:
    case OpCall:
    case OpReturn:
    case OpIfBitCall:
    case OpClearWatchdog:
    case OpWhile:
      return BlockFamily::Flow;
    case OpDisplay:
    case OpBlockMove:
    case OpTimer:
    case OpLogWrite:
      return BlockFamily::TimerDisplay;
    default:
      return BlockFamily::None;
  }
}

FamilyEncoder EncoderFor(BlockFamily family) {
  switch (family) {
    case BlockFamily::None: return nullptr;
    case BlockFamily::Modbus: return EncodeModbusBlock;
    case BlockFamily::IoDevice: return EncodeIoDeviceBlock;
    case BlockFamily::Arithmetic: return EncodeArithmeticBlock;
    case BlockFamily::Compare: return EncodeCompareBlock;
    case BlockFamily::Bitwise: return EncodeBitwiseBlock;
    case BlockFamily::Flow: return EncodeFlowBlock;
    case BlockFamily::TimerDisplay: return EncodeTimerDisplayBlock;
  }
  return nullptr;
}

bool EncodeContext::Put(int slot, double value, std::uint8_t format) {
  if (Trasf(value, format, rung, slot) == SlotWrite::Refused) refused = true;
  return !refused;
}

bool EncodeContext::PutSwapped(int slot, double value, std::uint8_t format) {
  if (TrasfSwap(value, format, rung, slot) == SlotWrite::Refused) refused = true;
  return !refused;
}

}  // namespace qvr
