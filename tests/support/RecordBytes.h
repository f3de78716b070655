#pragma once
// Builds item records byte by byte, for golden records and for damaged ones.

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace deskmate::hfdesigner::test {

class RecordBytes {
  public:
    RecordBytes& Raw(std::initializer_list<int> bytes) {
        for (int b : bytes) {
            m_bytes.push_back(static_cast<std::uint8_t>(b));
        }
        return *this;
    }
    RecordBytes& Text(std::string_view text) {
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return *this;
    }
    // Length byte and text.
    RecordBytes& Short(std::string_view text) {
        m_bytes.push_back(static_cast<std::uint8_t>(text.size()));
        return Text(text);
    }
    RecordBytes& U32(std::uint32_t v) {
        return Raw({static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                    static_cast<int>((v >> 16) & 0xFF), static_cast<int>(v >> 24)});
    }
    RecordBytes& Append(const std::vector<std::uint8_t>& bytes) {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // "TPF0", class "TImageListItem", empty name.
    RecordBytes& Start() { return Text("TPF0").Short("TImageListItem").Raw({0}); }
    // Left, Top, Width and Height of 0, always written.
    RecordBytes& ZeroBounds() {
        return Short("Left")
            .Raw({2, 0})
            .Short("Top")
            .Raw({2, 0})
            .Short("Width")
            .Raw({2, 0})
            .Short("Height")
            .Raw({2, 0});
    }
    RecordBytes& End() { return Raw({0, 0}); }

    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

  private:
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace deskmate::hfdesigner::test
