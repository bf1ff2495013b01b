// The signature corpus and the two vectorisers compared on it: ours (trace, world transform, point symbol,
// curve fit of every stretch) and potrace.
#pragma once

#include "corvane/signature_corpus/vector_image.h"

#include <filesystem>
#include <string>
#include <vector>

namespace corvane::corpus {

// Renders the corpus into `folder` with /usr/bin/python3 and returns the image paths; throws
// std::runtime_error with the generator's message (for example the font packages to install).
std::vector<std::filesystem::path> GenerateCorpus(const std::filesystem::path& folder);
// Renders the long, wide 600 dpi signatures of the generator's synthetic hands (slant, stroke width, loop
// size, pressure noise and length of their own) into `folder` and returns their paths; throws as above.
std::vector<std::filesystem::path> GenerateHandCorpus(const std::filesystem::path& folder);

struct OurVectors {
    DWORD traceResult = 0;
    VectorImage image;
};
// Traces and fits `image` as the editor's next stage does, with the session's fit parameters, and maps
// the curves back to pixel coordinates.
OurVectors TraceAndFit(const TraceBitmap& image);

struct PotraceVectors {
    double seconds = 0; // wall time of the potrace process
    VectorImage image;
};
// Runs potrace on the BMP file; throws std::runtime_error when it cannot be run or fails.
PotraceVectors RunPotrace(const std::filesystem::path& bmp, const std::filesystem::path& workFolder);

// Runs `script` with /usr/bin/python3 and `args`; the seconds the script printed on its last line (its own
// timing of the work, without its start-up), or a negative value when it failed.
double TimedPythonScript(const std::string& script, const std::vector<std::string>& args);

} // namespace corvane::corpus
