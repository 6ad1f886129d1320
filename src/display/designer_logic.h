#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display/pages.h"
#include "model/display.h"
#include "model/language_texts.h"
#include "model/project.h"
#include "util/number_text.h"

// The page designer without its window: what the parameter panel shows for an object, how the
// panel is stored back, the keypad's paging, the grid and the close rule.
namespace qvr {

inline constexpr int kLabelTextLimit = 22;     // one full row of the display's grid
inline constexpr int kAltLabelTextLimit = 11;  // half a row each with an alternate text

// The parameter panel as plain data: group visibility, captions and the boxes' texts. The
// window shows one and hands it back, edited, to StorePanel.
struct ParameterPanel {
  std::uint8_t Kind = 0;  // of the object shown: the text boxes' room follows it
  std::string KindName;

  // Group and control visibility; the position group is always shown.
  bool TypeGroupVisible = false;      // size list "Small" / "Medium" / "Large"
  bool RegisterGroupVisible = false;  // "Reg" box
  bool RegisterTypeVisible = false;   // register-type list and its caption
  bool BitVisible = false;            // bit caption and box
  bool TextGroupVisible = false;      // text box 0
  bool AltTextVisible = false;        // alternate caption, check box and text box 1
  bool PictureGroupVisible = false;
  bool SizeGroupVisible = false;      // width and height boxes
  bool MaxMinVisible = false;
  bool LineWidthVisible = false;

  // Captions from the language texts.
  std::string RegisterCaption;
  std::string RegisterTypeCaption;
  std::string BitCaption;
  std::string LabelCaption;
  std::string AltTextCaption;
  std::string SizeListCaption;
  std::string PictureCaption;
  std::string WidthCaption;   // the width box is captioned "Lenght"
  std::string HeightCaption;  // and the height box "Width"
  std::string LineWidthCaption;

  // Boxes.
  std::string X, Y, Width, Height, LineWidth, Max, Min;
  std::string Register, Bit;
  int RegisterTypePosition = -1;  // -1 none
  std::array<std::string, 2> Texts{};
  bool AltText = false;
  bool Negated = false;
  bool Vertical = false;
  int SizePosition = -1;  // 0 Small, 1 Medium, 2 Large; -1 none
  std::array<int, 2> PictureIds{};  // [0] shown while the bit is 0, [1] while it is 1
  // An image object's bitmap: an entry of ImageChoices, -1 while the user has chosen none.
  int ImageChoice = -1;
  // The desktop's separators the boxes are typed with. The place and size boxes and the Number
  // kind's register are converted to integers with them (ReadWholeNumber); the leading numbers
  // of the other boxes read a point whatever the desktop.
  NumberSeparators Separators;
};

// The panel's fields that input can be refused in.
enum class PanelField : std::uint8_t {
  X,
  Y,
  Width,
  Height,
  LineWidth,
  Register,
  Bit,
  Text,
  AltText,
  Max,
  Min
};

// The caption of a field as the panel shows it, to name it when it is refused.
std::string PanelFieldCaption(PanelField field, const LanguageTexts& texts);

// What the store says when it refuses `field` of `panel`: the field's caption and what it
// holds, and for a text longer than the page program carries, that it is too long and the
// most it holds.
std::string RefusalMessage(PanelField field, const ParameterPanel& panel, const LanguageTexts& texts);

// The panel for `object`. Every box is filled from the object, the hidden ones too, so that
// storing a kind stores back the fields its panel does not show unchanged.
ParameterPanel ShowObject(const DisplayObject& object, const LanguageTexts& texts);

// The panel of object `object` of page `page`, or nothing (the panel hidden) for object 0 or an
// object outside the page.
std::optional<ParameterPanel> ViewPar(const ProjectTables& project, int page, int object,
                                      const LanguageTexts& texts);

// The characters text box `index` accepts for new input: a row of the display (half a row with
// an alternate text), and never more than the page program carries of it. A longer text
// already there stays, and the store refuses it.
int TextBoxLimit(const ParameterPanel& panel, int index);

// One step of picture id `index` (0 off, 1 on) up (+1) or down (-1) within 0..1. Without a size
// the id does not go up.
void StepPictureId(ParameterPanel& panel, int index, int direction);

// The built-in bitmap that shows picture id `id` at size position `sizePosition`; nothing
// without a size.
std::optional<int> PictureBitmapId(int sizePosition, int id);

// The list an image object's bitmap is chosen from: one entry per loaded image, in order.
std::vector<std::string> ImageChoices(const ProjectTables& project);

// Stores `panel` into `object`. Every field is checked first, a text longer than the page
// program carries included; on a refusal nothing is stored and the first refused field is
// returned. `project` gives the loaded images.
std::optional<PanelField> StorePanel(const ParameterPanel& panel, DisplayObject& object,
                                     const ProjectTables& project);

// The store button: the panel into the selected object. False with nothing selected.
// Marks the project modified when something was stored.
struct PanelStoreOutcome {
  bool Stored = false;
  std::optional<PanelField> Refused;
};
PanelStoreOutcome StoreSelected(const ParameterPanel& panel, ProjectTables& project,
                           const DesignerSelection& selection, bool& projectModified);

// The keypad: "^" (4) the previous page, from the first the last; "v" (5) the next, from the
// last the first; the other keys do nothing. A new page deselects the object.
bool PressKey(int index, int pageCount, DesignerSelection& selection);

// The grid over the display, in display pixels: cells of 6 x 8.
struct GridLines {
  std::vector<int> Columns;  // x of each vertical line, over the full height
  std::vector<int> Rows;     // y of each horizontal line, over the full width
};
GridLines DesignerGrid();

// Whenever the designer closes, however it closes: the page programs are rebuilt so that a
// download never carries pages older than the designer showed.
void CloseDesigner(ProjectTables& project, bool& projectModified);

}  // namespace qvr
