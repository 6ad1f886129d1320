#pragma once

namespace qvr {

// The decimal separator of the user's number settings, for what a box shows and reads (a point
// when it is not one plain character).
char UserDecimalPoint();

}  // namespace qvr
