/*
 * Checks what a FileError reports about a damaged appointment file. Each case builds an error with
 * one of the factory functions, in most cases names the field with of(), and a single
 * parameterised test compares fault, offset and the whole message. The factory settles the fault
 * and the offset; of() changes neither, only the wording, so a field's name can be added after the
 * error is made.
 */
#include "appointment_file/file_error.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_name.h"

namespace doket {
namespace {

struct MessageCase {
  const char* name;
  FileError error;
  FileFault fault;
  std::uint64_t offset;
  // A std::string, so the comparison with what() is by content and not by address.
  std::string message;  // what() says
  // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
  // object's bytes.
  friend void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }
};

class FileErrorMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(FileErrorMessage, ReadsAsASentenceAboutItsField) {
  const MessageCase& c = GetParam();
  EXPECT_EQ(c.error.fault(), c.fault);
  EXPECT_EQ(c.error.offset(), c.offset);
  EXPECT_EQ(c.error.what(), c.message);
}

// Without a name the message speaks of "a field". Number::plural changes the verb alone: "is cut
// off" becomes "are cut off" and "runs" becomes "run". A ShortLength replaces the words about the
// record's end, so {-1, 9} reads "is -1, below 9".
INSTANTIATE_TEST_SUITE_P(
    Kinds, FileErrorMessage,
    ::testing::Values(
        MessageCase{"EndsEarlyUnnamed", FileError::ends_early(7), FileFault::ends_early, 7,
                    "damaged at byte 7: a field is cut off by the end of the file"},
        MessageCase{"EndsEarlyInAField", FileError::ends_early(7).of("the entry count"),
                    FileFault::ends_early, 7,
                    "damaged at byte 7: the entry count is cut off by the end of the file"},
        MessageCase{"EndsEarlyInAPluralField",
                    FileError::ends_early(7).of("the bytes after the date", Number::plural),
                    FileFault::ends_early, 7,
                    "damaged at byte 7: the bytes after the date are cut off by the end of the "
                    "file"},
        MessageCase{"PastTheRecordUnnamed", FileError::outside_record(40),
                    FileFault::outside_record, 40,
                    "damaged at byte 40: a field runs past the end of its record"},
        MessageCase{"PastTheRecordInAField", FileError::outside_record(40).of("entry 2"),
                    FileFault::outside_record, 40,
                    "damaged at byte 40: entry 2 runs past the end of its record"},
        MessageCase{"PastTheRecordInAPluralField",
                    FileError::outside_record(40).of("the bytes after the date", Number::plural),
                    FileFault::outside_record, 40,
                    "damaged at byte 40: the bytes after the date run past the end of its "
                    "record"},
        MessageCase{"ShortLength",
                    FileError::outside_record(0, ShortLength{-1, 9}).of("the record length"),
                    FileFault::outside_record, 0,
                    "damaged at byte 0: the record length is -1, below 9"},
        // A fault named a second time speaks of the later name alone.
        MessageCase{"NamedAgain",
                    FileError::outside_record(40).of("entry 2").of("the record length"),
                    FileFault::outside_record, 40,
                    "damaged at byte 40: the record length runs past the end of its record"},
        // Faults with a whole reason keep it when named.
        MessageCase{"NotAnAppointmentFile",
                    FileError::not_appointment_file(6, "the header's year (byte 6) is not 0")
                        .of("the header"),
                    FileFault::not_appointment_file, 6,
                    "not an appointment file: the header's year (byte 6) is not 0"}),
    testing::CaseName{});

}  // namespace
}  // namespace doket
