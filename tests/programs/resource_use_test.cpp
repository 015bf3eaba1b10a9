// doket's memory and reading stay flat however large the file: records for
// other days are skipped by seeking, and nothing grows with their size; the
// day list stops at its bound however many appointments today has, and
// running out of memory ends with a message, not an abort.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "appointment_file_builder.h"
#include "schedule/today.h"
#include "support/local_today.h"
#include "support/run_doket.h"
#include "support/sanitizers.h"

namespace doket {
namespace {

using builder::AppointmentFileBuilder;
using builder::DayRecordFields;

struct Usage {
  long peak_kib = 0;                  // peak resident memory
  unsigned long long bytes_read = 0;  // by read(2), the whole process
  int status = -1;
};

// Runs doket on path with standard input and output on /dev/null, standard
// error into err_path, and at most address_space bytes of address space.
Usage run_measured(const std::string& path, const std::string& err_path = "/dev/null",
                   rlim_t address_space = RLIM_INFINITY) {
  std::string binary = testing::doket_binary();
  std::string file = path;
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    const rlimit limit{address_space, address_space};
    setrlimit(RLIMIT_AS, &limit);
    char* const argv[] = {binary.data(), file.data(), nullptr};
    execv(binary.c_str(), argv);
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
  wait4(pid, &status, 0, &resources);
  usage.peak_kib = resources.ru_maxrss;
  usage.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return usage;
}

DayRecordFields day(int index, std::uint64_t padding) {
  return {.date = {100, static_cast<std::uint8_t>(index / 28 % 12 + 1),
                   static_cast<std::uint8_t>(index % 28 + 1)},
          .note = index % 5 == 0 ? std::optional<std::string>("A note for the day") : std::nullopt,
          .entries = {{.hour = 9, .text = "Morning"},
                      {.hour = 13, .minute = 30, .text = "Afternoon"},
                      {.hour = 17, .text = "Evening"}},
          .padding = padding};
}

AppointmentFileBuilder file_of(int days, std::uint64_t padding) {
  std::vector<DayRecordFields> records;
  records.reserve(static_cast<std::size_t>(days) + 1);
  for (int i = 0; i < days; ++i) records.push_back(day(i, padding));
  records.push_back({.date = builder::date_bytes(testing::local_today().date),
                     .entries = {{.hour = 8, .text = "Today"}}});
  return AppointmentFileBuilder::file(records);
}

TEST(ResourceUse, MemoryAndReadingStayFlatOnAGigabyteFile) {
  const testing::TempDir dir;
  const auto small = file_of(340, 0);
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

// AddressSanitizer, when doket is built with it, keeps shadow memory and a
// quarantine of freed blocks, and reserves terabytes of address space: the
// absolute figures below are doket's own only without it.
using testing::address_sanitizer;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file for today with `count` appointments.
void write_crowded_file(const std::string& path, std::size_t count) {
  builder::crowded_day(builder::date_bytes(testing::local_today().date), count).write_file(path);
}

TEST(ResourceUse, MemoryStaysBoundedForThreeMillionAppointmentsToday) {
  const testing::TempDir dir;
  const std::string path = dir.path("crowded.app");
  write_crowded_file(path, 3'000'000);
  const Usage usage = run_measured(path, dir.path("stderr"));
  std::cout << "3 million appointments for today: peak " << usage.peak_kib << " KiB, read "
            << usage.bytes_read << " bytes\n";
  // The first 2^20 are listed, then the file counts as damaged.
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(slurp(dir.path("stderr")),
            "doket: " + path + ": more than 1048576 appointments on " +
                iso_date(std::chrono::sys_days{testing::local_today().date}) +
                "; only the first 1048576 are kept\n");
  if (address_sanitizer) {
    GTEST_SKIP() << "peak memory under AddressSanitizer is not doket's own";
  }
  EXPECT_LT(usage.peak_kib, 64 * 1024);
}

// With too little memory for the day list, doket says so and ends with
// status 4; a failed allocation never aborts it.
TEST(ResourceUse, OutOfMemoryEndsWithAMessageAndStatus4) {
  if (address_sanitizer) {
    GTEST_SKIP() << "AddressSanitizer cannot start within a bounded address space";
  }
  const testing::TempDir dir;
  const std::string path = dir.path("crowded.app");
  write_crowded_file(path, 300'000);
  // Room to start and read, not for the list's 2^18-entry step (10.5 MiB).
  const Usage usage = run_measured(path, dir.path("stderr"), rlim_t{12} << 20);
  EXPECT_EQ(usage.status, 4);
  EXPECT_EQ(slurp(dir.path("stderr")), "doket: out of memory\n");
}

}  // namespace
}  // namespace doket
