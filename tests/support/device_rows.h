#pragma once

// Rows of the device-type table that tests pick by their features (brand block 600 names).
namespace qvr::test {

inline constexpr int kRowZlv9000 = 0;        // "9040": 32 variables, 16-byte records, first user register 26, no strings
inline constexpr int kRowUsb16 = 5;          // "93B2" ZLV9000-USB: 16-byte records, 64 strings, no blocks
inline constexpr int kRowZlv9011Usb = 8;     // "92A4" ZLV9011-USB: a USB controller with no strings and no blocks
inline constexpr int kRowQvr500 = 9;         // "9550" QVR500: display, takes no variables
inline constexpr int kRowZlv3011 = 10;       // "1330"
inline constexpr int kRowZlv5028 = 11;       // "2320"
inline constexpr int kRowZlv9000UsbB2 = 18;  // "9392": 64 strings, 2 blocks without names
inline constexpr int kRowUsb32 = 32;         // "9AB2" ZLV9000-USB, the simulator's default type: 255 variables,
                                             // 32-byte records, 128 strings, 32 named blocks, first user register 35
inline constexpr int kRowZlv8130 = 34;       // "8010": strings and named blocks, but not a USB controller
inline constexpr int kRowParvo = 35;         // "1340": one variable
inline constexpr int kRow9550AI = 37;        // "955A" ZLV9550AI
inline constexpr int kRowZlv8014 = 39;       // "8300"
inline constexpr int kRowZlv8011 = 48;       // "8C00", the start-up type

}  // namespace qvr::test
