// Bench procedures and step tables: frames on a module link in memory, instruments in memory,
// a fake clock.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <sstream>

#include "factory/bench_procedures.h"
#include "factory/link_repoint.h"
#include "link/link_connection.h"
#include "link/memory_transport.h"
#include "link/modbus_frame.h"
#include "memory_instruments.h"
#include "model/device_table.h"
#include "support/block600_names.h"
#include "support/recording_ui.h"
#include "support/type_change.h"
#include "support/ui_texts.h"

namespace qvr {
namespace {

using test::RecordingUi;
using Frame = std::vector<std::uint8_t>;

Frame Hex(const std::string& text) {
  Frame out;
  std::istringstream in(text);
  std::string pair;
  while (in >> pair) out.push_back(static_cast<std::uint8_t>(std::stoi(pair, nullptr, 16)));
  return out;
}

std::string HexText(std::span<const std::uint8_t> bytes) {
  std::string out;
  char pair[4];
  for (const std::uint8_t b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    if (!out.empty()) out += ' ';
    out += pair;
  }
  return out;
}

// The Modbus RTU check, bit by bit, kept apart from the link's own table-driven one.
std::uint16_t Crc16(const Frame& bytes) {
  std::uint16_t crc = 0xFFFF;
  for (const std::uint8_t b : bytes) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

// A request as it goes on the line: the bytes, then the CRC low byte first.
Frame Rtu(const std::string& text) {
  Frame f = Hex(text);
  const std::uint16_t crc = Crc16(f);
  f.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  f.push_back(static_cast<std::uint8_t>(crc >> 8));
  return f;
}

// A timeline entry of a module request sent at `baud`.
std::string At(const std::string& baud, const std::string& request) {
  return baud + " " + HexText(Rtu(request));
}

// The module (and the bench unit on the same line): answers each RTU request through `answer`,
// which gives the reply without its CRC, or nothing for silence.
class ModuleLine : public MemoryTransport {
 public:
  bool Write(std::span<const std::uint8_t> bytes) override {
    if (!MemoryTransport::Write(bytes)) return false;
    if (timeline) timeline->push_back(baud + " " + HexText(bytes));
    const Frame request(bytes.begin(), bytes.end() - 2);
    const auto reply = answer(request);
    if (!reply.empty()) Arrive(RtuFrame(reply));
    return true;
  }
  std::function<Frame(const Frame&)> answer = [](const Frame& r) { return Ack(r); };

  // What a device returns for a write: function 6 echoes, function 20 a short acknowledgement.
  static Frame Ack(const Frame& r) {
    if (r[1] == 6) return r;
    if (r[1] == 20) return {r[0], 20, r[2]};
    return {};
  }
  static Frame InputWord(std::uint8_t node, std::uint16_t value) {
    return {node, 4, 2, static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value & 0xFF)};
  }
  // The requests sent, each with its CRC.
  std::vector<Frame> Sent() const { return written; }
  // Where every line of the bench writes what it sent, in order; and this line's baud rate.
  std::vector<std::string>* timeline = nullptr;
  std::string baud;
};

// Every line the link opens is the module's line at the baud rate it was opened with,
// answering through `answer`.
class ModuleLines : public MemoryTransportFactory {
 public:
  std::unique_ptr<Transport> MakeSerial(const SerialSettings& settings) override {
    if (!next) {
      auto line = std::make_unique<ModuleLine>();
      line->answer = [this](const Frame& r) { return answer(r); };
      line->timeline = timeline;
      line->baud = std::to_string(settings.Baud);
      line->refusesOpen = refuseOpens;
      next = std::move(line);
    }
    ++opened;
    return MemoryTransportFactory::MakeSerial(settings);
  }
  int opened = 0;
  std::function<Frame(const Frame&)> answer = [](const Frame& r) { return ModuleLine::Ack(r); };
  std::vector<std::string>* timeline = nullptr;
  // No module port: every line opened from now on refuses to open.
  bool refuseOpens = false;
};

// An instrument's text line: what is written goes to the timeline under the instrument's name,
// one entry per command.
class TextLine : public MemoryTransport {
 public:
  bool Write(std::span<const std::uint8_t> bytes) override {
    if (!MemoryTransport::Write(bytes)) return false;
    std::string text(bytes.begin(), bytes.end());
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    if (timeline) timeline->push_back(name + " " + text);
    return true;
  }
  std::string name;
  std::vector<std::string>* timeline = nullptr;
};

// Operator messages also go to the timeline, so prompts are seen in order with the lines.
class TimelineUi : public RecordingUi {
 public:
  void ShowMessage(const std::string& text, MessageIcon icon, const std::string& title) override {
    if (timeline) timeline->push_back("message " + text);
    RecordingUi::ShowMessage(text, icon, title);
  }
  std::vector<std::string>* timeline = nullptr;
};

// A calibrator that answers each byte, with the ambient temperature in the read frame.
class CalibratorLine : public MemoryTransport {
 public:
  bool Write(std::span<const std::uint8_t> bytes) override {
    if (!MemoryTransport::Write(bytes)) return false;
    for (const std::uint8_t b : bytes) {
      frame_.push_back(b);
      std::uint8_t answer = 0x2A;
      const std::size_t i = frame_.size() - 1;
      if (frame_.size() >= 2 && frame_[1] == 1 && i >= 2 && i <= 5) {
        answer = static_cast<std::uint8_t>((hundredths >> (8 * (5 - i))) & 0xFF);
      }
      if (frame_.size() == 7) frame_.clear();
      if (!silent) Arrive(std::span(&answer, 1));
    }
    return true;
  }
  std::uint32_t hundredths = 2400;
  bool silent = false;

 private:
  Frame frame_;
};

class InstrumentLines : public InstrumentTransportFactory {
 public:
  std::unique_ptr<Transport> Make(const std::string& portName, const LineSettings&) override {
    if (portName == calibratorPort) {
      auto t = std::make_unique<CalibratorLine>();
      calibrator = t.get();
      return t;
    }
    auto t = std::make_unique<TextLine>();
    t->timeline = timeline;
    if (portName == meterPort) {
      meter = t.get();
      t->name = "meter";
    }
    if (portName == switchPort) {
      switchUnit = t.get();
      t->name = "switch";
    }
    if (portName == supplyPort) t->name = "supply";
    return t;
  }
  std::string switchPort;
  TextLine* switchUnit = nullptr;
  std::string calibratorPort;
  std::string meterPort;
  std::string supplyPort;
  CalibratorLine* calibrator = nullptr;
  TextLine* meter = nullptr;
  std::vector<std::string>* timeline = nullptr;
};

class Procedures : public ::testing::Test {
 protected:
  Procedures() {
    test::LoadUiTexts(state, LangEnglish);
    state.Device.DeviceTypes = BuildDeviceTable(test::Block600Names(), BuildSwitches{});
    SetStartUpDeviceType(state, kFallbackDeviceIndex);
    state.Link.SerialTimeoutSec = 1;
    state.Link.ExpectReply = true;
    state.Link.Connection.TimeoutMs = 1000;
    state.Link.Connection.NodeAddress = 1;
    state.Link.Connection.Baud = "38400";
    state.Link.Connection.SerialPortName = "ttyMODULE";
    state.Link.Connection.LinkType = LinkSerial;
    auto line = std::make_unique<ModuleLine>();
    module = line.get();
    module->timeline = &timeline;
    module->baud = state.Link.Connection.Baud;
    transports->timeline = &timeline;
    transports->next = std::move(line);
    ConnectLink(link);
    procs.Bind(bench);
    lines.calibratorPort = settings.Value(kCalibratorPortKey);
    lines.meterPort = settings.Value(kMultimeterPortKey);
    lines.switchPort = settings.Value(kSwitchPortKey);
    lines.supplyPort = settings.Value(kSupplyPortKey);
    lines.timeline = &timeline;
    ui.timeline = &timeline;
    instruments.OpenPorts();
    EXPECT_NE(lines.calibrator, nullptr);
    module->written.clear();
    ui.defaultAnswer = Answer::Ok;
  }

  // Requests whose function is `fn`.
  std::vector<Frame> SentWith(std::uint8_t fn) const {
    std::vector<Frame> out;
    for (const Frame& f : module->written) {
      if (f.size() > 1 && f[1] == fn) out.push_back(f);
    }
    return out;
  }

  // The module's line reopened at `baud`, as START leaves it; the timeline starts afresh.
  void ReopenLinkAt(const std::string& baud) {
    SerialLinkTarget target;
    target.SerialPortName = "ttyMODULE";
    target.Baud = baud;
    target.NodeAddress = state.Link.Connection.NodeAddress;
    RepointLink(link, target);
    ASSERT_TRUE(state.Link.Connection.Connected);
    module = nullptr;  // closed with the old line
    state.StopFlag = false;
    timeline.clear();
  }
  // How the module (and the bench unit) answer, on this line and on every line opened later.
  void AnswerWith(std::function<Frame(const Frame&)> answer) {
    transports->answer = answer;
    if (module) module->answer = answer;
  }
  // The timeline entries that begin with `prefix`.
  std::vector<std::string> Entries(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& e : timeline) {
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    }
    return out;
  }

