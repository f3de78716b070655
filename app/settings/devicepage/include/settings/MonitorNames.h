#pragma once
// The capture page's monitor list: which "Display n" entry a monitor's device name stands for.

#include <string>
#include <vector>

namespace deskmate::settings {

// 1 to 5 for the first of the digits 1..5 found in the part of `deviceName` after its last
// backslash ("\\.\DISPLAY2" is display 2, "HDMI-1" display 1); 0 when none is there.
int DisplayNumberOf(const std::string& deviceName);

// The entries of the list, in monitor order; monitors whose name gives no number add none.
std::vector<int> DisplayNumbersOf(const std::vector<std::string>& deviceNames);

}  // namespace deskmate::settings
