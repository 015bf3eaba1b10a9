// An export's output on Windows: standard output in binary once the
// calendar is written to it (the calendar carries its own CR LF), or a
// temporary file beside its target that MoveFileEx puts in its place on
// commit.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "console/output_error.h"
#include "platform/platform.h"
#include "platform/windows/system_message.h"
#include "platform/windows/utf16.h"

namespace doket {

namespace {

// An export is written a content line at a time: gathered here, it goes
// out in large writes.
class StandardOutput final : public ExportOutput {
 public:
  // Only a calendar comes here: an agenda on standard output goes through
  // the console, in text mode.
  StandardOutput() { _setmode(_fileno(stdout), _O_BINARY); }
  void write(std::string_view bytes) override {
    buffer_ += bytes;
    if (buffer_.size() >= buffer_limit) drain();
  }
  void commit() override {
    drain();
    if (std::fflush(stdout) != 0) throw OutputError(std::strerror(errno));
  }

 private:
  static constexpr std::size_t buffer_limit = std::size_t{64} * 1024;
  void drain() {
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) != buffer_.size()) {
      throw OutputError(std::strerror(errno));
    }
    buffer_.clear();
  }
  std::string buffer_;
};

[[noreturn]] void fail() { throw OutputError(system_message(GetLastError())); }

class ReplacingFile final : public ExportOutput {
 public:
  ReplacingFile(HANDLE handle, std::wstring temporary, std::wstring target)
      : handle_(handle), temporary_(std::move(temporary)), target_(std::move(target)) {}
  ~ReplacingFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    if (!committed_) DeleteFileW(temporary_.c_str());
  }
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  void write(std::string_view bytes) override {
    buffer_ += bytes;
    if (buffer_.size() >= buffer_limit) drain();
  }

  void commit() override {
    drain();
    if (!FlushFileBuffers(handle_)) fail();
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    if (!MoveFileExW(temporary_.c_str(), target_.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      fail();
    }
    committed_ = true;
  }

 private:
  static constexpr std::size_t buffer_limit = std::size_t{64} * 1024;

  void drain() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
      DWORD wrote = 0;
      const auto want = static_cast<DWORD>(std::min<std::size_t>(buffer_.size() - done, 1U << 30));
      if (!WriteFile(handle_, buffer_.data() + done, want, &wrote, nullptr)) fail();
      done += wrote;
    }
    buffer_.clear();
  }

  HANDLE handle_;
  std::wstring temporary_;
  std::wstring target_;
  std::string buffer_;
  bool committed_ = false;
};

// Whether the file at `target` is `input`: the same volume and file index.
bool is_input(const std::wstring& target, const FileIdentity& input) {
  const HANDLE handle = CreateFileW(target.c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = GetFileInformationByHandle(handle, &information) != 0;
  CloseHandle(handle);
  const FileIdentity identity{
      .volume = information.dwVolumeSerialNumber,
      .index = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
               information.nFileIndexLow,
      .known = known};
  return same_file(identity, input);
}

}  // namespace

OpenedOutput open_export_output(const std::string& path, const FileIdentity& input) {
  if (path.empty()) return {.output = std::make_unique<StandardOutput>()};
  const std::filesystem::path target(to_utf16(path));
  if (is_input(target.wstring(), input)) return {.is_input = true};
  std::wstring folder = target.parent_path().wstring();
  if (folder.empty()) folder = L".";
  wchar_t temporary[MAX_PATH + 1] = {};
  // Makes a new, empty file of a name of its own in the folder.
  if (GetTempFileNameW(folder.c_str(), L"dke", 0, temporary) == 0) {
    return {.error = system_message(GetLastError())};
  }
  const HANDLE handle = CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    std::string error = system_message(GetLastError());
    DeleteFileW(temporary);
    return {.error = std::move(error)};
  }
  return {.output = std::make_unique<ReplacingFile>(handle, temporary, target.wstring())};
}

namespace {

// A text file on Windows: each line feed as CR LF, texts as their bytes, as
// doket writes redirected output.
class TextFileConsole final : public Console {
 public:
  explicit TextFileConsole(ExportOutput& output) : output_(output) {}
  void write(std::string_view text) override {
    std::string lines;
    lines.reserve(text.size());
    for (const char c : text) {
      if (c == '\n') lines += '\r';
      lines += c;
    }
    output_.write(lines);
  }
  void clear_screen() override {}
  bool wait_for_key() override { return false; }
  void flush() override {}
  TextRendering file_text_rendering() override { return TextRendering::bytes; }

 private:
  ExportOutput& output_;
};

}  // namespace

TextRendering locale_text_rendering() { return TextRendering::bytes; }

std::unique_ptr<Console> open_text_console(ExportOutput& output) {
  return std::make_unique<TextFileConsole>(output);
}

}  // namespace doket
