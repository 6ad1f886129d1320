/*
 * Moves display objects between the project and the parameter panel, where their numbers are
 * edited as text. ShowObject fills a panel from an object and ViewPar does so for a page and
 * object number; StoreSelected finds the selected object and has StorePanel check the panel and
 * write it back. A refusal names one PanelField, which RefusalMessage turns into text for the
 * user. Objects are numbered from 1, and 0 means that none is selected. The rest steps pages and
 * pictures, lists images, lays out the grid and compiles the objects when the designer closes.
 */
#include "display/designer_logic.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "blocks/number_text.h"
#include "display/page_compiler.h"
#include "display/preview_layout.h"
#include "util/codepage.h"

namespace qvr {
namespace {

// Language text offsets of the panel's captions.
constexpr int kTextReg = 158;
constexpr int kTextType = 159;
constexpr int kTextFormat = 160;
constexpr int kTextLabel = 161;
constexpr int kTextBit = 169;
constexpr int kTextPicture = 170;
constexpr int kTextAlternative = 207;
constexpr int kTextLength = 208;
constexpr int kTextWidth = 209;
constexpr int kTextLineWidth = 210;
// A text longer than the page program carries ("%1" the text, "%2" the most).
constexpr int kTextTooLongText = 338;

constexpr int kGridCellWidth = 6;
constexpr int kGridCellHeight = 8;

// Empty for a kind the table does not know. StorePanel then still stores position, size and texts,
// but none of the fields that depend on the family.
std::optional<DisplayFamily> FamilyOf(std::uint8_t kind) {
  const DisplayKindInfo* info = DisplayKindOf(kind);
  if (info == nullptr) return std::nullopt;
  return info->Family;
}

// The kind of the Large member of a sized family.
std::optional<std::uint8_t> FamilyBase(std::uint8_t kind) {
  const DisplayKindInfo* info = DisplayKindOf(kind);
  if (info == nullptr || info->Size == DisplaySize::None) return std::nullopt;
  // The subtraction relies on each size's enumerator being the distance of its kind from the Large
  // one, so the two numberings must change together.
  return static_cast<std::uint8_t>(kind - static_cast<int>(info->Size));
}

// The size list reads Small, Medium, Large; the kinds go base + 1, + 2, + 0.
int SizePositionOf(std::uint8_t kind) {
  const auto base = FamilyBase(kind);
  if (!base) return -1;
  // Small is base + 1 and gives (1 + 2) % 3 = 0, Medium gives 1, and Large, the base itself, gives
  // 2.
  return (kind - *base + 2) % 3;
}

// The inverse of SizePositionOf: position 0 gives base + 1 and position 2 gives base + 0. The
// caller must have checked the position, since -1 would also come out as Large.
std::uint8_t KindAt(std::uint8_t base, int sizePosition) {
  return static_cast<std::uint8_t>(base + (sizePosition + 1) % 3);
}

// The offset is not checked against the table, and the result is a reference into it, valid only
// as long as the texts are.
const std::string& Text(const LanguageTexts& texts, int offset) {
  return texts.UiText[static_cast<std::size_t>(offset)];
}

// The leading number; nothing when it goes on with a separator and a digit ("1,000" is no 1).
std::optional<double> Leading(const std::string& text) {
  if (LeadingNumberGoesOn(text)) return std::nullopt;
  return ReadNumber(text);
}

// The leading number, halves to the even neighbour.
std::optional<std::int16_t> LeadingInt16(const std::string& text) {
  const auto value = Leading(text);
  if (!value) return std::nullopt;
  return RoundToInt16(*value);
}

// The range is tested after rounding: 255.4 becomes 255 and passes, 255.6 becomes 256 and is
// refused.
std::optional<std::uint8_t> LeadingByte(const std::string& text) {
  const auto value = LeadingInt16(text);
  if (!value || *value < 0 || *value > 255) return std::nullopt;
  return static_cast<std::uint8_t>(*value);
}

// Bits are numbered 0 to 15 within a 16-bit register.
std::optional<std::int16_t> LeadingBit(const std::string& text) {
  const auto value = LeadingInt16(text);
  if (!value || *value < 0 || *value > 15) return std::nullopt;
  return value;
}

}  // namespace

std::string PanelFieldCaption(PanelField field, const LanguageTexts& texts) {
  switch (field) {
    case PanelField::X: return "X";
    case PanelField::Y: return "Y";
    case PanelField::Width: return Text(texts, kTextLength);
    case PanelField::Height: return Text(texts, kTextWidth);
    case PanelField::LineWidth: return Text(texts, kTextLineWidth);
    case PanelField::Register: return Text(texts, kTextReg);
    case PanelField::Bit: return Text(texts, kTextBit);
    case PanelField::Text: return Text(texts, kTextLabel);
    case PanelField::AltText: return Text(texts, kTextAlternative);
    case PanelField::Max: return "MAX";
    case PanelField::Min: return "MIN";
  }
  // Reached only by a value outside the enumeration. Without a default case the compiler can warn
  // when a new field has no caption.
  return {};
}

// Quotes the text as it was typed, so it needs the same panel that StorePanel refused, before
// anything fills it again.
std::string RefusalMessage(PanelField field, const ParameterPanel& panel, const LanguageTexts& texts) {
  const std::string named = PanelFieldCaption(field, texts) + ": ";
  switch (field) {
    case PanelField::X: return named + panel.X;
    case PanelField::Y: return named + panel.Y;
    case PanelField::Width: return named + panel.Width;
    case PanelField::Height: return named + panel.Height;
    case PanelField::LineWidth: return named + panel.LineWidth;
    case PanelField::Register: return named + panel.Register;
    case PanelField::Bit: return named + panel.Bit;
    case PanelField::Max: return named + panel.Max;
    case PanelField::Min: return named + panel.Min;
    case PanelField::Text:
    case PanelField::AltText: {
      // The same numbering as in StorePanel: entry 0 is the main text, entry 1 the alternative.
      const int entry = field == PanelField::Text ? 0 : 1;
      const std::string& text = panel.Texts[static_cast<std::size_t>(entry)];
      // The room is worked out again from the panel's kind, which matches the object's as long as
      // ShowObject filled the panel from that object.
      const std::optional<int> room = CompiledTextRoom(panel.Kind, panel.AltText, entry);
      if (!room) return named + text;
      return named + FillIn(Text(texts, kTextTooLongText), {text, std::to_string(*room)});
    }
  }
  return named;
}

// Captions and values are filled for every kind, even those whose boxes stay hidden, because
// StorePanel reads position and size back whatever the family. Only the visibility flags depend on
// the family.
ParameterPanel ShowObject(const DisplayObject& object, const LanguageTexts& texts) {
  ParameterPanel panel;
  panel.RegisterCaption = Text(texts, kTextReg);
  panel.RegisterTypeCaption = Text(texts, kTextType);
  panel.BitCaption = Text(texts, kTextBit);
  panel.LabelCaption = Text(texts, kTextLabel);
  panel.AltTextCaption = Text(texts, kTextAlternative);
  panel.SizeListCaption = Text(texts, kTextFormat);
  panel.PictureCaption = Text(texts, kTextPicture);
  panel.WidthCaption = Text(texts, kTextLength);
  panel.HeightCaption = Text(texts, kTextWidth);
  panel.LineWidthCaption = Text(texts, kTextLineWidth);

  panel.Kind = object.Kind;
  panel.Register = std::to_string(object.Register);
  // A type beyond the list shows as no choice, and StorePanel leaves the stored type of a number
  // or progress bar alone when it gets -1 back.
  panel.RegisterTypePosition = object.RegisterType <= 4 ? object.RegisterType : -1;
  panel.Bit = std::to_string(object.Bit);
  panel.X = std::to_string(object.X);
  panel.Y = std::to_string(object.Y);
  panel.Width = std::to_string(object.Width);
  panel.Height = std::to_string(object.Height);
  panel.LineWidth = std::to_string(object.Border);
  panel.Max = NumberText(object.Max);
  panel.Min = NumberText(object.Min);
  // Index 0 is the picture for off and index 1 the one for on; StorePanel unpacks them in the same
  // order.
  panel.PictureIds = {object.PictureOff, object.PictureOn};
  panel.Negated = object.Negated;
  panel.Vertical = object.Vertical;
  panel.Texts = object.Texts;
  panel.AltText = object.AltText;
  panel.SizePosition = SizePositionOf(object.Kind);

  const DisplayKindInfo* info = DisplayKindOf(object.Kind);
  // An unknown kind still gets its captions and values, but no name and no group switched on here.
  if (info == nullptr) return panel;
  panel.KindName = info->PanelName;
  switch (info->Family) {
    case DisplayFamily::Label:
      panel.TypeGroupVisible = panel.TextGroupVisible = panel.AltTextVisible = true;
      panel.RegisterGroupVisible = panel.BitVisible = true;
      break;
    case DisplayFamily::Number:
      panel.TypeGroupVisible = panel.TextGroupVisible = true;
      panel.RegisterGroupVisible = panel.RegisterTypeVisible = true;
      break;
    case DisplayFamily::Date:
      panel.TypeGroupVisible = panel.TextGroupVisible = true;
      break;
    case DisplayFamily::Time:
      panel.TypeGroupVisible = panel.TextGroupVisible = true;
      break;
    case DisplayFamily::Picture:
      panel.TypeGroupVisible = panel.RegisterGroupVisible = panel.BitVisible = true;
      panel.PictureGroupVisible = true;
      break;
    case DisplayFamily::ProgressBar:
      panel.RegisterGroupVisible = panel.RegisterTypeVisible = true;
      panel.SizeGroupVisible = panel.MaxMinVisible = true;
      break;
    case DisplayFamily::Rectangle:
      panel.SizeGroupVisible = panel.LineWidthVisible = true;
      break;
    case DisplayFamily::Graph:
      panel.SizeGroupVisible = panel.LineWidthVisible = true;
      break;
    case DisplayFamily::Image:
      break;
  }
  return panel;
}

std::optional<ParameterPanel> ViewPar(const ProjectTables& project, int page, int object,
                                      const LanguageTexts& texts) {
  // The slot bounds protect the array access; the object count tested afterwards rejects slots
  // that exist but are not in use. On a page with 3 objects, 3 is shown and 4 gives nothing.
  if (page < 0 || page >= kDisplayPageSlots || object < 1 || object >= kDisplayObjectSlots) {
    return std::nullopt;
  }
  const DisplayPage& p = project.DisplayPages[static_cast<std::size_t>(page)];
  if (object > p.ObjectCount) return std::nullopt;
  return ShowObject(p.Objects[static_cast<std::size_t>(object)], texts);
}

// The smaller of the box's own limit and the room in the page program. The first text has its own
// limit only while the alternative text is off; with it on, both texts share the other one.
int TextBoxLimit(const ParameterPanel& panel, int index) {
  const int row = index == 0 && !panel.AltText ? kLabelTextLimit : kAltLabelTextLimit;
  const std::optional<int> room = CompiledTextRoom(panel.Kind, panel.AltText, index);
  return room ? std::min(row, *room) : row;
}

void StepPictureId(ParameterPanel& panel, int index, int direction) {
  if (index < 0 || index > 1) return;
  // A reference, so that the step changes the panel itself. The size position goes along because
  // the step depends on the size as well as on the id.
  int& id = panel.PictureIds[static_cast<std::size_t>(index)];
  // The preview's selector steps by the same rule.
  id = StepPictureId(panel.SizePosition, id, direction).Id;
}

std::optional<int> PictureBitmapId(int sizePosition, int id) {
  // A step of 0 asks what the selector shows for this id without moving it.
  const PictureSelection shown = StepPictureId(sizePosition, id, 0);
  if (shown.BitmapId == 0) return std::nullopt;
  return shown.BitmapId;
}

std::vector<std::string> ImageChoices(const ProjectTables& project) {
  std::vector<std::string> entries;
  // The stored count is capped at the slots so that a larger one cannot lead past the array.
  const int count = std::min<int>(project.ImageCount, kImageSlots);
  for (int i = 0; i < count; ++i) {
    const ImageRecord& image = project.Images[static_cast<std::size_t>(i)];
    // Each image gets an entry, even one without name or path, because StorePanel uses the list
    // position directly as the image's slot. Sorting or skipping entries would store the wrong
    // image.
    entries.push_back(image.Name.empty() ? image.Path : image.Name);
  }
  return entries;
}

// Works in two passes: the first reads and checks everything into locals, the second writes. A
// refusal therefore leaves the object exactly as it was, and the field returned is the first that
// failed, even if others are wrong too.
std::optional<PanelField> StorePanel(const ParameterPanel& panel, DisplayObject& object,
                                     const ProjectTables& project) {
  // Taken from the object, not the panel, and before the size may change the kind below; a change
  // of size stays within the family.
  const std::optional<DisplayFamily> family = FamilyOf(object.Kind);

  // Position and size must be whole numbers that fit a byte, so 255 is accepted and 256 refused.
  const auto x = ReadWholeNumberAs<std::uint8_t>(panel.X, panel.Separators);
  if (!x) return PanelField::X;
  const auto y = ReadWholeNumberAs<std::uint8_t>(panel.Y, panel.Separators);
  if (!y) return PanelField::Y;
  const auto width = ReadWholeNumberAs<std::uint8_t>(panel.Width, panel.Separators);
  if (!width) return PanelField::Width;
  const auto height = ReadWholeNumberAs<std::uint8_t>(panel.Height, panel.Separators);
  if (!height) return PanelField::Height;

  std::optional<std::int16_t> reg;
  std::optional<std::int16_t> bit;
  std::optional<std::uint8_t> border;
  std::optional<double> max;
  std::optional<double> min;
  if (family) switch (*family) {
    case DisplayFamily::Label:
    case DisplayFamily::Picture:
      reg = LeadingInt16(panel.Register);
      if (!reg) return PanelField::Register;
      bit = LeadingBit(panel.Bit);
      if (!bit) return PanelField::Bit;
      break;
    case DisplayFamily::Number:
      // Stricter than the other families, which take the leading number of the box and round it:
      // here the text has to be a whole number.
      reg = ReadWholeNumberAs<std::int16_t>(panel.Register, panel.Separators);
      if (!reg) return PanelField::Register;
      break;
    case DisplayFamily::ProgressBar:
      reg = LeadingInt16(panel.Register);
      if (!reg) return PanelField::Register;
      max = Leading(panel.Max);
      if (!max) return PanelField::Max;
      min = Leading(panel.Min);
      if (!min) return PanelField::Min;
      break;
    case DisplayFamily::Rectangle:
      border = LeadingByte(panel.LineWidth);
      if (!border) return PanelField::LineWidth;
      break;
    default:
      break;
  }

  // A text the page program would cut is refused rather than shortened unseen.
  const bool altText = family == DisplayFamily::Label && panel.AltText;
  for (int entry : {0, 1}) {
    const std::optional<int> room = CompiledTextRoom(object.Kind, altText, entry);
    // The length is counted in code page 1252 bytes, not in the panel's UTF-8: "Perché" takes 7
    // bytes in UTF-8 but only 6 here.
    if (room && Utf8ToCp1252(panel.Texts[static_cast<std::size_t>(entry)]).size() > static_cast<std::size_t>(*room)) {
      return entry == 0 ? PanelField::Text : PanelField::AltText;
    }
  }

  // Everything checked: from here on nothing is refused.
  object.Texts = panel.Texts;
  object.PictureOff = static_cast<std::uint8_t>(panel.PictureIds[0]);
  object.PictureOn = static_cast<std::uint8_t>(panel.PictureIds[1]);
  object.Vertical = panel.Vertical;
  object.X = *x;
  object.Y = *y;
  object.Width = *width;
  object.Height = *height;
  object.Negated = panel.Negated;

  // The base comes from the present kind. A Small object at base + 1 with list position 2 becomes
  // base + 0, the Large one; without a valid position the kind stays.
  const auto base = FamilyBase(object.Kind);
  const bool sized = base && panel.SizePosition >= 0 && panel.SizePosition <= 2;
  if (sized) object.Kind = KindAt(*base, panel.SizePosition);
  const bool typed = panel.RegisterTypePosition >= 0 && panel.RegisterTypePosition <= 4;

  // Each case may dereference only what the same family's case filled in the first switch. A field
  // added here needs its check there, or an empty optional is read.
  if (family) switch (*family) {
    case DisplayFamily::Label:
      object.Register = *reg;
      object.RegisterType = 0;
      object.Bit = *bit;
      object.AltText = panel.AltText;
      break;
    case DisplayFamily::Number:
      object.Register = *reg;
      if (typed) object.RegisterType = static_cast<std::uint8_t>(panel.RegisterTypePosition);
      break;
    case DisplayFamily::Picture: {
      if (sized) {
        constexpr std::array<std::uint8_t, 3> kSide = {8, 16, 32};  // Small, Medium, Large
        // Replaces the width and height stored from the boxes above: Medium, position 1, makes the
        // picture 16 by 16. Without a valid size position the typed numbers stay.
        object.Width = object.Height = kSide[static_cast<std::size_t>(panel.SizePosition)];
      }
      object.Register = *reg;
      object.Bit = *bit;
      object.RegisterType = 0;
      // The picture ids are always stored as 1 and 0: the selector only previews.
      object.PictureOn = 1;
      object.PictureOff = 0;
      break;
    }
    case DisplayFamily::ProgressBar:
      object.Register = *reg;
      if (typed) object.RegisterType = static_cast<std::uint8_t>(panel.RegisterTypePosition);
      object.Max = *max;
      object.Min = *min;
      break;
    case DisplayFamily::Rectangle:
      object.Border = *border;
      break;
    case DisplayFamily::Image: {
      const int count = std::min<int>(project.ImageCount, kImageSlots);
      // Without a valid choice the object keeps its register and the size and texts taken from the
      // panel. With one, the image's size, path and device address replace them, which is why this
      // comes after the common fields.
      if (panel.ImageChoice >= 0 && panel.ImageChoice < count) {
        const ImageRecord& image = project.Images[static_cast<std::size_t>(panel.ImageChoice)];
        object.Width = image.Width;
        object.Height = image.Height;
        object.Texts[0] = image.Path;
        object.Register = image.DeviceAddress;
      }
      break;
    }
    default:
      break;
  }
  return std::nullopt;
}

// When no stored object is selected, the outcome comes back as it was created, with no refusal to
// report. The flag is only ever raised here, so an earlier change is not forgotten when a store is
// refused.
PanelStoreOutcome StoreSelected(const ParameterPanel& panel, ProjectTables& project,
                           const DesignerSelection& selection, bool& projectModified) {
  PanelStoreOutcome outcome;
  const int page = selection.PaginaAttiva;
  const int object = selection.OggettoAttivo;
  // The count is capped as well, so a project that claims more pages than allowed cannot lead past
  // them. Object 0, which PressKey leaves behind, ends here too.
  if (page >= std::min<int>(project.DisplayPageCount, kMaxDisplayPages) || object < 1) {
    return outcome;
  }
  DisplayPage& target = project.DisplayPages[static_cast<std::size_t>(page)];
  if (object > std::min<int>(target.ObjectCount, kMaxDisplayObjects)) return outcome;
  outcome.Refused = StorePanel(panel, target.Objects[static_cast<std::size_t>(object)], project);
  outcome.Stored = !outcome.Refused;
  if (outcome.Stored) projectModified = true;
  return outcome;
}

// True means that the key was one of the two page keys and there was a page to go to. With a
// single page the selection stays on it, but the object is still deselected.
bool PressKey(int index, int pageCount, DesignerSelection& selection) {
  constexpr int kKeyUp = 4;
  constexpr int kKeyDown = 5;
  if ((index != kKeyUp && index != kKeyDown) || pageCount < 1) return false;
  // Brings a selection beyond the last page back into range first: page 7 of 3 counts as 2, from
  // which up leads to 1 and down to 0.
  const int current = std::min<int>(selection.PaginaAttiva, pageCount - 1);
  // Going up adds pageCount - 1 instead of subtracting 1, so the remainder never turns negative:
  // from page 0 of 3 it gives 2, the last page.
  const int next = index == kKeyUp ? (current + pageCount - 1) % pageCount : (current + 1) % pageCount;
  selection.PaginaAttiva = static_cast<std::uint8_t>(next);
  // The object number belonged to the page just left and could name a different object, or none,
  // on the new one.
  selection.OggettoAttivo = 0;
  return true;
}

// Both ends are included, so a side that is a multiple of the cell also gets its closing line: a
// width of 24 would give 0, 6, 12, 18 and 24.
GridLines DesignerGrid() {
  GridLines grid;
  for (int x = 0; x <= kDisplayWidth; x += kGridCellWidth) grid.Columns.push_back(x);
  for (int y = 0; y <= kDisplayHeight; y += kGridCellHeight) grid.Rows.push_back(y);
  return grid;
}

// Compiles the objects and marks the project modified on every close, whether or not anything was
// edited.
void CloseDesigner(ProjectTables& project, bool& projectModified) {
  CompilaOggetti(project);
  projectModified = true;
}

}  // namespace qvr
