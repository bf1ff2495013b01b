// A drawing program as the control meets it by automation: running under its class (registered for the
// ProgID "Visio.Application.5"), its active document's shapes answering cells, strings and group members
// by dispatch id. A test may have one member answer garbage.
#pragma once

#include "corvane/com/automation.h"

#include <array>
#include <string>
#include <vector>

namespace corvane::testing {

struct DrawingShape {
    std::u16string progId; // an embedded object's class; empty for a plain shape
    // [section][row][cell] texts of the shape's user sections.
    std::vector<std::vector<std::vector<std::u16string>>> sections;
    std::array<std::u16string, 5> strings; // the shape's text strings, in the order the control reads them
    std::vector<DrawingShape> group;       // a group's member shapes
};

class DrawingHost {
public:
    // Registers the program's class and runs the drawing, until destroyed.
    explicit DrawingHost(std::vector<DrawingShape> shapes);
    ~DrawingHost();
    DrawingHost(const DrawingHost&) = delete;
    DrawingHost& operator=(const DrawingHost&) = delete;

    // From now on every shape answers `member` with a text that is no number.
    void AnswerGarbage(DISPID member) { garbage_ = member; }
    DISPID Garbage() const { return garbage_; }
    const std::vector<DrawingShape>& Shapes() const { return shapes_; }

private:
    std::vector<DrawingShape> shapes_;
    DISPID garbage_ = -1;
    DWORD cookie_ = 0;
};

} // namespace corvane::testing
