// The calendar's name beside a file dropped on doket-export.
#include "export/calendar_beside.h"

#include <gtest/gtest.h>

#include <string>

namespace doket {
namespace {

struct BesideCase {
  const char* file;
  unsigned copy;
  const char* calendar;
};

TEST(CalendarBeside, TakesTheFilesNameWithoutItsExtension) {
  const BesideCase cases[] = {
      {"life.app", 1, "life.ics"},
      {"C:\\Data\\life.app", 1, "C:\\Data\\life.ics"},
      {"C:\\Data\\life.app", 2, "C:\\Data\\life (2).ics"},
      {"C:\\Data\\life.app", 11, "C:\\Data\\life (11).ics"},
      {"C:/Data/life.app", 3, "C:/Data/life (3).ics"},
      {"a.b.app", 1, "a.b.ics"},
      // A dot in a folder's name is no extension of the file's.
      {"C:\\v1.2\\life", 1, "C:\\v1.2\\life.ics"},
      {"v1.2/life", 2, "v1.2/life (2).ics"},
      // A name that is all extension keeps it.
      {"C:\\Data\\.app", 1, "C:\\Data\\.app.ics"},
      {"life.ics", 1, "life.ics"},
  };
  for (const BesideCase& c : cases) {
    EXPECT_EQ(calendar_beside(c.file, c.copy), c.calendar) << c.file << " copy " << c.copy;
  }
}

}  // namespace
}  // namespace doket
