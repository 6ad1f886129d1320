#pragma once

namespace qvr {

// Window sizes are given in twips; the screen has 15 twips to a pixel.
constexpr int Twips(int twips) { return (twips + 7) / 15; }

}  // namespace qvr
