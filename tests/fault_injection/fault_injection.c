/* A fault-injection library for the end-to-end tests, preloaded into a
 * dynamically linked doket or doket-export (LD_PRELOAD). It wraps the C
 * library's entry points of a few system calls (dlsym(RTLD_NEXT)) and, as
 * the one environment variable DOKET_FAULT says, makes a chosen call fail
 * with a chosen errno, or runs a hook just before it. The programs know
 * nothing of it; only this library reads DOKET_FAULT.
 *
 *   DOKET_FAULT = ITEM [";" ITEM]...
 *   ITEM        = RULE | "report=" PATH
 *   RULE        = CALL ["[" FLAG "]"] ":" N ["+"] ":" ACTION
 *   ACTION      = ERRNO                  fail the call with it, not making it
 *               | "signal=" SIG          kill(getpid(), SIG), then make the call
 *               | "link=" PATH "->" TARGET
 *                                        put a symbolic link to TARGET in
 *                                        PATH's place (renamed over it), then
 *                                        make the call
 *
 * CALL names a family of entry points, each counted as one:
 *   read    read, __read_chk           pread   pread, pread64, __pread*_chk
 *   write   write                      pwrite  pwrite, pwrite64
 *   open    open, open64, openat, openat64 and their __*_2 forms
 *   fsync   fsync, fdatasync           rename  rename, renameat, renameat2
 *   fchmod  fchmod, fchmodat           fchown  fchown, fchownat
 *   link    link, linkat               unlink  unlink, unlinkat
 * FLAG (open only: O_TMPFILE, O_CREAT, O_EXCL, O_DIRECTORY, O_NOFOLLOW)
 * counts only the opens whose flags hold it. N is which matching call the
 * rule acts on, from 1; "N+" acts on that one and every later one. ERRNO is
 * a name (EIO, ENOSPC, ...) or a number; SIG a name with or without "SIG"
 * (HUP, SIGTERM, ...). Each rule counts its own matching calls, so that two
 * rules on one family do not disturb each other; the first rule to fail a
 * call wins, and hooks run in the order given.
 *
 *   DOKET_FAULT='pread:2:EIO' doket personal.app
 *   DOKET_FAULT='open[O_TMPFILE]:1:EOPNOTSUPP;fsync:1:signal=HUP;report=/tmp/r'
 *
 * With report=PATH, each rule appends its own text and a line feed to PATH
 * the first time it acts: a test can tell a fault that never came from one
 * the program withstood. A DOKET_FAULT that does not parse ends the program
 * at its first wrapped call with status 125 and a message on standard error.
 *
 * Only calls made through the dynamic symbol table are seen: a static
 * program, and the C library's own calls (stdio's writes to stdout and
 * stderr, for one), are not. Written in C: the wrappers must have the C
 * library's exact declarations, which C++ headers give other exception
 * specifications.
 */
#define _GNU_SOURCE
#undef _FORTIFY_SOURCE

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

enum call {
  call_read,
  call_pread,
  call_write,
  call_pwrite,
  call_open,
  call_fsync,
  call_rename,
  call_fchmod,
  call_fchown,
  call_link,
  call_unlink,
  call_count
};

static const char* const call_names[call_count] = {"read",   "pread", "write",  "pwrite",
                                                   "open",   "fsync", "rename", "fchmod",
                                                   "fchown", "link",  "unlink"};

enum action { action_fail, action_signal, action_link };

struct rule {
  const char* text; /* as written, for the report */
  enum call call;
  int flag; /* 0: every call of the family */
  long first;
  int onwards;
  enum action action;
  int value; /* the errno, or the signal */
  const char* link_path;
  const char* link_target;
  long seen; /* matching calls so far */
  int reported;
};

#define most_rules 16
static struct rule rules[most_rules];
static int rule_count;
static const char* report_path;
static int parsed;     /* DOKET_FAULT has been read */
static int in_harness; /* the harness's own calls pass through untouched */

/* Says text on standard error by the system call itself, past every
 * wrapper. */
static void say(const char* text) { (void)syscall(SYS_write, 2, text, strlen(text)); }

/* The next definition of `name` after this library's. */
static void* real(const char* name) {
  void* found = dlsym(RTLD_NEXT, name);
  if (found == NULL) {
    say("doket-fault: no definition of ");
    say(name);
    say(" to call\n");
    _exit(125);
  }
  return found;
}

#define REAL(type, name) ((type)real(name))

static void refuse(const char* item) {
  say("doket-fault: DOKET_FAULT: cannot read \"");
  say(item);
  say("\"\n");
  _exit(125);
}

struct name_value {
  const char* name;
  int value;
};

