// Windows only, end to end: what a reader of doket's and doket-export's
// output sees on Windows. Redirected output in the console's code page, the
// echoed path converted from its UTF-16 form, a reader that has gone, "/"
// paths, and --output into long folders, to devices and to folders.
#include "support/windows_console.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "appointment_file_builder.h"
#include "console/file_text.h"
#include "support/case_name.h"
#include "support/local_today.h"
#include "support/run_doket.h"

namespace doket {
namespace {

using builder::AppointmentFileBuilder;
using testing::local_today;
using testing::LocalToday;
using testing::run_doket_export;
using testing::run_in_code_page;
using testing::RunResult;
using testing::TempDir;

std::filesystem::path native(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string slurp(const std::string& path) {
  std::ifstream in(native(testing::long_path(path)), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The names in folder, through the "\\?\" form that any length takes.
std::vector<std::string> folder_listing(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  const std::wstring pattern = (native(testing::long_path(folder)) / L"*").wstring();
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::u8string utf8 = std::filesystem::path(name).u8string();
    names.emplace_back(utf8.begin(), utf8.end());
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

// A file whose only entry today, at 07:00, is text.
std::string file_for_today(const LocalToday& today, const std::string& text) {
  return AppointmentFileBuilder::file(
             {{.date = builder::date_bytes(today.date), .entries = {{.hour = 7, .text = text}}}})
      .bytes();
}

// Accents that code page 437 holds at 80h to 9Fh, the C1 range of ISO 8859
// (é ü £ ¢), letters and box drawing above, and control bytes.
const std::string mixed_text = "Caf\x82 \x81\x9c\x9b \xe1\xb0\xc9\xcd\xbb \x01\x1b\x7f\tx";

struct CodePageCase {
  const char* name;
  unsigned code_page;
  std::string listed;  // mixed_text as the redirected listing holds it
  friend void PrintTo(const CodePageCase& c, std::ostream* os) { *os << c.name; }
};

class RedirectedListing : public ::testing::TestWithParam<CodePageCase> {};

TEST_P(RedirectedListing, IsInTheConsolesOutputCodePage) {
  const TempDir dir;
  const LocalToday today = local_today();
  const std::string path = dir.write("mixed.app", file_for_today(today, mixed_text));
  const RunResult result = run_in_code_page(GetParam().code_page, {testing::doket_binary(), path});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("\r\n07:00\t" + GetParam().listed + "\r\n"), std::string::npos)
      << result.out;
  EXPECT_EQ(result.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    CodePages, RedirectedListing,
    ::testing::Values(
        // The file's own code page: its letters go out as they are.
        CodePageCase{"Oem437", 437, "Caf\x82 \x81\x9c\x9b \xe1\xb0\xc9\xcd\xbb ???\tx"},
        CodePageCase{"Utf8", 65001, "Café ü£¢ ß░╔═╗ ☺←⌂\tx"},
        // What 1252 lacks (box drawing, the control glyphs) is "?".
        CodePageCase{"Ansi1252", 1252, "Caf\xe9 \xfc\xa3\xa2 \xdf???? ???\tx"}),
    testing::CaseName{});

// Every byte a text can hold, 01h to FFh.
std::string every_byte() {
  std::string text;
  for (int value = 1; value < 256; ++value) text += static_cast<char>(value);
  return text;
}

// An entry's text holds at most 39 bytes: every byte goes into eight
// entries of 32, at 07:00 to 07:07.
constexpr std::size_t chunk = 32;

std::string every_byte_file(const LocalToday& today) {
  std::vector<builder::DatedEntryFields> entries;
  for (std::size_t at = 0; at < every_byte().size(); at += chunk) {
    entries.push_back({.hour = 7,
                       .minute = static_cast<std::int8_t>(at / chunk),
                       .text = every_byte().substr(at, chunk)});
  }
  return AppointmentFileBuilder::file(
             {{.date = builder::date_bytes(today.date), .entries = entries}})
      .bytes();
}

// The texts of the eight entries, one after another.
std::string listed_every_byte(const RunResult& result) {
  std::string texts;
  for (std::size_t minute = 0; minute * chunk < every_byte().size(); ++minute) {
    const std::string time = "\r\n07:0" + std::to_string(minute) + "\t";
    const std::size_t start = result.out.find(time);
    if (start == std::string::npos) return texts;
    const std::size_t end = result.out.find("\r\n", start + time.size());
    texts += result.out.substr(start + time.size(), end - start - time.size());
  }
  return texts;
}

TEST(EveryByte, InCodePage437GoesOutAsItIsBarTheControlBytes) {
  const TempDir dir;
  const LocalToday today = local_today();
  const std::string path = dir.write("every.app", every_byte_file(today));
  const RunResult result = run_in_code_page(437, {testing::doket_binary(), path});
  ASSERT_EQ(result.status, 0) << result.err;
  std::string expected = every_byte();
  for (char& c : expected) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) c = '?';
  }
  EXPECT_EQ(listed_every_byte(result), expected);
}

TEST(EveryByte, InUtf8IsThePcsGlyphs) {
  const TempDir dir;
  const LocalToday today = local_today();
  const std::string path = dir.write("every.app", every_byte_file(today));
  const RunResult result = run_in_code_page(65001, {testing::doket_binary(), path});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(listed_every_byte(result), render_file_text(every_byte(), TextRendering::utf8_glyphs));
}

TEST(EveryByte, In1252IsEachGlyph1252HasAndNoControlByte) {
  const TempDir dir;
  const LocalToday today = local_today();
  const std::string path = dir.write("every.app", every_byte_file(today));
  const RunResult result = run_in_code_page(1252, {testing::doket_binary(), path});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string line = listed_every_byte(result);
  // One byte for each glyph: 1252 has no sequences.
  ASSERT_EQ(line.size(), 255U) << line;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    EXPECT_FALSE((byte < 0x20 && byte != '\t') || byte == 0x7F) << "at byte " << i + 1;
  }
  // Printable ASCII as it is; the PC's letters as 1252's.
  EXPECT_EQ(line.substr(0x20 - 1, 95), every_byte().substr(0x20 - 1, 95));
  EXPECT_EQ(line.substr(0x80 - 1, 8), "\xc7\xfc\xe9\xe2\xe4\xe0\xe5\xe7");  // Çüéâäàåç
  EXPECT_EQ(line.substr(0xa0 - 1, 6), "\xe1\xed\xf3\xfa\xf1\xd1");          // áíóúñÑ
  EXPECT_EQ(line.substr(0xb0 - 1, 3), "???");                               // ░▒▓
}

struct EchoCase {
  const char* name;
  unsigned code_page;
  std::string echoed;  // of "日程 Čeština café.app"
  friend void PrintTo(const EchoCase& c, std::ostream* os) { *os << c.name; }
};

class RedirectedPathEcho : public ::testing::TestWithParam<EchoCase> {};

TEST_P(RedirectedPathEcho, IsConvertedFromItsWideFormNeverByteByByte) {
  const TempDir dir;
  const LocalToday today = local_today();
  const std::string name = "日程 Čeština café.app";
  const std::string path = dir.write(name, AppointmentFileBuilder::file({}).bytes());
  const std::string folder = path.substr(0, path.size() - name.size());
  const RunResult listed = run_in_code_page(GetParam().code_page, {testing::doket_binary(), path});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out,
            "\r\n" + folder + GetParam().echoed + testing::text_mode(today.line) + "\r\n\r\n\r\n");
  // Standard error, redirected too, names it the same way.
  const RunResult missing =
      run_in_code_page(GetParam().code_page, {testing::doket_binary(), path + ".gone"});
  EXPECT_EQ(missing.status, 255);
  EXPECT_EQ(missing.err.rfind("doket: " + folder + GetParam().echoed + ".gone: ", 0), 0U)
      << missing.err;
  const RunResult exported = run_in_code_page(
      GetParam().code_page, {testing::doket_export_binary(), "--format=text", path + ".gone"});
  EXPECT_EQ(exported.err.rfind("doket-export: " + folder + GetParam().echoed + ".gone: ", 0), 0U)
      << exported.err;
}

INSTANTIATE_TEST_SUITE_P(CodePages, RedirectedPathEcho,
                         ::testing::Values(EchoCase{"Oem437", 437, "?? ?e?tina caf\x82.app"},
                                           EchoCase{"Utf8", 65001, "日程 Čeština café.app"},
                                           EchoCase{"Ansi1252", 1252, "?? ?e\x9atina caf\xe9.app"}),
                         testing::CaseName{});

// Far more than a pipe holds.
std::string long_listing(const LocalToday& today) {
  std::vector<builder::DatedEntryFields> entries(4000, {.hour = 9, .text = "An appointment"});
  return AppointmentFileBuilder::file(
             {{.date = builder::date_bytes(today.date), .entries = entries}})
      .bytes();
}

// A reader that has gone, whether it closed an anonymous pipe or, as a
// named pipe's server, disconnected (ERROR_NO_DATA, ERROR_BROKEN_PIPE or
// ERROR_PIPE_NOT_CONNECTED to the writer), ends the program quietly.
class VanishedReader : public ::testing::TestWithParam<testing::GoneReader> {};

TEST_P(VanishedReader, EndsTheOutputAtOnceWithoutAMessage) {
  const TempDir dir;
  const LocalToday today = local_today();
  const std::string path = dir.write("long.app", long_listing(today));
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{testing::doket_binary(), path},
        {testing::doket_export_binary(), path},
        {testing::doket_export_binary(), "--format=text", path},
        {testing::doket_export_binary(), "--help"}}) {
    const RunResult result =
        testing::run_into_closed_pipe(argv, testing::ClosedStream::output, GetParam());
    EXPECT_EQ(result.status, 0) << argv[0];
    EXPECT_EQ(result.err, "") << argv[0];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pipes, VanishedReader,
    ::testing::Values(testing::GoneReader::closed, testing::GoneReader::disconnected),
    [](const auto& test) {
      return test.param == testing::GoneReader::closed ? "Closed" : "Disconnected";
    });

// With no one to read its diagnostics, an export to a file still runs to its
// end: the file is written, its status is the file's, nothing is left behind.
TEST(ClosedPipe, OnStandardErrorLeavesTheExportWhole) {
  const TempDir dir;
  const LocalToday today = local_today();
  const std::string cut = dir.write("cut.app", file_for_today(today, "Cut").substr(0, 60));
  const std::string target = dir.path("cut.ics");
  const RunResult result = testing::run_into_closed_pipe(
      {testing::doket_export_binary(), "--output=" + target, cut}, testing::ClosedStream::error);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(slurp(target), run_doket_export({cut}).out);
  EXPECT_EQ(folder_listing(dir.path("")), (std::vector<std::string>{"cut.app", "cut.ics"}));
}

// A named pipe as the appointment file: read in turn, without seeking, to
// the same listing as the file.
TEST(NamedPipe, IsReadAsTheFileIs) {
  const TempDir dir;
  const LocalToday today = local_today();
  const std::string bytes = file_for_today(today, "Piped");
  const std::string path = dir.write("diary.app", bytes);
  const std::string name = "\\\\.\\pipe\\doket-read-test-" + std::to_string(GetCurrentProcessId());
  const HANDLE pipe = CreateNamedPipeW(native(name).c_str(), PIPE_ACCESS_OUTBOUND,
                                       PIPE_TYPE_BYTE | PIPE_WAIT, 1, 1 << 16, 0, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  std::thread writer([&] {
    if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return;
    DWORD wrote = 0;
    WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
    FlushFileBuffers(pipe);
    DisconnectNamedPipe(pipe);
  });
  const RunResult piped = testing::run_doket({name});
  // A reader that never came leaves the writer waiting: this one lets it go.
  const HANDLE unblock =
      CreateFileW(native(name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (unblock != INVALID_HANDLE_VALUE) CloseHandle(unblock);
  writer.join();
  CloseHandle(pipe);
  const RunResult from_file = testing::run_doket({path});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_NE(from_file.out.find("07:00\tPiped"), std::string::npos) << from_file.out;
  EXPECT_EQ(piped.out.substr(piped.out.find("Today is")),
            from_file.out.substr(from_file.out.find("Today is")));
}

// Any other failure to write is status 3, with the system's reason.
TEST(WriteError, IsStatus3WithTheSystemsReason) {
  const TempDir dir;
  const LocalToday today = local_today();
  const std::string path = dir.write("diary.app", file_for_today(today, "Written"));
  for (
      const auto& [argv, program] :
      {std::pair{std::vector<std::string>{testing::doket_binary(), path}, "doket"},
       std::pair{std::vector<std::string>{testing::doket_export_binary(), path}, "doket-export"}}) {
    const RunResult result = testing::run_into_unwritable_output(argv);
    EXPECT_EQ(result.status, 3) << program;
    const std::string prefix = std::string(program) + ": write error: ";
    EXPECT_EQ(result.err.rfind(prefix, 0), 0U) << result.err;
    // One line, and a reason in it.
    EXPECT_GT(result.err.size(), prefix.size() + 2) << result.err;
    EXPECT_EQ(result.err.find("\r\n"), result.err.size() - 2) << result.err;
  }
}

// A console window in colours of its own (as `color 1E` or PowerShell's
// blue set them): doket's screen clear paints with them, so that every cell
// of the window still has them after doket.
TEST(ScreenClear, KeepsTheWindowsOwnColours) {
  const TempDir dir;
  const LocalToday today = local_today();
  const std::string path = dir.write("colours.app", file_for_today(today, "Coloured"));
  const std::string seen = dir.path("attributes.txt");
  const std::string probe = testing::console_probe_binary();
  const int status = testing::run_on_console({{probe, "paint", "1e"},
                                              {probe, "run", testing::doket_binary(), path},
                                              {probe, "attributes", seen}});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(slurp(seen), "1e\n");
}

// At a page break on the console the key is Return, and what was typed on
// its line goes with it: "yes" and Return is one page, not four.
TEST(PageBreak, ReturnIsOnePageWhateverWasTypedOnItsLine) {
  const TempDir dir;
  const LocalToday today = local_today();
  std::vector<builder::DatedEntryFields> entries;
  for (int i = 1; i <= 60; ++i)
    entries.push_back({.hour = 8, .text = "entry " + std::to_string(i)});
  // Breaks before entries 15, 30, 45 and 60.
  const std::string path = dir.write(
      "busy.app",
      AppointmentFileBuilder::file({{.date = builder::date_bytes(today.date), .entries = entries}})
          .bytes());
  testing::ConsoleRun doket(
      {{testing::console_probe_binary(), "run", testing::doket_binary(), path}});
  doket.type("yes\r");
  EXPECT_EQ(doket.status_within(std::chrono::seconds(3)), std::nullopt)
      << "the four letters took the four page breaks";
  doket.type("\r\r\r");
  EXPECT_EQ(doket.status_within(std::chrono::seconds(30)), 0);
}

// doket-export on a console window: the calendar and the agenda are UTF-8,
// and the window shows their characters, not their bytes in the console's
// code page.
struct ExportOnConsoleCase {
  const char* name;
  std::vector<std::string> options;
  std::string shown;  // a line the window shows
  friend void PrintTo(const ExportOnConsoleCase& c, std::ostream* os) { *os << c.name; }
};

class ExportOnConsole : public ::testing::TestWithParam<ExportOnConsoleCase> {};

TEST_P(ExportOnConsole, ShowsTheCharactersOfItsText) {
  const TempDir dir;
  const LocalToday today = local_today();
  const std::string path = dir.write("caf\xc3\xa9.app", file_for_today(today, "Caf\x82 \xe1"));
  const std::string screen = dir.path("screen.txt");
  const std::string probe = testing::console_probe_binary();
  std::vector<std::string> run = {probe, "run", testing::doket_export_binary()};
  run.insert(run.end(), GetParam().options.begin(), GetParam().options.end());
  run.push_back(path);
  const int status = testing::run_on_console({run, {probe, "text", screen}});
  EXPECT_EQ(status, 0);
  const std::string shown = slurp(screen);
  EXPECT_NE(shown.find("\n" + GetParam().shown + "\n"), std::string::npos) << shown;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ExportOnConsole,
    ::testing::Values(
        ExportOnConsoleCase{"Calendar", {}, "SUMMARY:Caf\xc3\xa9 \xc3\x9f"},
        ExportOnConsoleCase{"Agenda", {"--format=text"}, "07:00   Caf\xc3\xa9 \xc3\x9f"},
        ExportOnConsoleCase{"AgendaToCon",
                            {"--format=text", "--output=CON"},
                            "07:00   Caf\xc3\xa9 \xc3\x9f"},
        ExportOnConsoleCase{"CalendarToConout",
                            {"--output=conout$"},
                            "SUMMARY:Caf\xc3\xa9 \xc3\x9f"}),
    testing::CaseName());

TEST(SlashPath, IsAFileForDoketExport) {
  // A path from the root of the current drive, as a Unix user types one.
  const auto here =
      std::filesystem::current_path() / ("doket-slash-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(here);
  const LocalToday today = local_today();
  std::ofstream(here / "diary.app", std::ios::binary) << file_for_today(today, "Slashed");
  std::string rooted = (here / "diary.app").relative_path().string();
  std::replace(rooted.begin(), rooted.end(), '\\', '/');
  rooted.insert(0, "/");
  const RunResult agenda = run_doket_export({"--format=text", rooted});
  const RunResult single_dash_lookalike = run_doket_export({"/format:text", rooted});
  std::filesystem::remove_all(here);
  EXPECT_EQ(agenda.status, 0) << agenda.err;
  EXPECT_NE(agenda.out.find("07:00\tSlashed"), std::string::npos) << agenda.out;
  // "/format:text" is no option: it is a second file, which is one too many.
  EXPECT_EQ(single_dash_lookalike.status, 1) << single_dash_lookalike.err;
}

// ---------------------------------------------------------------------------
// --output on Windows

class ExportTarget : public ::testing::Test {
 protected:
  TempDir dir;
  LocalToday today = local_today();
  std::string diary = dir.write("diary.app", file_for_today(today, "Caf\x82"));
};

TEST_F(ExportTarget, NulInAnyCaseTakesTheExportAndSucceeds) {
  for (const char* device : {"NUL", "nul", "Nul"}) {
    const RunResult result = run_doket_export({std::string("--output=") + device, diary});
    EXPECT_EQ(result.status, 0) << device << ": " << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
  }
  // Damage still shows, and still sets the status.
  const std::string cut = dir.write("cut.app", file_for_today(today, "Cut").substr(0, 60));
  const RunResult damaged = run_doket_export({"--output=NUL", cut});
  EXPECT_EQ(damaged.status, 2);
  EXPECT_NE(damaged.err.find("damaged at byte"), std::string::npos) << damaged.err;
}

// A device other than NUL, whose bytes a test can read: a named pipe takes
// the export in place, as a shell's redirection would write it.
TEST_F(ExportTarget, NamedPipeIsWrittenInPlace) {
  const std::string name =
      "\\\\.\\pipe\\doket-export-test-" + std::to_string(GetCurrentProcessId());
  const HANDLE pipe = CreateNamedPipeW(native(name).c_str(), PIPE_ACCESS_INBOUND,
                                       PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 1 << 16, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  std::string received;
  std::thread reader([&] {
    ConnectNamedPipe(pipe, nullptr);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
      received.append(buffer, got);
  });
  const RunResult result = run_doket_export({"--output=" + name, diary});
  // A writer that never came leaves the reader waiting: this one lets it go.
  const HANDLE unblock =
      CreateFileW(native(name).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (unblock != INVALID_HANDLE_VALUE) CloseHandle(unblock);
  reader.join();
  CloseHandle(pipe);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(received, run_doket_export({diary}).out);
}

TEST_F(ExportTarget, LinkIsFollowedAndTheFileItLeadsToReplaced) {
  const std::string real = dir.write("real.ics", "old");
  const std::string link = dir.path("link.ics");
  // Unprivileged links need developer mode; wine reports a link made and
  // makes none.
  if (!CreateSymbolicLinkW(native(link).c_str(), native(real).c_str(),
                           SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
      GetFileAttributesW(native(link).c_str()) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "this system makes no symbolic link here";
  }
  const RunResult result = run_doket_export({"--output=" + link, diary});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(slurp(real), run_doket_export({diary}).out);
  EXPECT_TRUE(std::filesystem::is_symlink(native(link)));
  EXPECT_EQ(folder_listing(dir.path("")),
            (std::vector<std::string>{"diary.app", "link.ics", "real.ics"}));
}

// A target whose name is as long as a name may be is replaced all the same:
// the temporary beside it has a short name of its own.
TEST_F(ExportTarget, NameOfTheGreatestLengthIsReplaced) {
  const std::string name = std::string(251, 'n') + ".ics";
  const std::string target = dir.write(name, "old");
  const RunResult result = run_doket_export({"--output=" + target, diary});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(slurp(target), run_doket_export({diary}).out);
  EXPECT_EQ(folder_listing(dir.path("")), (std::vector<std::string>{"diary.app", name}));
}

// The user running the tests, as a SID string.
std::wstring own_sid() {
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<char> user(size);
  GetTokenInformation(token, TokenUser, user.data(), size, &size);
  CloseHandle(token);
  wchar_t* text = nullptr;
  ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text);
  std::wstring sid = text != nullptr ? text : L"";
  LocalFree(text);
  return sid;
}

// The access rights of the file at path, in SDDL.
std::wstring access_rights(const std::wstring& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return {};
  }
  wchar_t* text = nullptr;
  ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                       DACL_SECURITY_INFORMATION, &text, nullptr);
  std::wstring rights = text != nullptr ? text : L"";
  LocalFree(text);
  LocalFree(descriptor);
  return rights;
}

// Who may read the target is who may read what replaces it.
TEST_F(ExportTarget, ReplacedFileKeepsItsAccessRights) {
  const std::string target = dir.write("private.ics", "old");
  const std::wstring wide = native(target).wstring();
  // The system and the user, and no one else: not what the folder gives.
  const std::wstring only_ours = L"D:P(A;;FA;;;SY)(A;;FA;;;" + own_sid() + L")";
  PSECURITY_DESCRIPTOR wanted = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
      only_ours.c_str(), SDDL_REVISION_1, &wanted, nullptr));
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL rights = nullptr;
  GetSecurityDescriptorDacl(wanted, &present, &rights, &defaulted);
  ASSERT_EQ(SetNamedSecurityInfoW(const_cast<wchar_t*>(wide.c_str()), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, rights, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
  LocalFree(wanted);
  const std::wstring before = access_rights(wide);
  // Everyone ("WD") may no longer read it, as a new file in the folder may;
  // wine takes the rights and keeps none.
  if (before.find(L";;;WD)") != std::wstring::npos) {
    GTEST_SKIP() << "this system keeps no access rights of a file's own";
  }
  ASSERT_NE(access_rights(native(dir.path("diary.app")).wstring()).find(L";;;WD)"),
            std::wstring::npos);
  const RunResult result = run_doket_export({"--output=" + target, diary});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(slurp(target), run_doket_export({diary}).out);
  EXPECT_EQ(access_rights(wide), before);
}

TEST_F(ExportTarget, FolderIsRefusedAsAFolder) {
  const std::string folder = dir.path("calendars");
  std::filesystem::create_directory(native(folder));
  const RunResult result = run_doket_export({"--output=" + folder, diary});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err, "doket-export: " + folder + ": Is a folder\r\n");
  EXPECT_TRUE(std::filesystem::is_directory(native(folder)));
  EXPECT_TRUE(folder_listing(folder).empty());
}

// A folder named as the appointment file is one word with the target's:
// both programs call it a folder, as Windows does.
TEST_F(ExportTarget, FolderAsTheFileIsCalledAFolderByBothPrograms) {
  const std::string folder = dir.path("diaries");
  std::filesystem::create_directory(native(folder));
  const RunResult listed = testing::run_doket({folder});
  EXPECT_NE(listed.status, 0);
  EXPECT_NE(listed.err.find("doket: " + folder + ": Is a folder\r\n"), std::string::npos)
      << listed.err;
  const RunResult exported = run_doket_export({folder});
  EXPECT_EQ(exported.status, 255);
  EXPECT_EQ(exported.err, "doket-export: " + folder + ": Is a folder\r\n");
}

TEST_F(ExportTarget, AgendaFileIsUtf8WithCrLf) {
  const std::string target = dir.path("week.txt");
  const RunResult result = run_doket_export({"--format=text", "--output=" + target, diary});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(slurp(target).find("\r\n07:00\tCafé\r\n"), std::string::npos) << slurp(target);
}

TEST_F(ExportTarget, TargetHeldOpenByAnotherProgramKeepsTheOldFile) {
  const std::string target = dir.write("held.ics", "old");
  const HANDLE held = CreateFileW(native(target).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const RunResult result = run_doket_export({"--output=" + target, diary});
  CloseHandle(held);
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err.rfind("doket-export: " + target + ": ", 0), 0U) << result.err;
  EXPECT_GT(result.err.size(), ("doket-export: " + target + ": \r\n").size()) << result.err;
  EXPECT_EQ(slurp(target), "old");
  // Nothing else is left beside it.
  EXPECT_EQ(folder_listing(dir.path("")), (std::vector<std::string>{"diary.app", "held.ics"}));
}

// An event's file that another program holds open cannot be replaced: the
// message names it as Windows names paths, folder and file joined with "\".
TEST_F(ExportTarget, VdirFileHeldOpenIsNamedWithTheSystemsSeparator) {
  const std::string folder = dir.path("Calendar of summer");
  ASSERT_EQ(run_doket_export({"--format=vdir", "--output=" + folder, diary}).status, 0);
  std::string event;
  for (const std::string& name : folder_listing(folder)) {
    if (name.ends_with(".ics")) event = name;
  }
  ASSERT_FALSE(event.empty());
  const HANDLE held = CreateFileW(native(folder + "\\" + event).c_str(), GENERIC_READ, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // Every event changes with its length, so every file is written again.
  const RunResult result =
      run_doket_export({"--format=vdir", "--duration=30", "--output=" + folder, diary});
  CloseHandle(held);
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err.rfind("doket-export: " + folder + "\\" + event + ": ", 0), 0U) << result.err;
}

// Folders around the old fixed buffer's size (MAX_PATH) and far past it.
class LongFolder : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LongFolder, IsReadAndTakesTheExport) {
  const TempDir dir;
  const LocalToday today = local_today();
  std::string folder = dir.path("");
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  // Components of at most 100 characters, to exactly the length asked for.
  while (folder.size() < GetParam()) {
    const std::size_t left = GetParam() - folder.size() - 1;
    folder += "\\" + std::string(std::min<std::size_t>(left, 100), 'd');
  }
  ASSERT_EQ(folder.size(), GetParam());
  std::filesystem::create_directories(native(testing::long_path(folder)));
  const std::string diary = folder + "\\diary.app";
  std::ofstream(native(testing::long_path(diary)), std::ios::binary)
      << file_for_today(today, "Deep");
  const std::string target = folder + "\\diary.ics";
  const RunResult written = run_doket_export({"--output=" + target, diary});
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.err, "");
  const RunResult reference = run_doket_export({diary});
  EXPECT_NE(reference.out.find("SUMMARY:Deep"), std::string::npos) << reference.out;
  EXPECT_EQ(slurp(target), reference.out);
  EXPECT_EQ(folder_listing(folder), (std::vector<std::string>{"diary.app", "diary.ics"}));
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongFolder, ::testing::Values(250, 258, 264, 300, 400),
                         [](const auto& test) { return std::to_string(test.param); });

// ---------------------------------------------------------------------------
// What Explorer and the loader read from the executables

struct ProgramCase {
  const char* name;
  std::string path;
  std::string original_name;
  friend void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }
};

class ProgramResources : public ::testing::TestWithParam<ProgramCase> {};

std::wstring version_string(const std::vector<char>& info, const wchar_t* key) {
  wchar_t* value = nullptr;
  UINT length = 0;
  const std::wstring where = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
  if (!VerQueryValueW(info.data(), where.c_str(), reinterpret_cast<void**>(&value), &length)) {
    return {};
  }
  return std::wstring(value, length > 0 ? length - 1 : 0);
}

TEST_P(ProgramResources, NameTheProgramAndItsVersionAndAskForLongPaths) {
  const std::wstring path = native(GetParam().path).wstring();
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
  ASSERT_GT(size, 0U);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
  EXPECT_EQ(version_string(info, L"ProductName"), L"doket");
  EXPECT_EQ(version_string(info, L"ProductVersion"), native(DOKET_PROJECT_VERSION).wstring());
  EXPECT_EQ(version_string(info, L"OriginalFilename"), native(GetParam().original_name).wstring());
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  const std::string dotted = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                             std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                             std::to_string(HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(dotted, DOKET_PROJECT_VERSION);

  const HMODULE image = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(image, nullptr);
  const HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(found, nullptr);
  const std::string manifest(static_cast<const char*>(LockResource(LoadResource(image, found))),
                             SizeofResource(image, found));
  FreeLibrary(image);
  EXPECT_NE(manifest.find(">true</longPathAware>"), std::string::npos) << manifest;
  // UTF-8 is not asked of the system: the program converts its text itself.
  EXPECT_EQ(manifest.find("<activeCodePage"), std::string::npos) << manifest;
}

INSTANTIATE_TEST_SUITE_P(
    Executables, ProgramResources,
    ::testing::Values(ProgramCase{"Doket", testing::doket_binary(), "doket.exe"},
                      ProgramCase{"DoketExport", testing::doket_export_binary(),
                                  "doket-export.exe"}),
    testing::CaseName{});

}  // namespace
}  // namespace doket
