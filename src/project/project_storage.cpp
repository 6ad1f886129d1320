/*
 * Reads project files from disk through Qt, up to a size limit, and passes a whole set on to
 * WriteFilesAtomically. A path that names nothing or a directory leaves the result at its default,
 * Missing, apart from a file that exists but fails to read.
 */
#include "project/project_storage.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

namespace qvr {

ReadResult DiskProjectStorage::Read(const std::string& path) {
  ReadResult result;
  const QString name = QString::fromStdString(path);
  const QFileInfo info(name);
  if (!info.exists() || info.isDir()) return result;
  if (info.size() > kMaxProjectFileBytes) {
    result.status = ReadStatus::Failed;
    result.tooLarge = true;
    return result;
  }
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) {
    result.status = ReadStatus::Failed;
    result.error = file.errorString().toStdString();
    return result;
  }
  // Asking for one byte over the limit reveals a file that grew past it since the size check,
  // without loading it whole.
  const QByteArray bytes = file.read(kMaxProjectFileBytes + 1);
  if (file.error() != QFileDevice::NoError || bytes.size() > kMaxProjectFileBytes) {
    result.status = ReadStatus::Failed;
    result.tooLarge = bytes.size() > kMaxProjectFileBytes;
    if (!result.tooLarge) result.error = file.errorString().toStdString();
    return result;
  }
  result.status = ReadStatus::Ok;
  result.bytes.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  return result;
}

bool DiskProjectStorage::WriteAll(const std::vector<FileContent>& files, WriteFailure& failure) {
  return WriteFilesAtomically(files, failure);
}

}  // namespace qvr
