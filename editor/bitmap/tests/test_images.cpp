/*
 * Builds the BMP bytes and images the tests work on, reads images back as text pictures, and runs
 * Python scripts. ImageFrom and BlankImage fill in a BmpSpec, let MakeBmp write it out as a file
 * in memory, and load that with ReadBmp, so test images pass through the real reader. PictureOf
 * goes the other way, which lets tests compare pictures as text. MakeBmp can also write headers
 * that contradict the data, since it writes the fields as the spec gives them.
 */
#include "test_images.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace corvane::testing {
namespace {

// The low byte goes first, as BMP files require, whatever the byte order of the machine.
void PutWord(std::vector<BYTE>& out, WORD v) {
    out.push_back(BYTE(v));
    out.push_back(BYTE(v >> 8));
}
void PutDword(std::vector<BYTE>& out, DWORD v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(BYTE(v >> (8 * i)));
}

} // namespace

std::vector<BYTE> MakeBmp(const BmpSpec& spec) {
    // Rows are padded to 32 bits: a width of 37 gives 68 / 32 = 2 words, or 8 bytes. The sum is
    // done in 64 bits so that a width near the top of its range cannot overflow.
    const std::size_t rowBytes = std::size_t((int64_t(spec.width) + 31) / 32 * 4);
    const std::size_t rows = spec.height > 0 ? std::size_t(spec.height) : std::size_t(-int64_t(spec.height));
    // For sizes outside these limits no pixels are written, but the header still states them.
    // Tests can then claim huge images without allocating them.
    const bool plausible = spec.width > 0 && spec.width <= 4096 && rows <= 4096;
    // Set bits select entry 1, so the image starts as background, padding included.
    std::vector<BYTE> bits(plausible ? rowBytes * rows : 0, 0xFF);
    if (spec.picture) {
        // The last picture row is stored first, and '#' clears its bit. In a 12 by 9 picture,
        // pixel (0, 9) is byte 8 * 4 + 1 with mask 0xBF. The picture must fit the stated width and
        // height.
        for (std::size_t r = 0; r < spec.picture->size(); ++r)
            for (std::size_t c = 0; c < (*spec.picture)[r].size(); ++c)
                if ((*spec.picture)[r][c] == '#')
                    bits[(rows - 1 - r) * rowBytes + c / 8] &= BYTE(~(0x80 >> (c % 8)));
    }
    // A 40-byte header without a gap gives 62. An offset set in the spec changes this field alone,
    // not where the pixels are put.
    const DWORD offBits = spec.offBits.value_or(DWORD(14 + spec.headerSize + 8 + spec.gap));

    std::vector<BYTE> out;
    PutWord(out, spec.magic);
    PutDword(out, DWORD(14 + spec.headerSize + 8 + spec.gap + bits.size()));
    PutDword(out, 0);
    PutDword(out, offBits);
    PutDword(out, spec.headerSize);
    PutDword(out, DWORD(spec.width));
    PutDword(out, DWORD(spec.height));
    PutWord(out, 1);
    PutWord(out, spec.bitCount);
    PutDword(out, spec.compression);
    PutDword(out, DWORD(bits.size()));
    PutDword(out, 2835);
    PutDword(out, 2835);
    PutDword(out, spec.colorsUsed);
    PutDword(out, 0);
    // The fields above fill 40 bytes. Longer headers up to 124 are padded with zeros; for other
    // sizes just the stated number changes.
    if (spec.headerSize > 40 && spec.headerSize <= 124)
        out.resize(out.size() + spec.headerSize - 40, 0);
    PutDword(out, spec.colors[0]);
    PutDword(out, spec.colors[1]);
    // The filler mixes set and clear bits, so a reader that took the gap for pixels would show
    // stray ink.
    out.resize(out.size() + spec.gap, 0xA5);
    out.insert(out.end(), bits.begin(), bits.end());
    // The cut comes last, so the header still states the full length. A cut longer than the file
    // leaves it empty.
    out.resize(out.size() - std::min(spec.cutFromEnd, out.size()));
    return out;
}

CMonoDib ImageFrom(const Picture& picture) {
    BmpSpec spec;
    spec.height = LONG(picture.size());
    spec.width = LONG(picture.empty() ? 0 : picture[0].size());
    spec.picture = picture;
    CMonoDib image;
    // An ASSERT macro cannot be used in a function that returns a value, so a failed load is
    // recorded and the test goes on.
    EXPECT_EQ(image.ReadBmp(MakeBmp(spec)), BmpStatus::Ok);
    return image;
}

Picture PictureOf(const CMonoDib& image) {
    Picture picture(std::size_t(image.GetHeight()), std::string(std::size_t(image.GetWidth()), '.'));
    for (int r = 0; r < image.GetHeight(); ++r)
        for (int c = 0; c < image.GetWidth(); ++c)
            if (image.IsBlack(r, c))
                picture[std::size_t(r)][std::size_t(c)] = '#';
    return picture;
}

// The width comes first here, while pixel calls take the row first. No picture is set, so the
// pixels stay background.
CMonoDib BlankImage(int width, int height) {
    BmpSpec spec;
    spec.width = width;
    spec.height = height;
    CMonoDib image;
    EXPECT_EQ(image.ReadBmp(MakeBmp(spec)), BmpStatus::Ok);
    return image;
}

std::vector<BYTE> BmpBytesOf(CMonoDib& image) {
    std::ostringstream out;
    EXPECT_TRUE(image.WriteBmp(out));
    const std::string s = out.str();
    return {s.begin(), s.end()};
}

PythonRun RunPython(const std::string& script, const std::vector<std::string>& args) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    // The strings go to the program directly, without a shell, so '#' and spaces need no quoting.
    // argv points into them, so argvText must not change once the pointers are taken.
    std::vector<std::string> argvText{"/usr/bin/python3", "-c", script};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argvText)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to close its write end before reading; otherwise read would never report the
    // end of the output.
    close(pipeFds[1]);
    PythonRun run;
    char buffer[4096];
    // The output is drained before waiting, because a child that filled the pipe would block and
    // never exit. A failed spawn skips the loop.
    for (ssize_t n; spawned == 0 && (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, std::size_t(n));
    close(pipeFds[0]);
    int status = 0;
    // exitCode is set only after a normal exit; a failed spawn or death by a signal leaves its
    // initial value.
    if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return run;
}

} // namespace corvane::testing
