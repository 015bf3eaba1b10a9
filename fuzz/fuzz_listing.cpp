// libFuzzer target: arbitrary bytes through the header check, both scans,
// the sort and the listing, on a day the input chooses.
//
// Properties checked on every input, beyond the sanitizers' own:
// - the run returns (libFuzzer's -timeout catches a hang);
// - nothing is consumed past the end of the file;
// - the output holds no byte below 20h but tab and line feed, whatever the
//   file held.
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "driver/list_appointments.h"
#include "fuzz_input.h"
#include "support/memory_console.h"
#include "support/memory_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace doket;
  if (size < fuzz::prefix_size) return 0;
  const fuzz::FuzzInput input = fuzz::parse_fuzz_input({data, size});

  testing::MemorySource source(
      std::string(reinterpret_cast<const char*>(input.file.data()), input.file.size()),
      input.pipe ? testing::Seeking::refused : testing::Seeking::allowed);
  ByteReader reader(source);
  testing::MemoryConsole console(input.utf8 ? TextRendering::utf8_glyphs : TextRendering::bytes);
  list_appointments(reader, input.date, console);

  if (reader.offset() > input.file.size()) {
    std::fprintf(stderr, "consumed %llu bytes of %zu\n",
                 static_cast<unsigned long long>(reader.offset()), input.file.size());
    std::abort();
  }
  for (const char c : console.output()) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && byte != '\t' && byte != '\n') {
      std::fprintf(stderr, "control byte %02X in the output\n", byte);
      std::abort();
    }
  }
  return 0;
}
