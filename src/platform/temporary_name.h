// The name of every temporary file the program makes beside the files it
// writes, on every system.
#pragma once

#include <string>
#include <string_view>

namespace doket {

// A name for a temporary: hidden (a leading dot), after the program, and
// unlikely to be taken: ".doket-export-" and twelve random lowercase
// letters and digits, distinct even where a file system ignores case. Never
// the name of a file the program keeps (its manifest, its lock). A name
// that is taken anyway is met by making the file exclusively and asking
// again.
std::string temporary_name();

// Whether name is one temporary_name() gives.
bool is_temporary_name(std::string_view name);

}  // namespace doket
