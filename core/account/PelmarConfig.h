#pragma once

#include <QString>

namespace pelmar {

// Fixed values shared by every request to the account API.
namespace PelmarConfig {

// `text` with every trailing "/" removed (none, one or several); used on base
// addresses before a path is appended.
QString trimTrailingSlashes(const QString& text);

} // namespace PelmarConfig

} // namespace pelmar
