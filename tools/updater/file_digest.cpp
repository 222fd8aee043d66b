/*
 * Computes SHA-256 over bytes in memory or over a file read in chunks. Both entry points feed a
 * local Sha256 object: add gathers input into 64-byte blocks, compress folds each full block into
 * the eight-word state, and finish pads the remainder and prints the state as 64 hex digits. An
 * object serves one digest, because finish sends its padding through add and so changes the state.
 */
#include "file_digest.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <vector>

namespace file_digest {

namespace {

constexpr std::array<std::uint32_t, 64> kRounds = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// bits must lie between 1 and 31, since 0 would make the left shift 32, which is undefined here.
std::uint32_t rotateRight(std::uint32_t value, int bits)
{
    return (value >> bits) | (value << (32 - bits));
}

// The running state of one digest, fed in any pieces.
class Sha256
{
public:
    void add(const unsigned char *data, std::size_t size)
    {
        _length += size;
        // _filled is below 64 at the start of each pass, so every pass takes at least one byte.
        // With size 0 data is never read.
        while (size > 0) {
            const std::size_t taken = std::min(size, _block.size() - _filled);
            std::copy(data, data + taken, _block.begin() + static_cast<std::ptrdiff_t>(_filled));
            _filled += taken;
            data += taken;
            size -= taken;
            if (_filled == _block.size()) {
                compress();
                _filled = 0;
            }
        }
    }

    std::string finish()
    {
        // Taken before the padding, because add counts the padding bytes in _length too.
        const std::uint64_t bits = _length * 8;
        const unsigned char one = 0x80;
        add(&one, 1);
        const unsigned char zero = 0;
        // The 8 length bytes must end a block exactly. After 3 bytes of input, 0x80 makes _filled
        // 4 and 52 zeros bring it to 56; after 60, three zeros complete the block and 56 more go
        // into the next.
        while (_filled != 56)
            add(&zero, 1);
        // Highest byte first. The eighth byte fills the block, so add runs the last compress
        // before _state is read.
        for (int shift = 56; shift >= 0; shift -= 8) {
            const auto byte = static_cast<unsigned char>(bits >> shift);
            add(&byte, 1);
        }
        static const char digits[] = "0123456789abcdef";
        std::string text;
        for (const std::uint32_t word : _state)
            for (int shift = 28; shift >= 0; shift -= 4)
                text.push_back(digits[(word >> shift) & 0xf]);
        return text;
    }

private:
    void compress()
    {
        std::array<std::uint32_t, 64> w{};
        for (std::size_t i = 0; i < 16; ++i)
            w[i] = std::uint32_t(_block[4 * i]) << 24 | std::uint32_t(_block[4 * i + 1]) << 16 |
                   std::uint32_t(_block[4 * i + 2]) << 8 | std::uint32_t(_block[4 * i + 3]);
        for (std::size_t i = 16; i < 64; ++i) {
            const std::uint32_t s0 = rotateRight(w[i - 15], 7) ^ rotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = rotateRight(w[i - 2], 17) ^ rotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::array<std::uint32_t, 8> v = _state;
        for (std::size_t i = 0; i < 64; ++i) {
            const std::uint32_t s1 = rotateRight(v[4], 6) ^ rotateRight(v[4], 11) ^ rotateRight(v[4], 25);
            const std::uint32_t choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
            const std::uint32_t t1 = v[7] + s1 + choice + kRounds[i] + w[i];
            const std::uint32_t s0 = rotateRight(v[0], 2) ^ rotateRight(v[0], 13) ^ rotateRight(v[0], 22);
            const std::uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
            const std::uint32_t t2 = s0 + majority;
            // The whole list is computed from the old v before it is assigned, so no word is
            // overwritten too early.
            v = {t1 + t2, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
        }
        for (std::size_t i = 0; i < 8; ++i)
            _state[i] += v[i];
    }

    std::array<std::uint32_t, 8> _state = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::array<unsigned char, 64> _block{};
    std::size_t _filled = 0;
    std::uint64_t _length = 0;
};

} // namespace

std::string sha256(std::string_view data)
{
    Sha256 digest;
    digest.add(reinterpret_cast<const unsigned char *>(data.data()), data.size());
    return digest.finish();
}

std::optional<std::string> sha256OfFile(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    Sha256 digest;
    std::vector<char> buffer(64 * 1024);
    // A short read ends the loop but still reports its bytes in gcount: 100000 bytes arrive as
    // 65536, then 34464.
    while (file) {
        file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        digest.add(reinterpret_cast<const unsigned char *>(buffer.data()), static_cast<std::size_t>(file.gcount()));
    }
    // Reaching the end sets eof and fail, not bad; after a real read error the digest would cover
    // only part of the file.
    if (file.bad())
        return std::nullopt;
    return digest.finish();
}

} // namespace file_digest