static const struct name_value errno_names[] = {
    {"EIO", EIO},       {"ENOSPC", ENOSPC},         {"EACCES", EACCES}, {"EPERM", EPERM},
    {"EROFS", EROFS},   {"EDQUOT", EDQUOT},         {"EXDEV", EXDEV},   {"EINTR", EINTR},
    {"EINVAL", EINVAL}, {"EOPNOTSUPP", EOPNOTSUPP}, {"ENOSYS", ENOSYS}, {"EEXIST", EEXIST},
    {"ENOENT", ENOENT}, {"EISDIR", EISDIR},         {"EFBIG", EFBIG},   {"EBUSY", EBUSY},
    {"EMFILE", EMFILE}, {"ENOMEM", ENOMEM},         {"ELOOP", ELOOP},   {"EAGAIN", EAGAIN},
    {NULL, 0}};

static const struct name_value signal_names[] = {{"HUP", SIGHUP},   {"INT", SIGINT},
                                                 {"TERM", SIGTERM}, {"PIPE", SIGPIPE},
                                                 {"KILL", SIGKILL}, {"QUIT", SIGQUIT},
                                                 {"USR1", SIGUSR1}, {"USR2", SIGUSR2},
                                                 {NULL, 0}};

static const struct name_value open_flags[] = {
    {"O_TMPFILE", O_TMPFILE},     {"O_CREAT", O_CREAT},       {"O_EXCL", O_EXCL},
    {"O_DIRECTORY", O_DIRECTORY}, {"O_NOFOLLOW", O_NOFOLLOW}, {NULL, 0}};

/* The value of `name` in `table`, or of a decimal number; -1 for neither. */
static int lookup(const struct name_value* table, const char* name) {
  for (; table->name != NULL; ++table) {
    if (strcmp(table->name, name) == 0) return table->value;
  }
  char* end = NULL;
  const long number = strtol(name, &end, 10);
  return (*name != '\0' && *end == '\0' && number > 0 && number < 4096) ? (int)number : -1;
}

/* Parses one RULE in place (item is a private copy). */
static void parse_rule(char* item) {
  if (rule_count == most_rules) refuse(item);
  struct rule* r = &rules[rule_count];
  r->text = strdup(item);
  char* first_colon = strchr(item, ':');
  if (first_colon == NULL) refuse(r->text);
  *first_colon = '\0';
  char* count = first_colon + 1;
  char* second_colon = strchr(count, ':');
  if (second_colon == NULL) refuse(r->text);
  *second_colon = '\0';
  char* action = second_colon + 1;

  char* bracket = strchr(item, '[');
  if (bracket != NULL) {
    const size_t length = strlen(bracket);
    if (length < 3 || bracket[length - 1] != ']') refuse(r->text);
    bracket[length - 1] = '\0';
    *bracket = '\0';
    r->flag = lookup(open_flags, bracket + 1);
    if (r->flag <= 0) refuse(r->text);
  }
  r->call = call_count;
  for (int c = 0; c < call_count; ++c) {
    if (strcmp(item, call_names[c]) == 0) r->call = (enum call)c;
  }
  if (r->call == call_count || (r->flag != 0 && r->call != call_open)) refuse(r->text);

  char* end = NULL;
  r->first = strtol(count, &end, 10);
  if (end == count || r->first < 1) refuse(r->text);
  if (*end == '+') {
    r->onwards = 1;
    ++end;
  }
  if (*end != '\0') refuse(r->text);

  if (strncmp(action, "signal=", 7) == 0) {
    const char* name = action + 7;
    if (strncmp(name, "SIG", 3) == 0) name += 3;
    r->action = action_signal;
    r->value = lookup(signal_names, name);
  } else if (strncmp(action, "link=", 5) == 0) {
    char* arrow = strstr(action + 5, "->");
    if (arrow == NULL || arrow == action + 5 || arrow[2] == '\0') refuse(r->text);
    *arrow = '\0';
    r->action = action_link;
    r->link_path = strdup(action + 5);
    r->link_target = strdup(arrow + 2);
    r->value = 0;
  } else {
    r->action = action_fail;
    r->value = lookup(errno_names, action);
  }
  if (r->value < 0) refuse(r->text);
  ++rule_count;
}

static void parse(void) {
  parsed = 1;
  const char* variable = getenv("DOKET_FAULT");
  if (variable == NULL) return;
  char* copy = strdup(variable);
  char* saved = NULL;
  for (char* item = strtok_r(copy, ";", &saved); item != NULL; item = strtok_r(NULL, ";", &saved)) {
    if (strncmp(item, "report=", 7) == 0) {
      if (item[7] == '\0') refuse(item);
      report_path = strdup(item + 7);
    } else {
      parse_rule(item);
    }
  }
  free(copy);
}

