// doket's memory and reading stay flat however large the file: records for
// other days are skipped by seeking, and nothing grows with their size.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "appointment_file_builder.h"
#include "support/local_today.h"
#include "support/run_doket.h"

namespace doket {
namespace {

using builder::AppointmentFileBuilder;
using builder::DayRecordSpec;

struct Usage {
  long peak_kib = 0;             // peak resident memory
  unsigned long long bytes_read = 0;  // by read(2), the whole process
  int status = -1;
};

// Runs doket on the path in a child process and returns its figures once it has ended. The strings
// are built before fork, so the child only points at them; argv needs pointers to writable
// characters, which the const path could not give.
Usage run_measured(const std::string& path) {
  std::string binary = testing::doket_binary();
  std::string file = path;
  const pid_t pid = fork();
  if (pid == 0) {
    // With /dev/null as input, a read meets the end of the input at once instead of waiting for a
    // key.
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    char* const argv[] = {binary.data(), file.data(), nullptr};
    execv(binary.c_str(), argv);
    // Reached only when execv fails. _exit leaves the buffers copied from the parent unflushed,
    // and the 127 fails the status check in the test.
    _exit(127);
  }
  Usage usage;
  // Wait without reaping, so that the process's I/O counts can still be read.
  siginfo_t info{};
  waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  for (std::string key; io >> key;) {
    if (key == "rchar:") io >> usage.bytes_read;
  }
  int status = 0;
  rusage resources{};
  // This reaps the child and its /proc entry goes with it, so the I/O counts have to be read
  // before. Linux gives ru_maxrss in KiB.
  wait4(pid, &status, 0, &resources);
  usage.peak_kib = resources.ru_maxrss;
  usage.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return usage;
}

DayRecordSpec day(int index, std::uint64_t padding) {
  // Months are taken as 28 days long, so that every date exists: index 30 gives month 2, day 3.
  // After 336 records the dates start again.
  return {.date = {100, static_cast<std::uint8_t>(index / 28 % 12 + 1),
                   static_cast<std::uint8_t>(index % 28 + 1)},
          .note = index % 5 == 0 ? std::optional<std::string>("A note for the day") : std::nullopt,
          .entries = {{.hour = 9, .text = "Morning"},
                      {.hour = 13, .minute = 30, .text = "Afternoon"},
                      {.hour = 17, .text = "Evening"}},
          .padding = padding};
}

AppointmentFileBuilder file_of(int days, std::uint64_t padding) {
  std::vector<DayRecordSpec> records;
  records.reserve(static_cast<std::size_t>(days) + 1);
  for (int i = 0; i < days; ++i) records.push_back(day(i, padding));
  // Today's record comes last and without padding, behind all the records to be skipped.
  records.push_back({.date = builder::date_bytes(testing::local_today().date),
                     .entries = {{.hour = 8, .text = "Today"}}});
  return AppointmentFileBuilder::file(records);
}

TEST(ResourceUse, MemoryAndReadingStayFlatOnAGigabyteFile) {
  const testing::TempDir dir;
  const auto small = file_of(340, 0);
  // 1000 records with 1 MiB of padding each make 1,048,576,000 bytes, above the size asserted
  // below.
  const auto large = file_of(1000, 1 << 20);
  ASSERT_GT(small.size(), 19'000U);
  ASSERT_LT(small.size(), 21'000U);
  ASSERT_GT(large.size(), 1'000'000'000U);
  small.write_file(dir.path("small.app"));
  large.write_file(dir.path("large.app"));

  const Usage on_small = run_measured(dir.path("small.app"));
  const Usage on_large = run_measured(dir.path("large.app"));
  std::cout << "20 KB file: peak " << on_small.peak_kib << " KiB, read " << on_small.bytes_read
            << " bytes\n1 GB file: peak " << on_large.peak_kib << " KiB, read "
            << on_large.bytes_read << " bytes\n";
  EXPECT_EQ(on_small.status, 0);
  EXPECT_EQ(on_large.status, 0);
  EXPECT_LE(on_large.peak_kib, on_small.peak_kib + 1024);
  // Of each record only its first bytes: well under a kilobyte a record.
  EXPECT_LT(on_large.bytes_read, 1000U * 1024U);
}

}  // namespace
}  // namespace doket
