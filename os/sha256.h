#pragma once
// SHA-256 of bytes, for the journal's chain and the fingerprints of the files it names.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace os {

// A digest made piece by piece: add the bytes in order, then take the digest once.
class Sha256 {
public:
    Sha256();
    void add(const void* bytes, size_t size);
    void add(std::string_view text) { add(text.data(), text.size()); }
    std::array<uint8_t, 32> digest();  // ends the digest: add nothing after it
    std::string hex();                 // the digest in 64 lower-case hexadecimal digits

private:
    void block(const uint8_t* p);
    uint32_t state_[8];
    uint8_t pending_[64];
    size_t pending_size_ = 0;
    uint64_t length_ = 0;  // bytes added
};

// The digest of `text` in 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view text);

}  // namespace os
