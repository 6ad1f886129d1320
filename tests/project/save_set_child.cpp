// Saves one project set through the disk storage, for tests that kill or fail it part way:
//   save_set_child <base path> <generation>
// Every file holds "generation <n>" and its extension, so a reader can tell which save each
// file came from. Exit 0 when saved; 1 with the error on stdout when refused.
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "model/write_failure_text.h"
#include "project/project_lifecycle.h"
#include "project/project_storage.h"
#include "support/ui_texts.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  // The desktop's locale, as Qt sets it in the program: the system's reasons in its language.
  std::setlocale(LC_ALL, "");
  const std::string base = argv[1];
  const std::string generation = argv[2];
  std::vector<qvr::FileContent> files;
  for (const char* ext : qvr::kProjectExtensions) {
    // Some kilobytes per file, so a torn write would show as a short file.
    files.push_back({base + ext, "generation " + generation + "\r\n" + ext + "\r\n" + std::string(4096, 'x')});
  }
  qvr::DiskProjectStorage storage;
  qvr::WriteFailure failure;
  if (!storage.WriteAll(files, failure)) {
    // In English, as the program words it.
    std::printf("%s\n", qvr::WriteFailureText(failure, qvr::test::UiTextsOf(qvr::LangEnglish)).c_str());
    return 1;
  }
  return 0;
}
