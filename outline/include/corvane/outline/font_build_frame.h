// What the font builder tells the user: progress steps and its message boxes (information icon, no
// caption). The editor's main frame implements it with its font progress window.
#pragma once

namespace corvane {

class FontBuildFrame {
public:
    virtual ~FontBuildFrame() = default;
    virtual void StepFontProgress() = 0;
    virtual void ShowFontMessage(const char* text) = 0;
};

} // namespace corvane
