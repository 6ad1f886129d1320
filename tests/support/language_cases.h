#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>

#include "model/language_texts.h"

namespace qvr::test {

// A table of cases run in each interface language: every case with a `name`, and the language.
template <class Case>
using CaseInLanguage = std::tuple<Case, std::uint8_t>;

// Every case of `cases`, in English and in Italian.
template <class Cases>
auto InEachLanguage(const Cases& cases) {
  return ::testing::Combine(::testing::ValuesIn(cases), ::testing::Values(LangEnglish, LangItalian));
}

// "size_italian", "size_english": the case's name and its language.
template <class Case>
std::string CaseInLanguageName(const ::testing::TestParamInfo<CaseInLanguage<Case>>& p) {
  return std::string(std::get<0>(p.param).name) + (std::get<1>(p.param) == LangItalian ? "_italian" : "_english");
}

}  // namespace qvr::test
