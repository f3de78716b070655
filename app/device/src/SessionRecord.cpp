/*
 * Keeps a device session's state: one atomic mirror per known setting code, four model flags, and
 * the model name, firmware and IPL versions and security readback, all guarded by one mutex.
 * Mirror turns a protocol code into the address of its atomic. The text setters cut the input to
 * the board's field lengths under the lock. The getters hand out copies taken under that same
 * lock.
 */
#include "device/SessionRecord.h"

#include "protocol/Codes.h"

namespace deskmate::device {

namespace {
// The fields these texts had on the board's side: 10 bytes for the model name and the firmware
// version, 13 for the IPL version, each with its terminating NUL.
constexpr int kModelNameMax = 9;
constexpr int kFirmwareMax = 9;
constexpr int kIplMax = 12;
}  // namespace

// Any code without a mirror gives null, so callers must check the result before loading or storing
// through it.
std::atomic<std::int32_t>* SessionRecord::Mirror(std::uint8_t code) {
    using protocol::Code;
    switch (static_cast<Code>(code)) {
        case Code::ColorMode:
            return &colourMode;
        case Code::Density:
            return &density;
        case Code::ImageFileType:
            return &imageFileType;
        case Code::Installation:
            return &installation;
        case Code::TimeStamp:
            return &timeStamp;
        case Code::PaperSize:
            return &paperSize;
        case Code::BindingMargin:
            return &bindingMargin;
        case Code::PrintRatio:
            return &printRatio;
        case Code::DataRatio:
            return &dataRatio;
        case Code::TimeStampFormat:
            return &timeStampFormat;
        case Code::Resolution:
            return &resolution;
        case Code::HeaderFooterPrinting:
            return &headerFooterPrinting;
        case Code::EraseReminder:
            return &eraseReminder;
        case Code::ColorProhibition:
            return &colourProhibition;
        default:
            return nullptr;
    }
}

const std::atomic<std::int32_t>* SessionRecord::Mirror(std::uint8_t code) const {
    // The non-const overload only picks an address and writes nothing, so casting away const here
    // leaves the record unchanged.
    return const_cast<SessionRecord*>(this)->Mirror(code);
}

Model SessionRecord::CurrentModel() const {
    // The flags are checked in this fixed order. If more than one were ever true at once, V8 would
    // win over R30, then R35, then T30.
    if (isV8) return Model::V8;
    if (isR30) return Model::R30;
    if (isR35) return Model::R35;
    if (isT30) return Model::T30;
    return Model::None;
}

void SessionRecord::SetModel(Model model) {
    // All four flags are assigned every time, so at most one stays true. Model::None clears them
    // all.
    isV8 = model == Model::V8;
    isR30 = model == Model::R30;
    isR35 = model == Model::R35;
    isT30 = model == Model::T30;
}

QString SessionRecord::ModelName() const {
    std::lock_guard lock(m_textLock);
    return QString::fromLatin1(m_modelName);
}

void SessionRecord::SetModelName(const QByteArray& name) {
    std::lock_guard lock(m_textLock);
    // left() keeps at most 9 bytes and leaves shorter names as they are. For example, a 12-byte
    // name keeps only its first 9.
    m_modelName = name.left(kModelNameMax);
}

QString SessionRecord::FirmwareVersion() const {
    std::lock_guard lock(m_textLock);
    return QString::fromLatin1(m_firmwareVersion);
}

QString SessionRecord::IplVersion() const {
    std::lock_guard lock(m_textLock);
    return QString::fromLatin1(m_iplVersion);
}

void SessionRecord::SetVersions(const QByteArray& firmware, const QByteArray& ipl) {
    std::lock_guard lock(m_textLock);
    m_firmwareVersion = firmware.left(kFirmwareMax);
    m_iplVersion = ipl.left(kIplMax);
}

std::vector<std::uint8_t> SessionRecord::SecurityReadback() const {
    std::lock_guard lock(m_textLock);
    // The vector is copied under the lock, so a later SetSecurityReadback never changes what the
    // caller already holds.
    return m_securityReadback;
}

void SessionRecord::SetSecurityReadback(std::vector<std::uint8_t> packet) {
    std::lock_guard lock(m_textLock);
    m_securityReadback = std::move(packet);
}

}  // namespace deskmate::device
