#pragma once
// Putting finished file bytes in place: written to a temporary file beside the target and
// renamed over it only once complete, so that a full disk or a folder that refuses the write
// leaves any earlier file of that name as it was and no partial file behind.

#include <QString>
#include <cstddef>

namespace deskmate::imaging {

// Writes `size` bytes at `data` to `path`, replacing it when everything was written. Returns
// false with `error` (if given) set to the system's reason when the file could not be written.
bool WriteReplacing(const QString& path, const unsigned char* data, std::size_t size,
                    QString* error = nullptr);

}  // namespace deskmate::imaging
