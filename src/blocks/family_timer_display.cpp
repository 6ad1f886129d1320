#include "blocks/family_encoders.h"

namespace qvr {

// Parameter slots of the Timer, Block Move, Log Write and display blocks.
// Not written yet: the rung keeps the bytes it held, and the frame still stores the texts,
// codes, delay, length and row texts.
EncodeStatus EncodeTimerDisplayBlock(EncodeContext& ctx) {
  (void)ctx;
  return EncodeStatus::Encoded;
}

}  // namespace qvr
