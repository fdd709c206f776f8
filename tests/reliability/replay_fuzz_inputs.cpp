// Runs a fuzz target's entry function over files, outside libFuzzer: every
// argument is a file or a directory of files (a missing directory is
// skipped, so a target without recorded crashes replays its corpus alone).
// A fault aborts the run, under a sanitizer with its report.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void Replay(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

int Usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s FILE-OR-DIRECTORY...\n"
               "Runs the fuzz target on every file given and every file in the directories\n"
               "given; a missing directory is skipped, but at least one input must be found.\n",
               program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(argv[0]);
  int replayed = 0;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') return Usage(argv[0]);
    const std::filesystem::path path(argv[i]);
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::directory_iterator(path)) {
        if (entry.is_regular_file()) {
          Replay(entry.path());
          ++replayed;
        }
      }
    } else if (std::filesystem::is_regular_file(path)) {
      Replay(path);
      ++replayed;
    }
  }
  if (replayed == 0) {
    std::fprintf(stderr, "no inputs found\n");
    return Usage(argv[0]);
  }
  std::printf("%d inputs replayed\n", replayed);
  return 0;
}
