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

// The program's own texts, past the table's 0..211: the line for a display text that the page
// program carries cut ("%1" page, "%2" object, "%3" what the display shows, "%4" the field,
// "%5" the characters kept), and the fields it names.
inline constexpr int kTextCutLine = 212;
inline constexpr int kTextCutLabelText = 213;
inline constexpr int kTextCutAlternateText = 214;
inline constexpr int kTextCutNumberFormat = 215;
inline constexpr int kTextCutDateFormat = 216;
inline constexpr int kTextCutTimeFormat = 217;
inline constexpr int kTextCutOtherText = 218;

// Why a compile was refused, the line after "Impossible to compile"; the "%N" places are
// named in the string table.
inline constexpr int kTextRefusedSize = 219;
inline constexpr int kTextRefusedRungs = 220;
inline constexpr int kTextRefusedRecords = 221;
inline constexpr int kTextRefusedTaskRecord = 222;
inline constexpr int kTextRefusedPages = 223;
inline constexpr int kTextRefusedTasks = 224;
inline constexpr int kTextRefusedImageCount = 225;
inline constexpr int kTextRefusedImageBytes = 226;
inline constexpr int kTextRefusedImageArea = 227;
inline constexpr int kTextRefusedNoProgramArea = 228;
inline constexpr int kTextRefusedErrorCount = 229;

// Errors of one task: more tasks than the device type takes ("%1" its count), a CSV header
// line longer than its area ("%1" its characters, "%2" the most).
inline constexpr int kTextTooManyTasksForType = 241;
inline constexpr int kTextCsvHeaderTooLong = 242;
// The function blocks would overwrite the display images ("%1" their end, "%2" the images' start).
inline constexpr int kTextBlocksReachImages = 243;
// Why one rung cannot go into the image: its linearisation table is missing ("%1" the table),
// its block is longer than a record can say ("%1" its bytes, "%2" the most), a point of its
// table is no single ("%1" the table, "%2" the point, "%3" its value), no record is left ("%1"
// the most).
inline constexpr int kTextRungTableMissing = 245;
inline constexpr int kTextRungBlockTooLong = 246;
inline constexpr int kTextRungPointNotSingle = 247;
inline constexpr int kTextRungNoRecordLeft = 249;

}  // namespace qvr
