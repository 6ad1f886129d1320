#pragma once

#include "blocks/catalogue.h"
#include "model/project.h"

namespace qvr::test {

// The smallest program that compiles: one Return rung.
inline void OneReturnRung(ProgramSlot& program) {
  program.RungCount = 1;
  Rung& r = program.Rungs[1];
  r.Funzione = ClassLocal;
  r.TipoFunz = OpReturn;
  r.EncodedLength = 2;
  r.Valid = true;
}

}  // namespace qvr::test
