#pragma once

#include <cstdint>
#include <string>

#include "model/app_state.h"

// The printout of a project: the main program rung by rung and the labelled registers.
// The layout is plain C++ over PrintSurface; print_qt.h puts it on a printer.
namespace qvr {

inline constexpr const char* kPrintMainTitle = "MAIN program";
inline constexpr const char* kPrintRegistersTitle = "Registers";
inline constexpr const char* kPrintControllerPrefix = "Controller: ";
inline constexpr const char* kPrintPagePrefix = "Page ";
inline constexpr const char* kNewProjectBasePath = "Project";

// What a block's printed picture shows.
struct PrintPicture {
  std::int16_t icon = 0;     // block picture id; 0 and 33 have no picture
  std::string name;          // the block's name
  std::uint32_t colour = 0;  // the block family's colour, #RRGGBB
};

// The pages the printout draws on. Positions and sizes are twips from the top-left corner of
// the printable area; the first page is started before the printout draws.
class PrintSurface {
 public:
  virtual ~PrintSurface() = default;
  virtual int PageWidth() const = 0;   // printable width
  virtual int PageHeight() const = 0;  // printable height
  // Height of one line of `text` (one line also for an empty text).
  virtual int TextHeight(const std::string& text, int pointSize, bool bold) = 0;
  // `y` is the top of the line.
  virtual void DrawText(int x, int y, const std::string& text, int pointSize, bool bold) = 0;
  virtual void DrawRule(int x1, int y1, int x2, int y2) = 0;
  virtual void DrawPicture(int x, int y, int width, int height, const PrintPicture& picture) = 0;
  // Ends the page and starts the next; false when the printer failed.
  virtual bool NewPage() = 0;
};

// The family name printed at the top left of every page: the brand block's entry 601.
std::string PrintBrandName(const AppState& state);

// Lays out the whole printout on `surface`. The state is only read. False when the surface
// failed; the pages drawn until then stay.
bool PrintProjectPages(const AppState& state, const std::string& projectBasePath, PrintSurface& surface);

}  // namespace qvr
