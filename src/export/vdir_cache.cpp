/*
 * Turns calendar texts and file identities into XXH3-128 digests, and writes and reads the cache
 * text that keeps them. Writer and reader each keep a running digest over the same octets, every
 * line with its line feed up to the checksum line, so a change to one side must be made to the
 * other. The writer gathers text into pieces of 64 KiB or more and hands on the rest in finish();
 * the reader takes one line at a time and stays bad after the first that fails.
 */
#include "export/vdir_cache.h"

#include <array>
#include <charconv>

#include "export/lines_but_stamps.h"

// xxHash as its header alone: the same code on every system the program is
// built for, with no library to link.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace doket {

namespace {

constexpr std::string_view checksum_head = "# checksum ";
constexpr std::size_t hex_digits = 32;

VdirDigest digest_of(const XXH128_hash_t& hash) { return {hash.high64, hash.low64}; }

std::string hex_of(const VdirDigest& digest) {
  constexpr std::array<char, 16> hex{'0', '1', '2', '3', '4', '5', '6', '7',
                                     '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  std::string text(hex_digits, '0');
  for (std::size_t i = 0; i < 16; ++i) {
    // Digit i from the right is the i-th group of four bits: a high half ending in 2f puts 'f' at
    // 15 and '2' at 14.
    text[15 - i] = hex[(digest.high >> (4 * i)) & 0xFU];
    text[31 - i] = hex[(digest.low >> (4 * i)) & 0xFU];
  }
  return text;
}

// The digest that 32 lower-case hexadecimal digits give; false for any
// other text.
bool parse_hex(std::string_view text, VdirDigest& digest) {
  if (text.size() != hex_digits) return false;
  for (const char c : text) {
    // from_chars would take upper-case digits too; this leaves hex_of's spelling as the only one
    // accepted.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  const auto half = [](std::string_view digits, std::uint64_t& value) {
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    return error == std::errc{} && end == digits.data() + digits.size();
  };
  return half(text.substr(0, 16), digest.high) && half(text.substr(16), digest.low);
}

// Eight octets of value, least significant first.
void put_octets(std::array<unsigned char, 40>& octets, std::size_t at, std::uint64_t value) {
  // Shifts, not a memory copy, keep the record the same whatever the machine's byte order: 0x0102
  // gives 02, 01 and six zeros.
  for (std::size_t i = 0; i < 8; ++i) octets[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// No line is longer than a name, a space and a digest.
constexpr std::size_t most_line_octets = 255 + 1 + hex_digits;

}  // namespace

struct VdirCacheWriter::State {
  XXH3_state_t hash;
};

struct VdirCacheReader::State {
  XXH3_state_t hash;
};

VdirDigest digest_but_for_stamps(std::string_view calendar) {
  XXH3_state_t state;
  XXH3_128bits_reset(&state);
  LinesButStamps lines(calendar);
  std::string_view line;
  while (lines.next(line)) XXH3_128bits_update(&state, line.data(), line.size());
  return digest_of(XXH3_128bits_digest(&state));
}

VdirDigest vdir_record(const VdirDigest& text, const VdirFileIdentity& identity) {
  // Five fields of eight octets fill the array exactly, so no padding enters the digest.
  std::array<unsigned char, 40> octets{};
  put_octets(octets, 0, text.high);
  put_octets(octets, 8, text.low);
  put_octets(octets, 16, identity.file);
  put_octets(octets, 24, identity.size);
  put_octets(octets, 32, static_cast<std::uint64_t>(identity.modified));
  return digest_of(XXH3_128bits(octets.data(), octets.size()));
}

VdirCacheWriter::VdirCacheWriter(const VdirFolder::Pieces& put)
    : put_(put), state_(std::make_unique<State>()) {
  XXH3_128bits_reset(&state_->hash);
  std::string head(vdir_cache_signature);
  head.push_back('\n');
  put_text(head);
}

// Defined here, where State is complete, as unique_ptr needs to delete it.
VdirCacheWriter::~VdirCacheWriter() = default;

void VdirCacheWriter::put_text(std::string_view text) {
  XXH3_128bits_update(&state_->hash, text.data(), text.size());
  piece_ += text;
  if (piece_.size() >= std::size_t{64} * 1024) {
    put_(piece_);
    piece_.clear();
  }
}

void VdirCacheWriter::add(std::string_view name, const VdirDigest& record) {
  std::string line(name);
  line.push_back(' ');
  line += hex_of(record);
  line.push_back('\n');
  put_text(line);
}

void VdirCacheWriter::finish() {
  // Added to piece_ directly, not through put_text: the checksum covers only what precedes its own
  // line.
  piece_ += checksum_head;
  piece_ += hex_of(digest_of(XXH3_128bits_digest(&state_->hash)));
  piece_.push_back('\n');
  put_(piece_);
  piece_.clear();
}

VdirCacheReader::VdirCacheReader(Recorded recorded)
    : recorded_(std::move(recorded)), state_(std::make_unique<State>()) {
  XXH3_128bits_reset(&state_->hash);
}

VdirCacheReader::~VdirCacheReader() = default;

void VdirCacheReader::line(std::string_view text) {
  if (bad_) return;
  if (ended_) {
    bad_ = true;  // nothing after the checksum
    return;
  }
  if (first_) {
    first_ = false;
    bad_ = text != vdir_cache_signature;
  } else if (text.starts_with(checksum_head)) {
    VdirDigest checksum;
    bad_ = !parse_hex(text.substr(checksum_head.size()), checksum) ||
           checksum != digest_of(XXH3_128bits_digest(&state_->hash));
    ended_ = true;
    return;
  } else {
    const std::size_t space = text.find(' ');
    VdirDigest record;
    // The test for npos comes first, since npos + 1 would wrap to 0.
    if (space == std::string_view::npos || !is_vdir_file_name(text.substr(0, space)) ||
        !parse_hex(text.substr(space + 1), record)) {
      bad_ = true;
      return;
    }
    recorded_(text.substr(0, space), record);
  }
  // Lines come without their line feed, which the writer hashed, so it is put back here. The
  // checksum line has returned before this.
  XXH3_128bits_update(&state_->hash, text.data(), text.size());
  XXH3_128bits_update(&state_->hash, "\n", 1);
}

void VdirCacheReader::add(std::string_view piece) {
  const auto line_of = [this](std::string_view text) { line(text); };
  if (!lines_.add(piece, most_line_octets, line_of, [this] { return !bad_; })) bad_ = true;
}

// An empty text fails because ended_ is still false, and a last line without its line feed fails
// as unended.
bool VdirCacheReader::finish() { return !bad_ && ended_ && lines_.unended().empty(); }

}  // namespace doket
