#pragma once

#include <QString>

#include "model/app_state.h"
#include "project/print_project.h"

class QPainter;
class QPaintDevice;
class QPrinter;
class QWidget;

namespace qvr {

// The printout's surface on any paint device: twips become device pixels at the device's
// resolution (1440 twips to the inch; 15 to a pixel on a 96 dpi screen).
class QtPrintSurface : public PrintSurface {
 public:
  // `printer` is asked for new pages; without one a new page fails.
  QtPrintSurface(QPainter& painter, QPaintDevice& device, QPrinter* printer = nullptr);

  int PageWidth() const override;
  int PageHeight() const override;
  int TextHeight(const std::string& text, int pointSize, bool bold) override;
  void DrawText(int x, int y, const std::string& text, int pointSize, bool bold) override;
  void DrawRule(int x1, int y1, int x2, int y2) override;
  void DrawPicture(int x, int y, int width, int height, const PrintPicture& picture) override;
  bool NewPage() override;

 private:
  double ToX(int twips) const;
  double ToY(int twips) const;

  QPainter& painter_;
  QPaintDevice& device_;
  QPrinter* printer_;
  double dpiX_;
  double dpiY_;
};

// Project > Print: the printer dialog, then the printout on the printer or PDF file chosen
// there. False when the dialog was cancelled or the printer failed; no message is shown.
bool PrintProject(const AppState& state, QWidget* parent, const QString& projectBasePath);

// The printout straight into a PDF file on A4 paper, without a dialog.
bool PrintProjectToPdf(const AppState& state, const QString& pdfPath, const QString& projectBasePath);

// The printout on a printer that is set up already.
bool PrintProjectOn(const AppState& state, QPrinter& printer, const QString& projectBasePath);

}  // namespace qvr