  std::vector<std::string> timeline;
  AppState state;
  TimelineUi ui;
  ModuleLines* transports = new ModuleLines;
  ModbusLink link{state.Link, state.StopFlag, ui, state.Texts, std::unique_ptr<MemoryTransportFactory>(transports)};
  ModuleLine* module = nullptr;
  FactorySettings settings{{}};
  InstrumentLines lines;
  BenchInstruments instruments{ui, lines, settings};
  BenchProcedures procs;
  IoModuleBench bench{link, state.Device, state.Texts, settings, instruments, procs,
                      test::ChangesTypeOf(state)};
};

TEST_F(Procedures, GainConstantAndOutputCalibrationFrames) {
  procs.WriteGainConstant(247, 0, 1.0);
  EXPECT_EQ(module->Sent(), std::vector<Frame>{Hex("F7 14 04 00 00 2B 03 00 80 3F 3F 7F")});

  module->written.clear();
  EXPECT_TRUE(procs.WriteOutputCalibration(1, 0, 0, 20000));
  EXPECT_FALSE(procs.WriteOutputCalibration(1, 2, 0, 20000));  // no such output: nothing sent
  EXPECT_EQ(module->Sent(), std::vector<Frame>{Hex("01 14 04 00 00 18 04 00 00 20 4E 1B 74")});
  module->written.clear();
  EXPECT_TRUE(procs.WriteOutputCalibration(1, 1, 0, 20000));
  ASSERT_EQ(module->Sent().size(), 1u);
  EXPECT_EQ(module->Sent()[0][5], 20);
}

TEST_F(Procedures, InputGainWritesOnlySoundConstants) {
  const Frame reset = Hex("F7 14 04 00 00 2B 03 00 80 3F 3F 7F");
  const struct {
    std::optional<std::uint16_t> reading;
    const char* caption;
    std::uint32_t colour;
    std::optional<Frame> k;
  } cases[] = {
      {9850, "98.50 (1.0152)", kBgrGreen, Hex("F7 14 04 00 00 2B 03 F3 81 3F CE DC")},
      // K = 1.25 is 3F A0 00 00: stored 00 A0 3F.
      {8000, "80.00 (1.2500)", kBgrRed, RtuFrame(Hex("F7 14 04 00 00 2B 03 00 A0 3F"))},
      {0, "0.00 (0.0000)", kBgrRed, std::nullopt},
      {std::nullopt, "", kBgrRed, std::nullopt},
  };
  bench.ChooseModel(0);
  for (const auto& c : cases) {
    const TestStep step{.SubNode = 247,
                        .InputRegister = 26,
                        .SubChannel = 0,
                        .TestType = kTestMillivolt,
                        .CalPoint = 100,
                        .Divisor = 100};
    bench.Row(1).Cell(BenchCell::K).Text.clear();
    module->written.clear();
    module->answer = [&](const Frame& r) -> Frame {
      if (r[1] == 4) return c.reading ? ModuleLine::InputWord(r[0], *c.reading) : Frame{};
      return ModuleLine::Ack(r);
    };
    state.StopFlag = false;
    procs.CalibrateInputGain(step, 1);
    EXPECT_EQ(bench.Row(1).Cell(BenchCell::K).Text, c.caption);
    EXPECT_EQ(bench.Row(1).Cell(BenchCell::K).Colour, c.colour) << c.caption;
    const auto memoryWrites = SentWith(20);
    ASSERT_GE(memoryWrites.size(), 1u);
    EXPECT_EQ(memoryWrites[0], reset);
    if (c.k) {
      ASSERT_EQ(memoryWrites.size(), 2u) << c.caption;
      EXPECT_EQ(memoryWrites[1], *c.k);
    } else {
      EXPECT_EQ(memoryWrites.size(), 1u) << c.caption;
    }
    // Calibration mode on at the start, off at the end.
    const auto regs = SentWith(6);
    ASSERT_GE(regs.size(), 2u);
    EXPECT_EQ(regs.front(), RtuFrame(Hex("01 06 00 11 00 FF")));
    EXPECT_EQ(regs.back(), RtuFrame(Hex("01 06 00 11 00 00")));
  }
  EXPECT_EQ(ui.messages.back(), "Impostare calibratore 100  mV");
}

TEST_F(Procedures, ColdJunctionOffsetIsWrittenOnlyWhenItFitsItsByte) {
  const struct {
    std::uint32_t hundredths;
    const char* caption;
    std::optional<std::uint8_t> offset;
  } cases[] = {{2400, "24.0 [5]", 5}, {2300, "23.0 [251]", 251}, {4350, "43.5 [200]", std::nullopt}};
  bench.ChooseModel(0);
  const TestStep step{.SubNode = 247, .InputRegister = 26, .TestType = kTestCjc, .Divisor = 10};
  for (const auto& c : cases) {
    lines.calibrator->hundredths = c.hundredths;
    module->written.clear();
    module->answer = [](const Frame& r) { return r[1] == 4 ? ModuleLine::InputWord(r[0], 235) : ModuleLine::Ack(r); };
    const bool ok = procs.CalibrateCjc(step, 7);
    EXPECT_EQ(ok, c.offset.has_value());
    EXPECT_EQ(bench.Row(7).Cell(BenchCell::K).Text, c.caption);
    const auto writes = SentWith(20);
    ASSERT_GE(writes.size(), 1u);
    EXPECT_EQ(writes[0], RtuFrame(Hex("F7 14 04 00 00 08 01 00")));  // reset to 0 first
    if (c.offset) {
      ASSERT_EQ(writes.size(), 2u);
      EXPECT_EQ(writes[1], RtuFrame(Frame{0xF7, 0x14, 0x04, 0x00, 0x00, 0x08, 0x01, *c.offset}));
      EXPECT_EQ(bench.Row(7).Cell(BenchCell::K).Colour, kBgrYellow);
    } else {
      EXPECT_EQ(writes.size(), 1u);
      EXPECT_EQ(bench.Row(7).Cell(BenchCell::K).Colour, kBgrRed);
    }
  }
  EXPECT_EQ(RtuFrame(Hex("F7 14 04 00 00 08 01 05")), Hex("F7 14 04 00 00 08 01 05 1B 7D"));

  // No ambient temperature: red, nothing beyond the reset.
  lines.calibrator->silent = true;
  module->written.clear();
  EXPECT_FALSE(procs.CalibrateCjc(step, 7));
  EXPECT_EQ(SentWith(20).size(), 1u);
  EXPECT_EQ(bench.Row(7).Cell(BenchCell::K).Colour, kBgrRed);
  EXPECT_FALSE(procs.VerifyCjc(step, 7));
  EXPECT_EQ(bench.Row(7).Cell(BenchCell::Zero).Colour, kBgrRed);
}

TEST_F(Procedures, DigitalInputsLookOnlyAtBitsEightToEleven) {
  bench.ChooseModel(0);
  const struct {
    std::uint16_t word;
    std::uint32_t colour;
  } cases[] = {{0x0101, kBgrGreen}, {0x0300, kBgrRed}};
  for (const auto& c : cases) {
    module->answer = [&](const Frame& r) { return r[1] == 4 ? ModuleLine::InputWord(r[0], c.word) : ModuleLine::Ack(r); };
    procs.TestDigitalInputs(14);
    EXPECT_EQ(bench.Row(14).Cell(BenchCell::Zero).Colour, c.colour) << c.word;
  }
  // A failed read is red, never a pass.
  module->answer = [](const Frame& r) { return r[1] == 4 ? Frame{} : ModuleLine::Ack(r); };
  state.StopFlag = false;
  EXPECT_FALSE(procs.TestDigitalInputs(14));
  EXPECT_EQ(bench.Row(14).Cell(BenchCell::Zero).Colour, kBgrRed);
}

TEST_F(Procedures, AFailedDigitalRowKeepsTheBitsThatPassedGreen) {
  bench.ChooseModel(0);
  // The bench unit sees every bit the module drives but bit 9.
  std::uint16_t driven = 0;
  module->answer = [&](const Frame& r) {
    if (r[0] == 1 && r[1] == 6 && r[3] == 9) driven = static_cast<std::uint16_t>(r[4] << 8 | r[5]);
    const auto seen = static_cast<std::uint16_t>(driven & ~0x0200);
    if (r[0] == 10 && r[1] == 4) return ModuleLine::InputWord(10, seen);
    return ModuleLine::Ack(r);
  };
  bench.RunRow(15);
  const BenchRow& row = bench.Rows()[15];
  EXPECT_EQ(row.Cell(BenchCell::Zero).Colour, kBgrGreen);
  EXPECT_EQ(row.Cell(BenchCell::Half).Colour, kBgrRed);
  EXPECT_EQ(row.Cell(BenchCell::Span).Colour, kBgrGreen);
}

// Image files in a folder of their own.
class ImageStep : public Procedures {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    procs.ImageFolder = dir.path().toStdString();
  }
  std::string WriteFile(const std::string& name, int values, int badLine = 0) {
    const std::string path = procs.ImageFolder + "/" + name;
    std::ofstream out(path);
    for (int i = 1; i <= values; ++i) out << (i == badLine ? 300 : (i - 1) % 256) << "\r\n";
    return path;
  }
  // The image blocks sent: memory writes of 32 bytes.
  std::vector<Frame> Blocks() const {
    std::vector<Frame> out;
    for (const Frame& f : SentWith(20)) {
      if (f.size() > 6 && f[6] == 32) out.push_back(f);
    }
    return out;
  }
  QTemporaryDir dir;
};

