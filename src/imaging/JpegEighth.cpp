// The album's thumbnail decode at an eighth (what it takes: JpegEighth.h); built only with
// TAVIX_FAST_PATHS. Its gain, figure 1 of `scripts/bench.sh 5` (five 12-megapixel JPEGs as
// thumbnails) against `TAVIX_FAST_PATHS=OFF scripts/bench.sh 5`, processor time on two shared,
// busy cores over two runs each: 108-113 ms with it, 161-179 ms without (libjpeg-turbo's own
// scaled decode), where djpeg at an eighth takes 283-335 ms.

#include "imaging/JpegEighth.h"

#include "imaging/Pixels.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace tavix::detail {

namespace {

// Codes up to this many bits decode with one table look-up; with a value of up to 15 bits
// that is at most 27 bits a symbol, so two symbols fit in one fill of the bit buffer.
constexpr int kLookBits = 12;

// A Huffman table ready for decoding: canonical codes as the standard builds them.
struct HuffTable {
    // By the next kLookBits bits: code length << 8 | symbol, 0 for a longer code.
    std::array<std::uint16_t, 1 << kLookBits> fast{};
    // For stepping over AC terms, by the same bits: what the symbols that begin there take and
    // advance, code and value together; see GroupEntry. 0 where the first code is longer.
    std::array<std::uint32_t, 1 << kLookBits> groups{};
    std::array<std::int32_t, 18> maxCode{}; // largest code of each length; -1 where none
    std::array<std::int32_t, 17> offset{};  // a code's index in `values` minus the code
    std::array<std::uint8_t, 256> values{};
};

// How an AC symbol moves through a block: coefficients advanced, 0 when it ends the block.
int Advance(int symbol) {
    const int run = symbol >> 4;
    const int size = symbol & 15;
    if (size != 0) {
        return run + 1;
    }
    return run == 15 ? 16 : 0;
}

// Packs what the look-up bits `bits` start with, for stepping over AC terms:
//   bits 0-4   bits taken, code and value together, by the first symbol or, when more whole
//              symbols follow within kLookBits, by all of them up to the first that ends the
//              block;
//   bits 5-11  the places they advance;
//   bit 12     the last of them ends the block;
//   bits 16-20 and 21-25: the bits and advance of the first symbol alone, for the end of a
//              block, where the next may already be the next block's;
//   bit 31     an entry; 0 where the first code is longer than kLookBits.
std::uint32_t GroupEntry(const HuffTable& table, unsigned bits) {
    constexpr unsigned kMask = (1u << kLookBits) - 1;
    const std::uint16_t first = table.fast[bits];
    if (first == 0) {
        return 0;
    }
    const auto symbolBits = [](std::uint16_t e) {
        return static_cast<unsigned>((e >> 8) + (e & 15));
    };
    const auto advance0 = static_cast<unsigned>(Advance(first & 0xff));
    unsigned taken = symbolBits(first);
    unsigned advance = advance0;
    bool ends = advance0 == 0;
    const std::uint32_t alone = 0x80000000u | taken << 16 | advance0 << 21;
    while (!ends && taken < kLookBits) {
        const std::uint16_t next = table.fast[(bits << taken) & kMask];
        if (next == 0 || taken + symbolBits(next) > kLookBits) {
            break;
        }
        taken += symbolBits(next);
        const auto step = static_cast<unsigned>(Advance(next & 0xff));
        advance += step;
        ends = step == 0;
    }
    return alone | taken | advance << 5 | (ends ? 1u << 12 : 0u);
}

// False for a table the library would refuse, so that it gets the chance to say so.
bool BuildTable(const JHUFF_TBL* table, bool dc, HuffTable& out) {
    if (table == nullptr) {
        return false;
    }
    int count = 0;
    for (int length = 1; length <= 16; ++length) {
        count += table->bits[length];
    }
    if (count > 256) {
        return false;
    }
    std::copy(table->huffval, table->huffval + count, out.values.begin());
    int code = 0;
    int index = 0;
    for (int length = 1; length <= 16; ++length) {
        const int n = table->bits[length];
        // All-ones codes are not allowed, and codes must fit their length.
        if (n > 0 && code + n >= 1 << length) {
            return false;
        }
        out.offset[static_cast<std::size_t>(length)] = index - code;
        out.maxCode[static_cast<std::size_t>(length)] = n > 0 ? code + n - 1 : -1;
        for (int m = 0; m < n; ++m, ++code, ++index) {
            const int symbol = out.values[static_cast<std::size_t>(index)];
            if (dc && symbol > 15) {
                return false;
            }
            if (length <= kLookBits) {
                const int shift = kLookBits - length;
                const auto fast = static_cast<std::uint16_t>(length << 8 | symbol);
                for (int e = code << shift; e < (code + 1) << shift; ++e) {
                    out.fast[static_cast<std::size_t>(e)] = fast;
                }
            }
        }
        code <<= 1;
    }
    out.maxCode[17] = INT32_MAX;
    for (std::size_t i = 0; i < out.groups.size(); ++i) {
        out.groups[i] = GroupEntry(out, static_cast<unsigned>(i));
    }
    return true;
}

// Zero bytes after the coded data: a block takes at most 64 symbols of 31 bits, and a fill
// reads 8 bytes ahead, so a decoder that checks its place before each block never reads past.
constexpr std::size_t kPadding = 512;

// The scan's coded data with the stuffed bytes taken out, cut where its markers were.
struct CodedData {
    std::vector<unsigned char> bytes; // followed by kPadding zero bytes
    std::vector<std::size_t> ends;    // where each stretch between markers ends in `bytes`
    std::vector<int> markers;         // the marker after each stretch; -1 for none
};

// As the library reads it: 0xFF 0x00 is a 0xFF byte, and so is 0xFF 0xFF ... 0x00; 0xFF
// followed by anything else is a marker. Restart markers cut the data into stretches; any other
// marker, or the end of the data, ends it.
void Unstuff(const unsigned char* data, std::size_t size, CodedData& out) {
    out.bytes.reserve(size + kPadding);
    std::size_t i = 0;
    for (;;) {
        const void* ff = std::memchr(data + i, 0xff, size - i);
        const std::size_t next =
            ff == nullptr ? size
                          : static_cast<std::size_t>(static_cast<const unsigned char*>(ff) - data);
        out.bytes.insert(out.bytes.end(), data + i, data + next);
        if (next == size) {
            out.ends.push_back(out.bytes.size());
            out.markers.push_back(-1);
            break;
        }
        i = next + 1;
        while (i < size && data[i] == 0xff) {
            ++i;
        }
        if (i == size) {
            out.ends.push_back(out.bytes.size());
            out.markers.push_back(-1);
            break;
        }
        const int code = data[i++];
        if (code == 0) {
            out.bytes.push_back(0xff);
            continue;
        }
        out.ends.push_back(out.bytes.size());
        out.markers.push_back(code);
        if (code < JPEG_RST0 || code > JPEG_RST0 + 7) {
            break;
        }
    }
    out.bytes.insert(out.bytes.end(), kPadding, 0);
}

// Standard zig-zag order to natural order.
constexpr std::array<int, 64> kNatural = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The signed value of `size` bits (1..15) as the standard extends it.
int Extend(std::uint32_t v, int size) {
    const int value = static_cast<int>(v);
    return value < 1 << (size - 1) ? value - (1 << size) + 1 : value;
}

// Bits taken from the front of a 64-bit buffer that is filled 8 bytes at a time without a
// branch: after a fill it holds at least 56 bits, and the bits below those are the right next
// bits too, so filling again puts the same bits there.
class BitReader {
public:
    explicit BitReader(const unsigned char* data) : base_(data), p_(data) {}

