// Starts a Windows program as a command prompt does, for the golden runner
// under Wine:
//
//   windows_launcher PROGRAM [ARGUMENT...]
//
// The program's command line is its name as typed (PROGRAM's file name
// without folder and extension) and the arguments, quoted so that the C
// runtime parses them back as they came; Wine's own start would give the
// full path as argument 0, which the debug lines show. The program inherits
// the standard handles, and its exit status is the launcher's. The golden
// cases' Shift-JIS arguments need the Japanese ANSI code page (932), which
// Wine takes from the host's locale (LC_ALL=ja_JP.UTF-8, set by
// through-wine); the program gets back the locale variables that it was
// given, which through-wine passed on as GOLDEN_SET_ variables.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <initializer_list>
#include <string>

namespace {

constexpr UINT japanese_code_page = 932;
constexpr int launch_failed = 125;  // the launcher's own failure, no status of the program
// Wine now and then fails to start a process while many start at once
// (error 1359, an internal error); the start is tried again, a bounded
// number of times, a little later each time.
constexpr int start_attempts = 5;
constexpr DWORD start_pause_ms = 50;

// Appends argument as the C runtime's parser reads it back: quoted when it
// is empty or holds a blank or a quote; a quote, and the backslashes before
// a quote or the closing quote, escaped by a backslash each.
void append_argument(std::wstring& line, const std::wstring& argument)
{
  line += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

// LC_ALL, LC_CTYPE and LANG as the program was given them: each set from its
// GOLDEN_SET_ form, or removed when that is not there.
void restore_locale_variables()
{
  for (const wchar_t* name : {L"LC_ALL", L"LC_CTYPE", L"LANG"}) {
    const std::wstring saved_name = std::wstring(L"GOLDEN_SET_") + name;
    const DWORD length = GetEnvironmentVariableW(saved_name.c_str(), nullptr, 0);
    if (length == 0) {
      SetEnvironmentVariableW(name, nullptr);
      continue;
    }
    std::wstring value(length, L'\0');
    GetEnvironmentVariableW(saved_name.c_str(), value.data(), length);
    value.resize(length - 1);
    SetEnvironmentVariableW(name, value.c_str());
    SetEnvironmentVariableW(saved_name.c_str(), nullptr);
  }
}

// PROGRAM's file name without its folder and its extension.
std::wstring typed_name(const std::wstring& program)
{
  std::size_t start = program.find_last_of(L"\\/");
  std::wstring name = start == std::wstring::npos ? program : program.substr(start + 1);
  std::size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? name : name.substr(0, dot);
}

}  // namespace

int main()
{
  if (GetACP() != japanese_code_page) {
    std::fprintf(stderr, "windows_launcher: the ANSI code page is %u, not %u (is the locale ja_JP.UTF-8 there?)\n",
                 GetACP(), japanese_code_page);
    return launch_failed;
  }
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count < 2) {
    std::fprintf(stderr, "usage: windows_launcher PROGRAM [ARGUMENT...]\n");
    return launch_failed;
  }
  std::wstring program = arguments[1];
  std::wstring line = typed_name(program);
  for (int i = 2; i < count; ++i)
    append_argument(line, arguments[i]);
  LocalFree(arguments);
  restore_locale_variables();

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  bool started = false;
  DWORD start_error = 0;
  for (int attempt = 1; attempt <= start_attempts && !started; ++attempt) {
    started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                             &process) != 0;
    if (!started) {
      start_error = GetLastError();
      if (start_error != ERROR_INTERNAL_ERROR)
        break;
      Sleep(start_pause_ms * static_cast<DWORD>(attempt));
    }
  }
  if (!started) {
    std::fprintf(stderr, "windows_launcher: cannot start the program (error %lu)\n", start_error);
    return launch_failed;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = launch_failed;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