TEST_F(ImageStep, Zlv5028SendsTheImageThenItsSixteenRegisters) {
  WriteFile("Eprom_5028.hex", 2001);
  bench.ChooseModel(3);
  state.Link.Connection.NodeAddress = 255;
  EXPECT_TRUE(procs.RunStep(bench, 3, 0));
  const auto blocks = Blocks();
  ASSERT_EQ(blocks.size(), 63u);
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    EXPECT_EQ(blocks[b][0], 0xFF);
    EXPECT_EQ(blocks[b][4] * 256 + blocks[b][5], 32 * static_cast<int>(b));
    EXPECT_EQ(blocks[b].size(), 41u);
  }
  EXPECT_EQ(blocks.back()[4], 0x07);
  EXPECT_EQ(blocks.back()[5], 0xC0);
  // Indices 1984..2000 come from the file (value = index mod 256), 2001..2015 are zeros.
  EXPECT_EQ(blocks.back()[7], 1984 % 256);
  EXPECT_EQ(blocks.back()[7 + 16], 2000 % 256);
  for (int i = 17; i < 32; ++i) EXPECT_EQ(blocks.back()[7 + static_cast<std::size_t>(i)], 0) << i;
  EXPECT_EQ(procs.Progress, 100);

  const auto regs = SentWith(6);
  ASSERT_EQ(regs.size(), 16u);
  EXPECT_EQ(regs[0], Hex("FF 06 04 C0 00 01 5C D8"));
  const int values[] = {1, 0, 4000, 20000, 4000, 20000, 4000, 20000, 4000, 20000, 4000, 20000, 4000, 20000, 40, 1};
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(regs[i][2] * 256 + regs[i][3], 1216 + static_cast<int>(i));
    EXPECT_EQ(regs[i][4] * 256 + regs[i][5], values[i]) << i;
  }
}

TEST_F(ImageStep, UnsoundFilesAreRefusedBeforeAnythingIsSent) {
  const struct {
    int values;
    int badLine;
    bool present;
  } cases[] = {{100, 0, true}, {2001, 5, true}, {0, 0, false}};
  bench.ChooseModel(3);
  state.Link.Connection.NodeAddress = 255;
  for (const auto& c : cases) {
    const std::string path = procs.ImageFolder + "/Eprom_5028.hex";
    QFile::remove(QString::fromStdString(path));
    if (c.present) WriteFile("Eprom_5028.hex", c.values, c.badLine);
    int offered = 0;
    procs.ChooseImageFile = [&] {
      ++offered;
      return std::string();
    };
    module->written.clear();
    bench.Row(0).CellColour = kBgrWhite;
    EXPECT_FALSE(procs.RunStep(bench, 3, 0)) << c.values;
    EXPECT_TRUE(Blocks().empty());
    EXPECT_TRUE(SentWith(6).empty());
    EXPECT_EQ(bench.Row(0).CellColour, kBgrRed);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_NE(ui.messages.back().find(path), std::string::npos) << ui.messages.back();
    EXPECT_EQ(offered, c.present ? 0 : 1);
  }
  EXPECT_EQ(ui.messages.back(), "File " + procs.ImageFolder + "/Eprom_5028.hex non trovato");
}

TEST_F(ImageStep, ABlockRefusedTwiceStopsTheImageButTheModuleIsPutBack) {
  WriteFile("Eprom_3011-TCRTD.hex", 2001);
  bench.ChooseModel(2);
  int block2 = 0;
  module->answer = [&](const Frame& r) -> Frame {
    if (r[1] == 20 && r[6] == 32 && r[5] == 0x40) {
      ++block2;
      return {};
    }
    // Block 1 goes through on its second try.
    static int block1 = 0;
    if (r[1] == 20 && r[6] == 32 && r[5] == 0x20 && block1++ == 0) return {};
    return ModuleLine::Ack(r);
  };
  EXPECT_FALSE(procs.RunStep(bench, 2, 0));
  EXPECT_EQ(block2, 2);
  EXPECT_EQ(Blocks().size(), 5u);  // 0, 1 twice, 2 twice
  EXPECT_EQ(bench.Row(0).CellColour, kBgrRed);
  const auto regs = SentWith(6);
  ASSERT_EQ(regs.size(), 2u);
  EXPECT_EQ(regs[0], RtuFrame(Hex("0A 06 00 05 00 03")));
  EXPECT_EQ(regs[1], RtuFrame(Hex("0A 06 00 05 00 05")));
  // The debug byte is released; no default configuration reaches node 247 or 246.
  const auto memory = SentWith(20);
  EXPECT_EQ(memory.back()[6], 1);
  for (const Frame& f : memory) EXPECT_EQ(f[0], 1);
}

TEST_F(ImageStep, Zlv3011AfterAFailedImagePutsTheModuleBackAndWritesNoConstants) {
  WriteFile("Eprom_3011.hex", 2001);
  bench.ChooseModel(0);
  bench.SetTicked(17, true);
  state.Link.Connection.Baud = "9600";
  module->answer = [](const Frame& r) { return r[1] == 20 && r[6] == 32 ? Frame{} : ModuleLine::Ack(r); };
  // The link is reopened on a new line; what the old one carried is kept as it closes.
  std::vector<Frame> first;
  module->onClose = [&] { first = module->written; };
  EXPECT_FALSE(procs.RunStep(bench, 0, 0));
  EXPECT_EQ(bench.Row(0).CellColour, kBgrRed);
  std::vector<Frame> blocks;
  for (const Frame& f : first) {
    if (f[1] == 20 && f[6] == 32) blocks.push_back(f);
  }
  EXPECT_EQ(blocks.size(), 2u);  // block 0 and its one resend
  // Debug byte released on the old link, relay 6 of card 2 opened, then the link reopened at 38400.
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.back()[1], 20);
  EXPECT_EQ(first.back()[6], 1);
  ASSERT_NE(lines.switchUnit, nullptr);
  EXPECT_EQ(test::Text(lines.switchUnit->written), "rout:close (@206)\r\nrout:open (@206)\r\n");
  EXPECT_EQ(state.Link.Connection.Baud, "38400");
  EXPECT_TRUE(state.Link.Connection.Connected);
  // Row 17 was ticked, but no gain constant follows a failed image.
  EXPECT_TRUE(transports->last->written.empty());
  for (const Frame& f : first) EXPECT_NE(f[1], 6);
}

TEST_F(Procedures, DefaultConfigurationBlocks) {
  EXPECT_TRUE(procs.WriteDefaultConfigTcRtd());
  const auto writes = SentWith(20);
  ASSERT_EQ(writes.size(), 6u);
  EXPECT_EQ(writes[0], Hex("F7 14 04 00 00 00 10 00 00 00 00 00 00 00 00 00 06 08 11 11 11 11 01 38 F0"));
  EXPECT_EQ(writes[2][5], 32);
  EXPECT_EQ(writes[2][6], 11);
  EXPECT_EQ(writes[3][0], 246);

  module->written.clear();
  procs.ProgramInputs = true;
  EXPECT_TRUE(procs.WriteDefaultConfig7900());
  ASSERT_GE(SentWith(20).size(), 1u);
  EXPECT_EQ(SentWith(20)[0][7 + 11], 18);
  EXPECT_EQ(SentWith(20)[0][7 + 12], 18);

  // A refused block stops the rest.
  module->written.clear();
  module->answer = [](const Frame& r) { return r[5] == 16 ? Frame{} : ModuleLine::Ack(r); };
  EXPECT_FALSE(procs.WriteDefaultConfigTcRtd());
  EXPECT_EQ(SentWith(20).size(), 2u);
}

TEST_F(Procedures, OutputCalibrationIsWrittenOnlyFromTwoSoundReadings) {
  const Frame nominal = RtuFrame(Hex("01 14 04 00 00 18 04 00 00 20 4E"));
  const struct {
    const char* zero;
    const char* span;
    std::optional<Frame> written;
  } cases[] = {
      // 0.004 and 16.002 mA x 1000: 4 = 04 00, 16002 = 82 3E.
      {"+4.00000E-03\r\n", "+1.60020E+01\r\n", RtuFrame(Hex("01 14 04 00 00 18 04 04 00 82 3E"))},
      {"+4.00000E-03\r\n", "", std::nullopt},                // no span reading
      {"+1.00000E+00\r\n", "+5.00000E-01\r\n", std::nullopt},  // span below zero
      {"+4.00000E-03\r\n", "+7.00000E+01\r\n", std::nullopt},  // 70000 counts
      // Answers that are no reading: once taken as numbers, NaN passed every check and
      // 00 00 00 00 went in as the calibration.
      {"+4.00000E-03\r\n", "nan\r\n", std::nullopt},
      {"nan\r\n", "+1.60020E+01\r\n", std::nullopt},
      {"+4.00000E-03\r\n", "1e308\r\n", std::nullopt},
  };
  bench.ChooseModel(0);
  for (const auto& c : cases) {
    const TestStep step{
        .Terminal = 0, .InputRegister = 32, .TestType = kTestCurrentOut, .CalPoint = 20000, .Divisor = 1000};
    module->written.clear();
    lines.meter->QueueReply(Frame(c.zero, c.zero + std::strlen(c.zero)));
    lines.meter->QueueReply(MemoryTransport::Script{MemoryTransport::Step{Frame(c.span, c.span + std::strlen(c.span))}});
    const bool ok = procs.CalibrateAnalogOutput(step, 12);
    std::vector<Frame> calibrations;
    for (const Frame& f : SentWith(20)) {
      if (f[6] == 4) calibrations.push_back(f);
    }
    ASSERT_GE(calibrations.size(), 1u) << c.span;
    EXPECT_EQ(calibrations[0], nominal);
    EXPECT_EQ(ok, c.written.has_value()) << c.span;
    const std::uint32_t colour = c.written ? kBgrGreen : kBgrRed;
    EXPECT_EQ(bench.Row(12).Cell(BenchCell::KZero).Colour, colour) << c.span;
    EXPECT_EQ(bench.Row(12).Cell(BenchCell::KSpan).Colour, colour) << c.span;
    if (c.written) {
      ASSERT_EQ(calibrations.size(), 2u);
      EXPECT_EQ(calibrations[1], *c.written);
      EXPECT_EQ(bench.Row(12).Cell(BenchCell::KSpan).Text, "16.002");
    } else {
      EXPECT_EQ(calibrations.size(), 1u) << c.span;
    }
    // The debug byte is released at the end either way.
    EXPECT_EQ(SentWith(20).back()[6], 1);
  }
}

