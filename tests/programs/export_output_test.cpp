// End-to-end on POSIX: where doket-export writes, what it keeps of what it
// replaces, what it leaves when it is killed, and the system's odd corners
// (closed standard descriptors, read errors, a full device, far-off file
// times, a day past the list's bound, the memory a long agenda needs).
// Rows that need root (another user's file, a device node) are skipped
// with a reason without it.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "appointment_file_builder.h"
#include "schedule/today.h"
#include "support/case_name.h"
#include "support/local_today.h"
#include "support/run_doket.h"
#include "support/slurp.h"

namespace doket {
namespace {

using builder::AppointmentFileBuilder;
using builder::date_bytes;
using builder::every_day_rule;
using testing::local_today;
using testing::run_doket;
using testing::run_doket_export;
using testing::run_program;
using testing::RunResult;
using testing::slurp;
using testing::TempDir;
using namespace std::chrono_literals;

constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;

bool is_root() { return geteuid() == 0; }

std::set<std::string> folder_listing(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

struct stat lstat_of(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path << ": " << std::strerror(errno);
  return status;
}

mode_t current_umask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// A diary for today with a recurring entry.
std::string diary() {
  const auto today = local_today();
  return AppointmentFileBuilder::file({{.date = date_bytes(today.date),
                                        .note = "Rent due",
                                        .entries = {{.hour = 9, .minute = 30, .text = "Meeting"}}}},
                                      {{.hour = 12, .rule = every_day_rule(), .text = "Lunch"}})
      .bytes();
}

// Starts argv with standard input, output and error on /dev/null (output
// to out_path when given) and the signals at their defaults, as from a
// shell; returns its process ID.
pid_t start(std::vector<std::string> argv, const std::string& out_path = "") {
  std::vector<char*> pointers;
  pointers.reserve(argv.size() + 1);
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(out_path.empty() ? null : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
    dup2(null, 2);
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(s, SIG_DFL);
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  return pid;
}

// ---------------------------------------------------------------------------
// --output targets.

constexpr const char* old_bytes = "an earlier export\r\n";

// What a row's target is afterwards.
enum class Kind { regular, symlink, fifo, char_device, folder };

struct Expected {
  int status = 0;
  std::string err_reason;  // after "doket-export: TARGET: "; empty for no message
  Kind kind = Kind::regular;
  std::string at;                        // the regular file that must hold the export, if any
  mode_t mode = 0;                       // 0: the umask's mode for a new file
  uid_t owner = static_cast<uid_t>(-1);  // -1: the test's own user
};

struct TargetCase {
  const char* name;
  bool needs_root;
  // Makes the target in `folder`, given the input's path; returns the
  // --output value.
  std::function<std::string(const std::string& folder, const std::string& input)> make;
  Expected expected;
  std::set<std::string> listing;  // the folder afterwards
  friend void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }
};

std::string old_file(const std::string& path, mode_t mode) {
  std::ofstream(path, std::ios::binary) << old_bytes;
  chmod(path.c_str(), mode);
  return path;
}

class OutputTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(OutputTarget, IsWrittenTheWayCarefulToolsWrite) {
  const TargetCase& row = GetParam();
  if (row.needs_root && !is_root())
    GTEST_SKIP() << "only root can give a file to another user or make a device";
  const TempDir dir;
  const std::string folder = dir.path("out");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string input = dir.write("diary.app", diary());
  const RunResult reference = run_doket_export({input});
  ASSERT_EQ(reference.status, 0) << reference.err;
  const std::string target = row.make(folder, input);

  // A FIFO's reader, when the row has one: open before the export, which
  // fits in the pipe's buffer, so that no one waits on anyone.
  int reader = -1;
  struct stat made {};
  if (stat(target.c_str(), &made) == 0 && S_ISFIFO(made.st_mode)) {
    reader = open(target.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0) << std::strerror(errno);
  }
  const RunResult result = run_doket_export({"--output=" + target, input});
  const Expected& want = row.expected;
  EXPECT_EQ(result.status, want.status) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, want.err_reason.empty()
                            ? std::string()
                            : "doket-export: " + target + ": " + want.err_reason + "\n");
  EXPECT_EQ(slurp(input), diary()) << "the input is as it was";
  EXPECT_EQ(folder_listing(folder), row.listing) << "nothing else is left in the folder";

  const struct stat after = lstat_of(target);
  switch (want.kind) {
    case Kind::regular:
      EXPECT_TRUE(S_ISREG(after.st_mode));
      break;
    case Kind::symlink:
      EXPECT_TRUE(S_ISLNK(after.st_mode));
      break;
    case Kind::fifo:
      EXPECT_TRUE(S_ISFIFO(after.st_mode));
      break;
    case Kind::char_device:
      EXPECT_TRUE(S_ISCHR(after.st_mode));
      break;
    case Kind::folder:
      EXPECT_TRUE(S_ISDIR(after.st_mode));
      break;
  }
  if (reader >= 0) {
    std::string got;
    char chunk[4096];
    for (ssize_t n; (n = read(reader, chunk, sizeof chunk)) > 0;)
      got.append(chunk, static_cast<std::size_t>(n));
    close(reader);
    EXPECT_EQ(got, reference.out) << "the reader gets the export";
  }
  if (want.at.empty()) return;
  const std::string bytes_at = folder + "/" + want.at;
  const struct stat holder = lstat_of(bytes_at);
  ASSERT_TRUE(S_ISREG(holder.st_mode)) << bytes_at;
  EXPECT_EQ(slurp(bytes_at), reference.out);
  const mode_t mode = want.mode != 0 ? want.mode : 0666 & ~current_umask();
  EXPECT_EQ(holder.st_mode & 07777, mode) << std::oct << (holder.st_mode & 07777);
  EXPECT_EQ(holder.st_uid, want.owner == static_cast<uid_t>(-1) ? geteuid() : want.owner);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, OutputTarget,
    ::testing::Values(
        TargetCase{"Absent",
                   false,
                   [](const std::string& f, const std::string&) { return f + "/new.ics"; },
                   {.at = "new.ics"},
                   {"new.ics"}},
        // A private calendar stays private, the export is never readable by
        // others while it is written, and its owner is kept.
        TargetCase{"PrivateFileOfAnotherUser",
                   true,
                   [](const std::string& f, const std::string&) {
                     std::string path = old_file(f + "/cal.ics", 0600);
                     EXPECT_EQ(chown(path.c_str(), nobody, nogroup), 0);
                     return path;
                   },
                   {.at = "cal.ics", .mode = 0600, .owner = nobody},
                   {"cal.ics"}},
        TargetCase{"GroupReadableFile",
                   false,
                   [](const std::string& f, const std::string&) {
                     return old_file(f + "/cal.ics", 0640);
                   },
                   {.at = "cal.ics", .mode = 0640},
                   {"cal.ics"}},
        // The user's own file, in the user's group: every bit is kept, the
        // set-group-ID bit with the rest.
        TargetCase{"SetGroupIdFile",
                   false,
                   [](const std::string& f, const std::string&) {
                     return old_file(f + "/cal.ics", 02755);
                   },
                   {.at = "cal.ics", .mode = 02755},
                   {"cal.ics"}},
        // A link is followed; the link stays, its target is replaced.
        TargetCase{"LinkToAFile",
                   false,
                   [](const std::string& f, const std::string&) {
                     old_file(f + "/real.ics", 0600);
                     EXPECT_EQ(symlink("real.ics", (f + "/link.ics").c_str()), 0);
                     return f + "/link.ics";
                   },
                   {.kind = Kind::symlink, .at = "real.ics", .mode = 0600},
                   {"link.ics", "real.ics"}},
        TargetCase{"DanglingLink",
                   false,
                   [](const std::string& f, const std::string&) {
                     EXPECT_EQ(symlink("made.ics", (f + "/link.ics").c_str()), 0);
                     return f + "/link.ics";
                   },
                   {.kind = Kind::symlink, .at = "made.ics"},
                   {"link.ics", "made.ics"}},
        // Every link of a chain is followed to the file at its end.
        TargetCase{"ChainOfLinks",
                   false,
                   [](const std::string& f, const std::string&) {
                     old_file(f + "/real.ics", 0600);
                     EXPECT_EQ(symlink("real.ics", (f + "/middle.ics").c_str()), 0);
                     EXPECT_EQ(symlink("middle.ics", (f + "/link.ics").c_str()), 0);
                     return f + "/link.ics";
                   },
                   {.kind = Kind::symlink, .at = "real.ics", .mode = 0600},
                   {"link.ics", "middle.ics", "real.ics"}},
        // The input, by any name, is refused before anything is written.
        TargetCase{"HardLinkToTheInput",
                   false,
                   [](const std::string& f, const std::string& input) {
                     EXPECT_EQ(link(input.c_str(), (f + "/hard.app").c_str()), 0);
                     return f + "/hard.app";
                   },
                   {.status = 1, .err_reason = "is the file being read; nothing written"},
                   {"hard.app"}},
        TargetCase{"TheInputByAnotherSpelling",
                   false,
                   [](const std::string& f, const std::string& input) {
                     return f + "/.././" + std::filesystem::path(input).filename().string();
                   },
                   {.status = 1, .err_reason = "is the file being read; nothing written"},
                   {}},
        TargetCase{"LinkToTheInput",
                   false,
                   [](const std::string& f, const std::string& input) {
                     EXPECT_EQ(symlink(input.c_str(), (f + "/link.app").c_str()), 0);
                     return f + "/link.app";
                   },
                   {.status = 1,
                    .err_reason = "is the file being read; nothing written",
                    .kind = Kind::symlink},
                   {"link.app"}},
        // Not a regular file: written in place, never renamed over.
        TargetCase{"FifoWithAReader",
                   false,
                   [](const std::string& f, const std::string&) {
                     EXPECT_EQ(mkfifo((f + "/pipe").c_str(), 0600), 0);
                     return f + "/pipe";
                   },
                   {.kind = Kind::fifo},
                   {"pipe"}},
        TargetCase{"CharacterDevice",
                   true,
                   [](const std::string& f, const std::string&) {
                     // The null device's numbers, in a folder of the test's.
                     EXPECT_EQ(mknod((f + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
                     return f + "/null";
                   },
                   {.kind = Kind::char_device},
                   {"null"}},
        TargetCase{
            "Folder",
            false,
            [](const std::string& f, const std::string&) {
              EXPECT_EQ(mkdir((f + "/sub").c_str(), 0755), 0);
              return f + "/sub";
            },
            {.status = 3, .err_reason = std::strerror(EISDIR), .kind = Kind::folder},
            {"sub"}},
        TargetCase{
            "FolderWithASlash",
            false,
            [](const std::string& f, const std::string&) {
              EXPECT_EQ(mkdir((f + "/sub").c_str(), 0755), 0);
              return f + "/sub/";
            },
            {.status = 3, .err_reason = std::strerror(EISDIR), .kind = Kind::folder},
            {"sub"}}),
    testing::CaseName{});

// A read-only folder keeps its file: the temporary cannot be made there. As
// root, which writes anywhere, the export runs as nobody.
TEST(OutputTarget, InAReadOnlyFolderIsAWriteErrorAndTheOldFileStays) {
  const TempDir dir;
  const std::string top = dir.path("");
  ASSERT_EQ(chmod(top.c_str(), 0755), 0);
  const std::string input = dir.write("diary.app", diary());
  ASSERT_EQ(chmod(input.c_str(), 0644), 0);
  const std::string folder = dir.path("ro");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string target = old_file(folder + "/cal.ics", 0666);
  std::vector<std::string> argv = {testing::doket_export_binary(), "--output=" + target, input};
  if (is_root()) {
    ASSERT_EQ(chown(folder.c_str(), nobody, nogroup), 0);
    argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  const RunResult result = run_program(argv);
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err, "doket-export: " + target + ": " + std::strerror(EACCES) + "\n");
  EXPECT_EQ(slurp(target), old_bytes);
  EXPECT_EQ(folder_listing(folder), std::set<std::string>{"cal.ics"});
  chmod(folder.c_str(), 0755);
}

// A user who may not give the new file the replaced file's group gives its
// own group none of that group's rights, and none of the set-ID bits that
// went with it: a calendar shared with one group is never opened to another.
// Needs root to make the file of another group.
TEST(OutputTarget, GroupThatCannotBeKeptGetsNoneOfItsRights) {
  if (!is_root()) GTEST_SKIP() << "needs root, to make a file of a group the user is not in";
  struct ModeCase {
    mode_t before;
    mode_t after;
  };
  for (const ModeCase& row : {ModeCase{0664, 0604}, ModeCase{02775, 0705}}) {
    const TempDir dir;
    ASSERT_EQ(chmod(dir.path("").c_str(), 0755), 0);
    const std::string input = dir.write("diary.app", diary());
    ASSERT_EQ(chmod(input.c_str(), 0644), 0);
    const std::string folder = dir.path("shared");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(chown(folder.c_str(), nobody, nogroup), 0);
    const std::string target = folder + "/cal.ics";
    std::ofstream(target, std::ios::binary) << old_bytes;
    ASSERT_EQ(chown(target.c_str(), nobody, 0), 0);   // root's group: nobody is not in it
    ASSERT_EQ(chmod(target.c_str(), row.before), 0);  // after chown, which drops set-ID bits
    const RunResult result =
        run_program({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                     testing::doket_export_binary(), "--output=" + target, input});
    EXPECT_EQ(result.status, 0) << result.err;
    const struct stat after = lstat_of(target);
    EXPECT_EQ(after.st_uid, nobody);
    EXPECT_NE(after.st_gid, 0U);
    EXPECT_EQ(after.st_mode & 07777, row.after) << std::oct << row.before;
    EXPECT_EQ(folder_listing(folder), std::set<std::string>{"cal.ics"});
  }
}

// The umask as a test sets it, put back when it ends.
class UmaskSet {
 public:
  explicit UmaskSet(mode_t mask) : saved_(umask(mask)) {}
  ~UmaskSet() { umask(saved_); }
  UmaskSet(const UmaskSet&) = delete;
  UmaskSet& operator=(const UmaskSet&) = delete;

 private:
  mode_t saved_;
};

// A file that replaces none gets the mode the user's new files get, as a
// file the shell makes does: an export's file, and every file of a new vdir.
TEST(NewFiles, TakeTheModeTheUmaskLeaves) {
  struct UmaskCase {
    mode_t mask;
    mode_t mode;
  };
  const TempDir dir;
  const std::string input = dir.write("diary.app", diary());
  for (const UmaskCase& row :
       {UmaskCase{022, 0644}, UmaskCase{027, 0640}, UmaskCase{077, 0600}, UmaskCase{0, 0666}}) {
    const std::string target = dir.path("new.ics");
    const std::string folder = dir.path("calendar");
    RunResult to_file;
    RunResult to_vdir;
    {
      const UmaskSet mask(row.mask);
      to_file = run_doket_export({"--output=" + target, input});
      to_vdir = run_doket_export({"--format=vdir", "--output=" + folder, input});
    }
    EXPECT_EQ(to_file.status, 0) << to_file.err;
    EXPECT_EQ(lstat_of(target).st_mode & 07777, row.mode) << std::oct << row.mask;
    EXPECT_EQ(to_vdir.status, 0) << to_vdir.err;
    const std::set<std::string> files = folder_listing(folder);
    EXPECT_GE(files.size(), 2U) << "the manifest and an event";
    for (const std::string& name : files) {
      EXPECT_EQ(lstat_of((std::filesystem::path(folder) / name).string()).st_mode & 07777, row.mode)
          << name << " under umask " << std::oct << row.mask;
    }
    std::filesystem::remove(target);
    std::filesystem::remove_all(folder);
  }
}

TEST(OutputTarget, StandardOutputByNameIsWrittenInPlace) {
  const TempDir dir;
  const std::string input = dir.write("diary.app", diary());
  const RunResult reference = run_doket_export({input});
  const RunResult result = run_doket_export({"--output=/dev/stdout", input});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, reference.out);
  EXPECT_EQ(lstat_of("/dev/stdout").st_mode & S_IFMT, static_cast<mode_t>(S_IFLNK));
}

// Standard output appended to the input would be read as it is written.
TEST(OutputTarget, StandardOutputThatIsTheInputIsRefused) {
  const TempDir dir;
  const std::string input = dir.write("diary.app", diary());
  const RunResult result = run_program({"bash", "-c", "exec \"$0\" \"$1\" >>\"$1\"",
                                        testing::doket_export_binary(), input});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "doket-export: standard output: is the file being read; nothing written\n");
  EXPECT_EQ(slurp(input), diary());
}

// The input reached through a descriptor's name, standard output's or
// another's, is refused as it is by its own name: the file is not cut.
struct InputByDescriptorCase {
  const char* name;
  const char* command;  // $0 the program, $1 the input
  const char* target;   // the --output value the message names
  friend void PrintTo(const InputByDescriptorCase& c, std::ostream* os) { *os << c.name; }
};

class InputByDescriptor : public ::testing::TestWithParam<InputByDescriptorCase> {};

TEST_P(InputByDescriptor, IsRefusedAndLeftAsItWas) {
  const InputByDescriptorCase& row = GetParam();
  const TempDir dir;
  const std::string input = dir.write("diary.app", diary());
  const RunResult result =
      run_program({"bash", "-c", row.command, testing::doket_export_binary(), input});
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.err, std::string("doket-export: ") + row.target +
                            ": is the file being read; nothing written\n");
  EXPECT_EQ(slurp(input), diary());
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, InputByDescriptor,
    ::testing::Values(
        InputByDescriptorCase{"DevStdoutAppendedToTheInput",
                              "exec \"$0\" --output=/dev/stdout \"$1\" >>\"$1\"", "/dev/stdout"},
        InputByDescriptorCase{"AnotherDescriptorOnTheInput",
                              "exec \"$0\" --output=/dev/fd/3 \"$1\" 3<\"$1\"", "/dev/fd/3"}),
    testing::CaseName{});

// A name without a folder is a file of the working folder.
TEST(OutputTarget, NameWithoutAFolderIsMadeInTheWorkingFolder) {
  const TempDir dir;
  const std::string folder = dir.path("out");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string input = dir.write("diary.app", diary());
  const RunResult reference = run_doket_export({input});
  const RunResult result =
      run_program({"bash", "-c", "cd \"$2\" && exec \"$0\" --output=cal.ics \"$1\"",
                   testing::doket_export_binary(), input, folder});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(slurp(folder + "/cal.ics"), reference.out);
  EXPECT_EQ(folder_listing(folder), std::set<std::string>{"cal.ics"});
}

// ---------------------------------------------------------------------------
// Killed while it writes.

// Enough to take a while: an agenda of 256 years with lines every day.
std::string long_export_file() {
  std::vector<builder::RecurringEntryFields> daily;
  daily.reserve(40);
  for (int i = 0; i < 40; ++i) {
    daily.push_back({.hour = static_cast<std::int8_t>(i % 24),
                     .rule = every_day_rule(),
                     .text = "Every day, entry " + std::to_string(i)});
  }
  return AppointmentFileBuilder::file({}, daily).bytes();
}

// The process's link to a file it has open in `folder` other than the
// input (its temporary, named or not: Linux names an unnamed one after its
// folder), or empty.
std::string file_open_in(pid_t pid, const std::string& folder) {
  std::error_code ignored;
  for (const auto& fd :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
    const std::string target = std::filesystem::read_symlink(fd.path(), ignored).string();
    if (target.starts_with(folder + "/") && !target.ends_with("/long.app")) {
      return fd.path().string();
    }
  }
  return {};
}

class KilledExport : public ::testing::TestWithParam<int> {};

TEST_P(KilledExport, LeavesTheOldTargetAndNoTemporary) {
  const int signal_number = GetParam();
  const TempDir dir;
  const std::string folder = dir.path("");
  const std::string input = dir.write("long.app", long_export_file());
  const std::string target = old_file(dir.path("agenda.txt"), 0644);
  const pid_t pid = start({testing::doket_export_binary(), "--format=text", "--from=1900-01-01",
                           "--to=2155-12-31", "--output=" + target, input});
  ASSERT_GT(pid, 0);
  std::string temporary;
  for (int attempt = 0; attempt < 2000 && temporary.empty(); ++attempt) {
    temporary = file_open_in(pid, folder.substr(0, folder.size() - 1));
    if (temporary.empty()) std::this_thread::sleep_for(1ms);
  }
  EXPECT_NE(temporary, "") << "the export never opened its temporary";
  std::this_thread::sleep_for(50ms);  // well inside the export
  // No one else may read it while it is written.
  struct stat made {};
  if (!temporary.empty() && stat(temporary.c_str(), &made) == 0) {
    EXPECT_EQ(made.st_mode & 07777, 0600U) << std::oct << (made.st_mode & 07777);
  }
  ASSERT_EQ(kill(pid, signal_number), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status)) << "it ended before the signal: status " << status;
  if (WIFSIGNALED(status)) {
    EXPECT_EQ(WTERMSIG(status), signal_number);
  }
  EXPECT_EQ(slurp(target), old_bytes);
  EXPECT_EQ(folder_listing(folder), (std::set<std::string>{"agenda.txt", "long.app"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, KilledExport, ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGKILL),
                         [](const auto& test) {
                           switch (test.param) {
                             case SIGINT:
                               return std::string("Interrupt");
                             case SIGTERM:
                               return std::string("Terminate");
                             case SIGHUP:
                               return std::string("HangUp");
                             default:
                               return std::string("Kill");
                           }
                         });

// ---------------------------------------------------------------------------
// Closed standard descriptors: the files opened later must not take them.

// A diary cut inside its recurring section: a diagnostic, and a calendar.
std::string cut_diary() {
  const std::string whole = diary();
  return whole.substr(0, whole.size() - 3);
}

TEST(ClosedDescriptors, DiagnosticsNeverLandInTheExport) {
  const TempDir dir;
  const std::string input = dir.write("cut.app", cut_diary());
  const RunResult reference = run_doket_export({input});
  ASSERT_EQ(reference.status, 2);
  for (const char* closing : {">&- 2>&-", "<&- >&- 2>&-", "2>&-"}) {
    const std::string target = dir.path("c.ics");
    const RunResult result =
        run_program({"bash", "-c", std::string("exec \"$0\" --output=\"$1\" \"$2\" ") + closing,
                     testing::doket_export_binary(), target, input});
    EXPECT_EQ(result.status, 2) << closing;
    EXPECT_EQ(slurp(target), reference.out) << closing;
    std::filesystem::remove(target);
  }
}

// A standard output closed at the start loses what is written to it: the
// run does its work (a damaged file is told first), then says so as a write
// error, with the status the man pages give for one.
struct ClosedOutputCase {
  const char* name;
  bool doket;                     // else doket-export
  std::vector<std::string> args;  // before the file
  const char* closing;
  friend void PrintTo(const ClosedOutputCase& c, std::ostream* os) { *os << c.name; }
};

class ClosedStandardOutput : public ::testing::TestWithParam<ClosedOutputCase> {};

TEST_P(ClosedStandardOutput, IsAWriteErrorAfterTheRunsWork) {
  const ClosedOutputCase& row = GetParam();
  const TempDir dir;
  const std::string input = dir.write("cut.app", cut_diary());
  const std::string program = row.doket ? testing::doket_binary() : testing::doket_export_binary();
  const std::string name = row.doket ? "doket" : "doket-export";
  std::string command = "exec";
  std::vector<std::string> argv = {"bash", "-c", "", program};
  for (const std::string& arg : row.args) argv.push_back(arg);
  argv.push_back(input);
  for (std::size_t i = 3; i < argv.size(); ++i) command += " \"$" + std::to_string(i - 3) + "\"";
  argv[2] = command + " " + row.closing;
  const RunResult result = run_program(argv);
  EXPECT_EQ(result.status, 3) << result.err;
  const std::string damage = name + ": " + input + ": ";
  const std::string lost =
      name + ": " +
      (row.args.empty() || row.args.back() != "--output=/dev/stdout" ? std::string("write error")
                                                                     : std::string("/dev/stdout")) +
      ": " + std::strerror(EBADF) + "\n";
  EXPECT_EQ(result.err.rfind(damage, 0), 0U) << "the damage is told first: " << result.err;
  EXPECT_TRUE(result.err.ends_with(lost)) << result.err;
  EXPECT_EQ(slurp(input), cut_diary());
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ClosedStandardOutput,
    ::testing::Values(ClosedOutputCase{"Doket", true, {}, ">&-"},
                      ClosedOutputCase{"DoketWithoutInput", true, {}, "<&- >&-"},
                      ClosedOutputCase{"Calendar", false, {}, ">&-"},
                      ClosedOutputCase{"Agenda", false, {"--format=text"}, ">&-"},
                      ClosedOutputCase{"CalendarByName", false, {"--output=/dev/stdout"}, ">&-"}),
    testing::CaseName{});

TEST(ClosedStandardOutput, HelpToAClosedOutputIsAWriteError) {
  const RunResult result =
      run_program({"bash", "-c", "exec \"$0\" --help >&-", testing::doket_export_binary()});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err, std::string("doket-export: write error: ") + std::strerror(EBADF) + "\n");
}

// doket's listing to a closed output is lost, with standard input and
// standard error closed as well or not.
TEST(ClosedStandardOutput, DoketOnASoundFileIsAWriteError) {
  const TempDir dir;
  const std::string input = dir.write("diary.app", diary());
  for (const char* closing : {">&-", ">&- 2>&-", "<&- >&-"}) {
    const RunResult result =
        run_program({"bash", "-c", std::string("exec \"$0\" \"$1\" ") + closing,
                     testing::doket_binary(), input});
    EXPECT_EQ(result.status, 3) << closing;
    if (std::string(closing).find("2>&-") == std::string::npos) {
      EXPECT_EQ(result.err, std::string("doket: write error: ") + std::strerror(EBADF) + "\n")
          << closing;
    }
    EXPECT_EQ(slurp(input), diary()) << closing;
  }
}

// ---------------------------------------------------------------------------
// --output naming the file standard output is open on: written through the
// descriptor the shell opened, never opened anew.

struct NamedOutputCase {
  const char* name;
  std::string before;   // what the file holds before
  const char* command;  // $0 the program, $1 the input, $2 the file
  std::string head;     // what the file holds before the export afterwards
  friend void PrintTo(const NamedOutputCase& c, std::ostream* os) { *os << c.name; }
};

class OutputNamingStandardOutput : public ::testing::TestWithParam<NamedOutputCase> {};

TEST_P(OutputNamingStandardOutput, KeepsHowTheShellOpenedIt) {
  const NamedOutputCase& row = GetParam();
  const TempDir dir;
  const std::string input = dir.write("diary.app", diary());
  const RunResult reference = run_doket_export({input});
  ASSERT_EQ(reference.status, 0) << reference.err;
  const std::string file = dir.write("log", row.before);
  const RunResult result =
      run_program({"bash", "-c", row.command, testing::doket_export_binary(), input, file});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(slurp(file), row.head + reference.out);
  EXPECT_EQ(folder_listing(dir.path("")), (std::set<std::string>{"diary.app", "log"}));
}

// A file longer than any export of the diary.
const std::string long_file = std::string(20000, 'x') + "\n";

INSTANTIATE_TEST_SUITE_P(
    Redirections, OutputNamingStandardOutput,
    ::testing::Values(
        NamedOutputCase{"AppendedToByDevStdout", "KEEP-ME\n",
                        "exec \"$0\" --output=/dev/stdout \"$1\" >>\"$2\"", "KEEP-ME\n"},
        NamedOutputCase{"AppendedToByDevFd1", "KEEP-ME\n",
                        "exec \"$0\" --output=/dev/fd/1 \"$1\" >>\"$2\"", "KEEP-ME\n"},
        NamedOutputCase{"AppendedToByItsOwnName", "KEEP-ME\n",
                        "exec \"$0\" --output=\"$2\" \"$1\" >>\"$2\"", "KEEP-ME\n"},
        // Opened read-write at its start: the calendar alone afterwards.
        NamedOutputCase{"LongerFileOpenedReadWrite", long_file,
                        "exec \"$0\" --output=/dev/stdout \"$1\" 1<>\"$2\"", ""},
        // Opened read-write and written up to a point: what stands before
        // the descriptor's position stays, the rest goes.
        NamedOutputCase{"LongerFileWrittenInPart", long_file,
                        "{ printf 'HEAD\\n'; \"$0\" --output=/dev/stdout \"$1\"; } 1<>\"$2\"",
                        "HEAD\n"},
        // Another descriptor's name is opened anew, and a regular file
        // written as the shell's ">" writes it.
        NamedOutputCase{"LongerFileOnAnotherDescriptor", long_file,
                        "exec \"$0\" --output=/dev/fd/3 \"$1\" 3<>\"$2\"", ""},
        NamedOutputCase{"TruncatedByTheShell", "KEEP-ME\n",
                        "exec \"$0\" --output=/dev/stdout \"$1\" >\"$2\"", ""},
        // A pipe, by standard output's name or another descriptor's:
        // written as it is, never cut or sought in.
        NamedOutputCase{"PipeByDevStdout", "",
                        "set -o pipefail; \"$0\" --output=/dev/stdout \"$1\" | cat >\"$2\"", ""},
        NamedOutputCase{
            "PipeOnAnotherDescriptor", "",
            "set -o pipefail; \"$0\" --output=/dev/fd/3 \"$1\" 3>&1 >/dev/null | cat >\"$2\"", ""}),
    testing::CaseName{});

// ---------------------------------------------------------------------------
// Messages.

TEST(Messages, AReadErrorSaysSoWithTheSystemsReason) {
  // Reading the start of a process's own memory fails with EIO.
  const std::string reason = std::string("read error at byte 0: ") + std::strerror(EIO);
  const RunResult doket = run_doket({"/proc/self/mem"});
  EXPECT_EQ(doket.status, 2);
  EXPECT_EQ(doket.err, "doket: /proc/self/mem: " + reason + "\n");
  for (const char* format : {"--format=ics", "--format=text"}) {
    const RunResult result = run_doket_export({format, "/proc/self/mem"});
    EXPECT_EQ(result.status, 2) << format;
    EXPECT_EQ(result.err, "doket-export: /proc/self/mem: " + reason + "\n") << format;
  }
}

TEST(Messages, HelpAndVersionToAFullDeviceAreAWriteError) {
  for (const char* option : {"--help", "--version"}) {
    const RunResult result = run_program({testing::doket_export_binary(), option}, "", "/dev/full");
    EXPECT_EQ(result.status, 3) << option;
    EXPECT_EQ(result.err, std::string("doket-export: write error: ") + std::strerror(ENOSPC) + "\n")
        << option;
  }
}

// The calendar and the agenda fit in the stream's buffer: only the final
// flush meets the full device, and must say so.
TEST(Messages, AnExportToAFullDeviceIsAWriteError) {
  const TempDir dir;
  const std::string input = dir.write("diary.app", diary());
  for (const char* format : {"--format=ics", "--format=text"}) {
    const RunResult result =
        run_program({testing::doket_export_binary(), format, input}, "", "/dev/full");
    EXPECT_EQ(result.status, 3) << format;
    EXPECT_EQ(result.err, std::string("doket-export: write error: ") + std::strerror(ENOSPC) + "\n")
        << format;
  }
}

// doket opens a FIFO without waiting for its writer: the path shows first,
// then the first read waits for what the writer sends.
TEST(Messages, DoketOnAFifoEchoesThePathBeforeAWriterComes) {
  const TempDir dir;
  const std::string fifo = dir.path("today.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string out = dir.path("out");
  const pid_t pid = start({testing::doket_binary(), fifo}, out);
  ASSERT_GT(pid, 0);
  bool echoed = false;
  for (int attempt = 0; attempt < 500 && !echoed; ++attempt) {
    echoed = slurp(out).find(fifo) != std::string::npos;
    if (!echoed) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(echoed) << slurp(out);
  {
    std::ofstream writer(fifo, std::ios::binary);  // doket is its reader by now
    writer << diary();
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(slurp(out).find("09:30\tMeeting"), std::string::npos) << slurp(out);
}

// ---------------------------------------------------------------------------
// A file's time beyond the years a calendar can write.

TEST(FarOffFileTimes, StampTheEpoch) {
  // tmpfs holds any 64-bit time; the test's own folder may not.
  if (!std::filesystem::is_directory("/dev/shm")) GTEST_SKIP() << "no tmpfs at /dev/shm";
  char folder[] = "/dev/shm/doket-test-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/diary.app";
  std::ofstream(path, std::ios::binary) << diary();
  struct TimeCase {
    std::int64_t seconds;
    const char* stamp;
  };
  for (const TimeCase& row :
       {TimeCase{253402300799, "99991231T235959Z"}, TimeCase{253402300800, "19700101T000000Z"},
        TimeCase{-62135596801, "19700101T000000Z"},
        TimeCase{std::int64_t{1} << 62, "19700101T000000Z"},
        TimeCase{-(std::int64_t{1} << 62), "19700101T000000Z"}}) {
    const timespec times[2] = {{.tv_sec = row.seconds, .tv_nsec = 0},
                               {.tv_sec = row.seconds, .tv_nsec = 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << std::strerror(errno);
    const RunResult result = run_doket_export({path});
    EXPECT_EQ(result.status, 0) << row.seconds << ": " << result.err;
    EXPECT_NE(result.out.find("\r\nDTSTAMP:" + std::string(row.stamp) + "\r\n"), std::string::npos)
        << row.seconds;
  }
  std::filesystem::remove_all(folder);
}

// ---------------------------------------------------------------------------
// A day past the list's bound: doket, the agenda and the calendar say the
// same and end with the same status.

TEST(DayListBound, TheSameLineAndStatusFromAllThree) {
  const TempDir dir;
  const auto today = local_today();
  const std::string path = dir.path("crowded.app");
  builder::crowded_day(date_bytes(today.date), std::size_t{1} << 20,
                       {{.hour = 8, .rule = every_day_rule(), .text = "Daily"}})
      .write_file(path);
  const std::string line = ": " + path + ": more than 1048576 appointments on " +
                           iso_date(std::chrono::sys_days{today.date}) +
                           "; only the first 1048576 are kept\n";
  const RunResult doket = run_doket({path}, "", "/dev/null");
  EXPECT_EQ(doket.status, 2);
  EXPECT_EQ(doket.err, "doket" + line);
  for (const char* format : {"--format=text", "--format=ics"}) {
    const RunResult result =
        run_program({testing::doket_export_binary(), format, "--from=today", "--to=today", path},
                    "", "/dev/null");
    EXPECT_EQ(result.status, 2) << format;
    EXPECT_EQ(result.err, "doket-export" + line) << format;
  }
}

// ---------------------------------------------------------------------------
// The agenda of every day a file can name needs memory for the file, not
// for the 256 years.

TEST(AgendaMemory, AWholeRangeAgendaStaysSmall) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "peak memory under AddressSanitizer is not doket-export's own";
#endif
  const TempDir dir;
  // A timed entry on every fifth day of the 256 years.
  std::vector<builder::DayRecordFields> days;
  const std::chrono::sys_days first{std::chrono::year{1900} / 1 / 1};
  for (int d = 0; d < 93'500; d += 5) {
    days.push_back({.date = date_bytes(std::chrono::year_month_day{first + std::chrono::days{d}}),
                    .entries = {{.hour = 9, .text = "Entry"}}});
  }
  const std::string path = dir.path("days.app");
  AppointmentFileBuilder::file(days, {{.hour = 12, .rule = every_day_rule(), .text = "Lunch"}})
      .write_file(path);
  const pid_t pid = start({testing::doket_export_binary(), "--format=text", "--from=1900-01-01",
                           "--to=2155-12-31", path});
  ASSERT_GT(pid, 0);
  int status = 0;
  rusage usage{};
  ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Gathering every day first took 42 KiB a day: 780 MiB here.
  EXPECT_LT(usage.ru_maxrss, 64 * 1024) << usage.ru_maxrss << " KiB";
}

}  // namespace
}  // namespace doket
