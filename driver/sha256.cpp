// sha256_file: the SHA-256 digest of a file, as 64 lowercase hex digits,
// for --version (the data file a run would read, told apart from any other
// copy).  SHA-256 as defined in FIPS PUB 180-4 (NIST 2015), section 6.2;
// checked against the test vectors of that standard.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "data/ROUTINES.h"

namespace gelvarn {

namespace {

using u32 = std::uint32_t;

// One constant for each round, used as K[t] in compress; changing a value or the order changes the
// digests.
constexpr std::array<u32, 64> K = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must stay within 1 to 31: at 0 the left shift would be by 32, which is undefined for a 32-bit
// value.
u32 rotr(u32 x, int n) { return (x >> n) | (x << (32 - n)); }

// Add gathers bytes in block and compress folds each full block into h; hex pads the message and
// reads h out. Because hex feeds the padding through add, an object serves one message only.
struct Sha256 {
  std::array<u32, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::array<unsigned char, 64> block{};
  // Between calls to add this stays within 0 to 63, as a full block is compressed at once.
  std::size_t used = 0;      // bytes in block
  std::uint64_t bytes = 0;   // message length so far

  void compress() {
    std::array<u32, 64> w{};
    // Bytes are joined highest first whatever the machine's own order: 61 62 63 80 gives
    // 0x61626380.
    for (int t = 0; t < 16; ++t)
      w[t] = u32(block[4 * t]) << 24 | u32(block[4 * t + 1]) << 16 | u32(block[4 * t + 2]) << 8 |
             u32(block[4 * t + 3]);
    for (int t = 16; t < 64; ++t) {
      const u32 s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
      const u32 s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
      w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    // The eighth working variable is k because h already names the chained state.
    u32 a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    for (int t = 0; t < 64; ++t) {
      const u32 t1 = k + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[t] + w[t];
      const u32 t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      k = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    // Adding to the old h, modulo 2^32, carries the earlier blocks into this one.
    h[0] += a; h[1] += b; h[2] += c; h[3] += d;
    h[4] += e; h[5] += f; h[6] += g; h[7] += k;
  }

  void add(const unsigned char* p, std::size_t n) {
    bytes += n;
    for (std::size_t i = 0; i < n; ++i) {
      block[used++] = p[i];
      if (used == 64) {
        compress();
        used = 0;
      }
    }
  }

  std::string hex() {
    // Taken before the padding, since add also counts padding bytes; a 3-byte message gives 24.
    const std::uint64_t bits = bytes * 8;
    const unsigned char one = 0x80, zero = 0;
    // The zeros that follow stop at 56 to leave 8 bytes for the length. After 3 bytes that takes
    // 52 zeros; after 60, they complete this block and run on into another.
    add(&one, 1);
    while (used != 56) add(&zero, 1);
    // The last of these eight bytes fills the block, so add runs the final compress before h is
    // read.
    for (int i = 7; i >= 0; --i) {
      const unsigned char b = static_cast<unsigned char>(bits >> (8 * i));
      add(&b, 1);
    }
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const u32 v : h)
      for (int i = 28; i >= 0; i -= 4) out += digits[(v >> i) & 0xf];
    return out;
  }
};

}  // namespace

std::string sha256_text(std::string_view text) {
  Sha256 s;
  s.add(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  return s.hex();
}

// On failure hex keeps its old value.
bool sha256_file(const std::string& path, std::string& hex) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  Sha256 s;
  unsigned char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.add(buf, n);
  // A zero from fread means either end of file or an error, so the stream is asked before it is
  // closed.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  if (ok) hex = s.hex();
  return ok;
}

}  // namespace gelvarn
