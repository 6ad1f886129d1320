/*
 * Builds a fixed table from model id to display name, so that tests can work with one brand's
 * names without loading a language file. Each call fills a new set and returns it by value, so a
 * test may change its own copy without touching another's.
 */
#pragma once

#include "model/model_names.h"

namespace qvr::test {

// The model names of brand block 600, as the language loader would leave them.
inline ModelNameSet Block600Names() {
  ModelNameSet n;
  n[ModelId::Model9000] = "ZLV9000";
  n[ModelId::Model9000IO] = "ZLV9000-IO";
  n[ModelId::Model9000DL] = "ZLV9000-DL";
  n[ModelId::Model9000DLIO] = "ZLV9000-DL-IO";
  n[ModelId::Model9000USB] = "ZLV9000-USB";
  n[ModelId::Model9011] = "ZLV9011";
  n[ModelId::Model9011DL] = "ZLV9011-DL";
  n[ModelId::Model9011USB] = "ZLV9011-USB";
  n[ModelId::Model9550] = "ZLV9550";
  n[ModelId::Model3011] = "ZLV3011";
  n[ModelId::Model3014] = "ZLV3014";
  n[ModelId::Model3015] = "ZLV3015";
  n[ModelId::Model3016] = "ZLV3016";
  n[ModelId::Model3017] = "ZLV3017";
  n[ModelId::Model3018] = "ZLV3018";
  n[ModelId::Model3018P] = "ZLV3018-P";
  n[ModelId::Model3019] = "ZLV3019";
  n[ModelId::Model3022] = "ZLV3022";
  n[ModelId::Model3024] = "ZLV3024";
  n[ModelId::Model3028] = "ZLV3028";
  n[ModelId::Model3130] = "ZLV3130";
  n[ModelId::Model3140] = "ZLV3140";
  n[ModelId::Model3148] = "ZLV3148";
  n[ModelId::Model3188] = "ZLV3188";
  n[ModelId::Model3580MBTCP] = "ZLV3580-MBTCP";
  n[ModelId::Model5028] = "ZLV5028";
  n[ModelId::Model8130] = "ZLV8130";
  // The one entry without the ZLV prefix, so code under test cannot get at the model by cutting
  // off three letters.
  n[ModelId::ModelPARVO3011] = "PARVO3011";
  n[ModelId::Model8188] = "ZLV8188";
  // Written without a hyphen before the suffix, unlike ZLV8017-I or ZLV3018-P; comparisons need
  // this exact spelling.
  n[ModelId::Model9550AI] = "ZLV9550AI";
  n[ModelId::Model8148] = "ZLV8148";
  n[ModelId::Model8014] = "ZLV8014";
  n[ModelId::Model8015] = "ZLV8015";
  n[ModelId::Model8016] = "ZLV8016";
  n[ModelId::Model8017I] = "ZLV8017-I";
  n[ModelId::Model8017V] = "ZLV8017-V";
  n[ModelId::Model8018] = "ZLV8018";
  n[ModelId::Model8019] = "ZLV8019";
  n[ModelId::Model8022] = "ZLV8022";
  n[ModelId::Model8024] = "ZLV8024";
  n[ModelId::Model8011] = "ZLV8011";
  return n;
}

}  // namespace qvr::test
