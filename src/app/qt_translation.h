#pragma once

#include <cstdint>

namespace qvr {

// Qt's own texts (the standard buttons, the file dialogs) follow the interface language: Qt's
// Italian translation is installed while it is Italian, Qt's built-in English otherwise. Where
// the translation is not installed on the machine they stay English.
void FollowLanguageInQt(std::uint8_t language);

}  // namespace qvr
