#include "blocks/family_encoders.h"

namespace qvr {

// Parameter slots of the Read Device and Write Device (channel checks and slots).
// Not written yet: the rung keeps the bytes it held, and the frame still stores the texts,
// codes, delay, length and row texts.
EncodeStatus EncodeIoDeviceBlock(EncodeContext& ctx) {
  (void)ctx;
  return EncodeStatus::Encoded;
}

}  // namespace qvr
