#include "settings/ConfigText.h"

#include "settings/AppConfig.h"

namespace deskmate::settings {

QFont ConfigFont() {
    const AppConfig& config = Config();
    QFont font(Text(config.Mode_Font));
    // A size of 0 is handed on as the record holds it; Qt refuses it, so keep Qt's default then.
    if (config.Mode_Font_Size > 0) font.setPointSize(config.Mode_Font_Size);
    return font;
}

}  // namespace deskmate::settings