    void Fill() { Fill(acc_, n_, p_); }
    static void Fill(std::uint64_t& acc, int& n, const unsigned char*& p) {
        std::uint64_t w = 0;
        std::memcpy(&w, p, 8);
        acc |= __builtin_bswap64(w) >> n;
        p += (63 - n) >> 3;
        n |= 56;
    }
    std::uint32_t Peek(int count) const { return static_cast<std::uint32_t>(acc_ >> (64 - count)); }
    void Skip(int count) {
        acc_ <<= count;
        n_ -= count;
    }
    // 1 to 16 bits, with that many on hand.
    std::uint32_t Take(int count) {
        const std::uint32_t v = Peek(count);
        Skip(count);
        return v;
    }
    // How many bits have been taken.
    std::size_t Position() const {
        return static_cast<std::size_t>(p_ - base_) * 8 - static_cast<std::size_t>(n_);
    }
    // Goes on from byte `offset`, leaving the bits on hand.
    void Seek(std::size_t offset) {
        p_ = base_ + offset;
        acc_ = 0;
        n_ = 0;
    }

    // A symbol of a code longer than the look-up covers, bit by bit; -1 for a code the table
    // does not have. Fills first. Rare, so the state goes through memory.
    [[gnu::noinline]] int DecodeLong(const HuffTable& table) {
        Fill();
        int code = static_cast<int>(Take(1));
        int length = 1;
        while (code > table.maxCode[static_cast<std::size_t>(length)]) {
            if (++length > 16) {
                return -1;
            }
            code = code << 1 | static_cast<int>(Take(1));
        }
        return table.values[static_cast<std::size_t>(
            (code + table.offset[static_cast<std::size_t>(length)]) & 0xff)];
    }