// The auxiliary supply is read in volts, like a voltage output: 14.5 V passes a 14.5 V row.
TEST_F(Procedures, AuxiliaryVoltageIsJudgedInVolts) {
  const struct {
    const char* reply;
    std::uint32_t colour;
    const char* caption;
  } cases[] = {
      {"+1.45000E+01\r\n", kBgrGreen, "14.50"},
      {"+1.42000E+01\r\n", kBgrGreen, "14.20"},
      {"+1.38000E+01\r\n", kBgrRed, "13.80"},   // 0.7 V short
      {"+1.45000E+04\r\n", kBgrRed, "14500.00"},  // a meter reading in millivolts is wrong
  };
  bench.ChooseModel(0);
  for (const auto& c : cases) {
    const TestStep step{.TestType = kTestAuxVolt, .CalPoint = 14.5, .Divisor = 1000, .Tolerance = 0.5};
    lines.meter->QueueReply(Frame(c.reply, c.reply + std::strlen(c.reply)));
    EXPECT_EQ(procs.CheckSinglePoint(step, 11), c.colour == kBgrGreen) << c.reply;
    EXPECT_EQ(bench.Row(11).Cell(BenchCell::K).Colour, c.colour) << c.reply;
    EXPECT_EQ(bench.Row(11).Cell(BenchCell::K).Text, c.caption) << c.reply;
  }
}

TEST_F(Procedures, PotentiometerPointsAndRowsWithoutATest) {
  bench.ChooseModel(0);
  const TestStep step{
      .InputRegister = 26, .TestType = kTestPot, .HalfPoint = 1700, .Divisor = 10, .Tolerance = 1};
  module->answer = [](const Frame& r) { return r[1] == 4 ? ModuleLine::InputWord(r[0], 752) : ModuleLine::Ack(r); };
  const auto reading = procs.MeasurePoint(step, step.HalfPoint);
  ASSERT_TRUE(reading);
  EXPECT_EQ(reading->Passed, true);
  EXPECT_EQ(reading->Expected, 75);
  EXPECT_EQ(ui.messages.back(), "Impostare calibratore 1700  Ohm");

  // Rows 13 and 15 of the 5028 are ticked without a test: "n/a", never a pass.
  bench.ChooseModel(3);
  module->written.clear();
  for (const int row : {13, 15}) {
    EXPECT_TRUE(procs.RunStep(bench, 3, row));
    for (const auto& cell : bench.Row(row).Cells) {
      if (!cell.Present) continue;
      EXPECT_EQ(cell.Text, "n/a") << row;
      EXPECT_NE(cell.Colour, kBgrGreen) << row;
    }
  }
  EXPECT_TRUE(module->written.empty());
}

TEST_F(Procedures, DipSwitchMessageCanBeLeftWithCancel) {
  bench.ChooseModel(3);
  state.Link.Connection.NodeAddress = 255;
  const TestStep step{.SubNode = 246, .TestType = kTestMillivolt, .CalPoint = 100, .Divisor = 100};
  module->answer = [](const Frame& r) { return r[1] == 4 ? ModuleLine::InputWord(r[0], 1) : ModuleLine::Ack(r); };
  ui.answers = {Answer::Ok, Answer::Cancel};
  EXPECT_FALSE(procs.CalibrateInputGain(step, 1));
  EXPECT_EQ(ui.questions, (std::vector<std::string>{"Impostare tutti i dip-switch su OFF", "Impostare tutti i dip-switch su OFF"}));
  EXPECT_EQ(SentWith(4).size(), 2u);  // read, and read again after OK; Cancel ends it
  EXPECT_EQ(bench.Row(1).Cell(BenchCell::K).Colour, kBgrRed);
  EXPECT_TRUE(SentWith(20).empty());  // no gain constant touched
  for (const Frame& f : SentWith(6)) EXPECT_EQ(f[3], 17);  // only calibration mode, never the type
}

// The default configuration of the PARVO7900's two measuring nodes, as three blocks each;
// `t` is the type of the first two channels of node 247.
std::vector<std::string> Config7900(const std::string& t) {
  return {"F7 14 04 00 00 00 10 00 00 00 00 00 00 00 00 00 04 08 " + t + " " + t + " 08 08 00",
          "F7 14 04 00 00 10 10 00 00 00 03 0C 10 20 00 00 00 00 50 51 52 53 54",
          "F7 14 04 00 00 20 0B 55 5F 57 18 19 1A 1B 1C 1D 1E 1F",
          "F6 14 04 00 00 00 10 00 00 00 00 00 00 00 00 00 02 03 01 01 00 00 00",
          "F6 14 04 00 00 10 10 00 00 00 01 02 00 00 00 00 00 00 50 51 5F 5F 5F",
          "F6 14 04 00 00 20 0B 5F 5F 57 18 19 1A 1B 1C 1D 1E 1F"};
}

TEST(BenchTables, IndependentCrcAgreesWithAHandWorkedFrame) {
  EXPECT_EQ(Rtu("FF 06 04 C0 00 01"), Hex("FF 06 04 C0 00 01 5C D8"));
  EXPECT_EQ(Rtu("F7 14 04 00 00 2B 03 00 80 3F"), Hex("F7 14 04 00 00 2B 03 00 80 3F 3F 7F"));
}

TEST_F(Procedures, PreambleMovesTheLinkTo38400UnlessTheImageRuns) {
  const struct {
    int model;
    int row;
    bool imageTicked;
    const char* baud;
    const char* after;  // the rate calibration mode and the rest of the step go at
    const char* prompt;
  } cases[] = {
      {0, 1, false, "9600", "38400", "Impostare calibratore 100  mV"},
      {0, 1, true, "9600", "9600", "Impostare calibratore 100  mV"},
      {0, 1, false, "38400", "38400", "Impostare calibratore 100  mV"},
      {1, 3, false, "9600", "38400", "Impostare calibratore 20000  mA"},
      {1, 3, true, "9600", "9600", "Impostare calibratore 20000  mA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.model) + "/" + std::to_string(c.row) + " image " +
                 std::to_string(c.imageTicked) + " at " + c.baud);
    bench.ChooseModel(c.model);
    bench.SetTicked(0, c.imageTicked);
    ReopenLinkAt(c.baud);
    const int opened = transports->opened;
    procs.RunStep(bench, c.model, c.row);
    EXPECT_EQ(transports->opened - opened,
              std::string(c.baud) != c.after ? 1 : 0);  // reopened only to change rate
    EXPECT_EQ(state.Link.Connection.Baud, c.after);
    EXPECT_TRUE(state.Link.Connection.Connected);
    // Calibration mode comes first, before the step's own prompt and routing.
    ASSERT_GE(timeline.size(), 2u);
    EXPECT_EQ(timeline[0], At(c.after, "01 06 00 11 00 FF"));
    EXPECT_EQ(timeline[1], std::string("message ") + c.prompt);
    EXPECT_EQ(bench.Row(c.row).CellColour, kBgrWhite);
  }
  EXPECT_EQ(bench.ModelText(), "PARVO7900 - Test #0 - 20 mA");
}

TEST_F(Procedures, Parvo7900ResistanceRowsWriteTheDefaultConfigurationOnlyWithoutTheImage) {
  bench.ChooseModel(1);
  // Row 0 ticked: none of the preamble; the step begins with its prompt.
  ReopenLinkAt("9600");
  procs.RunStep(bench, 1, 1);
  ASSERT_FALSE(timeline.empty());
  EXPECT_EQ(timeline[0], "message Impostare calibratore 300  Ohm");
  EXPECT_TRUE(Entries("38400").empty());

  // Row 0 unticked: the link to 38400, calibration mode, the ResL configuration of both nodes.
  bench.SetTicked(0, false);
  ReopenLinkAt("9600");
  procs.ProgramInputs = true;  // as row 16 leaves it
  procs.RunStep(bench, 1, 2);
  std::vector<std::string> expected{At("38400", "01 06 00 11 00 FF")};
  for (const std::string& block : Config7900("11")) expected.push_back(At("38400", block));
  expected.push_back("message Impostare calibratore 300  Ohm");
  ASSERT_GE(timeline.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(timeline.begin(),
                                     timeline.begin() + static_cast<std::ptrdiff_t>(expected.size())),
            expected);
}

TEST_F(Procedures, Parvo7900ProgrammedInputsRow) {
  bench.ChooseModel(1);
  timeline.clear();
  EXPECT_TRUE(procs.RunStep(bench, 1, 16));
  std::vector<std::string> expected{At("38400", "01 06 00 11 00 FF")};
  for (const std::string& block : Config7900("12")) expected.push_back(At("38400", block));
  expected.push_back(At("38400", "01 06 00 11 00 00"));
  EXPECT_EQ(timeline, expected);
  EXPECT_EQ(bench.ModelText(), "PARVO7900 - Test Prog. Inputs");
  EXPECT_EQ(bench.Row(16).CellColour, kBgrWhite);
}

