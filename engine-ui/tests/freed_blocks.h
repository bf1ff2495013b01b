// Freed heap blocks as someone who can read freed memory sees them. While a search is armed, every block
// handed back to the allocator (by free, or left behind by a moving realloc) is searched for the given byte
// strings before it is released; every freed block, armed or not, is then zeroed, so that bytes left from
// before the search cannot show up in a later block cut from the same memory.
//
// Blocks that Qt's own code frees are not searched: a password edit (QLineEdit) keeps the typed text in its
// own string, which it regrows as keys come (the outgrown buffers are freed inside Qt) and frees when the
// edit goes, out of the suite's reach. A block counts as Qt's own when the code that releases it, past the
// allocator and Qt's release of a string's data, lies in a Qt library; a string the suite held (a text
// taken from the edit, a validator's conversion) is released from the suite's own code and is searched.
#pragma once

#include <string>
#include <vector>

namespace corvane::testing {

struct Needle {
    std::string name;
    std::string bytes;
};

class FreedBlockSearch {
public:
    explicit FreedBlockSearch(std::vector<Needle> needles);
    ~FreedBlockSearch();
    FreedBlockSearch(const FreedBlockSearch&) = delete;
    FreedBlockSearch& operator=(const FreedBlockSearch&) = delete;

    // Ends the search; each find is the needle's name and the stack of the release that freed it.
    std::vector<std::string> Finish();

private:
    std::vector<Needle> needles_;
};

// A code-page text and each of its halves, each as its ANSI bytes (the UTF-8 ones too, for ASCII text) and
// as UTF-16LE bytes: a wipe that clears only part of a copy leaves a half.
std::vector<Needle> WholeAndHalves(const std::string& name, const std::string& ansi);

} // namespace corvane::testing
