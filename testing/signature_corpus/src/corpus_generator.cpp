/*
 * Runs the Python corpus generator as a child process and turns each non-empty line it prints into
 * an image path.
 */
#include "corvane/signature_corpus/corpus.h"
#include "process_run.h"

#include <sstream>
#include <stdexcept>

namespace corvane::corpus {

namespace {

std::vector<std::filesystem::path> RunGenerator(std::vector<std::string> argv) {
    argv.insert(argv.begin(), {"/usr/bin/python3", CORVANE_SIGNATURE_CORPUS_GENERATOR});
    const ProcessResult run = RunProgram(argv);
    // An interpreter that could not be started reports -1 and so ends here too. The output
    // includes standard error, which is how the generator's message reaches the caller.
    if (run.exitCode != 0)
        throw std::runtime_error("the signature corpus could not be generated: " + run.output);
    std::vector<std::filesystem::path> paths;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            paths.emplace_back(line);
    return paths;
}

} // namespace

std::vector<std::filesystem::path> GenerateCorpus(const std::filesystem::path& folder) {
    return RunGenerator({folder.string()});
}

std::vector<std::filesystem::path> GenerateHandCorpus(const std::filesystem::path& folder) {
    return RunGenerator({"--hands", folder.string()});
}

} // namespace corvane::corpus