    // One block: its DC difference into `diff` and, when `coef` is given, its AC terms into it
    // (natural order, zeros left alone; `terms` set when there is any); without, the AC terms
    // are stepped over, code and value at once, several symbols a look-up. False where the library
    // would read something else. The bit buffer stays in registers for the whole block: this is
    // most of the work for a photo.
    bool Block(const HuffTable& dc, const HuffTable& ac, int& diff, std::int16_t* coef,
               bool& terms) {
        State st{acc_, n_, p_};
        bool ok = BlockIn(st, dc, ac, diff, coef, terms);
        acc_ = st.acc;
        n_ = st.n;
        p_ = st.p;
        return ok;
    }

private:
    struct State {
        std::uint64_t acc;
        int n;
        const unsigned char* p;
    };

    // A symbol of a long code, with the state handed over and back; `andValue` also steps over
    // the value bits that follow it. Leaves the buffer filled for whatever comes next.
    int LongSymbol(State& st, const HuffTable& table, bool andValue) {
        acc_ = st.acc;
        n_ = st.n;
        p_ = st.p;
        const int symbol = DecodeLong(table);
        if (andValue && symbol >= 0) {
            Skip(symbol & 15);
        }
        Fill();
        st = {acc_, n_, p_};
        return symbol;
    }

    // A symbol by the look-up, or the long way.
    [[gnu::always_inline]] int Symbol(State& st, const HuffTable& table) {
        const std::uint16_t e = table.fast[static_cast<std::size_t>(st.acc >> (64 - kLookBits))];
        if (e != 0) [[likely]] {
            st.acc <<= e >> 8;
            st.n -= e >> 8;
            return e & 0xff;
        }
        return LongSymbol(st, table, false);
    }

    // Steps over one or more AC symbols as the library does when it keeps no AC terms: a
    // symbol's run and its term advance the place, and the block ends at an end-of-block
    // symbol or once past the last place. Needs 27 bits on hand; true once the block is over,
    // with `ok` false for a code the table does not have.
    [[gnu::always_inline]] bool StepOver(State& st, const HuffTable& table, int& k, bool& ok) {
        const std::uint32_t e = table.groups[static_cast<std::size_t>(st.acc >> (64 - kLookBits))];
        const int advance = static_cast<int>(e >> 5) & 127;
        if (e != 0 && k + advance < 64) [[likely]] {
            const int taken = static_cast<int>(e & 31);
            st.acc <<= taken;
            st.n -= taken;
            k += advance;
            return (e & 1u << 12) != 0;
        }
        if (e != 0) {
            // Near the end of the block: the first symbol alone.
            const int taken = static_cast<int>(e >> 16) & 31;
            const int advance0 = static_cast<int>(e >> 21) & 31;
            st.acc <<= taken;
            st.n -= taken;
            k += advance0;
            return advance0 == 0 || k >= 64;
        }
        const int symbol = LongSymbol(st, table, true);
        if (symbol < 0) {
            ok = false;
            return true;
        }
        const int advance0 = Advance(symbol);
        k += advance0;
        return advance0 == 0 || k >= 64;
    }

