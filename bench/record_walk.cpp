// record_walk FILE: the least any reader of an appointment file must do to
// reach the end marker: one read of each record's first nine bytes, each at
// the offset the previous record's length gives. The benchmark times it as
// the floor below which doket cannot go on the skip-heavy file.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

int main(int argc, char* argv[]) {
  if (argc != 2) return 2;
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) return 1;
  unsigned char header[64];
  // The header: its signature length sits at offset 12 when L1 is 2.
  if (pread(fd, header, sizeof header, 0) < 14) return 1;
  off_t at = 14 + (header[12] | header[13] << 8) - 2 + 4;
  long records = 0;
  for (;;) {
    unsigned char record[9];
    if (pread(fd, record, sizeof record, at) != sizeof record) return 1;
    if (record[8] == 0xFE) break;
    const auto length = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(record[0]) | static_cast<std::uint32_t>(record[1]) << 8 |
        static_cast<std::uint32_t>(record[2]) << 16 | static_cast<std::uint32_t>(record[3]) << 24);
    if (length < 9) return 1;
    at += length;
    ++records;
  }
  std::printf("%ld\n", records);
  return 0;
}
