// What a program says of itself on its command line: "--help" prints what it
// is, its options, the environment it reads and where its files lie;
// "--version" prints one line with the build's version; both exit 0. Any other
// argument it does not know is refused with a one-line usage on standard error
// and exit code 2, before anything is laid out or started.
#include "apps/program_arguments.h"

#include <cstdio>
#include <cstring>

#include "platform/loader/version.h"

namespace {

// Turns a program's command line into either a go-ahead or a printed answer with its exit code.
// The texts travel in a VOKProgramDescription, which the printing functions put into fixed frames.
// A program enters through VOKProgramArguments or VOKProgramOptions; both hand an argument they do
// not read to VOKProgramArgument, which prints and picks the code. A result of -1 means nothing
// was printed and the program goes on, so callers test for a value of 0 or more before they start
// anything.
constexpr const char* kServiceFiles =
    "  <program folder>/Service.dat       names the service (without it the\n"
    "                                     program ends at once)\n"
    "  <program folder>/*.dat             the service's configuration files\n"
    "  <program folder>/Service Log.log   the service log (UTF-16)\n"
    "  <program folder>/In/, Out/         the service's request folders\n"
    "  <machine root>/run/                the service's status file and control socket\n";

constexpr const char* kServiceControls =
    "It runs in the foreground until it is stopped: SIGTERM or SIGINT stops it,\n"
    "SIGUSR1 pauses it, SIGUSR2 continues it, SIGHUP reopens its log (a log moved\n"
    "away by a rotation: the next line starts a new file at its path). Interrogate\n"
    "comes through the control socket. Under systemd (Type=notify) it reports\n"
    "start-up, status and stop to the socket NOTIFY_SOCKET names, and each line of\n"
    "its log also goes to the journal when JOURNAL_STREAM names standard error.\n";

}  // namespace

VOKProgramDescription VOKServiceProgramDescription(const char* program, const char* summary) {
  // The values follow the field order of the struct: usage and options are empty here. They must
  // be "" and not null, since the printers read the first character of usage and pass options to
  // printf.
  return {program, summary, "", kServiceControls, "", kServiceFiles};
}

const char* VOKProgramVersion() { return VOK_VERSION; }

// The version as the program file carries it (GetFileVersionInfoW reads
// it): the console shows it for the service a machine runs.
[[gnu::used, gnu::retain, gnu::section(".vok_version")]] extern const platform::VersionStamp kVOKProgramVersionStamp =
    platform::MakeVersionStamp(VOK_VERSION_PARTS);

void VOKPrintProgramHelp(const VOKProgramDescription& description) {
  // The space before the usage is printed only when there is one, so an empty usage leaves no
  // trailing blank.
  std::printf("Usage: %s [--help | --version]%s%s\n\n%s\n", description.program, *description.usage ? " " : "",
              description.usage, description.summary);
  if (*description.controls) std::printf("%s\n", description.controls);
  std::printf(
      "Options:\n"
      "  --help      print this help and exit\n"
      "  --version   print the version and exit\n"
      "%s\n"
      "Environment:\n"
      "  VOK_MACHINE_ROOT  the machine root: the folder that holds this computer's\n"
      "                    database, drives, shares, mail stores and run folder\n"
      "                    (default: the folder \"machine\" beside the program)\n"
      "  TZ                the time zone of the times the program writes\n"
      "  CONFIGURATION_DIRECTORY, STATE_DIRECTORY, LOGS_DIRECTORY\n"
      "                    set by systemd, all three: the files kept beside the\n"
      "                    program lie there (*.dat, logs, the rest), and the\n"
      "                    default machine root in STATE_DIRECTORY\n\n"
      "Files:\n%s",
      description.options, description.files);
}

void VOKPrintProgramVersion(const VOKProgramDescription& description) {
  std::printf("%s (Mail Steward) %s\n", description.program, VOKProgramVersion());
}

int VOKProgramUsage(const VOKProgramDescription& description) {
  std::fprintf(stderr, "usage: %s [--help | --version]%s%s\n", description.program, *description.usage ? " " : "",
               description.usage);
  return 2;
}

// Answers 0 or 2 and never -1, so a caller that gets here always ends the program.
int VOKProgramArgument(const char* argument, const VOKProgramDescription& description) {
  if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
    VOKPrintProgramHelp(description);
    return 0;
  }
  if (std::strcmp(argument, "--version") == 0) {
    VOKPrintProgramVersion(description);
    return 0;
  }
  std::fprintf(stderr, "%s: unknown argument \"%s\"\n", description.program, argument);
  return VOKProgramUsage(description);
}

// Looks at the first argument alone: "--version extra" prints the version and answers 0.
int VOKProgramArguments(int argc, char** argv, const VOKProgramDescription& description) {
  return argc > 1 ? VOKProgramArgument(argv[1], description) : -1;
}

int VOKProgramOptions(int argc, char** argv, const VOKProgramDescription& description,
                      std::initializer_list<const char*> valued, std::initializer_list<const char*> flags,
                      std::map<std::string, std::string>& values) {
  const auto named = [](std::initializer_list<const char*> names, const char* argument) {
    for (const char* name : names) {
      if (std::strcmp(name, argument) == 0) return true;
    }
    return false;
  };
  // Reads from left to right. With "--a 5 --b", "--a" valued and "--b" a flag, i goes 1, 3 and
  // values holds "5" and "". A repeated option keeps its last value, and options read before a
  // refused argument stay in values.
  for (int i = 1; i < argc; ++i) {
    if (named(flags, argv[i])) {
      values[argv[i]] = "";
    } else if (named(valued, argv[i])) {
      // With argc 2 and the option at index 1 there is no argv[2] to read as its value.
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s: %s needs a value\n", description.program, argv[i]);
        return VOKProgramUsage(description);
      }
      // The next argument is taken as it stands, even when it looks like an option: "--a --help"
      // stores "--help" and prints no help.
      values[argv[i]] = argv[i + 1];
      // Steps over the value, which would otherwise be read as an option of its own.
      ++i;
    } else {
      return VOKProgramArgument(argv[i], description);
    }
  }
  return -1;
}
