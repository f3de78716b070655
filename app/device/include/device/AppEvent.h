#pragma once
// The application's own messages to the main window, as Qt events with the exact numbers the
// board tools and the other programs of the family use (1024 to 1154), and the session's private
// events that carry work from the transport's threads to the GUI thread.

#include <QEvent>
#include <QObject>
#include <cstdint>
#include <vector>

#include "platform/ApplicationChannel.h"

namespace deskmate::device {

// NOLINTBEGIN(readability-identifier-naming): the family's message names.
inline constexpr int UM_START = 1024;
inline constexpr int UM_MODEL_REPORTED = 1034;
inline constexpr int UM_SECURITY_READBACK = 1044;
inline constexpr int UM_BOARD_GONE = 1054;
inline constexpr int UM_SHOW_PANEL = static_cast<int>(platform::kShowPanelMessage);
inline constexpr int UM_RELEASE_DEVICE = static_cast<int>(platform::kReleaseDeviceMessage);
inline constexpr int UM_LEND_BOARD = static_cast<int>(platform::kLendBoardMessage);
inline constexpr int UM_BOARD_RETURNED = static_cast<int>(platform::kBoardReturnedMessage);
inline constexpr int UM_QUERY_CERTIFICATION = 1084;
inline constexpr int UM_PAGE_STATUS = 1094;
inline constexpr int UM_UPDATE_MODE = 1104;
inline constexpr int UM_COLOUR_CHANGED = 1114;
inline constexpr int UM_DENSITY_CHANGED = 1124;
inline constexpr int UM_COLOUR_PROHIBITION = 1134;
inline constexpr int UM_BLOCK_RESULT = 1144;
inline constexpr int UM_BAD_PACKET = 1154;
// NOLINTEND(readability-identifier-naming)

// Private to the session: the attach notification (carrying the link it came on) and the
// window-touching part of a reply, both replayed on the GUI thread in the order they happened.
inline constexpr int kEventAttach = 1300;
inline constexpr int kEventReplyUi = 1301;

constexpr bool IsApplicationMessage(int type) {
    return type >= UM_START && type <= UM_BAD_PACKET;
}

class AppEvent : public QEvent {
  public:
    explicit AppEvent(int type, std::int64_t wParam = 0, std::vector<std::uint8_t> payload = {})
        : QEvent(static_cast<QEvent::Type>(type)),
          m_wParam(wParam),
          m_payload(std::move(payload)) {}

    std::int64_t WParam() const { return m_wParam; }
    const std::vector<std::uint8_t>& Payload() const { return m_payload; }

  private:
    std::int64_t m_wParam = 0;
    std::vector<std::uint8_t> m_payload;
};

// Posts an application event to `target` (any thread); the receiver's thread handles it later.
void PostAppEvent(QObject* target, int type, std::int64_t wParam = 0,
                  std::vector<std::uint8_t> payload = {});

}  // namespace deskmate::device
