#pragma once

// Offsets of the compile log's texts in the language table (UiText).
namespace qvr {

inline constexpr int kTextErrorCheck = 44;
inline constexpr int kTextError = 45;
inline constexpr int kTextResourceUsage = 46;
inline constexpr int kTextCompiling = 49;
inline constexpr int kTextCompiled = 50;
inline constexpr int kTextCannotCompile = 51;
inline constexpr int kTextLabelError = 52;
inline constexpr int kTextNoBlocks = 211;

}  // namespace qvr
