#include "settings/MonitorNames.h"

namespace deskmate::settings {

int DisplayNumberOf(const std::string& deviceName) {
    const std::size_t slash = deviceName.rfind('\\');
    const std::string last = slash == std::string::npos ? deviceName : deviceName.substr(slash + 1);
    // Tried in order: a name holding both a 1 and a 2 is display 1.
    for (char digit = '1'; digit <= '5'; ++digit) {
        if (last.find(digit) != std::string::npos) return digit - '0';
    }
    return 0;
}

std::vector<int> DisplayNumbersOf(const std::vector<std::string>& deviceNames) {
    std::vector<int> numbers;
    for (const std::string& name : deviceNames) {
        if (const int number = DisplayNumberOf(name)) numbers.push_back(number);
    }
    return numbers;
}

}  // namespace deskmate::settings
