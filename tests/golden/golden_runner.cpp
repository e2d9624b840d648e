// Runs one golden case of the command line and compares the bytes exactly.
//
//   golden_runner [--through COMMAND [ARG...] --] [--as-text] BINARY CASE_DIR
//
// --through runs the program through another program (an emulator, or a
// wrapper that changes its surroundings) as COMMAND ARG... BINARY ARGUMENTS;
// argument 0 of the program is then for COMMAND to set, to the binary's file
// name without its folder and extension. A COMMAND that cannot run the
// program here ends with status 77 and says why on standard error: the
// runner passes both on, and the case counts as skipped. --as-text gives the arguments, and
// names the input files, by their characters in UTF-8 instead of their
// Shift-JIS bytes: the form in which a system whose command line and file
// names are text (Windows, whose names Wine keeps in UTF-8) carries them;
// that system then hands them to the program in its own code page.
//
// A case directory holds:
//   cmd      line 1 "# what the case checks", then one argument per line
//   out      the expected standard output
//   status   the expected exit status (absent: 0)
//   stdout   optional: a path that standard output is opened to instead
//            (e.g. /dev/full); out then expects nothing, unless the path is
//            relative: one of the case's input files (an empty one, say),
//            whose content after the run out then expects
//   stderr   optional: a path that standard error is opened to instead
//            (/dev/full); err then expects nothing
//   err      optional: the expected standard error, in the notation of out
//            but with LF line ends (a line end, and \n, stand for LF)
//   err.utf8 in place of err: the same, its characters standing for their
//            UTF-8 bytes whatever out's notation (standard error leaves in
//            an encoding of its own)
//   terminal optional: "stdout" and/or "stderr", one a line: that one is a
//            terminal (a pseudo-terminal set raw, so the bytes arrive as
//            written) instead of a pipe; cases of it are skipped on Windows
//   stdin    optional: the name of one of the case's input files, given as
//            standard input (absent: /dev/null)
//   unchanged  optional: names of the case's input files, one a line, that
//            must hold after the run exactly the bytes they were given
//   env      optional: NAME=value lines set for the run; LC_ALL, LC_CTYPE and
//            LANG are unset before, so no case depends on the machine's
//            locale: a case without them runs in the C library's default
//   skip.windows  optional: why the case cannot hold on Windows, whose
//            build then skips it (tests/CMakeLists.txt)
//   out.utf8 in place of out, for a run in UTF-8 mode (--utf8): the expected
//            standard output in the same notation, but every character
//            stands for its UTF-8 bytes, and so it does in cmd and *.u8
//   NAME.u8  an input file, written to NAME in the run's directory
//   NAME.sjis  the same, but its characters stand for their Shift-JIS bytes
//            even in a case of out.utf8
//   other    any other file is copied as it is (a UTF-8 input file of a run
//            in UTF-8 mode is one of these)
// The program runs as "gridlay" (argument 0) in a fresh directory.
// cmd, out and *.u8 are UTF-8 text in which every character stands for its
// Shift-JIS bytes, and \xHH, \r, \n, \a, \f, \t and \\ stand for single bytes.
// In out a line end, and \n, stand for CR LF, the program's line end (a bare
// LF is \x0A there); elsewhere for LF.
// "@TODAY@" in out stands for today's date as YYYY-MM-DD: the date as the
// runner reads it before the run, or, when the run crosses midnight, after.
// On a mismatch it prints both outputs in that notation around the first
// difference, and a hex dump of the bytes there.
#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/cp932.hpp"

namespace {

// The status of a --through command that cannot run the program here (no
// status the program itself ends with): the case is skipped.
constexpr int through_cannot_run = 77;

bool utf8_case = false;       // the case has out.utf8: characters stand for their UTF-8 bytes
bool as_text = false;            // arguments and file names stay UTF-8 (--as-text)

[[noreturn]] void fail(const std::string& why)
{
  std::fprintf(stderr, "golden_runner: %s\n", why.c_str());
  std::exit(2);
}

bool read_file(const std::string& path, std::string& bytes)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::ostringstream all;
  all << in.rdbuf();
  bytes = all.str();
  return true;
}

void write_file(const std::string& path, const std::string& bytes)
{
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out)
    fail("cannot write " + path);
}

