/* ical_client_cost FILE.ics FROM TO: what a calendar built on libical pays
 * to show an export. Parses the file, then asks libical for every event's
 * occurrences from FROM to TO (floating DATE-TIMEs such as 20261201T000000)
 * and prints how many it found. The query alone is one function,
 * expand_window, so that callgrind can count it and not the parsing:
 *
 *   valgrind --tool=callgrind --toggle-collect=expand_window ...
 */
#include <libical/ical.h>

#include <stdio.h>
#include <stdlib.h>

static void count_occurrence(icalcomponent *event, struct icaltime_span *span, void *data) {
  (void)event;
  (void)span;
  ++*(unsigned long *)data;
}

/* Not inlined, so that callgrind finds it by name. */
__attribute__((noinline)) unsigned long expand_window(
    icalcomponent *calendar, struct icaltimetype from, struct icaltimetype to) {
  unsigned long found = 0;
  for (icalcomponent *event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
       event != NULL; event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
    icalcomponent_foreach_recurrence(event, from, to, count_occurrence, &found);
  }
  return found;
}

static char *read_all(const char *path) {
  FILE *file = fopen(path, "rb");
  if (file == NULL) return NULL;
  size_t size = 0;
  size_t room = 1 << 20;
  char *text = malloc(room + 1);
  size_t got;
  while (text != NULL && (got = fread(text + size, 1, room - size, file)) > 0) {
    size += got;
    if (size == room) {
      room *= 2;
      char *grown = realloc(text, room + 1);
      if (grown == NULL) free(text);
      text = grown;
    }
  }
  fclose(file);
  if (text != NULL) text[size] = '\0';
  return text;
}

int main(int argc, char *argv[]) {
  if (argc != 4) {
    fputs("usage: ical_client_cost FILE.ics FROM TO\n", stderr);
    return 2;
  }
  char *text = read_all(argv[1]);
  if (text == NULL) {
    fprintf(stderr, "ical_client_cost: %s: cannot read\n", argv[1]);
    return 1;
  }
  icalcomponent *calendar = icalparser_parse_string(text);
  free(text);
  if (calendar == NULL) {
    fprintf(stderr, "ical_client_cost: %s: not iCalendar\n", argv[1]);
    return 1;
  }
  printf("%lu\n",
         expand_window(calendar, icaltime_from_string(argv[2]), icaltime_from_string(argv[3])));
  icalcomponent_free(calendar);
  return 0;
}
