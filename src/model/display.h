#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qvr {

// The controller's graphic display.
inline constexpr int kDisplayWidth = 132;
inline constexpr int kDisplayHeight = 32;

// Kind of a display object. Label, Number, Date, Time and Picture come in three
// sizes: family base + 0 Large, + 1 Small, + 2 Medium.
enum DisplayObjectKind : std::uint8_t {
  KindLabelLarge = 0,
  KindLabelSmall = 1,
  KindLabelMedium = 2,
  KindNumberLarge = 3,
  KindNumberSmall = 4,
  KindNumberMedium = 5,
  KindImage = 6,
  KindDateLarge = 7,
  KindDateSmall = 8,
  KindDateMedium = 9,
  KindTimeLarge = 10,
  KindTimeSmall = 11,
  KindTimeMedium = 12,
  KindPictureLarge = 13,   // 32 x 32 pixels
  KindPictureSmall = 14,   // 8 x 8 pixels
  KindPictureMedium = 15,  // 16 x 16 pixels
  KindProgressBar = 16,
  KindRectangle = 17,
  KindGraph = 18,
};

enum class DisplayFamily : std::uint8_t { Label, Number, Image, Date, Time, Picture, ProgressBar, Rectangle, Graph };

// Offset of a kind from its family's Large member; None for the families of one kind.
enum class DisplaySize : std::int8_t { None = -1, Large = 0, Small = 1, Medium = 2 };

// One row per kind: its family and size, the designer's name of the kind, and the name the
// object list gives it (nullptr: the object's preview text).
struct DisplayKindInfo {
  DisplayObjectKind Kind;
  DisplayFamily Family;
  DisplaySize Size;
  const char* PanelName;
  const char* ListName;
};

// clang-format off
inline constexpr std::array<DisplayKindInfo, 19> kDisplayKinds = {{
    {KindLabelLarge,    DisplayFamily::Label,       DisplaySize::Large,  "Label",        nullptr},
    {KindLabelSmall,    DisplayFamily::Label,       DisplaySize::Small,  "Label",        nullptr},
    {KindLabelMedium,   DisplayFamily::Label,       DisplaySize::Medium, "Label",        nullptr},
    {KindNumberLarge,   DisplayFamily::Number,      DisplaySize::Large,  "Number",       nullptr},
    {KindNumberSmall,   DisplayFamily::Number,      DisplaySize::Small,  "Number",       nullptr},
    {KindNumberMedium,  DisplayFamily::Number,      DisplaySize::Medium, "Number",       nullptr},
    {KindImage,         DisplayFamily::Image,       DisplaySize::None,   "",             "Image"},
    {KindDateLarge,     DisplayFamily::Date,        DisplaySize::Large,  "dd/mm/yy",     nullptr},
    {KindDateSmall,     DisplayFamily::Date,        DisplaySize::Small,  "dd/mm/yy",     nullptr},
    {KindDateMedium,    DisplayFamily::Date,        DisplaySize::Medium, "dd/mm/yy",     nullptr},
    {KindTimeLarge,     DisplayFamily::Time,        DisplaySize::Large,  "hh/mm/ss",     nullptr},
    {KindTimeSmall,     DisplayFamily::Time,        DisplaySize::Small,  "hh/mm/ss",     nullptr},
    {KindTimeMedium,    DisplayFamily::Time,        DisplaySize::Medium, "hh/mm/ss",     nullptr},
    {KindPictureLarge,  DisplayFamily::Picture,     DisplaySize::Large,  "Picture",      "Picture"},
    {KindPictureSmall,  DisplayFamily::Picture,     DisplaySize::Small,  "Picture",      "Picture"},
    {KindPictureMedium, DisplayFamily::Picture,     DisplaySize::Medium, "Picture",      "Picture"},
    {KindProgressBar,   DisplayFamily::ProgressBar, DisplaySize::None,   "Progress Bar", "ProgBar"},
    {KindRectangle,     DisplayFamily::Rectangle,   DisplaySize::None,   "Rectangle",    "Rect"},
    {KindGraph,         DisplayFamily::Graph,       DisplaySize::None,   "Graph",        "Graph"},
}};
// clang-format on

