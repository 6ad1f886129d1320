#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "factory/instrument_port.h"

namespace qvr {

// Where an instrument is and how its line runs, from the factory settings.
struct InstrumentLine {
  std::string PortName;
  std::string Settings;
};

// A multimeter reply read as a C-locale number ("+1.23456E+00"), whatever the process locale.
// Nullopt for anything that is no finite reading the meter can give ("nan", "inf", 1e308).
std::optional<double> ParseMultimeterReply(std::string_view reply);
// A reading kept to whole thousandths, rounded down: 1.23456 reads 1.234, -0.123456 -0.124.
double TruncateToThousandths(double n);
// The current the supply reports, in mA: characters 2 to 6 of its answer read with a decimal
// point. Nullopt when they spell no number.
std::optional<double> ParseSupplyCurrent(std::string_view answer);

// Relay matrix of two cards. Writes only; it never answers.
class SwitchUnit {
 public:
  SwitchUnit(EventWait& wait, InstrumentTransportFactory& factory, InstrumentLine line);
  bool OpenPort() { return port_.Open(line_.PortName, line_.Settings); }
  bool IsOpen() const { return port_.IsOpen(); }
  // A closed port sends nothing and is no failure: routing is skipped on a bench without it.
  InstrumentStatus RouteSwitch(int card, int channel, bool close);

 private:
  InstrumentLine line_;
  InstrumentPort port_;
};

class Multimeter {
 public:
  Multimeter(EventWait& wait, InstrumentTransportFactory& factory, InstrumentLine line);
  bool OpenPort() { return port_.Open(line_.PortName, line_.Settings); }
  bool IsOpen() const { return port_.IsOpen(); }
  // System state, and for exactly "REM" the DC function `unit` ("VOLT", "CURR").
  InstrumentStatus Conf_Mult(const std::string& Stato, const std::string& unit);
  // One reading in the present function, to whole thousandths.
  InstrumentResult<double> GetMult();
  InstrumentStatus Beep();

 private:
  InstrumentLine line_;
  InstrumentPort port_;
};

class BenchSupply {
 public:
  BenchSupply(EventWait& wait, InstrumentTransportFactory& factory, InstrumentLine line);
  bool OpenPort() { return port_.Open(line_.PortName, line_.Settings); }
  bool IsOpen() const { return port_.IsOpen(); }
  // Voltage, then output on (`Status` -1) or off (any other value).
  InstrumentStatus SetAlim(int Status, const std::string& Volt);
  // On or off at 24.00 V; either opens the port first when it is closed.
  InstrumentStatus accendi_alim();
  InstrumentStatus spegni_alim();
  // Output current in mA. No whole answer within 1 s: -1 with a Timeout failure. Whatever had
  // arrived before the query is dropped.
  InstrumentResult<double> ReadAlimCurr();

 private:
  InstrumentLine line_;
  InstrumentPort port_;
};

class Calibrator {
 public:
  using Answers = std::array<std::string, 4>;

  Calibrator(EventWait& wait, InstrumentTransportFactory& factory, InstrumentLine line);
  bool OpenPort() { return port_.Open(line_.PortName, line_.Settings); }
  bool IsOpen() const { return port_.IsOpen(); }
  // One frame, a byte at a time, each answered before the next; the answers to the four data
  // bytes. Values outside 0..255 are refused before anything is sent.
  InstrumentResult<Answers> PutCal200(int idname, int comando, int data1, int data2, int data3, int data4);
  // Ambient temperature in degrees Celsius.
  InstrumentResult<double> GetTamb();
  // Sets a value (0 .. 2^32 - 1), most significant byte first.
  InstrumentStatus PutCalVal(std::int64_t numero);

 private:
  InstrumentLine line_;
  InstrumentPort port_;
};

}  // namespace qvr
