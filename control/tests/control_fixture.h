// What the control's tests share: the suite's services and Tovek.ocx registered in the test's own registry,
// a test container, and controls made either from the registered module or from this program's own copy
// of the control's classes (to look inside them).
#pragma once

#include "corvane/testing/ole_container.h"
#include "corvane/testing/scripted_runner.h"
#include "vexel_ctrl.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace vexel::testing {

using corvane::ComPtr;
using corvane::Variant;
using corvane::testing::EmbeddedControl;
using corvane::testing::TestContainer;

// What the holder tells the user when a document's text is not the one its inkmark signed.
inline constexpr const char* kNotVerifiedChanged =
    "Verification failed: this inkmark is not verified.\n\nThe document, or what its inkmark shows, was "
    "changed after it was signed, or its signatures are not this signer's.";

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new control sited in the container and initialised as new (not yet named by the container).
    EmbeddedControl& Insert();
    // The same, named by the container as the document "Doc" of the application "App".
    EmbeddedControl& InsertNamed(const std::u16string& application = u"App",
                                 const std::u16string& document = u"Doc");
    TestContainer& Container() { return *container_; }
    // A container for a document of another class, in place of the first one.
    TestContainer& UseContainer(const CLSID& documentClass);

    std::unique_ptr<TestContainer> container_;
};

// While it lives, CLSID_Vexel is made from this program's own copy of the control's classes (the object
// layer asks classes registered in the process before the registry).
class InProcessControls {
public:
    InProcessControls();
    ~InProcessControls();
    // The control behind a control made while this lived.
    static CVexelCtrl& Of(const EmbeddedControl& control);

private:
    DWORD cookie_ = 0;
};

// A test of controls made from this program's classes.
class InProcessTest : public ControlTest {
protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<InProcessControls> classes_;
};

} // namespace vexel::testing
