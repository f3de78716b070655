#include "ScanLines.h"

#include <array>
#include <cstring>

#include "protocol/Palette.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define DESKMATE_SANE_X86 1
#else
#define DESKMATE_SANE_X86 0
#endif

namespace deskmate::sane {
namespace {

// The board's 3-3-2 palette in the forms the line assembly writes.
struct Colour332Table {
    std::array<std::array<std::uint8_t, 3>, 256> rgb{};
    // The same three bytes and one spare: written four at a time, three apart, the spare
    // overwritten by the next pixel.
    std::array<std::array<std::uint8_t, 4>, 256> rgbx{};
    // Each channel from its own bits (red 7-5, green 4-2, blue 1-0), as small tables the vector
    // path looks up sixteen pixels at a time; used only while they give exactly the palette.
    alignas(16) std::array<std::uint8_t, 16> red{};
    alignas(16) std::array<std::uint8_t, 16> green{};
    alignas(16) std::array<std::uint8_t, 16> blue{};
    // The same channels as 64-entry tables the 64-byte path looks up a pixel's six low bits in
    // (red and green from the pixel shifted down by two, blue from the pixel itself).
    alignas(64) std::array<std::uint8_t, 64> red64{};
    alignas(64) std::array<std::uint8_t, 64> green64{};
    alignas(64) std::array<std::uint8_t, 64> blue64{};
    bool byChannel = true;
    Colour332Table() {
        for (int i = 0; i < 256; ++i) {
            const protocol::Rgb entry = protocol::PaletteEntry(true, i);
            rgb[i] = {entry.red, entry.green, entry.blue};
            rgbx[i] = {entry.red, entry.green, entry.blue, 0};
            red[(i >> 5) & 7] = entry.red;
            green[(i >> 2) & 7] = entry.green;
            blue[i & 3] = entry.blue;
        }
        for (int i = 0; i < 64; ++i) {
            red64[i] = red[i >> 3];
            green64[i] = green[i & 7];
            blue64[i] = blue[i & 3];
        }
        for (int i = 0; i < 256; ++i)
            byChannel =
                byChannel && rgb[i] == std::array<std::uint8_t, 3>{
                                           red[(i >> 5) & 7], green[(i >> 2) & 7], blue[i & 3]};
    }
};

const Colour332Table& Colours() {
    static const Colour332Table table;
    return table;
}

#if DESKMATE_SANE_X86

// Where output byte `block` * 16 + j of sixteen RGB pixels comes from in the 16-byte register
// of `channel`: its pixel there, or 0x80 (a zero) for the other channels' bytes.
struct InterleaveMasks {
    alignas(16) std::array<std::array<std::array<std::uint8_t, 16>, 3>, 3> lanes{};
    constexpr InterleaveMasks() {
        for (int block = 0; block < 3; ++block)
            for (int j = 0; j < 16; ++j)
                for (int channel = 0; channel < 3; ++channel) {
                    const int at = block * 16 + j;
                    lanes[block][channel][j] =
                        at % 3 == channel ? static_cast<std::uint8_t>(at / 3) : 0x80;
                }
    }
};
constexpr InterleaveMasks kInterleave;

__m128i Load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Sixteen pixels at a time: each channel looked up in its table with one byte shuffle, then the
// three channels interleaved into 48 output bytes. Returns the pixels written (a multiple of 16).
__attribute__((target("ssse3"))) std::size_t ExpandColourSsse3(const std::uint8_t* in,
                                                               std::size_t pixels,
                                                               std::uint8_t* out) {
    const Colour332Table& t = Colours();
    const __m128i red = Load(t.red.data());
    const __m128i green = Load(t.green.data());
    const __m128i blue = Load(t.blue.data());
    const __m128i three = _mm_set1_epi8(7);
    const __m128i two = _mm_set1_epi8(3);
    const auto& m = kInterleave.lanes;
    // The nine masks stay in registers for the whole run.
    const __m128i r0 = Load(m[0][0].data()), g0 = Load(m[0][1].data()), b0 = Load(m[0][2].data());
    const __m128i r1 = Load(m[1][0].data()), g1 = Load(m[1][1].data()), b1 = Load(m[1][2].data());
    const __m128i r2 = Load(m[2][0].data()), g2 = Load(m[2][1].data()), b2 = Load(m[2][2].data());
    std::size_t done = 0;
    for (; pixels - done >= 16; done += 16, in += 16, out += 48) {
        const __m128i v = Load(in);
        // 16-bit shifts pull the next byte's bits into the top, which the masks drop.
        const __m128i r = _mm_shuffle_epi8(red, _mm_and_si128(_mm_srli_epi16(v, 5), three));
        const __m128i g = _mm_shuffle_epi8(green, _mm_and_si128(_mm_srli_epi16(v, 2), three));
        const __m128i b = _mm_shuffle_epi8(blue, _mm_and_si128(v, two));
        const __m128i first =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r, r0), _mm_shuffle_epi8(g, g0)),
                         _mm_shuffle_epi8(b, b0));
        const __m128i second =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r, r1), _mm_shuffle_epi8(g, g1)),
                         _mm_shuffle_epi8(b, b1));
        const __m128i third =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r, r2), _mm_shuffle_epi8(g, g2)),
                         _mm_shuffle_epi8(b, b2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), second);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), third);
    }
    return done;
}

