#include "project/project_storage.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <memory>

namespace qvr {
namespace {

std::string Leaf(const QString& path) { return QFileInfo(path).fileName().toStdString(); }

}  // namespace

ReadResult DiskProjectStorage::Read(const std::string& path) {
  ReadResult result;
  const QString name = QString::fromStdString(path);
  const QFileInfo info(name);
  if (!info.exists() || info.isDir()) return result;
  if (info.size() > kMaxProjectFileBytes) {
    result.status = ReadStatus::Failed;
    result.error = "the file is too large for a project file";
    return result;
  }
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) {
    result.status = ReadStatus::Failed;
    result.error = file.errorString().toStdString();
    return result;
  }
  const QByteArray bytes = file.read(kMaxProjectFileBytes + 1);
  if (file.error() != QFileDevice::NoError || bytes.size() > kMaxProjectFileBytes) {
    result.status = ReadStatus::Failed;
    result.error = bytes.size() > kMaxProjectFileBytes ? "the file is too large for a project file"
                                                       : file.errorString().toStdString();
    return result;
  }
  result.status = ReadStatus::Ok;
  result.bytes.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  return result;
}

bool DiskProjectStorage::WriteAll(const std::vector<FileContent>& files, std::string& error) {
  // A directory standing where a file goes would only fail at the last step, after other
  // files had been replaced: refuse it before anything is written.
  for (const FileContent& f : files) {
    const QString name = QString::fromStdString(f.path);
    if (QFileInfo(name).isDir()) {
      error = "cannot write " + Leaf(name) + ": a folder of that name is in the way";
      return false;
    }
  }

  std::vector<std::unique_ptr<QSaveFile>> pending;
  pending.reserve(files.size());
  auto fail = [&](const QSaveFile& file) {
    error = "cannot write " + Leaf(file.fileName()) + ": " + file.errorString().toStdString();
    for (auto& p : pending) p->cancelWriting();
    return false;
  };
  for (const FileContent& f : files) {
    auto file = std::make_unique<QSaveFile>(QString::fromStdString(f.path));
    file->setDirectWriteFallback(false);
    if (!file->open(QIODevice::WriteOnly)) return fail(*file);
    const auto size = static_cast<qint64>(f.bytes.size());
    if (file->write(f.bytes.data(), size) != size || !file->flush()) return fail(*file);
    pending.push_back(std::move(file));
  }
  for (std::size_t i = 0; i < pending.size(); ++i) {
    if (!pending[i]->commit()) {
      error = "cannot write " + Leaf(pending[i]->fileName()) + ": " + pending[i]->errorString().toStdString();
      if (i > 0) error += " (the files before it were already replaced)";
      for (std::size_t k = i + 1; k < pending.size(); ++k) pending[k]->cancelWriting();
      return false;
    }
  }
  return true;
}

}  // namespace qvr