    [[gnu::always_inline]] bool BlockIn(State& st, const HuffTable& dc, const HuffTable& ac,
                                        int& diff, std::int16_t* coef, bool& terms) {
        Fill(st.acc, st.n, st.p);
        const int s = Symbol(st, dc);
        if (s < 0) {
            return false;
        }
        diff = 0;
        if (s != 0) {
            diff = Extend(static_cast<std::uint32_t>(st.acc >> (64 - s)), s);
            st.acc <<= s;
            st.n -= s;
        }
        if (coef == nullptr) {
            int k = 1;
            bool ok = true;
            // Two steps a fill: a step takes at most 27 bits, a fill leaves at least 56.
            do {
                Fill(st.acc, st.n, st.p);
            } while (!StepOver(st, ac, k, ok) && !StepOver(st, ac, k, ok));
            return ok;
        }
        for (int k = 1; k < 64;) {
            Fill(st.acc, st.n, st.p);
            const int symbol = Symbol(st, ac);
            if (symbol < 0) {
                return false;
            }
            const int advance = Advance(symbol);
            if (advance == 0) {
                break;
            }
            const int size = symbol & 15;
            if (size != 0) {
                const int at = k + advance - 1;
                if (at > 63) {
                    return false;
                }
                coef[kNatural[static_cast<std::size_t>(at)]] = static_cast<std::int16_t>(
                    Extend(static_cast<std::uint32_t>(st.acc >> (64 - size)), size));
                terms = true;
                st.acc <<= size;
                st.n -= size;
            }
            k += advance;
        }
        return true;
    }