TEST_F(Procedures, DigitalOutputsReopenTheLinkAt38400AfterCalibrationModeOff) {
  bench.ChooseModel(0);
  ReopenLinkAt("9600");
  // The bench unit's inputs follow the module's outputs through `wires`, plus noise in the low byte.
  const struct {
    const char* fault;
    std::function<std::uint16_t(std::uint16_t)> wires;
    std::uint32_t zero, half, span;
  } cases[] = {
      {"sound", [](std::uint16_t out) { return static_cast<std::uint16_t>(out | 0x00A5); }, kBgrGreen,
       kBgrGreen, kBgrGreen},
      {"bit 9 open", [](std::uint16_t out) { return static_cast<std::uint16_t>(out & ~0x0200); }, kBgrGreen,
       kBgrRed, kBgrGreen},
      {"bits 8 and 10 shorted",
       [](std::uint16_t out) { return static_cast<std::uint16_t>((out & 0x0500) ? (out | 0x0500) : out); },
       kBgrRed, kBgrGreen, kBgrRed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    std::uint16_t outputs = 0;
    AnswerWith([&](const Frame& r) -> Frame {
      if (r[0] == 1 && r[1] == 6 && r[3] == 9) outputs = static_cast<std::uint16_t>(r[4] << 8 | r[5]);
      if (r[0] == 10 && r[1] == 4) return ModuleLine::InputWord(10, c.wires(outputs));
      return ModuleLine::Ack(r);
    });
    EXPECT_EQ(procs.TestDigitalOutputs(15),
              c.zero == kBgrGreen && c.half == kBgrGreen && c.span == kBgrGreen);
    EXPECT_EQ(bench.Row(15).Cell(BenchCell::Zero).Colour, c.zero);
    EXPECT_EQ(bench.Row(15).Cell(BenchCell::Half).Colour, c.half);
    EXPECT_EQ(bench.Row(15).Cell(BenchCell::Span).Colour, c.span);
    EXPECT_FALSE(bench.Row(15).Cell(BenchCell::Span2).Present);  // the fourth bit is the 5028's
    ReopenLinkAt("9600");
  }
  // Every frame in order, against a bench unit that reads bit 8 whatever is driven.
  AnswerWith([](const Frame& r) {
    return r[0] == 10 && r[1] == 4 ? ModuleLine::InputWord(10, 0x0100) : ModuleLine::Ack(r);
  });
  procs.TestDigitalOutputs(15);
  const std::vector<std::string> expected{
      At("9600", "01 06 00 11 00 00"),  // calibration mode off still at the old rate
      At("38400", "01 06 00 09 00 00"), At("38400", "01 06 00 09 01 00"), At("38400", "0A 04 00 08 00 01"),
      At("38400", "01 06 00 09 02 00"), At("38400", "0A 04 00 08 00 01"), At("38400", "01 06 00 09 04 00"),
      At("38400", "0A 04 00 08 00 01"), At("38400", "01 06 00 09 00 00"), At("38400", "01 06 00 11 00 FF")};
  EXPECT_EQ(timeline, expected);
  EXPECT_EQ(state.Link.Connection.Baud, "38400");
  EXPECT_EQ(bench.Row(15).Cell(BenchCell::Zero).Colour, kBgrGreen);
  EXPECT_EQ(bench.Row(15).Cell(BenchCell::Half).Colour, kBgrRed);

  // The 5028 shows its fourth cell, marked as running; it gets no result.
  bench.ChooseModel(3);
  state.Link.Connection.NodeAddress = 255;
  procs.TestDigitalOutputs(15);
  EXPECT_TRUE(bench.Row(15).Cell(BenchCell::Span2).Present);
  EXPECT_EQ(bench.Row(15).Cell(BenchCell::Span2).Colour, kBgrYellow);
}

TEST_F(Procedures, ThreePointsEachGetTheirColourAndAFailedReadIsRed) {
  bench.ChooseModel(0);
  const TestStep step{.InputRegister = 26,
                      .TestType = kTestMillivolt,
                      .ZeroPoint = 0,
                      .HalfPoint = 50,
                      .SpanPoint = 100,
                      .Divisor = 100,
                      .Tolerance = 0.05};
  // -0.04 mV passes at zero, 50.06 is out by more than the tolerance, the span read fails.
  std::deque<std::optional<std::uint16_t>> reads{65532, 5006, std::nullopt};
  AnswerWith([&](const Frame& r) -> Frame {
    if (r[1] != 4) return ModuleLine::Ack(r);
    const auto value = reads.front();
    reads.pop_front();
    return value ? ModuleLine::InputWord(r[0], *value) : Frame{};
  });
  bench.Row(3).Cell(BenchCell::Span).Text = "0";
  EXPECT_FALSE(procs.VerifyThreePoints(step, 3));
  EXPECT_EQ(bench.Row(3).Cell(BenchCell::Zero).Colour, kBgrGreen);
  EXPECT_EQ(bench.Row(3).Cell(BenchCell::Zero).Text, "-0.040");
  EXPECT_EQ(bench.Row(3).Cell(BenchCell::Half).Colour, kBgrRed);
  EXPECT_EQ(bench.Row(3).Cell(BenchCell::Half).Text, "50.060");
  EXPECT_EQ(bench.Row(3).Cell(BenchCell::Span).Colour, kBgrRed);
  EXPECT_EQ(bench.Row(3).Cell(BenchCell::Span).Text, "0");  // nothing measured
  EXPECT_EQ(Entries("message"), (std::vector<std::string>{"message Impostare calibratore 0  mV",
                                                          "message Impostare calibratore 50  mV",
                                                          "message Impostare calibratore 100  mV"}));
}

TEST_F(Procedures, StopBetweenPointsLeavesTheLaterPointsUnmeasured) {
  bench.ChooseModel(0);
  for (int r = 0; r < kBenchRows; ++r) bench.SetTicked(r, r == 1);
  // Row 1 reads register 26 once for the gain, then once per point; STOP comes during the zero read.
  int reads = 0;
  AnswerWith([&](const Frame& r) -> Frame {
    if (r[0] == 1 && r[1] == 4 && r[3] == 26) {
      if (++reads == 2) bench.Stop();
      return ModuleLine::InputWord(1, reads == 1 ? 10000 : 0);
    }
    return ModuleLine::Ack(r);
  });
  bench.Start();
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(bench.Row(1).Cell(BenchCell::K).Colour, kBgrGreen);
  EXPECT_EQ(bench.Row(1).Cell(BenchCell::Zero).Colour, kBgrGreen);
  EXPECT_EQ(bench.Row(1).Cell(BenchCell::Zero).Text, "0.000");
  // The step ended at the half point's prompt: what it had not measured is red, and so is its row.
  EXPECT_EQ(bench.Row(1).Cell(BenchCell::Half).Colour, kBgrRed);
  EXPECT_EQ(bench.Row(1).Cell(BenchCell::Span).Colour, kBgrRed);
  EXPECT_EQ(bench.Row(1).CellColour, kBgrRed);
}

// STOP pressed while the step of row 1 waits on the module: the step ends at its next exchange,
// reading or prompt. After STOP the module hears only the shutdown's two writes, the operator
// gets no message, and the step's row is red.
TEST_F(Procedures, AfterStopTheStepInFlightSendsAndShowsNothingMore) {
  const struct {
    const char* when;
    Frame stopAt;  // the request during whose exchange STOP is pressed
    int seen;      // the how-manieth of those requests
    std::vector<std::string> messages;  // all the run shows
    std::uint32_t k, zero;              // colours of the gain and zero cells at the end
  } cases[] = {
      {"calibration mode on of the preamble", Hex("01 06 00 11 00 FF"), 2, {}, kBgrRed, kBgrRed},
      {"the gain reading", Hex("01 04 00 1A 00 01"), 1,
       {"Impostare calibratore 100  mV", "Impostare calibratore 100  mV"}, kBgrRed, kBgrRed},
      {"the zero reading", Hex("01 04 00 1A 00 01"), 2,
       {"Impostare calibratore 100  mV", "Impostare calibratore 100  mV", "Impostare calibratore 0  mV"},
       kBgrGreen, kBgrGreen},
  };
  const std::vector<std::string> shutdown{At("38400", "01 06 00 11 00 00"),
                                          At("38400", "01 14 04 00 00 13 01 55"), "meter SYST:BEEP",
                                          "supply SV 24.00", "supply KOD"};
  for (const auto& c : cases) {
    bench.ChooseModel(0);
    for (int r = 0; r < kBenchRows; ++r) bench.SetTicked(r, r == 1 || r == 2);
    bench.Row(1).CellColour = kBgrWhite;
    ui.messages.clear();
    std::size_t stoppedAt = 0;
    int seen = 0;
    int reads = 0;
    AnswerWith([&](const Frame& r) -> Frame {
      if (r == c.stopAt && ++seen == c.seen) {
        bench.Stop();
        stoppedAt = timeline.size();
      }
      // A sound gain reading of 100 mV, then 0 mV at the zero point.
      if (r[0] == 1 && r[1] == 4 && r[3] == 26) return ModuleLine::InputWord(1, ++reads == 1 ? 10000 : 0);
      return ModuleLine::Ack(r);
    });
    bench.Start();
    module = nullptr;  // closed when START re-pointed the link
    ASSERT_GT(stoppedAt, 0u) << c.when;
    EXPECT_EQ(std::vector<std::string>(timeline.begin() + static_cast<std::ptrdiff_t>(stoppedAt), timeline.end()),
              shutdown)
        << c.when;
    EXPECT_EQ(ui.messages, c.messages) << c.when;
    const BenchRow& row = bench.Rows()[1];
    EXPECT_EQ(row.CellColour, kBgrRed) << c.when;
    EXPECT_EQ(row.Cell(BenchCell::K).Colour, c.k) << c.when;
    EXPECT_EQ(row.Cell(BenchCell::Zero).Colour, c.zero) << c.when;
    EXPECT_EQ(row.Cell(BenchCell::Span).Colour, kBgrRed) << c.when;
    // Row 2 never started.
    EXPECT_EQ(bench.Rows()[2].Cell(BenchCell::K).Colour, kBgrWhite) << c.when;
    EXPECT_FALSE(bench.Running());
    EXPECT_FALSE(bench.ElapsedLabel().empty());
  }
}

// With the module's line refusing to open, a run says "Controller not connected" once and each
// step that needs the module ends red without a prompt; a step run alone says it once itself.
TEST_F(Procedures, AClosedModuleLinkIsSaidOncePerRunOrStep) {
  transports->refuseOpens = true;
  for (const int model : {0, 2, 3}) {
    ui.messages.clear();
    bench.ChooseModel(model);
    bench.Start();
    EXPECT_FALSE(state.Link.Connection.Connected);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Controller not connected"}) << model;
    EXPECT_TRUE(ui.questions.empty()) << model;
    EXPECT_EQ(bench.Rows()[1].CellColour, kBgrRed) << model;
    EXPECT_EQ(bench.Rows()[1].Cell(BenchCell::K).Colour, kBgrRed) << model;
    // START's supply on and STOP's off; between them nothing but the meter on the rows that need
    // only the meter.
    EXPECT_EQ(Entries("supply").size(), 4u) << model;
    EXPECT_EQ(Entries("message"), std::vector<std::string>{"message Controller not connected"}) << model;
    timeline.clear();
  }
  ui.messages.clear();
  bench.RunRow(1);
  bench.RunRow(2);
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"Controller not connected", "Controller not connected"}));
  EXPECT_EQ(bench.Rows()[2].CellColour, kBgrRed);
}

