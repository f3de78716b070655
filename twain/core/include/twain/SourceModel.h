#pragma once
// What sets one data source apart from the other; each .ds defines ThisModel().

#include <cstdint>

namespace deskmate::twain {

struct SourceModel {
    const char* productName = "";      // identity ProductName, searched for by applications
    const char* defaultFileName = "";  // file transfer name until the application sets one
    const char* boardName = "";        // as the default texts name the board ("R-30")
    const char* dialogTitle = "";      // default of DialogTitle
    const char* messageTitle = "";     // caption of the acquisition's message boxes
    const char* languageFolder = "";   // below twain_32 in the configuration folder
    const char* languageFile = "";     // the language file's name there and in Loc/<language>
    // The V-8 numbers its scan states one higher, sends its image in groups and names the
    // firmware-update text MsgIplError.
    bool v8 = false;

    std::uint8_t ScanningState() const { return v8 ? 16 : 15; }
    std::uint8_t TransferState() const { return v8 ? 17 : 16; }
};

// The model of the .ds this code is linked into.
const SourceModel& ThisModel();

}  // namespace deskmate::twain