consteval bool DisplayKindsInOrder() {
  for (std::size_t i = 0; i < kDisplayKinds.size(); ++i) {
    if (kDisplayKinds[i].Kind != i) return false;
  }
  return true;
}
static_assert(DisplayKindsInOrder(), "kDisplayKinds rows must follow the kind values");

// The row of a kind; nullptr for a byte that names no kind (a damaged page file).
constexpr const DisplayKindInfo* DisplayKindOf(std::uint8_t kind) {
  return kind < kDisplayKinds.size() ? &kDisplayKinds[kind] : nullptr;
}

// Labels, numbers, dates and times are drawn as text in their size's font.
constexpr bool IsTextFamily(DisplayFamily f) {
  return f == DisplayFamily::Label || f == DisplayFamily::Number || f == DisplayFamily::Date || f == DisplayFamily::Time;
}

// One object on a display page. Field order is the order of the page file.
struct DisplayObject {
  std::uint8_t Kind = KindLabelLarge;  // DisplayObjectKind
  std::uint8_t X = 0;                  // left edge, pixels
  std::uint8_t Y = 0;                  // top edge, pixels
  std::uint8_t Width = 0;
  std::uint8_t Height = 0;
  std::uint8_t Border = 0;  // rectangle line thickness
  // [0] label text, number/date/time format, or an image's bitmap path; [1] a label's alternate text.
  std::array<std::string, 2> Texts{};
  std::int16_t Register = 0;     // an image object holds its bitmap's image offset here
  std::uint8_t RegisterType = 0;  // ValueFormat 0..4
  std::int16_t Bit = 0;           // 0..15
  double Max = 0.0;               // progress bar at full length
  double Min = 0.0;               // progress bar at zero length
  std::uint8_t PictureOn = 0;     // built-in picture while the bit is 1
  std::uint8_t PictureOff = 0;    // built-in picture while the bit is 0
  bool Negated = false;           // reverse video
  bool Bit1Flag = false;          // set on every new object, not editable
  bool Bit2Flag = false;          // set on every new object, not editable
  bool Vertical = false;
  bool AltText = false;           // the register's bit chooses Texts[0] or Texts[1]

  bool operator==(const DisplayObject&) const = default;
};

inline constexpr int kDisplayObjectSlots = 33;  // 0..32
inline constexpr int kMaxDisplayObjects = 32;
inline constexpr int kScratchObject = 0;

// Objects 1..ObjectCount in drawing order (later covers earlier); object 0 is the swap slot.
struct DisplayPage {
  std::uint8_t ObjectCount = 0;
  std::array<DisplayObject, kDisplayObjectSlots> Objects{};

  bool operator==(const DisplayPage&) const = default;
};

inline constexpr int kDisplayPageSlots = 9;  // 0..8
inline constexpr int kMaxDisplayPages = 4;   // one page program per program slot 1..4
inline constexpr int kScratchPage = 8;

// A display bitmap, one bit per pixel: bands of 8 rows from the top, each band one byte
// per column from the left, bit 0 the band's top row, 1 = black.
inline constexpr int kImageDataBytes = 529;  // 0..528; a full screen takes 528
struct ImageRecord {
  std::string Path;  // file the entry was converted from
  std::string Name;
  std::uint8_t Width = 0;
  std::uint8_t Height = 0;
  std::array<std::uint8_t, kImageDataBytes> Data{};  // first ByteCount bytes meaningful
  std::int16_t ByteCount = 0;                        // Width x ceil(Height / 8)
  std::int16_t DeviceAddress = 0;  // image offset set by the compiler (program base not added)

  bool operator==(const ImageRecord&) const = default;
};

inline constexpr int kImageSlots = 9;  // 0..8, all usable

// A linearisation table: points 0..Npunti-1 of Ingresso (input) and Uscita (output).
inline constexpr int kLinTablePointSlots = 33;  // 0..32
inline constexpr int kLinTableMinPoints = 2;
inline constexpr int kLinTableMaxPoints = 26;
struct LinTable {
  std::string Nome;
  std::uint8_t Npunti = 0;
  std::array<double, kLinTablePointSlots> Ingresso{};
  std::array<double, kLinTablePointSlots> Uscita{};
  std::int16_t Placement2 = 0;  // recomputed from all tables' point counts; never stored in a file

  bool operator==(const LinTable&) const = default;
};

inline constexpr int kLinTableSlots = 9;  // 0..8, all usable

}  // namespace qvr
