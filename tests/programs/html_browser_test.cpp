// The month calendar in a real browser: headless Chromium prints the page of
// three months of a file built for the day the test runs, on Letter and on
// A4 landscape, and pdftotext reads each printed page back word by word,
// with where each word stands. Every day's cell must hold its number, then
// what the agenda lists for the day, in order, and no appointment may be
// cut by a page break; each month begins a page of its own. A text that
// looks like markup must reach the page as text; the page must be readable
// in the dark scheme and the light one. What the browser made is kept in
// the build folder (html-browser/): the pages, the PDFs, a screenshot of
// this month in each scheme and the PDF text of this month.
//
// Skipped, saying so, where Chromium or poppler's pdftotext is missing
// (tools/install-packages browser installs both).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "appointment_file_builder.h"
#include "support/date_text.h"
#include "support/local_today.h"
#include "support/rules.h"
#include "support/run_doket.h"
#include "support/slurp.h"

namespace doket {
namespace {

using builder::AppointmentFileBuilder;
using builder::date_bytes;
using builder::DatedEntryFields;
using builder::DayRecordFields;
using builder::every_day_rule;
using testing::date_text;
using testing::run_program;
using testing::RunResult;
using testing::slurp;
using testing::TempDir;
using namespace std::chrono;

const std::string chromium = DOKET_CHROMIUM;    // empty where none was found
const std::string pdftotext = DOKET_PDFTOTEXT;  // empty where none was found

// Whether the program the build found is there still.
bool installed(const std::string& program) {
  return !program.empty() && std::filesystem::exists(program);
}
const std::filesystem::path artefacts = DOKET_BROWSER_ARTEFACTS;

constexpr std::string_view injected_element = "</td></tr></table><b id=\"injected\">";

std::string written(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

std::string file_url(const std::filesystem::path& path) {
  return "file://" + std::filesystem::absolute(path).string();
}

// ---------------------------------------------------------------------------
// The file: three months around today, with busy and empty days, a day that
// fills more than a page, texts in code page 437 and texts like markup.

const std::vector<std::string> phrases = {"Team meeting",        "Lunch with Sam",
                                          "Dentist, Dr. Hale",   "Call the printer",
                                          "Quarterly review",    "Train to Leeds",
                                          "Office hours",        "Read the proofs",
                                          "Budget with finance", "Walk in the park",
                                          "Piano lesson",        "Shop for the party"};

// The days of the test, both included.
struct DayRange {
  sys_days first;
  sys_days last;
};

std::string letters(int n) {
  return std::string{static_cast<char>('A' + n % 26), static_cast<char>('a' + n / 26 % 26)};
}

std::string three_months(year_month_day today, DayRange range) {
  std::vector<DayRecordFields> records;
  std::size_t index = 0;
  for (sys_days day = range.first; day <= range.last; day += days{1}, ++index) {
    if (index % 3 == 2) continue;  // a day with only what recurs
    DayRecordFields record{.date = date_bytes(year_month_day{day})};
    if (index % 5 == 0) record.note = "Note of the day, " + phrases[index % phrases.size()];
    for (std::size_t k = 0; k < index % 4; ++k) {
      record.entries.push_back({.hour = static_cast<std::int8_t>(7 + (index * 5 + k * 3) % 15),
                                .minute = static_cast<std::int8_t>((index * 7 + k * 20) % 60),
                                .text = phrases[(index + k) % phrases.size()]});
    }
    records.push_back(record);
  }
  const year_month this_month = today.year() / today.month();
  // More than a page holds, in one cell: last month, so that this month's
  // screenshot shows a month of ordinary days, today among them.
  DayRecordFields crowded{.date = date_bytes((this_month - months{1}) / 10),
                          .note = "A day of many calls"};
  for (int k = 0; k < 70; ++k) {
    crowded.entries.push_back({.hour = static_cast<std::int8_t>(6 + k / 6),
                               .minute = static_cast<std::int8_t>(k % 6 * 10),
                               .text = "Call list entry " + letters(k) + " on the proofs"});
  }
  records.push_back(crowded);
  records.push_back(
      {.date = date_bytes(this_month / 12),
       .note = "Caf\x82 cr\x8Ame \xAB & \xF8",
       .entries = {{.hour = 9, .text = "<script>alert(1)</script>"},
                   {.hour = 9, .text = std::string(injected_element)},
                   {.hour = 11, .minute = 45, .text = "Tom & Jerry \"at\" Ren\x82's"},
                   {.hour = 13, .text = "A text longer than the thirty-nine characters kept"}}});
  return AppointmentFileBuilder::file(
             records,
             {{.hour = 8, .minute = 30, .rule = every_day_rule(), .text = "Read the post"},
              {.hour = 17, .rule = testing::weekday_only(0x02, 1), .text = "Water the plants"},
              {.hour = 10, .rule = testing::monthly_on(15), .text = "Pay the rent"}})
      .bytes();
}

// The agenda of the range, by ISO date: each day's lines after its heading.
std::map<std::string, std::vector<std::string>> agenda_of(const std::string& path, DayRange range) {
  const RunResult agenda =
      run_program({"env", "LC_ALL=C.UTF-8", testing::doket_export_binary(), "--format=text",
                   "--from=" + date_text(range.first), "--to=" + date_text(range.last), path});
  EXPECT_EQ(agenda.status, 0) << agenda.err;
  std::map<std::string, std::vector<std::string>> days;
  std::istringstream lines(agenda.out);
  std::string line;
  std::vector<std::string>* current = nullptr;
  while (std::getline(lines, line)) {
    if (line.empty()) {
      current = nullptr;
    } else if (current == nullptr) {
      current = &days[line.substr(line.find(' ') + 1)];
    } else {
      current->push_back(line);
    }
  }
  return days;
}

// ---------------------------------------------------------------------------
// Chromium, headless, with a profile of its own.

RunResult run_chromium(const TempDir& dir, std::vector<std::string> arguments) {
  std::vector<std::string> argv{
      chromium,        "--headless",     "--no-sandbox",
      "--disable-gpu", "--no-first-run", "--user-data-dir=" + dir.path("chromium-profile")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return run_program(argv);
}

// ---------------------------------------------------------------------------
// A printed page read back: its words and where they stand, in points from
// the page's top left corner, as `pdftotext -bbox-layout` gives them.

struct Word {
  double x = 0;
  double y = 0;
  std::string text;
  bool alone = false;  // the only word of its line
};

struct PrintedPage {
  double width = 0;
  double height = 0;
  std::vector<Word> words;
};

std::string attribute(const std::string& line, const std::string& name) {
  const std::size_t at = line.find(name + "=\"");
  if (at == std::string::npos) return "";
  const std::size_t start = at + name.size() + 2;
  return line.substr(start, line.find('"', start) - start);
}

std::string xml_text(std::string text) {
  static const std::vector<std::pair<std::string, std::string>> entities = {
      {"&lt;", "<"},   {"&gt;", ">"},  {"&quot;", "\""},
      {"&apos;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, character] : entities) {
    for (std::size_t at = text.find(entity); at != std::string::npos;
         at = text.find(entity, at + character.size())) {
      text.replace(at, entity.size(), character);
    }
  }
  return text;
}

std::vector<PrintedPage> printed_pages(const std::string& pdf) {
  const RunResult boxes = run_program({pdftotext, "-bbox-layout", pdf, "-"});
  EXPECT_EQ(boxes.status, 0) << boxes.err;
  std::vector<PrintedPage> pages;
  std::istringstream lines(boxes.out);
  std::string line;
  std::size_t line_start = 0;
  while (std::getline(lines, line)) {
    const std::size_t tag = line.find_first_not_of(' ');
    if (tag == std::string::npos) continue;
    const std::string_view element = std::string_view(line).substr(tag);
    if (element.starts_with("<page ")) {
      pages.push_back({.width = std::stod(attribute(line, "width")),
                       .height = std::stod(attribute(line, "height"))});
    } else if (element.starts_with("<line ") && !pages.empty()) {
      line_start = pages.back().words.size();
    } else if (element.starts_with("<word ") && !pages.empty()) {
      const std::size_t open_end = line.find('>');
      pages.back().words.push_back(
          {.x = std::stod(attribute(line, "xMin")),
           .y = std::stod(attribute(line, "yMin")),
           .text = xml_text(line.substr(open_end + 1, line.rfind("</word>") - open_end - 1))});
    } else if (element.starts_with("</line>") && !pages.empty()) {
      std::vector<Word>& words = pages.back().words;
      if (words.size() == line_start + 1) words.back().alone = true;
    }
  }
  return pages;
}

bool is_day_number(const Word& word) {
  return word.alone && !word.text.empty() && word.text.size() <= 2 &&
         std::all_of(word.text.begin(), word.text.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

std::string without_spaces(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ' && c != '\t') out += c;
  }
  return out;
}

constexpr std::array<std::string_view, 12> month_names = {"January", "February", "March",
                                                          "April",   "May",      "June",
                                                          "July",    "August",   "September",
                                                          "October", "November", "December"};

// What the printed calendar shows in each day's cell: its words in reading
// order, without spaces, one piece for each page the cell reaches.
struct PrintedCells {
  std::map<std::string, std::vector<std::string>> pieces;  // by ISO date
  std::vector<std::string> page_months;                    // "December 2026" per page
  std::vector<std::string> faults;                         // words in no day's cell
};

PrintedCells cells_of(const std::vector<PrintedPage>& pages) {
  PrintedCells printed;
  // The columns' left edges: where the day numbers of the whole print begin.
  std::vector<double> number_xs;
  for (const PrintedPage& page : pages) {
    for (const Word& word : page.words) {
      if (is_day_number(word)) number_xs.push_back(word.x);
    }
  }
  std::sort(number_xs.begin(), number_xs.end());
  std::vector<double> columns;
  for (const double x : number_xs) {
    if (columns.empty() || x - columns.back() > 20) columns.push_back(x);
  }
  if (columns.size() != 7) {
    printed.faults.push_back("the day numbers stand in " + std::to_string(columns.size()) +
                             " columns, not 7");
    return printed;
  }
  const auto column_of = [&](double x) {
    std::size_t column = 0;
    while (column + 1 < columns.size() && x >= columns[column + 1] - 4) ++column;
    return column;
  };

  // The cells of the row last begun, by column: a row a page break cuts
  // goes on at the top of the next page.
  std::array<std::string, 7> row_dates{};
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const PrintedPage& page = pages[p];
    // The heading every page of a month repeats: its name, then the weekdays.
    double weekdays_y = -1;
    for (const Word& word : page.words) {
      if (word.text == "Wednesday") weekdays_y = word.y;
    }
    std::vector<Word> heading;
    std::vector<Word> body;
    for (const Word& word : page.words) {
      if (word.y < weekdays_y - 2) {
        heading.push_back(word);
      } else if (word.y > weekdays_y + 2) {
        body.push_back(word);
      }
    }
    std::sort(heading.begin(), heading.end(),
              [](const Word& a, const Word& b) { return a.x < b.x; });
    const std::string month = heading.size() >= 2 ? heading[0].text + " " + heading[1].text : "";
    printed.page_months.push_back(month);
    const auto name =
        std::find(month_names.begin(), month_names.end(), month.substr(0, month.find(' ')));
    if (weekdays_y < 0 || name == month_names.end()) {
      printed.faults.push_back("page " + std::to_string(p + 1) + " has no month's heading");
      continue;
    }
    const year_month shown{year{std::stoi(month.substr(month.find(' ') + 1))},
                           std::chrono::month{
                               static_cast<unsigned>(name - month_names.begin() + 1)}};
    if (p > 0 && printed.page_months[p - 1] != month) row_dates = {};

    // Rows begin at their day numbers; reading order within a cell is by
    // line, then from the left.
    std::sort(body.begin(), body.end(), [](const Word& a, const Word& b) {
      return std::abs(a.y - b.y) > 2 ? a.y < b.y : a.x < b.x;
    });
    double row_y = -1;
    std::array<std::string, 7> page_piece{};
    const auto close_pieces = [&] {
      for (std::size_t c = 0; c < 7; ++c) {
        if (!page_piece[c].empty()) printed.pieces[row_dates[c]].push_back(page_piece[c]);
        page_piece[c].clear();
      }
    };
    for (const Word& word : body) {
      const std::size_t column = column_of(word.x);
      if (is_day_number(word) && word.y > row_y + 2) {
        // A new row: the first day number below the row before.
        close_pieces();
        row_dates = {};
        row_y = word.y;
      }
      if (is_day_number(word) && std::abs(word.y - row_y) <= 2) {
        row_dates[column] =
            date_text(sys_days{shown / day{static_cast<unsigned>(std::stoi(word.text))}});
      }
      if (row_dates[column].empty()) {
        printed.faults.push_back("page " + std::to_string(p + 1) + ": '" + word.text +
                                 "' is in no day's cell");
        continue;
      }
      page_piece[column] += word.text;
    }
    close_pieces();
  }
  return printed;
}

// ---------------------------------------------------------------------------
// What every test of the suite shares: the file, its agenda, its pages.

class HtmlInBrowser : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!installed(chromium) || !installed(pdftotext)) return;
    dir_ = new TempDir;
    std::filesystem::create_directories(artefacts);
    today_ = testing::local_today().date;
    const year_month this_month = today_.year() / today_.month();
    range_ = {sys_days{(this_month - months{1}) / 1},
              sys_days{(this_month + months{1}) / std::chrono::last}};
    file_ = dir_->write("diary.app", three_months(today_, range_));
    agenda_ = agenda_of(file_, range_);
    page_ = (artefacts / "three-months.html").string();
    const RunResult exported = run_program(
        {testing::doket_export_binary(), "--format=html", "--from=" + date_text(range_.first),
         "--to=" + date_text(range_.last), "--output=" + page_, file_});
    EXPECT_EQ(exported.status, 0) << exported.err;
    // The default: this month.
    month_page_ = (artefacts / "month.html").string();
    const RunResult month = run_program({testing::doket_export_binary(), "--format=html",
                                         "--output=" + month_page_, file_});
    EXPECT_EQ(month.status, 0) << month.err;
  }

  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  void SetUp() override {
    if (!installed(chromium)) {
      GTEST_SKIP() << "chromium not found (tools/install-packages browser)";
    }
    if (!installed(pdftotext)) {
      GTEST_SKIP() << "pdftotext not found (poppler-utils; tools/install-packages browser)";
    }
  }

  // The page printed to a PDF of its own; `paper` CSS appended to the page
  // for another paper than Chromium's own, Letter.
  static std::string printed(const std::string& name, const std::string& paper = "") {
    std::string page = page_;
    if (!paper.empty()) {
      std::string html = slurp(page_);
      html.insert(html.find("</head>"), "<style>" + paper + "</style>\n");
      page = written(artefacts / (name + ".html"), html);
    }
    std::string pdf = (artefacts / (name + ".pdf")).string();
    std::filesystem::remove(pdf);
    const RunResult print =
        run_chromium(*dir_, {"--no-pdf-header-footer", "--print-to-pdf=" + pdf, file_url(page)});
    EXPECT_TRUE(std::filesystem::exists(pdf)) << print.err;
    return pdf;
  }

  static TempDir* dir_;
  static year_month_day today_;
  static DayRange range_;
  static std::string file_;
  static std::map<std::string, std::vector<std::string>> agenda_;
  static std::string page_;
  static std::string month_page_;
};

TempDir* HtmlInBrowser::dir_ = nullptr;
year_month_day HtmlInBrowser::today_;
DayRange HtmlInBrowser::range_;
std::string HtmlInBrowser::file_;
std::map<std::string, std::vector<std::string>> HtmlInBrowser::agenda_;
std::string HtmlInBrowser::page_;
std::string HtmlInBrowser::month_page_;

struct Paper {
  const char* name;
  std::string css;  // appended to the page; empty for Chromium's own paper
  double width;     // in points, landscape
  double height;
  friend void PrintTo(const Paper& paper, std::ostream* os) { *os << paper.name; }
};

class HtmlPrinted : public HtmlInBrowser, public ::testing::WithParamInterface<Paper> {};

TEST_P(HtmlPrinted, EachMonthBeginsAPageAndEachDayHoldsWhatTheAgendaListsUnderItsNumber) {
  const Paper& paper = GetParam();
  const std::vector<PrintedPage> pages = printed_pages(printed(paper.name, paper.css));
  ASSERT_GE(pages.size(), 3U);
  for (const PrintedPage& page : pages) {
    EXPECT_NEAR(page.width, paper.width, 1);
    EXPECT_NEAR(page.height, paper.height, 1);
  }
  const PrintedCells printed = cells_of(pages);
  EXPECT_EQ(printed.faults, std::vector<std::string>{});

  // Each page shows one month, the months in order, each from a page of its
  // own; only the crowded month needs more than one.
  std::vector<std::string> expected_months;
  for (sys_days first = range_.first; first <= range_.last;) {
    const year_month_day ymd{first};
    expected_months.push_back(std::string(month_names.at(unsigned{ymd.month()} - 1)) + " " +
                              std::to_string(int{ymd.year()}));
    first = sys_days{(ymd.year() / ymd.month() + months{1}) / 1};
  }
  std::vector<std::string> months_in_order = printed.page_months;
  months_in_order.erase(std::unique(months_in_order.begin(), months_in_order.end()),
                        months_in_order.end());
  EXPECT_EQ(months_in_order, expected_months);
  EXPECT_GT(pages.size(), 3U) << "the crowded day fills more than its month's page";

  for (sys_days day = range_.first; day <= range_.last; day += days{1}) {
    const std::string date = date_text(day);
    std::vector<std::string> items{std::to_string(unsigned{year_month_day{day}.day()})};
    const auto listed = agenda_.find(date);
    if (listed != agenda_.end()) {
      for (const std::string& line : listed->second) items.push_back(without_spaces(line));
    }
    std::string expected;
    std::set<std::size_t> item_ends;
    for (const std::string& item : items) item_ends.insert((expected += item).size());

    const auto found = printed.pieces.find(date);
    ASSERT_NE(found, printed.pieces.end()) << date << " has no cell";
    std::string shown;
    for (const std::string& piece : found->second) {
      shown += piece;
      // A page break falls between two items, never inside one.
      EXPECT_EQ(item_ends.count(shown.size()), 1U)
          << date << ": a page ends inside an item, after '"
          << piece.substr(piece.size() - std::min<std::size_t>(piece.size(), 40)) << "'";
    }
    EXPECT_EQ(shown, expected) << date;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Papers, HtmlPrinted,
    ::testing::Values(Paper{"letter", "", 792, 612},
                      Paper{"a4", "@page { size: A4 landscape; }", 841.89, 595.28}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(HtmlInBrowser, ATextLikeMarkupIsShownAsTextAndMakesNoElement) {
  const RunResult dom = run_chromium(*dir_, {"--dump-dom", file_url(page_)});
  ASSERT_EQ(dom.status, 0) << dom.err;
  ASSERT_NE(dom.out.find("</html>"), std::string::npos) << dom.out;
  EXPECT_EQ(dom.out.find("<script"), std::string::npos);
  EXPECT_EQ(dom.out.find("<b "), std::string::npos);
  // No tag names it; its text is all that is left of it.
  for (std::size_t tag = dom.out.find('<'); tag != std::string::npos;
       tag = dom.out.find('<', tag + 1)) {
    const std::string element = dom.out.substr(tag, dom.out.find('>', tag) - tag);
    EXPECT_EQ(element.find("injected"), std::string::npos) << element;
  }
  EXPECT_NE(dom.out.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(dom.out.find("&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;b id=\"injected\"&gt;"),
            std::string::npos);
  // The page is still three months of whole weeks: nothing closed a table.
  std::size_t tables = 0;
  for (std::size_t at = dom.out.find("<table"); at != std::string::npos;
       at = dom.out.find("<table", at + 1)) {
    ++tables;
  }
  EXPECT_EQ(tables, 3U);
}

// ---------------------------------------------------------------------------
// Colours, as the browser computes them in each scheme.

struct Rgb {
  double r = 0, g = 0, b = 0;
};

Rgb parse_rgb(const std::string& css) {
  Rgb rgb;
  std::sscanf(css.c_str(), "rgb(%lf, %lf, %lf)", &rgb.r, &rgb.g, &rgb.b);
  return rgb;
}

// WCAG 2's relative luminance and contrast ratio.
double luminance(const Rgb& c) {
  const auto linear = [](double channel) {
    const double s = channel / 255;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double contrast(const Rgb& a, const Rgb& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The text and background colours of the first element of each kind, as
// "SELECTOR|COLOUR|BACKGROUND" joined by ";", read from a copy of the page
// with a script added (the page itself forbids scripts).
constexpr std::string_view colour_probe = R"js(<script>
function background(e) {
  for (; e; e = e.parentElement) {
    const c = getComputedStyle(e).backgroundColor;
    if (c !== "rgba(0, 0, 0, 0)" && c !== "transparent") return c;
}
return "rgb(255, 255, 255)";
}
const found = [];
for (const s of["body", "th.month-name", "th.weekday", "td.day .date", "td.today .date",
                "td.outside .date", "p.note", "span.time", "li"]) {
  const e = document.querySelector(s);
  if (e) found.push(s + "|" + getComputedStyle(e).color + "|" + background(e));
}
document.body.setAttribute("data-colours", found.join(";"));
</script>
)js";

TEST_F(HtmlInBrowser, EveryTextIsReadableInTheDarkSchemeAndInTheLight) {
  // This month from its 2nd, so that a day outside the range shows.
  const year_month this_month = today_.year() / today_.month();
  const std::string page = (artefacts / "probe.html").string();
  const RunResult exported =
      run_program({testing::doket_export_binary(), "--format=html",
                   "--from=" + date_text(sys_days{this_month / 2}), "--output=" + page, file_});
  ASSERT_EQ(exported.status, 0) << exported.err;
  std::string html = slurp(page);
  const std::size_t policy = html.find("<meta http-equiv=\"Content-Security-Policy\"");
  ASSERT_NE(policy, std::string::npos);
  html.erase(policy, html.find('\n', policy) + 1 - policy);
  html.insert(html.find("</body>"), colour_probe);
  written(page, html);

  for (const bool dark : {false, true}) {
    std::vector<std::string> arguments{"--dump-dom", file_url(page)};
    if (dark) arguments.insert(arguments.begin(), "--force-dark-mode");
    const RunResult dom = run_chromium(*dir_, arguments);
    const std::string colours = attribute(dom.out, "data-colours");
    ASSERT_NE(colours, "") << dom.out.substr(0, 2000);
    std::istringstream entries(colours);
    std::string entry;
    std::set<std::string> seen;
    while (std::getline(entries, entry, ';')) {
      const std::size_t bar = entry.find('|');
      const std::size_t second = entry.find('|', bar + 1);
      const std::string selector = entry.substr(0, bar);
      const Rgb text = parse_rgb(entry.substr(bar + 1, second - bar - 1));
      const Rgb background = parse_rgb(entry.substr(second + 1));
      seen.insert(selector);
      // WCAG's AA level for text.
      EXPECT_GE(contrast(text, background), 4.5) << (dark ? "dark: " : "light: ") << entry;
      if (selector == "body") {
        if (dark) {
          EXPECT_LT(luminance(background), 0.05) << "a dark page in the dark scheme: " << entry;
        } else {
          EXPECT_GT(luminance(background), 0.9) << "a light page in the light scheme: " << entry;
        }
      }
    }
    EXPECT_EQ(seen, (std::set<std::string>{"body", "th.month-name", "th.weekday", "td.day .date",
                                           "td.today .date", "td.outside .date", "p.note",
                                           "span.time", "li"}))
        << colours;
  }
}

// ---------------------------------------------------------------------------
// The artefacts: a screenshot of this month in each scheme, and its PDF text.

// The width and height of a PNG, from its IHDR chunk; 0 x 0 when the bytes
// are no PNG.
std::pair<std::uint32_t, std::uint32_t> png_size(const std::string& png) {
  if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
      png.compare(12, 4, "IHDR") != 0) {
    return {0, 0};
  }
  const auto big_endian = [&](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      value = value << 8 | static_cast<unsigned char>(png[at + i]);
    }
    return value;
  };
  return {big_endian(16), big_endian(20)};
}

TEST_F(HtmlInBrowser, ThisMonthIsKeptAsAScreenshotInEachSchemeAndAsPdfText) {
  for (const bool dark : {false, true}) {
    const std::string png = (artefacts / (dark ? "month-dark.png" : "month.png")).string();
    std::filesystem::remove(png);
    std::vector<std::string> arguments{"--screenshot=" + png, "--window-size=1400,1100",
                                       "--hide-scrollbars", file_url(month_page_)};
    if (dark) arguments.insert(arguments.begin(), "--force-dark-mode");
    const RunResult shot = run_chromium(*dir_, arguments);
    EXPECT_EQ(png_size(slurp(png)), (std::pair<std::uint32_t, std::uint32_t>{1400, 1100}))
        << shot.err;
  }
  const std::string pdf = (artefacts / "month.pdf").string();
  run_chromium(*dir_, {"--no-pdf-header-footer", "--print-to-pdf=" + pdf, file_url(month_page_)});
  const std::string text = (artefacts / "month.txt").string();
  const RunResult layout = run_program({pdftotext, "-layout", pdf, text});
  EXPECT_EQ(layout.status, 0) << layout.err;
  const year_month_day ymd = today_;
  EXPECT_NE(slurp(text).find(std::string(month_names.at(unsigned{ymd.month()} - 1)) + " " +
                             std::to_string(int{ymd.year()})),
            std::string::npos);
}

}  // namespace
}  // namespace doket