std::string to_sjis(const std::string& utf8, const std::string& where)
{
  gridlay::testing::cp932_text text = gridlay::testing::cp932_from_utf8(utf8);
  if (!text.error.empty())
    fail(where + ": " + text.error);
  return text.bytes;
}

// The notation decoded into bytes; a line end becomes line_end. Characters
// stand for their UTF-8 bytes when as_utf8, else for their Shift-JIS bytes.
std::string decode(const std::string& text, const std::string& line_end, const std::string& where,
                   bool as_utf8 = utf8_case)
{
  std::string bytes;
  std::string pending;  // UTF-8 text not yet converted
  auto drain = [&] {
    bytes += as_utf8 ? pending : to_sjis(pending, where);
    pending.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') {
      drain();
      bytes += line_end;
    } else if (c == '\\' && i + 1 < text.size()) {
      drain();
      char e = text[++i];
      switch (e) {
      case 'r': bytes += '\r'; break;
      case 'n': bytes += line_end; break;
      case 'a': bytes += '\a'; break;
      case 'f': bytes += '\f'; break;
      case 't': bytes += '\t'; break;
      case '\\': bytes += '\\'; break;
      case 'x':
        if (i + 2 >= text.size())
          fail(where + ": \\x needs two hex digits");
        bytes += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
        i += 2;
        break;
      default: fail(where + ": unknown escape \\" + std::string(1, e));
      }
    } else {
      pending += c;
    }
  }
  drain();
  return bytes;
}

// One Shift-JIS character (1 or 2 bytes) as UTF-8, or empty when it has none.
std::string char_as_utf8(const std::string& sjis)
{
  iconv_t cd = iconv_open("UTF-8", "CP932");
  char out[16];
  char* in_ptr = const_cast<char*>(sjis.data());
  std::size_t in_left = sjis.size();
  char* out_ptr = out;
  std::size_t out_left = sizeof out;
  std::size_t result = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(cd);
  if (result == static_cast<std::size_t>(-1) || in_left != 0)
    return {};
  return std::string(out, sizeof out - out_left);
}

// Bytes in the notation, one output line per CR LF.
std::vector<std::string> render(const std::string& bytes)
{
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    std::string& line = lines.back();
    char hex[8];
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      lines.emplace_back();
      ++i;
    } else if (c == '\r') {
      line += "\\r";
    } else if (c == '\n') {
      line += "\\n";
    } else if (c == '\a') {
      line += "\\a";
    } else if (c == '\f') {
      line += "\\f";
    } else if (c == '\t') {
      line += "\\t";
    } else if (c == '\\') {
      line += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      line += static_cast<char>(c);
    } else {
      bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
      std::string one = lead && i + 1 < bytes.size() ? bytes.substr(i, 2) : bytes.substr(i, 1);
      std::string utf8 = c >= 0x80 && !utf8_case ? char_as_utf8(one) : std::string();
      if (utf8_case && c >= 0x80) {
        line += static_cast<char>(c);  // UTF-8 bytes as they are
        continue;
      }
      if (!utf8.empty()) {
        line += utf8;
        i += one.size() - 1;
      } else {
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        line += hex;
      }
    }
  }
  return lines;
}

void show_difference(const std::string& expected, const std::string& actual)
{
  std::vector<std::string> want = render(expected);
  std::vector<std::string> got = render(actual);
  std::size_t first = 0;
  while (first < want.size() && first < got.size() && want[first] == got[first])
    ++first;
  std::size_t from = first >= 3 ? first - 3 : 0;
  std::fprintf(stderr, "first difference in output line %zu (- expected, + actual):\n", first + 1);
  for (std::size_t i = from; i < first; ++i)
    std::fprintf(stderr, "  %s\n", want[i].c_str());
  for (std::size_t i = first; i < want.size() && i < first + 4; ++i)
    std::fprintf(stderr, "- %s\n", want[i].c_str());
  for (std::size_t i = first; i < got.size() && i < first + 4; ++i)
    std::fprintf(stderr, "+ %s\n", got[i].c_str());
  std::size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
    ++at;
  std::size_t start = at >= 16 ? (at - 16) & ~static_cast<std::size_t>(15) : 0;
  for (const auto& [label, bytes] : {std::pair<const char*, const std::string&>{"expected", expected},
                                     std::pair<const char*, const std::string&>{"actual", actual}}) {
    std::fprintf(stderr, "%s (%zu bytes), from byte %zu:\n", label, bytes.size(), start);
    for (std::size_t row = start; row < bytes.size() && row < start + 48; row += 16) {
      std::fprintf(stderr, "  %06zx ", row);
      for (std::size_t i = row; i < row + 16 && i < bytes.size(); ++i)
        std::fprintf(stderr, " %02x", static_cast<unsigned char>(bytes[i]));
      std::fprintf(stderr, "\n");
    }
  }
}

