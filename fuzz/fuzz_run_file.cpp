// Any bytes as a run file: it reads or it is refused with a message, and a run that reads is
// written back as text that reads as the same run.
#include "tune/run_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace evalq74::tune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = ParseRun(text);
    if (const auto* error = std::get_if<RunFileError>(&parsed)) {
        if (error->message.empty()) {
            std::fprintf(stderr, "fuzz_run_file: a refusal without a message\n");
            std::abort();
        }
        return 0;
    }
    const Run& run = std::get<Run>(parsed);
    const std::string written = FormatRun(run);
    const auto again = ParseRun(written);
    if (!std::holds_alternative<Run>(again) || !(std::get<Run>(again) == run) || FormatRun(std::get<Run>(again)) != written) {
        std::fprintf(stderr, "fuzz_run_file: a run that reads does not read back as written:\n%s\n", written.c_str());
        std::abort();
    }
    return 0;
}
