#include "blocks/family_encoders.h"

namespace qvr {

// Parameter slots of the Compare, Trip and relation blocks.
// Not written yet: the rung keeps the bytes it held, and the frame still stores the texts,
// codes, delay, length and row texts.
EncodeStatus EncodeCompareBlock(EncodeContext& ctx) {
  (void)ctx;
  return EncodeStatus::Encoded;
}

}  // namespace qvr
