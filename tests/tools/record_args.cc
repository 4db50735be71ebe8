// Stands in for the command interpreter: records the argument vector it was given, each argument
// followed by a NUL byte (so any text survives), in the file named by RECORD_ARGS_FILE.

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const char* file = std::getenv("RECORD_ARGS_FILE");
  if (file == nullptr) return 2;
  std::FILE* out = std::fopen(file, "wb");
  if (out == nullptr) return 2;
  for (int i = 0; i < argc; ++i) {
    std::fputs(argv[i], out);
    std::fputc('\0', out);
  }
  std::fclose(out);
  std::puts("record-args ran");
  return 3;  // an exit status nobody may act on
}
