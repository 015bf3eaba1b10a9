#include "time_zone/tzif_data.h"

#include <array>
#include <cstddef>

namespace doket {

namespace {

// The counts of a header, in its order (RFC 8536 3.1).
struct Counts {
  std::uint32_t isut = 0;
  std::uint32_t isstd = 0;
  std::uint32_t leap = 0;
  std::uint32_t time = 0;
  std::uint32_t type = 0;
  std::uint32_t chars = 0;
};

// The bytes read in order, each read checked against their end.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  std::string_view take(std::size_t count) {
    if (bytes_.size() - at_ < count) throw TzifError("truncated");
    const std::string_view taken = bytes_.substr(at_, count);
    at_ += count;
    return taken;
  }
  std::uint64_t unsigned_big_endian(std::size_t octets) {
    std::uint64_t value = 0;
    for (const char c : take(octets)) value = (value << 8) | static_cast<unsigned char>(c);
    return value;
  }
  std::uint32_t u32() { return static_cast<std::uint32_t>(unsigned_big_endian(4)); }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  std::int64_t i64() { return static_cast<std::int64_t>(unsigned_big_endian(8)); }
  std::uint8_t u8() { return static_cast<std::uint8_t>(unsigned_big_endian(1)); }
  [[nodiscard]] std::string_view rest() const { return bytes_.substr(at_); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// The header; its version as the digit after the magic ('\0' for 1).
Counts read_header(Reader& reader, char& version) {
  if (reader.take(4) != "TZif") throw TzifError("not a TZif zone file");
  version = reader.take(1)[0];
  if (version != '\0' && (version < '2' || version > '4')) {
    throw TzifError("a TZif version this program does not know");
  }
  reader.take(15);
  Counts counts;
  counts.isut = reader.u32();
  counts.isstd = reader.u32();
  counts.leap = reader.u32();
  counts.time = reader.u32();
  counts.type = reader.u32();
  counts.chars = reader.u32();
  // RFC 8536 3.1: typecnt is not zero, charcnt is not zero, isutcnt and
  // isstdcnt are zero or typecnt.
  if (counts.type == 0 || counts.type > 256 || counts.chars == 0 ||
      (counts.isut != 0 && counts.isut != counts.type) ||
      (counts.isstd != 0 && counts.isstd != counts.type)) {
    throw TzifError("a header whose counts do not fit together");
  }
  return counts;
}

// The data block after a header; time_octets 4 for version 1's, 8 for the
// second block of version 2 and later.
TzifData read_block(Reader& reader, const Counts& counts, std::size_t time_octets) {
  TzifData data;
  data.transitions.resize(counts.time);
  for (ZoneTransition& transition : data.transitions) {
    transition.at = time_octets == 4 ? reader.i32() : reader.i64();
  }
  for (std::size_t i = 0; i < data.transitions.size(); ++i) {
    if (i > 0 && data.transitions[i].at <= data.transitions[i - 1].at) {
      throw TzifError("transition times out of order");
    }
  }
  for (ZoneTransition& transition : data.transitions) {
    transition.type = reader.u8();
    if (transition.type >= counts.type) throw TzifError("a transition to no local time type");
  }
  struct RawType {
    std::int32_t offset;
    bool is_dst;
    std::uint8_t abbreviation_at;
  };
  std::vector<RawType> raw(counts.type);
  for (RawType& type : raw) {
    type.offset = reader.i32();
    const std::uint8_t dst = reader.u8();
    if (dst > 1) throw TzifError("a local time type whose DST flag is neither 0 nor 1");
    type.is_dst = dst == 1;
    type.abbreviation_at = reader.u8();
    // RFC 8536 3.2: the offset is never -2**31, and lies within a day or so.
    if (type.offset <= -89999 || type.offset >= 93600) {
      throw TzifError("a UTC offset of more than a day");
    }
  }
  const std::string_view chars = reader.take(counts.chars);
  for (const RawType& type : raw) {
    if (type.abbreviation_at >= chars.size()) throw TzifError("an abbreviation past its table");
    const std::string_view from = chars.substr(type.abbreviation_at);
    const std::size_t end = from.find('\0');
    if (end == std::string_view::npos) throw TzifError("an abbreviation that does not end");
    data.types.push_back({type.offset, type.is_dst, std::string(from.substr(0, end))});
  }
  reader.take(static_cast<std::size_t>(counts.leap) * (time_octets + 4));
  reader.take(counts.isstd);
  reader.take(counts.isut);
  return data;
}

}  // namespace

TzifData parse_tzif(std::string_view bytes) {
  Reader reader(bytes);
  char version = '\0';
  const Counts first = read_header(reader, version);
  if (version == '\0') return read_block(reader, first, 4);
  // Version 2 and later: the 32-bit block is passed over for the 64-bit one.
  const std::size_t first_block_octets =
      static_cast<std::size_t>(first.time) * 5 + static_cast<std::size_t>(first.type) * 6 +
      first.chars + static_cast<std::size_t>(first.leap) * 8 + first.isstd + first.isut;
  if (reader.rest().size() < first_block_octets) throw TzifError("truncated");
  reader.take(first_block_octets);
  char second_version = '\0';
  const Counts second = read_header(reader, second_version);
  if (second_version != version) throw TzifError("two headers of different versions");
  TzifData data = read_block(reader, second, 8);
  // The footer: a newline, the TZ string, a newline.
  if (reader.take(1) != "\n") throw TzifError("a footer that does not begin with a newline");
  const std::string_view rest = reader.rest();
  const std::size_t end = rest.find('\n');
  if (end == std::string_view::npos) throw TzifError("truncated");
  data.footer = std::string(rest.substr(0, end));
  for (const char c : data.footer) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
      throw TzifError("a footer that is not a TZ string");
    }
  }
  return data;
}

}  // namespace doket
