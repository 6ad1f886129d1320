#pragma once

namespace qvr {

// A window whose captions follow the language: the language switch calls SetRes on every
// open one, in the order the windows were opened.
class LanguageAware {
 public:
  virtual ~LanguageAware() = default;
  virtual void SetRes() = 0;
};

}  // namespace qvr
