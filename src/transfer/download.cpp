#include "transfer/download.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <span>
#include <string>

#include "compiler/compile.h"
#include "debug/plc_commands.h"
#include "link/device_access.h"
#include "link/modbus_frame.h"
#include "registers/register_view_logic.h"

namespace qvr {
namespace {

constexpr int kMinProgramBase = 512;

// The program area of the device type lies inside the 16-bit address space.
bool ProgramAreaSound(const DeviceType& type) {
  return type.ProgramBase >= kMinProgramBase && type.ProgramBase + type.ProgramMaxSize <= 65536;
}

bool SizeSound(std::int32_t size, const DeviceType& type) { return size >= 0 && size <= type.ProgramMaxSize; }

int Percent(std::size_t done, std::size_t total) { return 1 + static_cast<int>(100 * done / total); }


}  // namespace

FramePauseCoversGap::FramePauseCoversGap(ModbusLink& link, double pauseSeconds)
    : link_(link), saved_(link.TcpPreSendDelay()) {
  const auto pause = std::chrono::duration_cast<SteadyClock::duration>(
      std::chrono::duration<double>(std::max(pauseSeconds, 0.0)));
  link.SetTcpPreSendDelay(saved_ > pause ? saved_ - pause : SteadyClock::duration::zero());
}

FramePauseCoversGap::~FramePauseCoversGap() { link_.SetTcpPreSendDelay(saved_); }

std::vector<ProgramFrame> ProgramFrames(std::int32_t size, const DeviceType& type) {
  std::vector<ProgramFrame> frames;
  if (size < 0) return frames;
  const std::int32_t limit = type.ProgramMaxSize;
  const std::int32_t count = size / kProgramFrameSize + 1;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t offset = kProgramFrameSize * i;
    if (offset >= limit) break;
    frames.push_back({offset, static_cast<int>(std::min<std::int32_t>(kProgramFrameSize, limit - offset))});
  }
  return frames;
}

bool DownloadProgram(ModbusLink& link, const DeviceType& type, std::span<const std::uint8_t> image,
                     std::int32_t size, const TransferView& view, double framePauseSeconds) {
  Ui& ui = link.GetUi();
  BusyScope busy(ui);
  ui.LogStart();
  ui.LogWrite("Downloading ...");
  view.Progress(1);
  const auto fail = [&ui] {
    ui.LogWrite("Download Failed");
    return false;
  };

  if (!ProgramAreaSound(type) || !SizeSound(size, type)) return fail();
  const std::vector<ProgramFrame> frames = ProgramFrames(size, type);
  // The bytes are taken now: a compile clicked during a frame pause must not change the frames
  // still to go, or the device would hold half of one program and half of another.
  const std::vector<std::uint8_t> taken(image.begin(), image.end());
  FramePauseCoversGap gap(link, framePauseSeconds);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    PauseSeconds(ui, framePauseSeconds);
    const ProgramFrame& f = frames[i];
    const auto request = MemoryWriteRequest(
        link.Node(), static_cast<std::uint16_t>(type.ProgramBase + f.offset),
        std::span(taken).subspan(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.count)));
    // The exchange has logged its own lines; the download adds only its closing one.
    if (SendRequest(link, request, false).result != ComOk) return fail();
    view.Progress(Percent(i + 1, frames.size()));
  }
  ui.LogWrite("Download Successful");
  return true;
}

bool UploadProgram(ModbusLink& link, const DeviceType& type, std::span<std::uint8_t> image, std::int32_t size,
                   const TransferView& view) {
  Ui& ui = link.GetUi();
  BusyScope busy(ui);
  ui.LogStart();
  ui.LogWrite("Uploading ...");
  view.Progress(1);
  const auto fail = [&ui] {
    ui.LogWrite("Upload Failed");
    return false;
  };

  if (!ProgramAreaSound(type) || !SizeSound(size, type)) return fail();
  const std::vector<ProgramFrame> frames = ProgramFrames(size, type);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const ProgramFrame& f = frames[i];
    // Program-memory reads count from the first program byte, not from the device address.
    const auto request = MemoryReadRequest(link.Node(), MemReadProgram, static_cast<std::uint32_t>(f.offset),
                                           static_cast<std::uint8_t>(f.count));
    const Exchange e = SendRequest(link, request, false);
    if (e.result != ComOk) return fail();
    // The exchange has checked that the reply carries exactly the bytes asked for.
    const auto reply = ReplyBytes(e, 3 + static_cast<std::size_t>(f.count));
    const auto data = std::span(reply).subspan(3);
    std::copy(data.begin(), data.end(), image.begin() + f.offset);
    view.Progress(Percent(i + 1, frames.size()));
  }
  ui.LogWrite("Upload Successful");
  return true;
}

