/*
 * Turns one rung's stored row into a flat list of coloured, positioned boxes and finds which box
 * lies under a point. LayoutRow picks the sizes by view format, then appends items from back to
 * front. HitTestRow builds the same list again and walks it from the end, so painting and clicking
 * share one geometry. The order of the appends is therefore part of the result: moving one changes
 * both what covers what and which part a click reaches. No state is kept between calls.
 */
#include "project/row_layout.h"

namespace qvr {
namespace {

constexpr std::uint32_t kLightGrey = 0xE0E0E0;
constexpr std::uint32_t kGrey = 0xC0C0C0;
constexpr std::uint32_t kLightGreen = 0xC0FFC0;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kGreenText = 0x00C000;
constexpr std::uint32_t kYellow = 0xFFFF00;
constexpr std::uint32_t kGreen = 0x00FF00;

constexpr RowColour Rgb(std::uint32_t rgb) { return RowColour{SystemColour::None, rgb}; }

// A control inside the panel, at its panel position.
RowRect InPanel(int x, int y, int width, int height) {
  // Shifts panel coordinates to the frame's corner, which RowRect counts from: the comment box at
  // panel 60, 1200 becomes 120, 1260.
  return RowRect{kFrameMargin + x, kFrameMargin + y, width, height};
}

}  // namespace

// The frame height is the panel height plus the margin above and below, 400 + 2 * 60 = 520 and
// 1515 + 2 * 60 = 1635, so a change to one needs the other. The pitch is larger than the frame
// height, which leaves a gap between rows.
RowGeometry GeometryOf(std::uint8_t viewFormat) {
  if (viewFormat == ViewCompact) return {400, 520, 565};
  return {1515, 1635, 1800};
}

RowRect CommentRect() { return InPanel(60, 1200, 4815, 225); }

std::vector<RowItem> LayoutRow(const ProgramSlot& slot, int rung, bool selected) {
  std::vector<RowItem> items;
  // The bound is the capacity, not the program's RungCount, so a place past the last rung is still
  // laid out.
  if (rung < 0 || rung > kMaxRungs) return items;
  items.reserve(23);  // frame, panel, number, label, picture, 8 captions, 8 values, comment, break
  const Rung& r = slot.Rungs[static_cast<std::size_t>(rung)];
  const ProgramViewRow& row = slot.Rows[static_cast<std::size_t>(rung)];
  const bool compact = slot.ViewFormat == ViewCompact;
  const RowGeometry g = GeometryOf(slot.ViewFormat);

  items.push_back({.part = RowPart::Frame,
                   .rect = {0, 0, kFrameWidth, g.frameHeight},
                   .back = selected ? Rgb(kRed) : RowColour{SystemColour::ButtonFace, 0}});
  items.push_back({.part = RowPart::Panel,
                   .rect = {kFrameMargin, kFrameMargin, kPanelWidth, g.panelHeight},
                   .back = Rgb(kWhite)});
  // The running rung's yellow wins over the mark of its last run; green and red show only while
  // Executing is false.
  items.push_back({.part = RowPart::Number,
                   .rect = InPanel(0, 0, 375, 255),
                   .text = std::to_string(rung),
                   .back = row.Executing          ? Rgb(kYellow)
                           : row.LastRunMark == 1 ? Rgb(kGreen)
                           : row.LastRunMark == 2 ? Rgb(kRed)
                                                  : RowColour{SystemColour::Window, 0},
                   .fore = Rgb(kBlue),
                   .align = RowAlign::Centre,
                   .border = true,
                   .bold = true});
  // Starts at 360 although the number box is 375 wide, so the two borders overlap by 15 twips. The
  // compact boxes below join in the same way.
  items.push_back({.part = RowPart::Label,
                   .rect = InPanel(360, 0, 795, 255),
                   .text = row.Label,
                   .back = Rgb(kLightGrey),
                   .border = true});
  if (compact) {
    items.push_back({.part = RowPart::BlockName,
                     .rect = InPanel(1140, 0, 1455, 255),
                     .text = row.BlockName,
                     .back = Rgb(row.BlockColour),
                     .border = true,
                     .bold = true});
    items.push_back({.part = RowPart::Summary,
                     .rect = InPanel(2580, 0, 4455, 255),
                     .text = row.Summary,
                     .back = Rgb(kWhite),
                     .border = true});
  } else {
    if (row.IconVisible) {
      items.push_back({.part = RowPart::Picture,
                       .rect = InPanel(3060, 360, 900, 750),
                       .icon = row.Icon,
                       .back = Rgb(kLightGrey)});
    }
    for (int i = 0; i < 8; ++i) {
      const auto n = static_cast<std::size_t>(i);
      // Arguments 0 to 3 fill the left column and 4 to 7 the right: argument 5 gives 360 + 180 * 1
      // = 540 on the right. Boxes are 195 high on a step of 180, so neighbours share 15 twips,
      // where the later argument lies on top.
      const int top = 360 + 180 * (i % 4);
      const bool left = i < 4;
      if (row.CaptionVisible[n]) {
        items.push_back({.part = RowPart::Caption,
                         .index = i,
                         .rect = left ? InPanel(0, top, 2235, 195) : InPanel(4800, top, 2295, 195),
                         .text = row.ArgCaptions[n],
                         .back = Rgb(kGrey),
                         .align = left ? RowAlign::Right : RowAlign::Left});
      }
      if (row.ValueVisible[n]) {
        items.push_back({.part = RowPart::Value,
                         .index = i,
                         .rect = InPanel(left ? 2280 : 3960, top, 795, 195),
                         .text = row.ArgValues[n],
                         .back = Rgb(kLightGreen),
                         .align = RowAlign::Centre});
      }
    }
    items.push_back({.part = RowPart::Comment,
                     .rect = CommentRect(),
                     .text = row.Comment,
                     .back = Rgb(kWhite),
                     .fore = Rgb(kGreenText)});
  }
  if (r.Breakpoint) {
    items.push_back({.part = RowPart::Break,
                     .rect = InPanel(7080, 60, 195, 195),
                     .back = RowColour{SystemColour::Window, 0}});
  }
  return items;
}

RowPart HitTestRow(const ProgramSlot& slot, int rung, int x, int y, int* index) {
  // The selection changes only the frame's colour, so false gives the same rectangles.
  const std::vector<RowItem> items = LayoutRow(slot, rung, false);
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (!it->rect.Contains(x, y)) continue;
    // Parts without an argument write 0 here; a miss leaves the caller's variable as it was.
    if (index) *index = it->index;
    return it->part;
  }
  return RowPart::None;
}

}  // namespace qvr