TEST_F(Procedures, PrepareMeasurementSetsUpTheInstrumentThenRoutesTheSwitchUnit) {
  std::vector<std::string> reset;
  for (int r = 1; r <= 16; ++r) {
    const std::string relay = (r < 10 ? "0" : "") + std::to_string(r);
    reset.push_back("switch rout:open (@1" + relay + ")");
    reset.push_back("switch rout:open (@2" + relay + ")");
  }
  reset.push_back("switch rout:close (@117)");
  reset.push_back("switch rout:close (@217)");
  const struct {
    int model;
    std::uint8_t type;
    int channel, terminal;
    double calPoint;
    std::vector<std::string> setup;    // before the reset of the relays
    std::vector<std::string> routing;  // after it
  } cases[] = {
      // clang-format off
      {0, kTestMilliamp, 3, 0, 20000, {"message Impostare calibratore 20000  mA"},
       {"switch rout:close (@104)", "switch rout:close (@106)", "switch rout:close (@113)"}},
      {2, kTestResL, 1, 1, 300, {"message Impostare calibratore 300  Ohm"},
       {"switch rout:close (@111)", "switch rout:close (@106)", "switch rout:close (@114)"}},
      {0, kTestCurrentOut, 0, 1, 20000, {"meter :SYST:REM", "meter :CONF:CURR:DC"},
       {"switch rout:close (@203)", "switch rout:open (@204)", "switch rout:close (@205)"}},
      {1, kTestAuxVolt, 0, 0, 14.5, {"meter :SYST:REM", "meter :CONF:VOLT:DC"}, {"switch rout:close (@204)"}},
      {3, kTestMillivolt, 1, 1, 100, {"message Impostare calibratore 100  mV"},
       {"switch rout:close (@106)", "switch rout:close (@115)", "switch rout:open (@117)"}},
      {3, kTestCurrentOut, 1, 1, 20000, {"meter :SYST:REM", "meter :CONF:CURR:DC"},
       {"switch rout:close (@114)", "switch rout:close (@107)", "switch rout:open (@117)",
        "switch rout:close (@204)", "switch rout:close (@202)"}},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.model) + "/" + std::to_string(c.type));
    bench.ChooseModel(c.model);
    const TestStep step{.Terminal = static_cast<std::uint8_t>(c.terminal),
                        .BenchChannel = static_cast<std::uint8_t>(c.channel),
                        .TestType = c.type,
                        .CalPoint = c.calPoint};
    timeline.clear();
    EXPECT_TRUE(procs.PrepareMeasurement(step));
    std::vector<std::string> expected = c.setup;
    expected.insert(expected.end(), reset.begin(), reset.end());
    expected.insert(expected.end(), c.routing.begin(), c.routing.end());
    EXPECT_EQ(timeline, expected);
  }
}

