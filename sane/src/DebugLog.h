#pragma once
// The backend's debug output on stderr, as SANE backends give it: SANE_DEBUG_DESKMATE=<level>
// shows the messages up to that level (1 errors and the board's own texts, 3 the conversation,
// 5 every request).

namespace deskmate::sane {

[[gnu::format(printf, 2, 3)]] void DebugLog(int level, const char* format, ...);

}  // namespace deskmate::sane