std::string today_text()
{
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return text;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to)
{
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// A pseudo-terminal as a pair like pipe's: ends[0] the side the runner
// reads, ends[1] the terminal the program writes to, set raw so that no LF
// becomes a CR LF on the way. 0, or -1 when there is none.
int open_terminal(int ends[2])
{
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
    return -1;
  const char* name = ptsname(master);
  int terminal = name == nullptr ? -1 : open(name, O_RDWR | O_NOCTTY);
  if (terminal < 0)
    return -1;
  termios mode{};
  if (tcgetattr(terminal, &mode) != 0)
    return -1;
  cfmakeraw(&mode);
  if (tcsetattr(terminal, TCSANOW, &mode) != 0)
    return -1;
  ends[0] = master;
  ends[1] = terminal;
  return 0;
}

// Reads everything from two pipes until both close or the time runs out
// (a terminal's reading side ends with an error once the program has
// closed it).
bool collect(int out_fd, int err_fd, std::string& out, std::string& err, int seconds)
{
  struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open_count = 2;
  std::time_t deadline = std::time(nullptr) + seconds;
  char buf[65536];
  while (open_count > 0) {
    int wait_ms = static_cast<int>(deadline - std::time(nullptr)) * 1000;
    if (wait_ms <= 0)
      return false;
    int ready = poll(fds, 2, wait_ms);
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready <= 0)
      return false;
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0)
        continue;
      ssize_t got = read(fds[k].fd, buf, sizeof buf);
      if (got > 0) {
        sinks[k]->append(buf, static_cast<std::size_t>(got));
      } else {
        close(fds[k].fd);
        fds[k].fd = -1;
        --open_count;
      }
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv)
{
  std::vector<std::string> through;  // the command that runs the program, or empty
  int next = 1;
  if (next < argc && std::strcmp(argv[next], "--through") == 0) {
    for (++next; next < argc && std::strcmp(argv[next], "--") != 0; ++next)
      through.emplace_back(argv[next]);
    if (next == argc || through.empty())
      fail("--through needs a command and a closing --");
    ++next;
  }
  if (next < argc && std::strcmp(argv[next], "--as-text") == 0) {
    as_text = true;
    ++next;
  }
  if (argc - next != 2)
    fail("usage: golden_runner [--through COMMAND [ARG...] --] [--as-text] BINARY CASE_DIR");
  std::string binary = argv[next];
  std::string case_dir = argv[next + 1];

  std::string expected_text;
  utf8_case = read_file(case_dir + "/out.utf8", expected_text);
  if (!utf8_case && !read_file(case_dir + "/out", expected_text))
    fail("no out in " + case_dir);

  std::string cmd_text;
  if (!read_file(case_dir + "/cmd", cmd_text))
    fail("no cmd in " + case_dir);
  // Argument 0 is "gridlay" wherever the binary stands, so debug lines that
  // show it are the same on every machine.
  std::vector<std::string> args{"gridlay"};
  {
    std::size_t pos = cmd_text.find('\n');  // line 1 is the description
    if (cmd_text.rfind("#", 0) != 0 || pos == std::string::npos)
      fail(case_dir + "/cmd: line 1 must be a '#' description");
    ++pos;
    while (pos < cmd_text.size()) {
      std::size_t end = cmd_text.find('\n', pos);
      if (end == std::string::npos)
        end = cmd_text.size();
      args.push_back(decode(cmd_text.substr(pos, end - pos), "\n", case_dir + "/cmd", utf8_case || as_text));
      pos = end + 1;
    }
  }
  const std::string out_name = case_dir + (utf8_case ? "/out.utf8" : "/out");
  const std::string day_before = today_text();
  std::string expected = decode(replace_all(expected_text, "@TODAY@", day_before), "\r\n", out_name);
  std::string stdout_path;
  if (read_file(case_dir + "/stdout", stdout_path))
    stdout_path = stdout_path.substr(0, stdout_path.find('\n'));
  std::string stderr_path;
  if (read_file(case_dir + "/stderr", stderr_path))
    stderr_path = stderr_path.substr(0, stderr_path.find('\n'));
  std::string expected_errors;
  const bool errors_in_utf8 = read_file(case_dir + "/err.utf8", expected_errors);
  bool check_errors = errors_in_utf8 || read_file(case_dir + "/err", expected_errors);
  if (check_errors)
    expected_errors = decode(expected_errors, "\n", case_dir + (errors_in_utf8 ? "/err.utf8" : "/err"),
                             errors_in_utf8 || utf8_case);
  bool terminal_out = false;
  bool terminal_err = false;
  std::string terminal_text;
  if (read_file(case_dir + "/terminal", terminal_text)) {
    std::istringstream lines(terminal_text);
    for (std::string line; std::getline(lines, line);) {
      if (line == "stdout")
        terminal_out = true;
      else if (line == "stderr")
        terminal_err = true;
      else if (!line.empty())
        fail(case_dir + "/terminal: stdout or stderr, not " + line);
    }
  }
  std::string stdin_name;
  if (read_file(case_dir + "/stdin", stdin_name))
    stdin_name = decode(stdin_name.substr(0, stdin_name.find('\n')), "\n", case_dir + "/stdin", utf8_case || as_text);
  std::vector<std::string> settings;
  std::string env_text;
  if (read_file(case_dir + "/env", env_text)) {
    std::istringstream lines(env_text);
    for (std::string line; std::getline(lines, line);)
      if (!line.empty())
        settings.push_back(line);
  }
  int expected_status = 0;
  std::string status_text;
  if (read_file(case_dir + "/status", status_text))
    expected_status = std::atoi(status_text.c_str());

  // The run's own directory with the case's input files, in TMPDIR when it
  // is set.
  std::error_code error;
  std::string work_template = (std::filesystem::temp_directory_path(error) / "gridlay-golden-XXXXXX").string();
  if (error)
    fail("no temporary directory: " + error.message());
  char* work = mkdtemp(work_template.data());
  if (work == nullptr)
    fail("cannot make a work directory");
  DIR* dir = opendir(case_dir.c_str());
  if (dir == nullptr)
    fail("cannot list " + case_dir);
  while (dirent* entry = readdir(dir)) {
    const std::string case_name = entry->d_name;
    if (case_name == "." || case_name == ".." || case_name == "cmd" || case_name == "out" ||
        case_name == "out.utf8" || case_name == "status" || case_name == "stdout" || case_name == "err" ||
        case_name == "stdin" || case_name == "env" || case_name == "skip.windows" || case_name == "unchanged" ||
        case_name == "err.utf8" || case_name == "terminal" || case_name == "stderr")
      continue;
    std::string bytes;
    if (!read_file(case_dir + "/" + case_name, bytes))
      continue;
    // The file's name in the run's directory: its characters as they stand
    // in the arguments.
    const std::string name = decode(case_name, "\n", case_dir + "/" + case_name, utf8_case || as_text);
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".u8") == 0) {
      write_file(std::string(work) + "/" + name.substr(0, name.size() - 3), decode(bytes, "\n", case_dir + "/" + case_name));
    } else if (name.size() > 5 && name.compare(name.size() - 5, 5, ".sjis") == 0) {
      bool utf8 = utf8_case;
      utf8_case = false;
      write_file(std::string(work) + "/" + name.substr(0, name.size() - 5), decode(bytes, "\n", case_dir + "/" + case_name));
      utf8_case = utf8;
    } else
      write_file(std::string(work) + "/" + name, bytes);
  }
  closedir(dir);

  // The files that the run must leave as they are, with their bytes now.
  std::vector<std::pair<std::string, std::string>> kept_files;
  std::string unchanged_text;
  if (read_file(case_dir + "/unchanged", unchanged_text)) {
    std::istringstream lines(unchanged_text);
    for (std::string line; std::getline(lines, line);) {
      if (line.empty())
        continue;
      const std::string name = decode(line, "\n", case_dir + "/unchanged", utf8_case || as_text);
      std::string bytes;
      if (!read_file(std::string(work) + "/" + name, bytes))
        fail(case_dir + "/unchanged names no input file: " + line);
      kept_files.emplace_back(name, bytes);
    }
  }

  int out_pipe[2];
  int err_pipe[2];
  if ((terminal_out ? open_terminal(out_pipe) : pipe(out_pipe)) != 0 ||
      (terminal_err ? open_terminal(err_pipe) : pipe(err_pipe)) != 0)
    fail("cannot make pipes or terminals");
  pid_t child = fork();
  if (child == 0) {
    if (chdir(work) != 0)
      _exit(127);
    if (!stdout_path.empty()) {
      int fd = open(stdout_path.c_str(), O_WRONLY);
      if (fd < 0)
        _exit(127);
      dup2(fd, 1);
    } else {
      dup2(out_pipe[1], 1);
    }
    if (!stderr_path.empty()) {
      int fd = open(stderr_path.c_str(), O_WRONLY);
      if (fd < 0)
        _exit(127);
      dup2(fd, 2);
    } else {
      dup2(err_pipe[1], 2);
    }
    int in_fd = open(stdin_name.empty() ? "/dev/null" : stdin_name.c_str(), O_RDONLY);
    if (in_fd < 0)
      _exit(127);
    dup2(in_fd, 0);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    unsetenv("LANG");
    for (std::string& setting : settings)
      putenv(setting.data());
    close(out_pipe[0]);
    close(err_pipe[0]);
    std::vector<char*> child_argv;
    for (std::string& part : through)
      child_argv.push_back(part.data());
    if (!through.empty())
      child_argv.push_back(binary.data());  // in place of argument 0
    for (std::size_t i = through.empty() ? 0 : 1; i < args.size(); ++i)
      child_argv.push_back(args[i].data());
    child_argv.push_back(nullptr);
    if (through.empty())
      execv(binary.c_str(), child_argv.data());
    else
      execvp(through[0].c_str(), child_argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  std::string actual;
  std::string errors;
  bool finished = collect(out_pipe[0], err_pipe[0], actual, errors, 60);
  if (!finished)
    kill(child, SIGKILL);
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  // Standard output opened to one of the case's files: what the file holds.
  if (!stdout_path.empty() && stdout_path[0] != '/')
    read_file(std::string(work) + "/" + stdout_path, actual);
  std::vector<std::string> changed_files;
  for (const auto& [name, bytes] : kept_files) {
    std::string after;
    if (!read_file(std::string(work) + "/" + name, after) || after != bytes)
      changed_files.push_back(name);
  }
  // The program reads the date once as it starts, between the runner's two
  // readings: when they differ, the run crossed midnight and either day is
  // the one it printed.
  const std::string day_after = today_text();
  if (day_after != day_before && actual != expected)
    expected = decode(replace_all(expected_text, "@TODAY@", day_after), "\r\n", out_name);
  std::filesystem::remove_all(work, error);
  if (error)
    std::fprintf(stderr, "golden_runner: could not remove %s: %s\n", work, error.message().c_str());

  if (!finished) {
    std::fprintf(stderr, "FAIL %s: no end within 60 seconds\n", case_dir.c_str());
    return 1;
  }
  int status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  if (!through.empty() && status == through_cannot_run) {
    std::fputs(errors.c_str(), stderr);
    return through_cannot_run;
  }
  bool ok = true;
  if (status != expected_status) {
    std::fprintf(stderr, "exit status %d, expected %d\n", status, expected_status);
    ok = false;
  }
  if (actual != expected) {
    show_difference(expected, actual);
    ok = false;
  }
  for (const std::string& name : changed_files) {
    std::fprintf(stderr, "the run changed %s, which it must leave as it was\n", name.c_str());
    ok = false;
  }
  if (check_errors && errors != expected_errors) {
    std::fprintf(stderr, "standard error differs:\n");
    show_difference(expected_errors, errors);
    ok = false;
  }
  if (!errors.empty())
    std::fprintf(stderr, "standard error:\n%s", errors.c_str());
  std::fprintf(stderr, "%s %s\n", ok ? "PASS" : "FAIL", case_dir.c_str());
  return ok ? 0 : 1;
}