// A 16-byte table or mask in both 128-bit halves.
__attribute__((target("avx2"))) __m256i BothHalves(const std::uint8_t* p) {
    return _mm256_broadcastsi128_si256(Load(p));
}

void Store(std::uint8_t* at, __m128i bytes) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes);
}

// The same thirty-two pixels at a time: each 128-bit half does what the 16-byte form does, and
// the halves' blocks go to their own places in the output.
__attribute__((target("avx2"))) std::size_t ExpandColourAvx2(const std::uint8_t* in,
                                                             std::size_t pixels,
                                                             std::uint8_t* out) {
    const Colour332Table& t = Colours();
    const __m256i red = BothHalves(t.red.data());
    const __m256i green = BothHalves(t.green.data());
    const __m256i blue = BothHalves(t.blue.data());
    const __m256i three = _mm256_set1_epi8(7);
    const __m256i two = _mm256_set1_epi8(3);
    const auto& m = kInterleave.lanes;
    const __m256i r0 = BothHalves(m[0][0].data()), g0 = BothHalves(m[0][1].data()),
                  b0 = BothHalves(m[0][2].data());
    const __m256i r1 = BothHalves(m[1][0].data()), g1 = BothHalves(m[1][1].data()),
                  b1 = BothHalves(m[1][2].data());
    const __m256i r2 = BothHalves(m[2][0].data()), g2 = BothHalves(m[2][1].data()),
                  b2 = BothHalves(m[2][2].data());
    std::size_t done = 0;
    for (; pixels - done >= 32; done += 32, in += 32, out += 96) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        const __m256i r =
            _mm256_shuffle_epi8(red, _mm256_and_si256(_mm256_srli_epi16(v, 5), three));
        const __m256i g =
            _mm256_shuffle_epi8(green, _mm256_and_si256(_mm256_srli_epi16(v, 2), three));
        const __m256i b = _mm256_shuffle_epi8(blue, _mm256_and_si256(v, two));
        const __m256i first =
            _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(r, r0), _mm256_shuffle_epi8(g, g0)),
                            _mm256_shuffle_epi8(b, b0));
        const __m256i second =
            _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(r, r1), _mm256_shuffle_epi8(g, g1)),
                            _mm256_shuffle_epi8(b, b1));
        const __m256i third =
            _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(r, r2), _mm256_shuffle_epi8(g, g2)),
                            _mm256_shuffle_epi8(b, b2));
        Store(out, _mm256_castsi256_si128(first));
        Store(out + 16, _mm256_castsi256_si128(second));
        Store(out + 32, _mm256_castsi256_si128(third));
        Store(out + 48, _mm256_extracti128_si256(first, 1));
        Store(out + 64, _mm256_extracti128_si256(second, 1));
        Store(out + 80, _mm256_extracti128_si256(third, 1));
    }
    return done + ExpandColourSsse3(in, pixels - done, out);
}

// Where each of the 192 output bytes of sixty-four RGB pixels comes from: red and green bytes
// from the two 64-byte channel registers taken as one 128-byte table (green the upper half),
// blue bytes from the blue register, written over the others where the lane mask says.
struct WideInterleave {
    alignas(64) std::array<std::array<std::uint8_t, 64>, 3> redGreen{};
    alignas(64) std::array<std::array<std::uint8_t, 64>, 3> blue{};
    std::array<std::uint64_t, 3> blueLanes{};
    constexpr WideInterleave() {
        for (int block = 0; block < 3; ++block)
            for (int j = 0; j < 64; ++j) {
                const int at = block * 64 + j;
                const auto pixel = static_cast<std::uint8_t>(at / 3);
                redGreen[block][j] = at % 3 == 1 ? static_cast<std::uint8_t>(64 + pixel) : pixel;
                blue[block][j] = pixel;
                if (at % 3 == 2) blueLanes[block] |= std::uint64_t{1} << j;
            }
    }
};
constexpr WideInterleave kWideInterleave;