TEST_F(ImageStep, SetKTo1ResetsEveryGainConstantOnceTheModuleIsBack) {
  WriteFile("Eprom_3011.hex", 2001);
  WriteFile("epromPARVO7900.hex", 2001);
  WriteFile("Eprom_5028.hex", 2001);
  std::vector<std::string> constants;
  for (const char* node : {"F7", "F6"}) {
    for (const char* address : {"2B", "2E", "31", "34", "37", "3A", "3D", "40"}) {
      constants.push_back(At("38400", std::string(node) + " 14 04 00 00 " + address + " 03 00 80 3F"));
    }
  }
  const std::vector<std::string> supplyCycle{"supply SV 24.00", "supply KOD", "supply SV 24.00",
                                             "supply KOE"};
  const std::vector<std::string> download{At("9600", "01 14 04 00 00 13 01 56"), "63 blocks",
                                          At("9600", "01 14 04 00 00 13 01 55"), "switch rout:open (@206)"};
  const auto join = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  std::vector<std::string> config7900;
  for (const std::string& block : Config7900("11")) config7900.push_back(At("38400", block));
  const struct {
    int model;
    bool setK;
    std::vector<std::string> expected;
    const char* label;
  } cases[] = {
      {0, true,
       join({{"switch rout:close (@206)"},
             download,
             supplyCycle,
             {At("38400", "01 06 00 11 00 FF")},
             constants}),
       "ZLV3011- Scrittura costanti INDIRIZZO 246"},
      {0, false, join({{"switch rout:close (@206)"}, download, supplyCycle}), "ZLV3011"},
      {1, true,
       join({{"supply SV 24.00", "supply KOD", "switch rout:close (@206)", "supply SV 24.00", "supply KOE"},
             download,
             supplyCycle,
             {At("38400", "01 06 00 11 00 FF")},
             config7900,
             constants}),
       "PARVO7900- Scrittura costanti INDIRIZZO 246"},
      // Row 17 means nothing to the 5028: its image is followed by its sixteen registers only.
      {3,
       true,
       {At("9600", "FF 14 04 00 00 13 01 56"), "63 blocks", At("9600", "FF 14 04 00 00 13 01 55"),
        At("9600", "FF 06 04 C0 00 01"), At("9600", "FF 06 04 C1 00 00"), At("9600", "FF 06 04 C2 0F A0"),
        At("9600", "FF 06 04 C3 4E 20"), At("9600", "FF 06 04 C4 0F A0"), At("9600", "FF 06 04 C5 4E 20"),
        At("9600", "FF 06 04 C6 0F A0"), At("9600", "FF 06 04 C7 4E 20"), At("9600", "FF 06 04 C8 0F A0"),
        At("9600", "FF 06 04 C9 4E 20"), At("9600", "FF 06 04 CA 0F A0"), At("9600", "FF 06 04 CB 4E 20"),
        At("9600", "FF 06 04 CC 0F A0"), At("9600", "FF 06 04 CD 4E 20"), At("9600", "FF 06 04 CE 00 28"),
        At("9600", "FF 06 04 CF 00 01")},
       "ZLV5028"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.model) + (c.setK ? " with Set K" : ""));
    bench.ChooseModel(c.model);
    bench.SetTicked(17, c.setK);
    state.Link.Connection.NodeAddress = bench.ModuleNode();
    ReopenLinkAt("9600");  // as START leaves it
    bench.Row(1).CellColour = kBgrBlue;
    EXPECT_TRUE(procs.RunStep(bench, c.model, 0));
    // The image blocks in one entry: their frames are the download's own test.
    std::vector<std::string> seen;
    int blocks = 0;
    for (const std::string& e : timeline) {
      const bool module9600 = e.rfind("9600 ", 0) == 0;
      const Frame f = module9600 ? Hex(e.substr(5)) : Frame{};
      if (module9600 && f.size() == 41 && f[1] == 20) {
        if (blocks++ == 0) seen.push_back("63 blocks");
        continue;
      }
      seen.push_back(e);
    }
    EXPECT_EQ(blocks, 63);
    EXPECT_EQ(seen, c.expected);
    EXPECT_EQ(bench.Row(0).CellColour, kBgrWhite);
    EXPECT_EQ(bench.Row(1).CellColour, c.setK && c.model <= 1 ? kBgrWhite : kBgrBlue);
    if (c.setK) {
      EXPECT_EQ(bench.ModelText(), c.label);
    }
    EXPECT_EQ(state.Link.Connection.Baud, c.model <= 1 ? "38400" : "9600");
  }
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// STOP pressed while the image goes out: the image goes on to its last block, as a download
// does once begun, and the Log says so. The step then ends at its next exchange, the bench left
// as the step's own end leaves it: relay 6 of card 2 open and, for the models whose step reopens
// the link, the module restarted by the supply cycle and the link shown and run at 38400. The
// shutdown then reaches the module at that baud rate.
TEST_F(ImageStep, StopDuringTheImageLetsItEndAndLeavesTheBenchAsTheStepsEndDoes) {
  WriteFile("Eprom_3011.hex", 2001);
  WriteFile("epromPARVO7900.hex", 2001);
  WriteFile("Eprom_3011-TCRTD.hex", 2001);
  const std::vector<std::string> supplyCycle{"supply SV 24.00", "supply KOD", "supply SV 24.00",
                                             "supply KOE"};
  const std::vector<std::string> restart = Join({{"switch rout:open (@206)"}, supplyCycle});
  const auto shutdown = [](const std::string& baud) {
    return std::vector<std::string>{At(baud, "01 06 00 11 00 00"), At(baud, "01 14 04 00 00 13 01 55"),
                                    "meter SYST:BEEP", "supply SV 24.00", "supply KOD"};
  };
  const struct {
    const char* when;
    int model;
    int stopBlock;  // the block during whose exchange STOP is pressed
    std::vector<std::string> after;  // what the bench hears after the image's last block
    std::string baud;                // shown, and the port's
    std::uint32_t row0;
  } cases[] = {
      // The whole image is in: the step had only its restore left, and the debug byte is the
      // shutdown's.
      {"ZLV3011, block 10", 0, 10, Join({restart, shutdown("38400")}), "38400", kBgrWhite},
      {"ZLV3011, last block", 0, 62, Join({restart, shutdown("38400")}), "38400", kBgrWhite},
      {"PARVO7900, block 10", 1, 10, Join({restart, shutdown("38400")}), "38400", kBgrWhite},
      // The bench unit's register 5 goes back too; this model's step leaves the link as it is,
      // and ends before the default configuration that follows its image.
      {"ZLV3011-TCRTD, block 10", 2, 10,
       Join({{At("9600", "0A 06 00 05 00 05"), "switch rout:open (@206)"}, shutdown("9600")}), "9600",
       kBgrRed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    bench.ChooseModel(c.model);
    for (int r = 0; r < kBenchRows; ++r) bench.SetTicked(r, r == 0);
    bench.Row(0).CellColour = kBgrWhite;
    timeline.clear();
    ui.log.clear();
    std::size_t lastBlockAt = 0;
    int blocks = 0;
    AnswerWith([&](const Frame& r) -> Frame {
      if (r.size() == 39 && r[1] == 20 && r[2] == 4) {
        ++blocks;
        const int address = r[4] * 256 + r[5];
        if (address == 32 * c.stopBlock) bench.Stop();
        if (address == 32 * 62) lastBlockAt = timeline.size();
      }
      return ModuleLine::Ack(r);
    });
    bench.Start();
    module = nullptr;  // closed when START re-pointed the link
    ASSERT_GT(lastBlockAt, 0u);
    EXPECT_EQ(blocks, 63);
    const auto last = timeline.begin() + static_cast<std::ptrdiff_t>(lastBlockAt);
    EXPECT_EQ(std::vector<std::string>(last, timeline.end()), c.after);
    EXPECT_EQ(state.Link.Connection.Baud, c.baud);
    EXPECT_TRUE(state.Link.Connection.Connected);
    EXPECT_EQ(bench.Rows()[0].CellColour, c.row0);
    EXPECT_FALSE(bench.Running());
    // Said once the next block is due: the blocks up to the one STOP came during are written.
    // After the last block nothing is left to say.
    const std::string said = "STOP: the module image is written to its end first (" +
                             std::to_string(c.stopBlock + 1) + " of 63 blocks written)";
    EXPECT_EQ(std::count(ui.log.begin(), ui.log.end(), said), c.stopBlock < 62 ? 1 : 0);
  }
}

// The whole image written, then the debug byte's release gets no answer: the step failed a
// write, so row 0 is red and what would follow a sound image (constants, default configuration,
// registers) is not sent; the rest of the restore goes on.
TEST_F(ImageStep, AFailedRestoreAfterTheWholeImageTurnsRowZeroRed) {
  WriteFile("Eprom_3011.hex", 2001);
  WriteFile("epromPARVO7900.hex", 2001);
  WriteFile("Eprom_3011-TCRTD.hex", 2001);
  WriteFile("Eprom_5028.hex", 2001);
  const std::vector<std::string> supplyCycle{"supply SV 24.00", "supply KOD", "supply SV 24.00",
                                             "supply KOE"};
  const struct {
    int model;
    const char* release;
    std::vector<std::string> after;  // what follows the unanswered release
  } cases[] = {
      {0, "01 14 04 00 00 13 01 55", Join({{"switch rout:open (@206)"}, supplyCycle})},
      {1, "01 14 04 00 00 13 01 55", Join({{"switch rout:open (@206)"}, supplyCycle})},
      {2, "01 14 04 00 00 13 01 55", {"switch rout:open (@206)"}},
      {3, "FF 14 04 00 00 13 01 55", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    bench.ChooseModel(c.model);
    bench.SetTicked(17, true);
    state.Link.Connection.NodeAddress = bench.ModuleNode();
    ReopenLinkAt("9600");  // as START leaves it
    bench.Row(0).CellColour = kBgrWhite;
    const Frame release = Hex(c.release);
    int blocks = 0;
    AnswerWith([&](const Frame& r) -> Frame {
      if (r.size() == 39 && r[1] == 20) ++blocks;
      return r == release ? Frame{} : ModuleLine::Ack(r);
    });
    EXPECT_FALSE(procs.RunStep(bench, c.model, 0));
    EXPECT_EQ(blocks, 63);
    EXPECT_EQ(bench.Rows()[0].CellColour, kBgrRed);
    const std::string sent = At("9600", c.release);
    const auto at = std::find(timeline.begin(), timeline.end(), sent);
    ASSERT_NE(at, timeline.end());
    EXPECT_EQ(std::vector<std::string>(at + 1, timeline.end()), c.after);
    EXPECT_EQ(state.Link.Connection.Baud, c.model <= 1 ? "38400" : "9600");
    EXPECT_TRUE(state.Link.Connection.Connected);
  }
}

TEST_F(ImageStep, AConstantLeftUnresetTurnsRowZeroRed) {
  WriteFile("Eprom_3011.hex", 2001);
  bench.ChooseModel(0);
  bench.SetTicked(17, true);
  AnswerWith([](const Frame& r) {
    return r[0] == 0xF6 && r[1] == 20 && r[5] == 0x34 ? Frame{} : ModuleLine::Ack(r);  // 246, channel 3
  });
  EXPECT_FALSE(procs.RunStep(bench, 0, 0));
  EXPECT_EQ(bench.Row(0).CellColour, kBgrRed);
  // The other constants are reset all the same.
  int constants = 0;
  for (const std::string& e : timeline) constants += e.find(" 03 00 80 3F ") != std::string::npos;
  EXPECT_EQ(constants, 16);
}

TEST_F(ImageStep, Parvo7900ImageWritesTheResLConfigurationWhateverRow16Left) {
  WriteFile("epromPARVO7900.hex", 2001);
  bench.ChooseModel(1);
  bench.SetTicked(17, true);
  EXPECT_TRUE(procs.RunStep(bench, 1, 16));
  timeline.clear();
  EXPECT_TRUE(procs.RunStep(bench, 1, 0));
  const auto first = Entries("38400 F7 14 04 00 00 00 10 ");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0], At("38400", Config7900("11")[0]));
}

