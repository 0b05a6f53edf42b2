// What a program says of itself on its command line. `--help` prints what the
// program is, its options, the environment it reads and where its files lie;
// `--version` prints one line with the build's version; both end the program
// with 0. Any other argument the program does not know is refused with a
// one-line usage on standard error and exit code 2, before anything is laid
// out or started.
#pragma once

#include <initializer_list>
#include <map>
#include <string>

struct VOKProgramDescription {
  const char* program;   // the program's file name, "QKSingleShare.exe"
  const char* summary;   // what it is: a paragraph, lines ended
  const char* usage;     // the arguments of the usage line beside --help and --version ("" for none)
  const char* controls;  // how it is run and stopped, lines ended ("" for none)
  const char* options;   // the program's own options as help lines, lines ended ("" for none)
  const char* files;     // where its files lie as help lines, lines ended
};

// The help text of a service program: the summary with the service's
// controls, its environment and its files.
VOKProgramDescription VOKServiceProgramDescription(const char* program, const char* summary);

// The version of the build, "1.0.0".
const char* VOKProgramVersion();

void VOKPrintProgramHelp(const VOKProgramDescription& description);
void VOKPrintProgramVersion(const VOKProgramDescription& description);
// Prints the one-line usage on standard error; answers 2.
int VOKProgramUsage(const VOKProgramDescription& description);

// Answers an argument the program does not read itself: --help and --version
// print their answer (0), anything else the usage (2).
int VOKProgramArgument(const char* argument, const VOKProgramDescription& description);
// For a program with no options of its own: -1 when there are no arguments,
// so the program goes on; else the exit code after the answer was printed
// (0 for --help and --version, 2 for anything else).
int VOKProgramArguments(int argc, char** argv, const VOKProgramDescription& description);
// For a program whose options are "--name VALUE" (each of `valued`) and
// "--name" (each of `flags`): puts each given option's value ("" for a flag)
// into `values`. -1 when the program goes on; else the exit code after the
// answer was printed (0 for --help and --version, 2 with the usage for an
// argument it does not know or an option without its value).
int VOKProgramOptions(int argc, char** argv, const VOKProgramDescription& description,
                      std::initializer_list<const char*> valued, std::initializer_list<const char*> flags,
                      std::map<std::string, std::string>& values);
