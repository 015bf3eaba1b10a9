#include "driver/usage_screen.h"

#include <array>
#include <string_view>

namespace doket {

namespace {

// Printed one after another as they stand. The fourth text ends without a
// line feed and the fifth begins without one, so two of their lines run
// together on the screen, as users of the program know it.
constexpr std::array<std::string_view, 5> usage_texts = {
    "\nDOKET - Sidekick Plus Appointment File Printer Version 2.4\n"
    "Maintained by the doket project.\n"
    "Please report problems through the doket project's issue tracker.\n\n",

    "IF YOU LIKE THIS PROGRAM, AND FIND IT OF USE, THEN YOUR CONTRIBUTION WILL\n"
    "BE APPRECIATED.",

    "\n\nDOKET.EXE is a program written in C++ which will scan a Sidekick Plus\n"
    "appointment file and pick and sort appointments for the day specified",

    "\nby the system clock.  The sorted appointments are printed to the screen.\n"
    "\nUSAGE:\nDOKET <path>\\<filename.ext>\nWhere <path> is the path to the file and",

    "<filename.ext> is the filename\n"
    "and extension of the the appointment file to be printed.\n"
    "Example:doket \\skp\\personal.app\n\n",
};

}  // namespace

void print_usage_screen(Console& console) {
  for (const std::string_view text : usage_texts) console.write(text);
}

}  // namespace doket