// Every step row of the four models against a module that takes every write and answers no
// measurement, a silent multimeter and a calibrator at 24.0 degrees: each row sends the request
// its parameters make, and every cell it measures ends red (the potentiometer's gain cell, which
// the step leaves, yellow); none is green.
TEST_F(Procedures, EveryStepRowSendsItsOwnRequestAndFailsRed) {
  const struct {
    int model;
    int row;
    char kind;  // G gain, p gain of a potentiometer, C cold junction, A auxiliary, O output, D digital
    const char* first;  // first write other than calibration or debug mode; empty: none at all
  } cases[] = {
      {0, 1, 'G', "01 06 04 C0 00 01"},
      {0, 2, 'G', "01 06 04 C0 00 0C"},
      {0, 3, 'G', "01 06 04 C0 00 12"},
      {0, 4, 'p', "01 06 04 C0 00 11"},
      {0, 5, 'G', "01 06 04 C0 00 02"},
      {0, 6, 'G', "01 06 04 C0 00 03"},
      {0, 7, 'C', "01 06 04 C0 00 05"},
      {0, 8, 'G', "01 06 04 C0 02 00"},
      {0, 9, 'G', "01 06 04 C0 03 00"},
      {0, 10, 'C', "01 06 04 C0 00 05"},
      {0, 11, 'A', ""},
      {0, 12, 'O', "01 14 04 00 00 18 04 00 00 20 4E"},
      {0, 13, 'O', "01 14 04 00 00 14 04 00 00 20 4E"},
      {0, 14, 'D', "0A 06 00 09 00 00"},
      {0, 15, 'D', "01 06 00 09 00 00"},
      {1, 1, 'G', "F7 14 04 00 00 0B 01 11"},
      {1, 2, 'G', "F7 14 04 00 00 0C 01 11"},
      {1, 3, 'G', "F7 14 04 00 00 0D 01 08"},
      {1, 4, 'G', "F7 14 04 00 00 0E 01 08"},
      {1, 8, 'G', "F6 14 04 00 00 0B 01 01"},
      {1, 9, 'G', "F6 14 04 00 00 0C 01 07"},
      {1, 10, 'C', "F6 14 04 00 00 0B 01 19"},
      {1, 14, 'D', "0A 06 00 09 00 00"},
      {1, 15, 'D', "01 06 00 09 00 00"},
      {2, 1, 'G', "F7 14 04 00 00 0B 01 11"},
      {2, 2, 'G', "F7 14 04 00 00 0C 01 11"},
      {2, 3, 'G', "F7 14 04 00 00 0D 01 11"},
      {2, 4, 'G', "F7 14 04 00 00 0E 01 11"},
      {2, 5, 'G', "F7 14 04 00 00 0F 01 01"},
      {2, 6, 'G', "F7 14 04 00 00 0F 01 08"},
      {2, 7, 'C', "F7 14 04 00 00 0F 01 19"},
      {2, 8, 'G', "F6 14 04 00 00 0B 01 01"},
      {2, 9, 'G', "F6 14 04 00 00 0C 01 01"},
      {2, 10, 'C', "F6 14 04 00 00 0B 01 19"},
      {2, 11, 'A', ""},
      {2, 12, 'O', "01 14 04 00 00 18 04 00 00 20 4E"},
      {2, 13, 'O', "01 14 04 00 00 14 04 00 00 20 4E"},
      {2, 14, 'D', "0A 06 00 09 00 00"},
      {2, 15, 'D', "01 06 00 09 00 00"},
      {3, 1, 'G', "FF 06 04 C0 00 01"},
      {3, 2, 'G', "FF 06 04 C0 00 0C"},
      {3, 4, 'p', "FF 06 04 C0 00 11"},
      {3, 5, 'G', "FF 06 04 C0 00 02"},
      {3, 6, 'G', "FF 06 04 C0 00 03"},
      {3, 7, 'C', "FF 06 04 C0 00 05"},
      {3, 11, 'A', ""},
      {3, 12, 'O', "FF 06 04 C0 00 FD"},
  };
  // Writes are taken; of the reads only the 5028's DIP switches answer, all off.
  AnswerWith([](const Frame& r) -> Frame {
    if (r[1] != 4) return ModuleLine::Ack(r);
    return r[0] == 255 && r[3] == 8 ? ModuleLine::InputWord(255, 0) : Frame{};
  });
  using enum BenchCell;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.model) + "/" + std::to_string(c.row));
    bench.ChooseModel(c.model);
    state.Link.Connection.NodeAddress = bench.ModuleNode();
    BenchRow& row = bench.Row(c.row);
    for (auto& cell : row.Cells) {
      cell.Colour = kBgrWhite;
      cell.Text = "0";
    }
    timeline.clear();
    EXPECT_FALSE(procs.RunStep(bench, c.model, c.row));

    std::optional<std::string> first;
    for (const std::string& e : timeline) {
      if (e.rfind("38400 ", 0) != 0) continue;
      const Frame f = Hex(e.substr(6));
      const bool calibrationMode = f[1] == 6 && f[2] == 0 && f[3] == 17;
      const bool debugByte = f[1] == 20 && f[4] == 0 && f[5] == 0x13 && f[6] == 1;
      if (f[1] == 4 || calibrationMode || debugByte) continue;
      first = e;
      break;
    }
    if (*c.first) {
      EXPECT_EQ(first, At("38400", c.first));
    } else {
      EXPECT_TRUE(Entries("38400").empty());
    }

    std::vector<std::pair<BenchCell, std::uint32_t>> painted;
    switch (c.kind) {
      case 'G': painted = {{K, kBgrRed}, {Zero, kBgrRed}, {Half, kBgrRed}, {Span, kBgrRed}}; break;
      case 'p': painted = {{K, kBgrYellow}, {Zero, kBgrRed}, {Half, kBgrRed}, {Span, kBgrRed}}; break;
      case 'C': painted = {{K, kBgrRed}, {Zero, kBgrRed}}; break;
      case 'A': painted = {{K, kBgrRed}}; break;
      case 'O':
        painted = {{KZero, kBgrRed}, {KSpan, kBgrRed}, {Zero, kBgrRed}, {Half, kBgrRed}, {Span, kBgrRed}};
        break;
      default: painted = {{Zero, kBgrRed}, {Half, kBgrRed}, {Span, kBgrRed}}; break;
    }
    for (const auto& [cell, colour] : painted) {
      EXPECT_TRUE(row.Cell(cell).Present) << static_cast<int>(cell);
      EXPECT_EQ(row.Cell(cell).Colour, colour) << static_cast<int>(cell);
    }
    for (const auto& cell : row.Cells) EXPECT_NE(cell.Colour, kBgrGreen);
    if (c.model <= 1) {
      EXPECT_EQ(row.CellColour, kBgrWhite);
    }
  }
}

TEST_F(Procedures, CalibrationPointOfTheColdJunctionRowsAndTheHalfOhmOffset) {
  // ZLV3011 row 10 calibrates at the calibrator's ambient temperature, row 7 at 0.
  bench.ChooseModel(0);
  lines.calibrator->hundredths = 2345;
  const std::string thermocouple = " \u00B0C TcK";
  for (const auto& [row, point] : {std::pair{10, "23.45"}, std::pair{7, "0"}}) {
    timeline.clear();
    procs.RunStep(bench, 0, row);
    ASSERT_FALSE(Entries("message").empty());
    EXPECT_EQ(Entries("message")[0],
              "message Impostare calibratore " + std::string(point) + " " + thermocouple)
        << row;
  }

  // ZLV3011-TCRTD "Res L": the calibrator is set half an ohm below the point, the gain is worked
  // against the point itself; regional separator in the texts only.
  bench.ChooseModel(2);
  procs.DecimalSeparator = ',';
  AnswerWith(
      [](const Frame& r) { return r[1] == 4 ? ModuleLine::InputWord(r[0], 3000) : ModuleLine::Ack(r); });
  timeline.clear();
  procs.RunStep(bench, 2, 1);
  const auto prompts = Entries("message");
  ASSERT_GE(prompts.size(), 2u);
  EXPECT_EQ(prompts[0], "message Impostare calibratore 300  Ohm");
  EXPECT_EQ(prompts[1], "message Impostare calibratore 299,5  Ohm");
  EXPECT_EQ(bench.Row(1).Cell(BenchCell::K).Text, "300,00 (1,0000)");
  EXPECT_EQ(bench.Row(1).Cell(BenchCell::K).Colour, kBgrGreen);
  // K = 1 is written back into channel 0 of node 247.
  EXPECT_EQ(Entries("38400 F7 14 04 00 00 2B 03 ").size(), 2u);
}

TEST_F(Procedures, Zlv5028PotentiometerRowAsksForItsSwitchAroundTheMeasurement) {
  bench.ChooseModel(3);
  state.Link.Connection.NodeAddress = 255;
  AnswerWith([](const Frame& r) { return r[1] == 4 ? ModuleLine::InputWord(r[0], 0) : ModuleLine::Ack(r); });
  timeline.clear();
  procs.RunStep(bench, 3, 4);
  // The gain step of a potentiometer stops after setting the type: no prompt of its own.
  EXPECT_EQ(Entries("message"),
            (std::vector<std::string>{
                "message Impostare calibratore 300  Ohm", "message Chiudere Switch Pot",
                "message Impostare calibratore 0  Ohm", "message Impostare calibratore 100  Ohm",
                "message Impostare calibratore 300  Ohm", "message Aprire Switch Pot"}));
  EXPECT_TRUE(Entries("38400 F6 14 04 00 00 2E 03 ").empty());  // no gain constant
}

TEST(BenchTables, MeasuredValuesAndPotentiometerPoints) {
  const struct {
    std::uint8_t type;
    double raw;
    std::uint16_t divisor;
    double value;
  } cases[] = {{1, 65436, 100, -1.00}, {1, 32768, 100, -327.68}, {1, 32767, 100, 327.67}, {3, 40000, 1, 40000}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(RawToValue(c.type, c.raw, c.divisor), c.value) << c.raw;
  EXPECT_EQ(PotExpected(0), 100);
  EXPECT_EQ(PotExpected(1700), 75);
  EXPECT_EQ(PotExpected(5000), 50);
  EXPECT_EQ(PotExpected(300), 300);
}

TEST(BenchTables, Routing) {
  using R = std::vector<RelayMove>;
  EXPECT_EQ(TestRouting(0, 3, 3, 0), (R{{1, 4, true}, {1, 6, true}, {1, 13, true}}));
  EXPECT_EQ(TestRouting(2, 12, 1, 1), (R{{1, 11, true}, {1, 6, true}, {1, 14, true}}));
  EXPECT_EQ(TestRouting(0, 17, 1, 1), (R{{1, 10, true}, {1, 5, true}, {1, 17, false}, {1, 14, true}}));
  EXPECT_EQ(TestRouting(1, 253, 0, 0), (R{{2, 3, true}, {2, 4, false}, {2, 5, false}}));
  EXPECT_EQ(TestRouting(3, 2, 0, 1), (R{{1, 2, true}, {1, 11, true}, {1, 17, false}}));
  EXPECT_EQ(TestRouting(3, 253, 0, 1), (R{{1, 14, true}, {1, 7, true}, {1, 17, false}, {2, 4, true}, {2, 2, true}}));
  EXPECT_TRUE(TestRouting(0, 99, 0, 0).empty());
}

TEST(BenchTables, DefaultConfigurations) {
  const ConfigImage tc = DefaultConfigTcRtd(247);
  const std::vector<std::uint8_t> first(tc.begin(), tc.begin() + 16);
  EXPECT_EQ(first, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 8, 17, 17, 17, 17, 1}));
  EXPECT_EQ(DefaultConfig7900(247, true)[11], 18);
  EXPECT_EQ(DefaultConfig7900(247, true)[12], 18);
  EXPECT_EQ(DefaultConfig7900(247, false)[11], 17);
  EXPECT_EQ(DefaultConfig7900(246, false)[10], 3);
  EXPECT_EQ(DefaultConfigTcRtd(246)[29], 95);
  EXPECT_EQ(DefaultConfigTcRtd(246)[42], 31);
}

}  // namespace
}  // namespace qvr
