// A temporary folder whose name, as the suite's ANSI names carry it, is longer than Windows' 260 bytes:
// while the object lives it is the temporary folder ($TMPDIR).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

class DeepTempFolder {
public:
    DeepTempFolder() : saved_(std::getenv("TMPDIR")) {
        std::string name;
        for (int i = 0; i < 70; ++i)
            name += "\u6587"; // each one takes 4 bytes of an ANSI name
        path_ = std::filesystem::path(saved_) / name;
        std::filesystem::create_directories(path_);
        setenv("TMPDIR", path_.c_str(), 1);
    }
    ~DeepTempFolder() { setenv("TMPDIR", saved_.c_str(), 1); }
    DeepTempFolder(const DeepTempFolder&) = delete;
    DeepTempFolder& operator=(const DeepTempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::string saved_;
    std::filesystem::path path_;
};