bool VerifyProgram(ModbusLink& link, const DeviceType& type, std::span<std::uint8_t> image, std::int32_t size,
                   const TransferView& view) {
  Ui& ui = link.GetUi();
  const std::vector<ProgramFrame> frames = ProgramFrames(size, type);
  const std::size_t end =
      frames.empty() ? 0 : static_cast<std::size_t>(frames.back().offset + frames.back().count);

  const std::vector<std::uint8_t> compiled(image.begin(), image.end());
  const bool read = UploadProgram(link, type, image, size, view);
  ui.LogStart();
  ui.LogWrite("Verifying ...");
  bool ok = false;
  if (!read) {
    ui.LogWrite("Verify Failed");
  } else {
    const auto diff =
        std::mismatch(compiled.begin(), compiled.begin() + static_cast<std::ptrdiff_t>(end), image.begin());
    ok = diff.first == compiled.begin() + static_cast<std::ptrdiff_t>(end);
    if (ok) {
      ui.LogWrite("Verified ! -> OK");
    } else {
      const auto offset = static_cast<int>(diff.first - compiled.begin());
      ui.LogWrite("The Program has changed !");
      ui.LogWrite(FillIn(link.Texts().UiText[kFirstDifferenceText],
                         {std::to_string(offset), std::to_string(type.ProgramBase + offset)}));
    }
  }
  std::copy(compiled.begin(), compiled.end(), image.begin());
  return ok;
}

bool TakesTextTables(const DeviceType& type) { return type.HasUsb; }

DownloadBoxes InitialDownloadBoxes(const AppState& state) {
  const DeviceType& type = state.CurrentDeviceType();
  DownloadBoxes boxes;
  // The display controllers keep no downloaded variables.
  if (type.HasDisplay) {
    boxes.variablesChecked = false;
    boxes.variablesEnabled = false;
  }
  // The box gates the strings, the CSV headers and the text blocks together: offered only where
  // they are sent, also on a USB type without strings of its own.
  boxes.stringsVisible = boxes.stringsChecked = TakesTextTables(type);
  return boxes;
}

DownloadStep RunDownloadSequence(ModbusLink& link, AppState& state, const DownloadChoices& choices, const DownloadHooks& hooks) {
  Ui& ui = link.GetUi();
  const TransferView& view = hooks.view;
  // Counted before anything waits: a Stop or Halt clicked from here on came during the download.
  const auto haltRequests = [&hooks]() -> std::uint64_t {
    return hooks.haltRequests ? hooks.haltRequests() : 0;
  };
  const std::uint64_t haltsBefore = haltRequests();
  // From the halt to the run, nothing may change the device, the link or the type under the
  // download, and no other sequence's frames may come between its own.
  const ExchangeSequence sequence(link);
  if (!sequence) return DownloadStep::Stop;
  BusyScope busy(ui);

  // A running controller is halted first; nothing is written unless it then stopped.
  SendPlcCommand(link, CmdHalt);
  if (!SendPlcCommand(link, CmdStop)) {
    // Nothing was downloaded: said as by any failed transfer. The run state is no longer known:
    // 0, as for one that could not be read.
    ui.LogWrite("Download Failed");
    link.Settings().Connection.RunState = 0;
    ui.AggiornaStato();
    return DownloadStep::Stop;
  }

  CompilerState& compiler = state.Compiler;
  compiler.CompiledSize = hooks.compile ? hooks.compile(state, ui) : CompileProject(state, ui);
  if (compiler.CompileErrorCount != 0 || compiler.CompiledSize == 0) return DownloadStep::Compile;
  // Windows keep working during the transfers' waits: an edit stored there, or a compile, must
  // not reach the device half way. Every step sends the project and the type as they were
  // compiled, and the verify compares with what this sequence compiled and downloaded.
  const std::int32_t size = compiler.CompiledSize;
  const std::vector<std::uint8_t> compiled = compiler.ControllerImage;
  // On the heap: the tables are large.
  const auto taken = std::make_unique<const ProjectTables>(state.Project);
  const ProjectTables& project = *taken;
  const DeviceType type = state.CurrentDeviceType();

  std::vector<std::uint8_t>& memory = state.Device.DeviceMemory;
  if (choices.application && !DownloadProgram(link, type, compiled, size, view, hooks.framePauseSeconds)) {
    return DownloadStep::Application;
  }
  if (choices.variables && !DownloadVariables(link, project, type, state.Texts, memory, true, view)) {
    return DownloadStep::Variables;
  }
  if (choices.strings && TakesTextTables(type)) {
    if (!DownloadStrings(link, project, type, memory, true, view)) return DownloadStep::Strings;
    if (!DownloadCsvHeaders(link, project, memory, true, view)) return DownloadStep::CsvHeaders;
    if (!DownloadTextBlocks(link, project, type, state.Build.Switches, memory, true, view)) {
      return DownloadStep::TextBlocks;
    }
  }
  // A program that does not match what was compiled is neither cleared for nor started.
  if (choices.verify) {
    compiler.ControllerImage = compiled;
    compiler.CompiledSize = size;
    if (!VerifyProgram(link, type, compiler.ControllerImage, size, view)) return DownloadStep::Verify;
  }
  if (choices.clearRegisters) {
    // The result is not examined: the refresh that follows shows what the device holds.
    ClearUserRegisters(link, type);
    if (hooks.refreshRegisters) hooks.refreshRegisters();
  }
  if (choices.runAfter) {
    // A Stop or Halt clicked during the download waits for it and then applies: the controller
    // must not be started meanwhile, not even for a moment.
    const auto haltAsked = [&] { return haltRequests() != haltsBefore; };
    if (!haltAsked()) PauseSeconds(ui, hooks.runDelaySeconds);
    if (haltAsked()) {
      ui.LogWrite(link.Texts().UiText[kRunWithdrawnText]);
      return DownloadStep::Done;
    }
    if (!SendPlcCommand(link, CmdRun)) return DownloadStep::Run;
  }
  return DownloadStep::Done;
}

}  // namespace qvr
