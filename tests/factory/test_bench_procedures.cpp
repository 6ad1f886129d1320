// Bench procedures and step tables: frames on a module link in memory, instruments in memory,
// a fake clock.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "factory/bench_procedures.h"
#include "link/link_connection.h"
#include "link/memory_transport.h"
#include "link/modbus_frame.h"
#include "memory_instruments.h"
#include "model/device_table.h"
#include "support/block600_names.h"
#include "support/recording_ui.h"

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

// The module (and the bench unit on the same line): answers each RTU request through `answer`,
// which gives the reply without its CRC, or nothing for silence.
class ModuleLine : public MemoryTransport {
 public:
  bool Write(std::span<const std::uint8_t> bytes) override {
    if (!MemoryTransport::Write(bytes)) return false;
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
    auto t = std::make_unique<MemoryTransport>();
    if (portName == meterPort) meter = t.get();
    if (portName == switchPort) switchUnit = t.get();
    return t;
  }
  std::string switchPort;
  MemoryTransport* switchUnit = nullptr;
  std::string calibratorPort;
  std::string meterPort;
  CalibratorLine* calibrator = nullptr;
  MemoryTransport* meter = nullptr;
};

class Procedures : public ::testing::Test {
 protected:
  Procedures() {
    state.Device.DeviceTypes = BuildDeviceTable(test::Block600Names(), BuildSwitches{});
    state.Link.Connection.DeviceIndex = kFallbackDeviceIndex;
    state.Link.SerialTimeoutSec = 1;
    state.Link.ExpectReply = true;
    state.Link.Connection.TimeoutMs = 1000;
    state.Link.Connection.NodeAddress = 1;
    state.Link.Connection.Baud = "38400";
    state.Link.Connection.SerialPortName = "ttyMODULE";
    state.Link.Connection.LinkType = LinkSerial;
    auto line = std::make_unique<ModuleLine>();
    module = line.get();
    transports->next = std::move(line);
    ConnectLink(link);
    procs.Bind(bench);
    lines.calibratorPort = settings.Value(kCalibratorPortKey);
    lines.meterPort = settings.Value(kMultimeterPortKey);
    lines.switchPort = settings.Value(kSwitchPortKey);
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

  AppState state;
  RecordingUi ui;
  MemoryTransportFactory* transports = new MemoryTransportFactory;
  ModbusLink link{state, ui, std::unique_ptr<MemoryTransportFactory>(transports)};
  ModuleLine* module = nullptr;
  FactorySettings settings{{}};
  InstrumentLines lines;
  BenchInstruments instruments{ui, lines, settings};
  BenchProcedures procs;
  IoModuleBench bench{link, settings, instruments, procs};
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
    procs.CurrentStep = TestStep{};
    procs.CurrentStep.SubNode = 247;
    procs.CurrentStep.SubChannel = 0;
    procs.CurrentStep.TestType = kTestMillivolt;
    procs.CurrentStep.CalPoint = 100;
    procs.CurrentStep.Divisor = 100;
    procs.CurrentStep.InputRegister = 26;
    bench.Row(1).Cell(BenchCell::K).Text.clear();
    module->written.clear();
    module->answer = [&](const Frame& r) -> Frame {
      if (r[1] == 4) return c.reading ? ModuleLine::InputWord(r[0], *c.reading) : Frame{};
      return ModuleLine::Ack(r);
    };
    state.StopFlag = false;
    procs.CalibrateInputGain(1);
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
  for (const auto& c : cases) {
    procs.CurrentStep = TestStep{};
    procs.CurrentStep.SubNode = 247;
    procs.CurrentStep.TestType = kTestCjc;
    procs.CurrentStep.Divisor = 10;
    procs.CurrentStep.InputRegister = 26;
    lines.calibrator->hundredths = c.hundredths;
    module->written.clear();
    module->answer = [](const Frame& r) { return r[1] == 4 ? ModuleLine::InputWord(r[0], 235) : ModuleLine::Ack(r); };
    const bool ok = procs.CalibrateCjc(7);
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
  EXPECT_FALSE(procs.CalibrateCjc(7));
  EXPECT_EQ(SentWith(20).size(), 1u);
  EXPECT_EQ(bench.Row(7).Cell(BenchCell::K).Colour, kBgrRed);
  EXPECT_FALSE(procs.VerifyCjc(7));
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
  };
  bench.ChooseModel(0);
  for (const auto& c : cases) {
    procs.CurrentStep = TestStep{};
    procs.CurrentStep.Terminal = 0;
    procs.CurrentStep.InputRegister = 32;
    procs.CurrentStep.TestType = kTestCurrentOut;
    procs.CurrentStep.CalPoint = 20000;
    procs.CurrentStep.Divisor = 1000;
    module->written.clear();
    lines.meter->QueueReply(Frame(c.zero, c.zero + std::strlen(c.zero)));
    lines.meter->QueueReply(MemoryTransport::Script{MemoryTransport::Step{Frame(c.span, c.span + std::strlen(c.span))}});
    const bool ok = procs.CalibrateAnalogOutput(12);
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

TEST_F(Procedures, PotentiometerPointsAndRowsWithoutATest) {
  bench.ChooseModel(0);
  procs.CurrentStep = TestStep{};
  procs.CurrentStep.TestType = kTestPot;
  procs.CurrentStep.Divisor = 10;
  procs.CurrentStep.Tolerance = 1;
  procs.CurrentStep.InputRegister = 26;
  procs.CurrentStep.HalfPoint = 1700;
  module->answer = [](const Frame& r) { return r[1] == 4 ? ModuleLine::InputWord(r[0], 752) : ModuleLine::Ack(r); };
  EXPECT_EQ(procs.MeasurePoint(procs.CurrentStep.HalfPoint), true);
  EXPECT_EQ(procs.CurrentStep.HalfPoint, 75);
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
  procs.CurrentStep = TestStep{};
  procs.CurrentStep.SubNode = 246;
  procs.CurrentStep.TestType = kTestMillivolt;
  procs.CurrentStep.CalPoint = 100;
  procs.CurrentStep.Divisor = 100;
  module->answer = [](const Frame& r) { return r[1] == 4 ? ModuleLine::InputWord(r[0], 1) : ModuleLine::Ack(r); };
  ui.answers = {Answer::Ok, Answer::Cancel};
  EXPECT_FALSE(procs.CalibrateInputGain(1));
  EXPECT_EQ(ui.questions, (std::vector<std::string>{"Impostare tutti i dip-switch su OFF", "Impostare tutti i dip-switch su OFF"}));
  EXPECT_EQ(SentWith(4).size(), 2u);  // read, and read again after OK; Cancel ends it
  EXPECT_EQ(bench.Row(1).Cell(BenchCell::K).Colour, kBgrRed);
  EXPECT_TRUE(SentWith(20).empty());  // no gain constant touched
  for (const Frame& f : SentWith(6)) EXPECT_EQ(f[3], 17);  // only calibration mode, never the type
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
