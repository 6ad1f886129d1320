#include "factory/factory_settings.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <charconv>

namespace qvr {
namespace {

QString Text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

const FactorySettingKey* Find(std::string_view key) {
  const auto keys = FactorySettings::Keys();
  const auto it = std::find_if(keys.begin(), keys.end(), [key](const auto& k) { return k.Name == key; });
  return it == keys.end() ? nullptr : &*it;
}

}  // namespace

std::optional<std::uint16_t> ReadSettingsPort(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // from_chars would take a sign of its own.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < 1 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

FactorySettings::FactorySettings(std::filesystem::path folder) : folder_(std::move(folder)) {
  if (!folder_.empty()) file_ = folder_ / kFactorySettingsFile;
}

std::filesystem::path FactorySettings::FilePath() const { return file_; }

std::string FactorySettings::Value(std::string_view key) const {
  const FactorySettingKey* entry = Find(key);
  const std::string fallback = entry ? std::string(entry->Default) : std::string();
  if (file_.empty()) return fallback;
  const QSettings settings(QString::fromStdString(file_.string()), QSettings::IniFormat);
  const QVariant value = settings.value(Text(key));
  if (!value.isValid()) return fallback;
  // A value with commas written without quotes ("9600,n,8,1") comes back as a list, which reads
  // as no text at all: its items joined again are what the file holds.
  if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(u',').toStdString();
  return value.toString().toStdString();
}

bool FactorySettings::Set(std::string_view key, const std::string& value) {
  if (file_.empty()) return false;
  QSettings settings(QString::fromStdString(file_.string()), QSettings::IniFormat);
  settings.setValue(Text(key), QString::fromStdString(value));
  settings.sync();
  return settings.status() == QSettings::NoError;
}

}  // namespace qvr
