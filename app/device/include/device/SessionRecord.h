#pragma once
// The session record: what the application knows about the board and the link. The session
// writes it; the windows read it through DeviceSession::View().
//
// Written by the packet handler (listening thread), the attach and detach handling and the GUI
// thread, read by all of them without waiting: every single field is an atomic. The few texts
// (model name, versions, the security read-back) are copied under a small lock instead.

#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace deskmate::device {

enum class Model { None, V8, R30, R35, T30 };

// Save types handed to the image saving: JPEG, PNG, PDF.
inline constexpr std::int16_t kSaveTypeJpeg = 2;
inline constexpr std::int16_t kSaveTypePng = 5;
inline constexpr std::int16_t kSaveTypePdf = 11;

class SessionRecord {
  public:
    std::atomic<std::int32_t> connected{0};
    std::atomic<std::int32_t> retryArmed{0};
    std::atomic<std::int32_t> busy{0};
    std::atomic<std::int32_t> operationInProgress{0};
    std::atomic<std::int32_t> ready{0};

    // Setting mirrors: the last value the board reported for each setting code.
    std::atomic<std::int32_t> colourMode{1};            // 14
    std::atomic<std::int32_t> density{0};               // 15
    std::atomic<std::int32_t> imageFileType{0};         // 16
    std::atomic<std::int32_t> installation{0};          // 17
    std::atomic<std::int32_t> timeStamp{0};             // 19
    std::atomic<std::int32_t> paperSize{0};             // 20
    std::atomic<std::int32_t> bindingMargin{0};         // 21
    std::atomic<std::int32_t> printRatio{0};            // 22
    std::atomic<std::int32_t> dataRatio{0};             // 23
    std::atomic<std::int32_t> timeStampFormat{0};       // 33
    std::atomic<std::int32_t> resolution{1};            // 36
    std::atomic<std::int32_t> headerFooterPrinting{1};  // 39
    std::atomic<std::int32_t> eraseReminder{0};         // 42
    std::atomic<std::int32_t> colourProhibition{1};     // 43
    // The board has reported its colour prohibition since it arrived. Until then the mirror
    // holds its start value (1, prohibited), which is no board's answer.
    std::atomic<bool> colourProhibitionReported{false};

    // Board date and time of the last reply to code 18.
    std::atomic<std::int16_t> year{0}, month{0}, day{0}, hour{0}, minute{0};

    std::atomic<std::uint8_t> modelCode{0};
    // Device information: the density and width of a sheet at standard resolution, which the
    // saved sheet files record (0 until the board has said).
    std::atomic<std::uint8_t> dotsPerInch{0};
    std::atomic<std::uint16_t> sheetWidth{0};
    std::array<std::atomic<std::int32_t>, 4> captureBands{};
    std::atomic<std::uint8_t> boardState{0};
    std::atomic<std::int32_t> currentPage{0}, destinationPage{0};  // R-35 only
    std::atomic<bool> pageMoving{false};

    std::atomic<std::int32_t> firmwareTransferRunning{0};
    std::atomic<std::int32_t> headerFooterTransferRunning{0};
    std::atomic<std::int32_t> firmwareStartAnswer{0};  // 0 none yet, 1 refused, 2 accepted

    std::atomic<bool> isV8{false}, isR30{false}, isR35{false}, isT30{false};
    std::atomic<bool> colourCapable{true};
    std::atomic<std::uint8_t> inspectionValue{0};
    // P5 of the last status reply (the staff pages watch it during their counted seconds).
    std::atomic<std::uint8_t> statusError{0};
    std::atomic<std::int16_t> saveType{kSaveTypeJpeg};
    std::atomic<bool> closing{false};

    // The mirror of setting code `code`, or null for a code that is not a one-byte setting.
    std::atomic<std::int32_t>* Mirror(std::uint8_t code);
    const std::atomic<std::int32_t>* Mirror(std::uint8_t code) const;

    Model CurrentModel() const;
    void SetModel(Model model);

    // Texts written from the listening thread; read them only through these.
    QString ModelName() const;
    void SetModelName(const QByteArray& name);  // cut to 9 characters
    QString FirmwareVersion() const;
    QString IplVersion() const;
    void SetVersions(const QByteArray& firmware, const QByteArray& ipl);
    std::vector<std::uint8_t> SecurityReadback() const;
    void SetSecurityReadback(std::vector<std::uint8_t> packet);

  private:
    mutable std::mutex m_textLock;
    QByteArray m_modelName;        // at most 9 characters
    QByteArray m_firmwareVersion;  // at most 9
    QByteArray m_iplVersion;       // at most 12
    std::vector<std::uint8_t> m_securityReadback;
};

}  // namespace deskmate::device