static void report(struct rule* r) {
  if (r->reported || report_path == NULL) return;
  r->reported = 1;
  int (*open_next)(const char*, int, ...) = REAL(int (*)(const char*, int, ...), "open");
  ssize_t (*write_next)(int, const void*, size_t) =
      REAL(ssize_t(*)(int, const void*, size_t), "write");
  const int fd = open_next(report_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  (void)write_next(fd, r->text, strlen(r->text));
  (void)write_next(fd, "\n", 1);
  close(fd);
}

/* Puts a link to target in path's place, as another program racing the
 * caller would: made beside it, then renamed over it. */
static void replace_by_link(const char* path, const char* target) {
  int (*rename_next)(const char*, const char*) = REAL(int (*)(const char*, const char*), "rename");
  const size_t length = strlen(path);
  char* beside = malloc(length + sizeof ".doket-fault-link");
  if (beside == NULL) return;
  memcpy(beside, path, length);
  memcpy(beside + length, ".doket-fault-link", sizeof ".doket-fault-link");
  if (symlink(target, beside) != 0 || rename_next(beside, path) != 0) {
    say("doket-fault: the link could not be put in place\n");
    _exit(125);
  }
  free(beside);
}

/* Runs the hooks due before this call of `call` (its open flags in
 * `flags`); returns the errno it is to fail with, or 0 to make it. */
static int before(enum call call, int flags) {
  if (in_harness) return 0;
  in_harness = 1;
  const int saved_errno = errno;
  if (!parsed) parse();
  int failure = 0;
  for (int i = 0; i < rule_count; ++i) {
    struct rule* r = &rules[i];
    if (r->call != call || (r->flag != 0 && (flags & r->flag) != r->flag)) continue;
    ++r->seen;
    if (r->seen != r->first && !(r->onwards && r->seen > r->first)) continue;
    /* Told first: a signal may end the program. */
    report(r);
    switch (r->action) {
      case action_fail:
        if (failure == 0) failure = r->value;
        break;
      case action_signal:
        kill(getpid(), r->value);
        break;
      case action_link:
        replace_by_link(r->link_path, r->link_target);
        break;
    }
  }
  errno = saved_errno;
  in_harness = 0;
  return failure;
}

#define FAIL_IF_CHOSEN(call, flags, failed) \
  do {                                      \
    const int chosen = before(call, flags); \
    if (chosen != 0) {                      \
      errno = chosen;                       \
      return failed;                        \
    }                                       \
  } while (0)

/* An open's mode is there only when its flags ask for one. */
#define MODE_OF(flags, mode)                                          \
  do {                                                                \
    if (((flags)&O_CREAT) != 0 || ((flags)&O_TMPFILE) == O_TMPFILE) { \
      va_list arguments;                                              \
      va_start(arguments, flags);                                     \
      (mode) = va_arg(arguments, mode_t);                             \
      va_end(arguments);                                              \
    }                                                                 \
  } while (0)

typedef int (*open_type)(const char*, int, ...);
typedef int (*openat_type)(int, const char*, int, ...);

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  MODE_OF(flags, mode);
  FAIL_IF_CHOSEN(call_open, flags, -1);
  return REAL(open_type, "open")(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  mode_t mode = 0;
  MODE_OF(flags, mode);
  FAIL_IF_CHOSEN(call_open, flags, -1);
  return REAL(open_type, "open64")(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
  mode_t mode = 0;
  MODE_OF(flags, mode);
  FAIL_IF_CHOSEN(call_open, flags, -1);
  return REAL(openat_type, "openat")(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
  mode_t mode = 0;
  MODE_OF(flags, mode);
  FAIL_IF_CHOSEN(call_open, flags, -1);
  return REAL(openat_type, "openat64")(folder, path, flags, mode);
}

int __open_2(const char* path, int flags) {
  FAIL_IF_CHOSEN(call_open, flags, -1);
  return REAL(int (*)(const char*, int), "__open_2")(path, flags);
}

int __open64_2(const char* path, int flags) {
  FAIL_IF_CHOSEN(call_open, flags, -1);
  return REAL(int (*)(const char*, int), "__open64_2")(path, flags);
}

int __openat_2(int folder, const char* path, int flags) {
  FAIL_IF_CHOSEN(call_open, flags, -1);
  return REAL(int (*)(int, const char*, int), "__openat_2")(folder, path, flags);
}

int __openat64_2(int folder, const char* path, int flags) {
  FAIL_IF_CHOSEN(call_open, flags, -1);
  return REAL(int (*)(int, const char*, int), "__openat64_2")(folder, path, flags);
}

ssize_t read(int fd, void* buffer, size_t count) {
  FAIL_IF_CHOSEN(call_read, 0, -1);
  return REAL(ssize_t(*)(int, void*, size_t), "read")(fd, buffer, count);
}

ssize_t __read_chk(int fd, void* buffer, size_t count, size_t room) {
  FAIL_IF_CHOSEN(call_read, 0, -1);
  return REAL(ssize_t(*)(int, void*, size_t, size_t), "__read_chk")(fd, buffer, count, room);
}

typedef ssize_t (*pread_type)(int, void*, size_t, off_t);
typedef ssize_t (*pread_chk_type)(int, void*, size_t, off_t, size_t);

ssize_t pread(int fd, void* buffer, size_t count, off_t at) {
  FAIL_IF_CHOSEN(call_pread, 0, -1);
  return REAL(pread_type, "pread")(fd, buffer, count, at);
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t at) {
  FAIL_IF_CHOSEN(call_pread, 0, -1);
  return REAL(pread_type, "pread64")(fd, buffer, count, at);
}

ssize_t __pread_chk(int fd, void* buffer, size_t count, off_t at, size_t room) {
  FAIL_IF_CHOSEN(call_pread, 0, -1);
  return REAL(pread_chk_type, "__pread_chk")(fd, buffer, count, at, room);
}

ssize_t __pread64_chk(int fd, void* buffer, size_t count, off_t at, size_t room) {
  FAIL_IF_CHOSEN(call_pread, 0, -1);
  return REAL(pread_chk_type, "__pread64_chk")(fd, buffer, count, at, room);
}

ssize_t write(int fd, const void* buffer, size_t count) {
  FAIL_IF_CHOSEN(call_write, 0, -1);
  return REAL(ssize_t(*)(int, const void*, size_t), "write")(fd, buffer, count);
}

typedef ssize_t (*pwrite_type)(int, const void*, size_t, off_t);

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t at) {
  FAIL_IF_CHOSEN(call_pwrite, 0, -1);
  return REAL(pwrite_type, "pwrite")(fd, buffer, count, at);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t at) {
  FAIL_IF_CHOSEN(call_pwrite, 0, -1);
  return REAL(pwrite_type, "pwrite64")(fd, buffer, count, at);
}

int fsync(int fd) {
  FAIL_IF_CHOSEN(call_fsync, 0, -1);
  return REAL(int (*)(int), "fsync")(fd);
}

int fdatasync(int fd) {
  FAIL_IF_CHOSEN(call_fsync, 0, -1);
  return REAL(int (*)(int), "fdatasync")(fd);
}

int rename(const char* from, const char* to) {
  FAIL_IF_CHOSEN(call_rename, 0, -1);
  return REAL(int (*)(const char*, const char*), "rename")(from, to);
}

int renameat(int from_folder, const char* from, int to_folder, const char* to) {
  FAIL_IF_CHOSEN(call_rename, 0, -1);
  return REAL(int (*)(int, const char*, int, const char*), "renameat")(from_folder, from, to_folder,
                                                                       to);
}

int renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned int how) {
  FAIL_IF_CHOSEN(call_rename, 0, -1);
  return REAL(int (*)(int, const char*, int, const char*, unsigned int),
              "renameat2")(from_folder, from, to_folder, to, how);
}

int fchmod(int fd, mode_t mode) {
  FAIL_IF_CHOSEN(call_fchmod, 0, -1);
  return REAL(int (*)(int, mode_t), "fchmod")(fd, mode);
}

int fchmodat(int folder, const char* path, mode_t mode, int how) {
  FAIL_IF_CHOSEN(call_fchmod, 0, -1);
  return REAL(int (*)(int, const char*, mode_t, int), "fchmodat")(folder, path, mode, how);
}

int fchown(int fd, uid_t owner, gid_t group) {
  FAIL_IF_CHOSEN(call_fchown, 0, -1);
  return REAL(int (*)(int, uid_t, gid_t), "fchown")(fd, owner, group);
}

int fchownat(int folder, const char* path, uid_t owner, gid_t group, int how) {
  FAIL_IF_CHOSEN(call_fchown, 0, -1);
  return REAL(int (*)(int, const char*, uid_t, gid_t, int), "fchownat")(folder, path, owner, group,
                                                                        how);
}

int link(const char* from, const char* to) {
  FAIL_IF_CHOSEN(call_link, 0, -1);
  return REAL(int (*)(const char*, const char*), "link")(from, to);
}

int linkat(int from_folder, const char* from, int to_folder, const char* to, int how) {
  FAIL_IF_CHOSEN(call_link, 0, -1);
  return REAL(int (*)(int, const char*, int, const char*, int), "linkat")(from_folder, from,
                                                                          to_folder, to, how);
}

int unlink(const char* path) {
  FAIL_IF_CHOSEN(call_unlink, 0, -1);
  return REAL(int (*)(const char*), "unlink")(path);
}

int unlinkat(int folder, const char* path, int how) {
  FAIL_IF_CHOSEN(call_unlink, 0, -1);
  return REAL(int (*)(int, const char*, int), "unlinkat")(folder, path, how);
}
