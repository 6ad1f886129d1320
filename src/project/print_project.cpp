#include "project/print_project.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "blocks/catalogue.h"
#include "resources/string_table.h"

namespace qvr {
namespace {

constexpr int kBrandFamilyEntry = 601;
constexpr int kMargin = 200;      // left margin, top of a page, and the gap kept at the bottom
constexpr int kHeaderSize = 10;   // page header, project and controller lines
constexpr int kBodySize = 8;      // everything else
constexpr int kIconScale = 10;    // the picture is scale x 60 by scale x 50 twips
constexpr int kLabelWidth = 10;   // labels are padded to this many characters
constexpr int kArgumentLines = 4;  // lines kept under a block's name, for its picture

// Texts live as UTF-8: count characters, not bytes.
std::size_t CharacterCount(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::string PaddedLabel(const std::string& label) {
  const std::size_t n = CharacterCount(label);
  return n >= kLabelWidth ? label : label + std::string(kLabelWidth - n, ' ');
}

// One print job: the line position, the font and the page number live here only.
class Printout {
 public:
  Printout(const AppState& state, PrintSurface& surface)
      : state_(state), surface_(surface), W_(surface.PageWidth()), H_(surface.PageHeight()),
        brand_(PrintBrandName(state)) {}

  bool Run(const std::string& projectBasePath) {
    PrintPage = 1;
    PrintPageHeader();

    bold_ = true;
    PrintText(projectBasePath.empty() ? std::string(kNewProjectBasePath) : projectBasePath, kMargin, true);
    bold_ = false;
    PrintText(kPrintControllerPrefix + state_.CurrentDeviceType().Name, kMargin, true);

    size_ = kBodySize;
    PrintSectionTitle(kPrintMainTitle);
    // The main program is read where it stands; the editor's current program is left alone.
    const ProgramSlot& main = state_.Project.Programs[0];
    const int rungs = std::clamp<int>(main.RungCount, 0, kMaxRungs);
    for (int r = 1; r <= rungs && !failed_; ++r) PrintRung(main, r);

    PrintSectionTitle(kPrintRegistersTitle);
    PrintCells = {"Register", "Label", "Type"};
    PrintTableRow();
    PrintRegisters();
    return !failed_;
  }

 private:
  void PrintRung(const ProgramSlot& slot, int r) {
    const Rung& rung = slot.Rungs[static_cast<std::size_t>(r)];
    const ProgramViewRow& row = slot.Rows[static_cast<std::size_t>(r)];

    bold_ = true;
    PrintCells[0] = PaddedLabel(rung.Label);
    // The placeholder of an empty comment prints as nothing; the record keeps it.
    const std::string& comment = rung.Description == kEmptyRungDescription ? std::string() : rung.Description;
    PrintText(std::to_string(r) + "[" + PrintCells[0] + "] " + comment, kMargin, true);

    const int code = FunzToOpt(rung.Funzione, rung.TipoFunz, rung.Sottofunzione);
    const std::string& name = BlockName(state_, code);
    PrintText(name, Column(1), true);
    PrintFunctionIcon({FbCatalogue(code).Icon, name, CatalogueInfo(code).colour}, y_, Column(1), kIconScale);

    bold_ = false;
    int lines = 0;
    for (std::size_t k = 0; k < row.CaptionVisible.size(); ++k) {
      if (!row.CaptionVisible[k]) continue;
      PrintCells[0] = row.ArgCaptions[k];
      PrintCells[1] = row.ArgValues[k];
      PrintParameterRow();
      ++lines;
    }
    for (; lines < kArgumentLines; ++lines) PrintText("", kMargin, true);
  }

  void PrintRegisters() {
    const DeviceType& type = state_.CurrentDeviceType();
    // The device's own registers only: an entry past them may still hold a label left by
    // another device type.
    const int last = std::min<int>(type.RegisterCount, kRegisterEntries) - 1;
    for (int n = 0; n <= last && !failed_; ++n) {
      const RegisterRecord& reg = state_.Device.Registers[static_cast<std::size_t>(n)];
      if (reg.Label.empty() || reg.Class == RegSystem || reg.Class == RegSetting) continue;
      PrintCells[0] = reg.Name + (n >= type.ParamRegStart ? "(*)" : "");
      PrintCells[1] = reg.Label;
      PrintCells[2] = reg.Format < state_.Texts.ValueFormatNames.size()
                          ? state_.Texts.ValueFormatNames[reg.Format]
                          : std::string();
      PrintTableRow();
    }
  }

  int Column(int k) const { return W_ * k / 8 + kMargin; }

  void PrintText(const std::string& text, int x, bool advance) {
    if (failed_) return;
    surface_.DrawText(x, y_, text, size_, bold_);
    next_ = y_ + surface_.TextHeight(text, size_, bold_);
    if (advance) {
      y_ = next_;
      PrintPageBreak(y_);
    }
  }

  void PrintPageBreak(int y) {
    const int size = size_;
    // Inside the header a break would start the header again, page after page.
    if (y > H_ - kMargin && !inHeader_) {
      ++PrintPage;
      if (!surface_.NewPage()) {
        failed_ = true;
        return;
      }
      PrintPageHeader();
      next_ = y_;
    }
    size_ = size;  // bold is not restored: the header leaves it off
  }

  void PrintPageHeader() {
    inHeader_ = true;
    y_ = kMargin;
    size_ = kHeaderSize;
    bold_ = true;
    PrintCells[0] = brand_;
    PrintText(PrintCells[0], kMargin, false);
    bold_ = false;
    PrintCells[0] = kPrintPagePrefix + std::to_string(PrintPage);
    PrintText(PrintCells[0], Column(7), true);
    PrintRule(1);
    inHeader_ = false;
  }

  // The rule goes one line below the current line position.
  void PrintRule(int thickness) {
    if (failed_) return;
    next_ = y_ + surface_.TextHeight(PrintCells[0], size_, bold_);
    PrintPageBreak(next_);
    if (failed_) return;
    y_ = next_;
    surface_.DrawRule(kMargin, y_, W_ - kMargin, y_ + thickness - 1);
  }

  void PrintSectionTitle(const std::string& title) {
    PrintRule(1);
    size_ = kBodySize;
    bold_ = true;
    PrintCells[0] = title;
    PrintText(PrintCells[0], kMargin, true);
    PrintRule(1);
  }

  void PrintParameterRow() {
    PrintText(PrintCells[0], Column(2), false);
    PrintText(PrintCells[1], Column(3), true);
  }

  void PrintTableRow() {
    PrintText(PrintCells[0], Column(1), false);
    PrintText(PrintCells[1], Column(2), false);
    PrintText(PrintCells[2], Column(3), true);
  }

  void PrintFunctionIcon(const PrintPicture& picture, int y, int x, int scale) {
    if (failed_) return;
    surface_.DrawPicture(x, y, scale * 60, scale * 50, picture);
  }

  const AppState& state_;
  PrintSurface& surface_;
  const int W_;
  const int H_;
  const std::string brand_;

  int y_ = kMargin;     // current line position
  int next_ = kMargin;  // below the text printed last
  int size_ = kHeaderSize;
  bool bold_ = false;
  bool inHeader_ = false;
  bool failed_ = false;
  int PrintPage = 1;
  std::array<std::string, 3> PrintCells{};
};

}  // namespace

std::string PrintBrandName(const AppState& state) {
  return StringTable::BuiltIn().Find(kBrandFamilyEntry + state.Build.BrandOffset).value_or("");
}

bool PrintProjectPages(const AppState& state, const std::string& projectBasePath, PrintSurface& surface) {
  return Printout(state, surface).Run(projectBasePath);
}

}  // namespace qvr
