#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qvr {

// One setting of the factory benches and its value when nobody has set it.
struct FactorySettingKey {
  std::string_view Name;
  std::string_view Default;
};

// The file beside devSettings.dat that holds the factory settings.
inline constexpr std::string_view kFactorySettingsFile = "factorySettings.ini";

// Bench instruments: serial device and line settings text.
inline constexpr std::string_view kSwitchPortKey = "Bench/SwitchPort";
inline constexpr std::string_view kSwitchSettingsKey = "Bench/SwitchSettings";
inline constexpr std::string_view kMultimeterPortKey = "Bench/MultimeterPort";
inline constexpr std::string_view kMultimeterSettingsKey = "Bench/MultimeterSettings";
inline constexpr std::string_view kSupplyPortKey = "Bench/SupplyPort";
inline constexpr std::string_view kSupplySettingsKey = "Bench/SupplySettings";
inline constexpr std::string_view kCalibratorPortKey = "Bench/CalibratorPort";
inline constexpr std::string_view kCalibratorSettingsKey = "Bench/CalibratorSettings";
// Serial device of the module under test on the I/O-module bench.
inline constexpr std::string_view kModuleLinkPortKey = "ModuleLink/Port";         // models 0 to 2
inline constexpr std::string_view kModuleLink5028PortKey = "ModuleLink/Port5028";  // model 3
// The FTP directory viewer's account: an ftp:// URL with user, password, host and root path.
inline constexpr std::string_view kFtpUrlKey = "Ftp/Url";
// The network-device bench: its Modbus TCP I/O unit, the device under test, the device's web
// server port and the three images it is given.
inline constexpr std::string_view kRqacBenchAddressKey = "NetworkDevice/BenchAddress";
inline constexpr std::string_view kRqacDeviceAddressKey = "NetworkDevice/DeviceAddress";
inline constexpr std::string_view kRqacHttpPortKey = "NetworkDevice/HttpPort";
inline constexpr std::string_view kRqacFactoryImageKey = "NetworkDevice/FactoryImage";
inline constexpr std::string_view kRqacFirmware0ImageKey = "NetworkDevice/Firmware0Image";
inline constexpr std::string_view kRqacFirmware1ImageKey = "NetworkDevice/Firmware1Image";

// The controller production test: the device behind each COM entry of its lists, the unit's
// Modbus TCP address and port, and the line settings of its supply.
inline constexpr std::string_view kControllerTestComKeys[] = {
    "ControllerTest/COM1", "ControllerTest/COM2", "ControllerTest/COM3", "ControllerTest/COM4",
    "ControllerTest/COM5", "ControllerTest/COM6", "ControllerTest/COM7", "ControllerTest/COM8"};
inline constexpr std::string_view kControllerTestAddressKey = "ControllerTest/UnitAddress";
inline constexpr std::string_view kControllerTestTcpPortKey = "ControllerTest/UnitTcpPort";
inline constexpr std::string_view kControllerTestSupplySettingsKey = "ControllerTest/SupplySettings";

// Every key with its default. COM n is written as the device the link gives COM n
// (/dev/ttyS<n-1>). A new key is one more line here.
inline constexpr FactorySettingKey kFactorySettingKeys[] = {
    {kSwitchPortKey, "/dev/ttyS4"},           // COM5
    {kSwitchSettingsKey, "9600,n,8,1"},
    {kMultimeterPortKey, "/dev/ttyS2"},       // COM3
    {kMultimeterSettingsKey, "9600,n,8,1"},
    {kSupplyPortKey, "/dev/ttyS3"},           // COM4
    {kSupplySettingsKey, "2400,n,8,1"},
    {kCalibratorPortKey, "/dev/ttyS5"},       // COM6: no bench port has it
    {kCalibratorSettingsKey, "9600,n,8,1"},
    {kModuleLinkPortKey, "/dev/ttyS6"},       // COM7
    {kModuleLink5028PortKey, "/dev/ttyS7"},   // COM8: must differ from the switch unit's COM5
    {kFtpUrlKey, "ftp://collaudo:collaudo@ftp.fabbrica.local/"},
    {kRqacBenchAddressKey, "192.168.1.101"},
    {kRqacDeviceAddressKey, "192.168.1.100"},
    {kRqacHttpPortKey, "80"},
    // The file name goes into the upload as given, so it keeps the device's drive-letter form.
    {kRqacFactoryImageKey, "c:\\rqac_factory.bin"},
    {kRqacFirmware0ImageKey, "c:\\rqac_firmware0.bin"},
    {kRqacFirmware1ImageKey, "c:\\rqac_firmware1.bin"},
    {kControllerTestComKeys[0], "/dev/ttyS0"},
    {kControllerTestComKeys[1], "/dev/ttyS1"},
    {kControllerTestComKeys[2], "/dev/ttyS2"},
    {kControllerTestComKeys[3], "/dev/ttyS3"},
    {kControllerTestComKeys[4], "/dev/ttyS4"},
    {kControllerTestComKeys[5], "/dev/ttyS5"},
    {kControllerTestComKeys[6], "/dev/ttyS6"},
    {kControllerTestComKeys[7], "/dev/ttyS7"},
    {kControllerTestAddressKey, "192.168.1.100"},
    {kControllerTestTcpPortKey, "502"},
    {kControllerTestSupplySettingsKey, "9600,n,8,1"},
};

// A port as the file holds it: the whole value a number from 1 to 65535, blanks around it and a
// plus sign allowed. Nothing for any other text: a hand-edited "15O2" is no port, not port 15.
std::optional<std::uint16_t> ReadSettingsPort(std::string_view text);

// The factory settings store: an INI file in the application-data folder. A missing file or
// key reads as the key's default; a set key wins.
class FactorySettings {
 public:
  // `folder` is the application-data folder; with an empty one every key reads its default and
  // nothing is stored.
  explicit FactorySettings(std::filesystem::path folder);

  std::filesystem::path FilePath() const;
  // The stored value, else the key's default; an unknown key reads as "".
  std::string Value(std::string_view key) const;
  // Stores the value and writes the file at once.
  bool Set(std::string_view key, const std::string& value);

  static std::span<const FactorySettingKey> Keys() { return kFactorySettingKeys; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path file_;
};

}  // namespace qvr
