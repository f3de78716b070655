#pragma once
// What sets one data source apart from the other; each .ds defines ThisModel().

namespace deskmate::twain {

struct SourceModel {
    const char* productName = "";      // identity ProductName, searched for by applications
    const char* defaultFileName = "";  // file transfer name until the application sets one
};

// The model of the .ds this code is linked into.
const SourceModel& ThisModel();

}  // namespace deskmate::twain
