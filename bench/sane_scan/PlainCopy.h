#pragma once
// The floors, apart from our code: copying bytes, and reading an image packet off the
// simulator's socket with nothing but the socket calls.

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench_floor {

// Copies `size` bytes from `from` to `to` in transfers of `chunk` bytes.
void CopyInChunks(std::uint8_t* to, const std::uint8_t* from, std::size_t size, std::size_t chunk);

// Writes the three bytes `palette` gives for each of `pixels` bytes of `from` to `to`: the
// plainest loop for an indexed line handed out as RGB.
void ExpandThroughPalette(std::uint8_t* to, const std::uint8_t* from, std::size_t pixels,
                          const std::uint8_t (&palette)[256][3]);

// Holds a connection to the simulator at `socketPath`; Scan() asks for a scan with raw packets
// and reads every datagram of the image into `into` (at least `capacity` bytes): the bytes
// received, 0 on failure.
class RawBoard {
  public:
    explicit RawBoard(const std::string& socketPath);
    ~RawBoard();
    bool Connected() const { return m_socket >= 0; }
    std::size_t Scan(std::uint8_t* into, std::size_t capacity);

  private:
    bool Write(std::uint8_t code);
    std::uint8_t AwaitStatus();
    int m_socket = -1;
};

}  // namespace bench_floor
