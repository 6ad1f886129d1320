#pragma once

#include <string>

#include "util/number_text.h"

namespace qvr {

// The decimal separator of the user's number settings, for what a box shows and reads (a point
// when it is not one plain character).
char UserDecimalPoint();
// The digit-grouping mark of the user's number settings, in UTF-8 ("," or "." on most desktops).
std::string UserGroupMark();
// Both, as a box reads a typed number with them.
NumberSeparators UserSeparators();

}  // namespace qvr