    const unsigned char* base_;
    const unsigned char* p_;
    std::uint64_t acc_ = 0;
    int n_ = 0;
};

// The library's limit after an inverse transform: the value plus 128, clamped, for values in
// [-512, 511], and wrapped as its table does beyond.
std::uint8_t LimitAfterTransform(long long v) {
    const unsigned m = static_cast<unsigned>(v) & 1023u;
    if (m < 128) {
        return static_cast<std::uint8_t>(m + 128);
    }
    if (m < 512) {
        return 255;
    }
    if (m < 896) {
        return 0;
    }
    return static_cast<std::uint8_t>(m - 896);
}

std::uint8_t Clamp255(int v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

constexpr long long Descale(long long x, int n) {
    return (x + (1LL << (n - 1))) >> n;
}

// The library's 2 x 2 reduced inverse transform, term for term: columns 0, 1, 3, 5, 7 and then
// rows, in its fixed point with 13 fraction bits. On most processors the library runs its own
// vector form of it, which works in 16 and 32 bits and saturates where this one wraps; the two
// agree while no term, product or sum overflows, which is always so for a picture that came
// from 8-bit samples. False for a block outside those bounds, whose result would depend on the
// form the library happens to use. `onlyDc` says the block has no other term, the usual case
// for colour, where every step keeps to its zero shortcuts and the four samples are equal.
bool Idct2x2(const std::array<std::int16_t, 64>& coef, const std::array<int, 64>& quant,
             bool onlyDc, std::uint8_t* out0, std::uint8_t* out1) {
    constexpr long long k0720959822 = 5906;
    constexpr long long k0850430095 = 6967;
    constexpr long long k1272758580 = 10426;
    constexpr long long k3624509785 = 29692;
    // Dequantized terms up to this size keep every step of both forms inside its integers.
    constexpr int kMaxTerm = 2048;
    // The results both forms clamp alike.
    const auto limit = [](long long v, std::uint8_t& out) {
        if (v < -512 || v > 511) {
            return false;
        }
        out = static_cast<std::uint8_t>(std::clamp(v + 128, 0LL, 255LL));
        return true;
    };
    if (onlyDc) {
        const int dc = coef[0] * quant[0];
        std::uint8_t v = 0;
        if (dc < -kMaxTerm || dc > kMaxTerm || !limit(Descale(dc * 4LL, 5), v)) {
            return false;
        }
        out0[0] = out0[1] = out1[0] = out1[1] = v;
        return true;
    }
    // The terms used, rows and columns 0, 1, 3, 5, 7, in natural order.
    constexpr std::array<std::uint8_t, 25> kUsed = {0,  1,  3,  5,  7,  8,  9,  11, 13,
                                                    15, 24, 25, 27, 29, 31, 40, 41, 43,
                                                    45, 47, 56, 57, 59, 61, 63};
    std::array<int, 25> d{};
    bool outside = false;
#pragma GCC unroll 25
    for (std::size_t k = 0; k < kUsed.size(); ++k) {
        const int term = coef[kUsed[k]] * quant[kUsed[k]];
        outside |= term < -kMaxTerm || term > kMaxTerm;
        d[k] = term;
    }
    if (outside) {
        return false;
    }
    // Odd part from rows (or columns) 1, 3, 5, 7, even part from 0.
    const auto odd = [&](long long t1, long long t3, long long t5, long long t7) {
        return t7 * -k0720959822 + t5 * k0850430095 + t3 * -k1272758580 + t1 * k3624509785;
    };
    std::array<std::array<long long, 5>, 2> ws{};
#pragma GCC unroll 5
    for (std::size_t c = 0; c < 5; ++c) {
        const long long tmp10 = d[c] * (1LL << 15);
        const long long tmp0 = odd(d[5 + c], d[10 + c], d[15 + c], d[20 + c]);
        ws[0][c] = Descale(tmp10 + tmp0, 13);
        ws[1][c] = Descale(tmp10 - tmp0, 13);
    }
    std::uint8_t* const out[2] = {out0, out1};
    for (std::size_t r = 0; r < 2; ++r) {
        const long long tmp10 = ws[r][0] * (1LL << 15);
        const long long tmp0 = odd(ws[r][1], ws[r][2], ws[r][3], ws[r][4]);
        if (!limit(Descale(tmp10 + tmp0, 20), out[r][0]) ||
            !limit(Descale(tmp10 - tmp0, 20), out[r][1])) {
            return false;
        }
    }
    return true;
}

// The library's YCbCr to RGB tables, with 16 fraction bits.
struct ColourTables {
    std::array<int, 256> crR{};
    std::array<int, 256> cbB{};
    std::array<long long, 256> crG{};
    std::array<long long, 256> cbG{};
    ColourTables() {
        constexpr int kBits = 16;
        constexpr long long kHalf = 1LL << (kBits - 1);
        const auto fix = [](double x) { return static_cast<long long>(x * (1LL << kBits) + 0.5); };
        for (int i = 0; i < 256; ++i) {
            const long long x = i - 128;
            crR[static_cast<std::size_t>(i)] =
                static_cast<int>((fix(1.40200) * x + kHalf) >> kBits);
            cbB[static_cast<std::size_t>(i)] =
                static_cast<int>((fix(1.77200) * x + kHalf) >> kBits);
            crG[static_cast<std::size_t>(i)] = -fix(0.71414) * x;
            cbG[static_cast<std::size_t>(i)] = -fix(0.34414) * x + kHalf;
        }
    }
};

const ColourTables& Colours() {
    static const ColourTables tables;
    return tables;
}

// One component of the scan, with the samples it gives at an eighth.
struct Component {
    const HuffTable* dc = nullptr;
    const HuffTable* ac = nullptr;
    std::array<int, 64> quant{}; // in natural order
    int h = 1;
    int v = 1;
    int size = 1; // samples per block side: 1 (DC only) or 2
    int planeWidth = 0;
    std::vector<std::uint8_t> plane;
    int predictor = 0;
};

// One block; false where the library would have warned or read differently.
bool DecodeBlock(BitReader& bits, Component& c, int bx, int by) {
    int diff = 0;
    if (c.size == 1) {
        // Only the DC term counts: the others are stepped over.
        bool terms = false;
        if (!bits.Block(*c.dc, *c.ac, diff, nullptr, terms)) {
            return false;
        }
        c.predictor += diff;
        if (c.predictor < -32768 || c.predictor > 32767) {
            return false;
        }
        const long long dc = static_cast<long long>(c.predictor) * c.quant[0];
        c.plane[static_cast<std::size_t>(by) * static_cast<std::size_t>(c.planeWidth) +
                static_cast<std::size_t>(bx)] = LimitAfterTransform(Descale(dc, 3));
        return true;
    }
    std::array<std::int16_t, 64> coef{};
    bool terms = false;
    if (!bits.Block(*c.dc, *c.ac, diff, coef.data(), terms)) {
        return false;
    }
    c.predictor += diff;
    if (c.predictor < -32768 || c.predictor > 32767) {
        return false;
    }
    coef[0] = static_cast<std::int16_t>(c.predictor);
    const std::size_t row =
        static_cast<std::size_t>(by) * 2 * static_cast<std::size_t>(c.planeWidth);
    std::uint8_t* out0 = c.plane.data() + row + static_cast<std::size_t>(bx) * 2;
    return Idct2x2(coef, c.quant, !terms, out0, out0 + c.planeWidth);
}

} // namespace

namespace {

bool Decode(const jpeg_decompress_struct& cinfo, const unsigned char* entropy, std::size_t size,
            QImage& out) {
    const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE && cinfo.num_components == 1;
    const bool ycc = cinfo.jpeg_color_space == JCS_YCbCr && cinfo.num_components == 3;
    if ((!grey && !ycc) || cinfo.out_color_space != JCS_EXT_BGRX || cinfo.progressive_mode ||
        cinfo.arith_code || cinfo.data_precision != 8 || cinfo.scale_num != 1 ||
        cinfo.scale_denom != 8 || cinfo.min_DCT_scaled_size != 1 ||
        cinfo.comps_in_scan != cinfo.num_components || cinfo.output_width == 0 ||
        cinfo.output_height == 0) {
        return false;
    }
    const int width = static_cast<int>(cinfo.image_width);
    const int height = static_cast<int>(cinfo.image_height);
    const int outWidth = static_cast<int>(cinfo.output_width);
    const int outHeight = static_cast<int>(cinfo.output_height);
    const int maxH = cinfo.max_h_samp_factor;
    const int maxV = cinfo.max_v_samp_factor;
    // A single-component scan has one block per unit whatever its sampling factors say.
    const bool interleaved = cinfo.comps_in_scan > 1;
    if (!interleaved && (maxH != 1 || maxV != 1)) {
        return false;
    }
    // The library refuses units of more blocks than this when it starts.
    int blocksPerUnit = 0;
    for (int i = 0; i < cinfo.comps_in_scan; ++i) {
        const jpeg_component_info* info = cinfo.cur_comp_info[i];
        blocksPerUnit +=
            info == nullptr ? D_MAX_BLOCKS_IN_MCU + 1 : info->h_samp_factor * info->v_samp_factor;
    }
    if (interleaved && blocksPerUnit > D_MAX_BLOCKS_IN_MCU) {
        return false;
    }
    const int unitsAcross = (width + 8 * maxH - 1) / (8 * maxH);
    const int unitsDown = (height + 8 * maxV - 1) / (8 * maxV);

    // About 100 KB of tables: not for a thread's stack.
    struct Tables {
        std::array<HuffTable, NUM_HUFF_TBLS> dc;
        std::array<HuffTable, NUM_HUFF_TBLS> ac;
    };
    const auto tables = std::make_unique<Tables>();
    auto& dcTables = tables->dc;
    auto& acTables = tables->ac;
    std::array<bool, NUM_HUFF_TBLS> dcBuilt{};
    std::array<bool, NUM_HUFF_TBLS> acBuilt{};
    std::array<Component, MAX_COMPS_IN_SCAN> components;
    for (int i = 0; i < cinfo.comps_in_scan; ++i) {
        const jpeg_component_info* info = cinfo.cur_comp_info[i];
        Component& c = components[static_cast<std::size_t>(i)];
        if (info == nullptr || info != &cinfo.comp_info[i] || info->dc_tbl_no < 0 ||
            info->dc_tbl_no >= NUM_HUFF_TBLS || info->ac_tbl_no < 0 ||
            info->ac_tbl_no >= NUM_HUFF_TBLS || info->quant_tbl_no < 0 ||
            info->quant_tbl_no >= NUM_QUANT_TBLS) {
            return false;
        }
        const auto dcNo = static_cast<std::size_t>(info->dc_tbl_no);
        const auto acNo = static_cast<std::size_t>(info->ac_tbl_no);
        if (!dcBuilt[dcNo]) {
            if (!BuildTable(cinfo.dc_huff_tbl_ptrs[dcNo], true, dcTables[dcNo])) {
                return false;
            }
            dcBuilt[dcNo] = true;
        }
        if (!acBuilt[acNo]) {
            if (!BuildTable(cinfo.ac_huff_tbl_ptrs[acNo], false, acTables[acNo])) {
                return false;
            }
            acBuilt[acNo] = true;
        }
        c.dc = &dcTables[dcNo];
        c.ac = &acTables[acNo];
        const JQUANT_TBL* quant = cinfo.quant_tbl_ptrs[info->quant_tbl_no];
        if (quant == nullptr) {
            return false;
        }
        for (std::size_t k = 0; k < 64; ++k) {
            if (quant->quantval[k] > 255) {
                return false;
            }
            c.quant[k] = quant->quantval[k];
        }
        c.h = interleaved ? info->h_samp_factor : 1;
        c.v = interleaved ? info->v_samp_factor : 1;
        c.size = info->DCT_scaled_size;
        // Each component must come out at the picture's size without resampling.
        if ((c.size != 1 && c.size != 2) ||
            (interleaved && (c.h * c.size != maxH || c.v * c.size != maxV))) {
            return false;
        }
        c.planeWidth = unitsAcross * c.h * c.size;
        c.plane.assign(static_cast<std::size_t>(c.planeWidth) *
                           static_cast<std::size_t>(unitsDown * c.v * c.size),
                       0);
    }

    CodedData coded;
    Unstuff(entropy, size, coded);
    // The stretches must be one per restart interval, each closed by the next restart marker in
    // turn and the last by the end of the picture; otherwise the library has warnings to give
    // and its own ways to go on.
    const int restartInterval = static_cast<int>(cinfo.restart_interval);
    const long long units = static_cast<long long>(unitsAcross) * unitsDown;
    const long long stretches =
        restartInterval > 0 ? (units + restartInterval - 1) / restartInterval : 1;
    if (static_cast<long long>(coded.ends.size()) != stretches ||
        coded.markers.back() != JPEG_EOI) {
        return false;
    }
    for (std::size_t i = 0; i + 1 < coded.ends.size(); ++i) {
        if (coded.markers[i] != JPEG_RST0 + static_cast<int>(i % 8)) {
            return false;
        }
    }

    BitReader bits(coded.bytes.data());
    std::size_t stretch = 0;
    int untilRestart = restartInterval;
    for (int uy = 0; uy < unitsDown; ++uy) {
        for (int ux = 0; ux < unitsAcross; ++ux) {
            if (restartInterval > 0) {
                if (untilRestart == 0) {
                    // Bits left over before a marker are dropped, as the library does.
                    if (bits.Position() > 8 * coded.ends[stretch]) {
                        return false;
                    }
                    bits.Seek(coded.ends[stretch]);
                    ++stretch;
                    untilRestart = restartInterval;
                    for (int i = 0; i < cinfo.comps_in_scan; ++i) {
                        components[static_cast<std::size_t>(i)].predictor = 0;
                    }
                }
                --untilRestart;
            }
            for (int i = 0; i < cinfo.comps_in_scan; ++i) {
                Component& c = components[static_cast<std::size_t>(i)];
                for (int y = 0; y < c.v; ++y) {
                    for (int x = 0; x < c.h; ++x) {
                        // Past the stretch's data the library would have gone on with zeros.
                        if (bits.Position() > 8 * coded.ends[stretch] ||
                            !DecodeBlock(bits, c, ux * c.h + x, uy * c.v + y)) {
                            return false;
                        }
                    }
                }
            }
        }
    }
    if (bits.Position() > 8 * coded.ends[stretch]) {
        return false;
    }

    QImage picture = NewRgb32(outWidth, outHeight);
    if (picture.isNull()) {
        return false;
    }
    const ColourTables& t = Colours();
    for (int y = 0; y < outHeight; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(picture.scanLine(y));
        const auto at = [&](const Component& c) {
            return c.plane.data() +
                   static_cast<std::size_t>(y) * static_cast<std::size_t>(c.planeWidth);
        };
        const std::uint8_t* lum = at(components[0]);
        if (grey) {
            for (int x = 0; x < outWidth; ++x) {
                const std::uint32_t g = lum[x];
                row[x] = 0xff000000u | g << 16 | g << 8 | g;
            }
            continue;
        }
        const std::uint8_t* cb = at(components[1]);
        const std::uint8_t* cr = at(components[2]);
        for (int x = 0; x < outWidth; ++x) {
            const int l = lum[x];
            const std::size_t b = cb[x];
            const std::size_t r = cr[x];
            const std::uint32_t red = Clamp255(l + t.crR[r]);
            const std::uint32_t green = Clamp255(l + static_cast<int>((t.cbG[b] + t.crG[r]) >> 16));
            const std::uint32_t blue = Clamp255(l + t.cbB[b]);
            row[x] = 0xff000000u | red << 16 | green << 8 | blue;
        }
    }
    out = picture;
    return true;
}

} // namespace

bool DecodeJpegEighth(const jpeg_decompress_struct& cinfo, const unsigned char* entropy,
                      std::size_t size, QImage& out) {
    try {
        return Decode(cinfo, entropy, size, out);
    } catch (const std::bad_alloc&) {
        return false; // the library may still manage, or say it cannot
    }
}

} // namespace tavix::detail