#define DESKMATE_SANE_AVX512 "avx512f,avx512bw,avx512vbmi"

__attribute__((target(DESKMATE_SANE_AVX512))) __m512i Load64(const std::uint8_t* p) {
    return _mm512_loadu_si512(p);
}

// GCC 12's unmasked byte permute starts from an "undefined" register it then warns about.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// Sixty-four pixels at a time with byte permutes across the whole register: three 64-entry
// lookups give the channels, two permutes per 64 output bytes interleave them; the tail goes
// to the 32-pixel form.
__attribute__((target(DESKMATE_SANE_AVX512))) std::size_t ExpandColourAvx512(const std::uint8_t* in,
                                                                             std::size_t pixels,
                                                                             std::uint8_t* out) {
    const Colour332Table& t = Colours();
    const __m512i red = Load64(t.red64.data());
    const __m512i green = Load64(t.green64.data());
    const __m512i blue = Load64(t.blue64.data());
    const auto& w = kWideInterleave;
    const __m512i rg0 = Load64(w.redGreen[0].data()), b0 = Load64(w.blue[0].data());
    const __m512i rg1 = Load64(w.redGreen[1].data()), b1 = Load64(w.blue[1].data());
    const __m512i rg2 = Load64(w.redGreen[2].data()), b2 = Load64(w.blue[2].data());
    std::size_t done = 0;
    for (; pixels - done >= 64; done += 64, in += 64, out += 192) {
        const __m512i v = Load64(in);
        // Bits 7-2 in the six bits the permute reads: the next byte's bits shifted into the
        // top two are not read.
        const __m512i high = _mm512_srli_epi16(v, 2);
        const __m512i r = _mm512_permutexvar_epi8(high, red);
        const __m512i g = _mm512_permutexvar_epi8(high, green);
        const __m512i b = _mm512_permutexvar_epi8(v, blue);
        _mm512_storeu_si512(out, _mm512_mask_permutexvar_epi8(_mm512_permutex2var_epi8(r, rg0, g),
                                                              w.blueLanes[0], b0, b));
        _mm512_storeu_si512(out + 64,
                            _mm512_mask_permutexvar_epi8(_mm512_permutex2var_epi8(r, rg1, g),
                                                         w.blueLanes[1], b1, b));
        _mm512_storeu_si512(out + 128,
                            _mm512_mask_permutexvar_epi8(_mm512_permutex2var_epi8(r, rg2, g),
                                                         w.blueLanes[2], b2, b));
    }
    return done + ExpandColourAvx2(in, pixels - done, out);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif

}  // namespace

bool ColourPathRuns(ColourPath path) {
    if (path == ColourPath::Plain) return true;
#if DESKMATE_SANE_X86
    if (!Colours().byChannel) return false;
    switch (path) {
        case ColourPath::Ssse3:
            return __builtin_cpu_supports("ssse3");
        case ColourPath::Avx2:
            return __builtin_cpu_supports("avx2");
        case ColourPath::Avx512:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vbmi");
        case ColourPath::Plain:
            break;
    }
#endif
    return false;
}

std::size_t ExpandColourBy(ColourPath path, const std::uint8_t* in, std::size_t pixels,
                           std::uint8_t* out) {
#if DESKMATE_SANE_X86
    switch (path) {
        case ColourPath::Avx512:
            return ExpandColourAvx512(in, pixels, out);
        case ColourPath::Avx2:
            return ExpandColourAvx2(in, pixels, out);
        case ColourPath::Ssse3:
            return ExpandColourSsse3(in, pixels, out);
        case ColourPath::Plain:
            break;
    }
#else
    (void)path;
    (void)in;
    (void)pixels;
    (void)out;
#endif
    return 0;
}

