/*
 * Puts the project printout on paper or into a PDF through Qt. PrintProject asks the user for a
 * printer and PrintProjectToPdf sets one up for a file; both hand it to PrintProjectOn, which
 * opens the painter and runs the layout over a QtPrintSurface. The layout works in twips, and the
 * surface converts to device units when drawing and back to twips when it reports sizes. The
 * painter has to be active before the layout starts and is ended before success is judged.
 */
#include "project/print_qt.h"

#include <QDialog>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <cmath>

#include "blocks/block_widgets.h"

namespace qvr {
namespace {

constexpr double kTwipsPerInch = 1440.0;
constexpr double kScreenDpi = 96.0;  // 15 twips to a pixel
// The picture is drawn as the Program view draws it (60 x 50 pixels), finer for paper.
constexpr int kPictureWidth = 60;
constexpr int kPictureHeight = 50;
// The image is 240 x 200 pixels, while its pixel ratio of 4 lets DrawBlockPicture keep working in
// 60 x 50 coordinates.
constexpr int kPictureOversample = 4;

QFont PrintFont(int pointSize, bool bold) {
  QFont font;  // the typeface is left to the system; only size and weight are set
  font.setPointSize(pointSize);
  font.setBold(bold);
  return font;
}

}  // namespace

// A resolution of at least 1 keeps the conversions to twips from dividing by zero.
QtPrintSurface::QtPrintSurface(QPainter& painter, QPaintDevice& device, QPrinter* printer)
    : painter_(painter), device_(device), printer_(printer),
      dpiX_(std::max(1, device.logicalDpiX())), dpiY_(std::max(1, device.logicalDpiY())) {}

// At 600 dpi, 720 twips become 300 device units.
double QtPrintSurface::ToX(int twips) const { return twips * dpiX_ / kTwipsPerInch; }
double QtPrintSurface::ToY(int twips) const { return twips * dpiY_ / kTwipsPerInch; }

int QtPrintSurface::PageWidth() const {
  // Rounded down, so the width given to the layout does not reach past the device: 4960 units at
  // 600 dpi are 11904 twips.
  return static_cast<int>(std::floor(device_.width() * kTwipsPerInch / dpiX_));
}

int QtPrintSurface::PageHeight() const {
  return static_cast<int>(std::floor(device_.height() * kTwipsPerInch / dpiY_));
}

// The height comes from the font alone, so an empty text still takes up a line. Measuring against
// the device gives the size at the printer's resolution, not the screen's.
int QtPrintSurface::TextHeight(const std::string&, int pointSize, bool bold) {
  const QFontMetricsF metrics(PrintFont(pointSize, bold), &device_);
  return static_cast<int>(std::lround(metrics.height() * kTwipsPerInch / dpiY_));
}

void QtPrintSurface::DrawText(int x, int y, const std::string& text, int pointSize, bool bold) {
  if (text.empty()) return;
  const QFont font(PrintFont(pointSize, bold), &device_);
  painter_.setFont(font);
  painter_.setPen(Qt::black);
  const QFontMetricsF metrics(font, &device_);
  // Qt places text by its baseline, while y is the top of the line, hence the added ascent.
  painter_.drawText(QPointF(ToX(x), ToY(y) + metrics.ascent()), QString::fromStdString(text));
}

void QtPrintSurface::DrawRule(int x1, int y1, int x2, int y2) {
  QPen pen(Qt::black);
  // About one screen pixel wide at the device's resolution, 6.25 units at 600 dpi, and not below
  // one unit.
  pen.setWidthF(std::max(1.0, dpiY_ / kScreenDpi));
  painter_.setPen(pen);
  painter_.drawLine(QPointF(ToX(x1), ToY(y1)), QPointF(ToX(x2), ToY(y2)));
}

void QtPrintSurface::DrawPicture(int x, int y, int width, int height, const PrintPicture& picture) {
  QImage image(kPictureWidth * kPictureOversample, kPictureHeight * kPictureOversample,
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(kPictureOversample);
  image.fill(Qt::transparent);
  {
    // The block ends this painter before the image is drawn onto the page.
    QPainter p(&image);
    DrawBlockPicture(p, QRect(0, 0, kPictureWidth, kPictureHeight), picture.icon,
                     QString::fromStdString(picture.name), RgbColour(picture.colour));
  }
  painter_.drawImage(QRectF(ToX(x), ToY(y), ToX(width), ToY(height)), image);
}

// Without a printer there is no further page, so the layout stops at its first page break.
bool QtPrintSurface::NewPage() { return printer_ != nullptr && printer_->newPage(); }

bool PrintProjectOn(const AppState& state, QPrinter& printer, const QString& projectBasePath) {
  printer.setDocName(projectBasePath);
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  QtPrintSurface surface(painter, printer, &printer);
  const bool laidOut = PrintProjectPages(state, projectBasePath.toStdString(), surface);
  // Ending the document sends the job, with the pages drawn so far when a page failed.
  const bool ended = painter.end();
  return laidOut && ended && printer.printerState() != QPrinter::Error;
}

// False also when the user cancels the dialog, so the result alone does not tell a cancelled job
// from a failed one.
bool PrintProject(const AppState& state, QWidget* parent, const QString& projectBasePath) {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  return PrintProjectOn(state, printer, projectBasePath);
}

bool PrintProjectToPdf(const AppState& state, const QString& pdfPath, const QString& projectBasePath) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdfPath);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Portrait);
  // What a desktop printer cannot reach; the layout keeps its own margin inside this.
  printer.setPageMargins(QMarginsF(0.25, 0.25, 0.25, 0.25), QPageLayout::Inch);
  return PrintProjectOn(state, printer, projectBasePath);
}

}  // namespace qvr
