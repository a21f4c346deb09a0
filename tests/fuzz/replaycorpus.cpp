// Runs every file of a fuzz target's seed corpus (and any folders or files given as arguments)
// through the target once, so that the normal build keeps the corpus passing.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int runFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return 1;
}

int runPath(const std::filesystem::path& path)
{
    if (!std::filesystem::is_directory(path)) {
        return runFile(path);
    }
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        if (entry.is_regular_file()) {
            count += runFile(entry.path());
        }
    }
    return count;
}

} // namespace

int main(int argc, char** argv)
{
    int count = 0;
    if (argc > 1) {
        for (int i = 1; i < argc; ++i) {
            count += runPath(argv[i]);
        }
    } else {
        count = runPath(FUZZ_CORPUS_DIR);
    }
    std::printf("replayed %d corpus files\n", count);
    return count > 0 ? 0 : 1;
}
