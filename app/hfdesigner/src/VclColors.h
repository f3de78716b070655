#pragma once
// The standard colour names of the VCL, as colour properties are written with them.

#include <string>
#include <string_view>

#include "hfdesigner/HfTypes.h"

namespace deskmate::hfdesigner {

// The name of `color`, or nullptr when it has none (it is then written as an integer).
const char* ColorToIdent(TColor color);
// Case-insensitive like the platform's reader; false for an unknown name.
bool IdentToColor(std::string_view ident, TColor& color);

}  // namespace deskmate::hfdesigner
