#include "factory/factory_settings.h"

#include <QSettings>
#include <QString>
#include <algorithm>

namespace qvr {
namespace {

QString Text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

const FactorySettingKey* Find(std::string_view key) {
  const auto keys = FactorySettings::Keys();
  const auto it = std::find_if(keys.begin(), keys.end(), [key](const auto& k) { return k.Name == key; });
  return it == keys.end() ? nullptr : &*it;
}

}  // namespace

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
  return value.isValid() ? value.toString().toStdString() : fallback;
}

bool FactorySettings::Set(std::string_view key, const std::string& value) {
  if (file_.empty()) return false;
  QSettings settings(QString::fromStdString(file_.string()), QSettings::IniFormat);
  settings.setValue(Text(key), QString::fromStdString(value));
  settings.sync();
  return settings.status() == QSettings::NoError;
}

}  // namespace qvr
