// A test program: writes its arguments (from the first after the program
// name) to the file named by ARGV_RECORD, each followed by a zero byte, and
// its working folder after a last zero byte, then exits with 7.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  const char* target = std::getenv("ARGV_RECORD");
  if (target == nullptr) return 2;
  const std::string temporary = std::string(target) + ".part";
  FILE* out = std::fopen(temporary.c_str(), "wb");
  if (out == nullptr) return 3;
  for (int i = 1; i < argc; ++i) std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, out);
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) != nullptr) {
    std::fputc(0, out);
    std::fwrite(cwd, 1, std::strlen(cwd), out);
  }
  std::fclose(out);
  std::rename(temporary.c_str(), target);
  return 7;
}