namespace {

ColourPath BestColourPath() {
    static const ColourPath path = [] {
        for (const ColourPath fastest : {ColourPath::Avx512, ColourPath::Avx2, ColourPath::Ssse3})
            if (ColourPathRuns(fastest)) return fastest;
        return ColourPath::Plain;
    }();
    return path;
}

// Whole pixels from `in` to `out` as fast as this processor goes; the pixels written.
std::size_t ExpandColour(const std::uint8_t* in, std::size_t pixels, std::uint8_t* out) {
    return ExpandColourBy(BestColourPath(), in, pixels, out);
}

// The image byte of pixel (x, y) of the sheet.
std::size_t SourceIndex(const ScanGeometry& g, std::size_t x, std::size_t y) {
    if (g.layout == ScanGeometry::Layout::Lines) return y * g.width + x;
    return x * g.height + (g.height - 1 - y);
}

}  // namespace

std::optional<ScanGeometry> GeometryOf(bool v8, bool rotatedLayout, std::uint16_t sizeA,
                                       std::uint16_t sizeB, bool colour, std::uint32_t imageBytes) {
    if (sizeA == 0 || sizeB == 0 || std::uint64_t{sizeA} * sizeB != imageBytes) return {};
    ScanGeometry g;
    g.colour = colour;
    if (!v8) {
        // Height in lines, then width in pixels.
        g.height = sizeA;
        g.width = sizeB;
    } else if (rotatedLayout) {
        // a groups of b bytes, a group a line.
        g.height = sizeA;
        g.width = sizeB;
    } else {
        // a groups of b bytes, a group a column from the bottom up.
        g.layout = ScanGeometry::Layout::BottomUpColumns;
        g.width = sizeA;
        g.height = sizeB;
    }
    return g;
}

std::size_t OutputReady(const ScanGeometry& g, std::size_t received, bool complete) {
    if (complete) return g.OutputBytes();
    if (g.layout == ScanGeometry::Layout::BottomUpColumns) return 0;
    // Whole lines only, and never the last one: the checksum at the end may still refuse the
    // image, and a frontend that has every line would take it as a good scan.
    const std::size_t lines = received / g.width;
    const std::size_t ready = lines < g.height ? lines : g.height - 1;
    return ready * g.BytesPerLine();
}

std::size_t ReceivedFor(const ScanGeometry& g, std::size_t output) {
    const std::size_t imageBytes = std::size_t{g.width} * g.height;
    if (g.layout == ScanGeometry::Layout::BottomUpColumns || g.BytesPerLine() == 0)
        return imageBytes;
    const std::size_t lines = (output + g.BytesPerLine() - 1) / g.BytesPerLine();
    return lines < g.height ? lines * g.width : imageBytes;
}

void WriteOutput(const ScanGeometry& g, std::span<const std::uint8_t> image, std::size_t from,
                 std::span<std::uint8_t> out) {
    const std::size_t bpp = g.BytesPerPixel();
    std::size_t at = 0;
    if (g.layout == ScanGeometry::Layout::Lines && !g.colour) {
        std::memcpy(out.data(), image.data() + from, out.size());
        return;
    }
    const auto& colours = Colours().rgb;
    if (g.layout == ScanGeometry::Layout::Lines) {
        // Colour lines: the pixel, then the channel within it.
        std::size_t pixel = from / 3;
        std::size_t channel = from % 3;
        const auto& wide = Colours().rgbx;
        // A read that began inside a pixel finishes it first.
        while (channel != 0 && at < out.size()) {
            out[at++] = colours[image[pixel]][channel];
            if (++channel == 3) {
                channel = 0;
                ++pixel;
            }
        }
        const std::size_t expanded =
            ExpandColour(image.data() + pixel, (out.size() - at) / 3, out.data() + at);
        pixel += expanded;
        at += expanded * 3;
        while (at < out.size()) {
            if (channel == 0) {
                // Whole pixels while four bytes fit.
                while (out.size() - at >= 4) {
                    std::memcpy(out.data() + at, wide[image[pixel]].data(), 4);
                    at += 3;
                    ++pixel;
                }
                if (at == out.size()) break;
            }
            out[at++] = colours[image[pixel]][channel];
            if (++channel == 3) {
                channel = 0;
                ++pixel;
            }
        }
        return;
    }
    for (std::size_t offset = from; at < out.size(); ++offset, ++at) {
        const std::size_t pixel = offset / bpp;
        const std::uint8_t value = image[SourceIndex(g, pixel % g.width, pixel / g.width)];
        out[at] = g.colour ? colours[value][offset % bpp] : value;
    }
}

}  // namespace deskmate::sane
