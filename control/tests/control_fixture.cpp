/*
 * Starts COM, registers the service modules and gives each test a container to embed controls in.
 * InProcessTest also registers a class factory for the control in the test's own process, which
 * lets Of reach the CVexelCtrl behind an embedded control. Teardown goes backwards: container,
 * class registration, COM.
 */
#include "control_fixture.h"

#include "corvane/com/runtime.h"
#include "corvane/control/vexel_ids.h"
#include "registration.h"

namespace vexel::testing {

void ControlTest::SetUp() {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    for (const char* service : {"AmbrIS.dll", "AmbrCertificates.dll", "AmbrFields.dll"})
        corvane::services::testing::registerModule(std::string(CORVANE_SERVICES_DIR) + "/" + service);
    corvane::services::testing::registerModule(CORVANE_TOVEK);
    container_ = std::make_unique<TestContainer>();
}

void ControlTest::TearDown() {
    container_.reset();
    CoUninitialize();
}

TestContainer& ControlTest::UseContainer(const CLSID& documentClass) {
    // Destroys the old container before the new one is built; assignment alone would let both
    // exist for a moment.
    container_.reset();
    container_ = std::make_unique<TestContainer>(documentClass);
    return *container_;
}

EmbeddedControl& ControlTest::Insert() {
    HRESULT hr = E_FAIL;
    EmbeddedControl* control = container_->Create(CLSID_Vexel, &hr);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(control->As<IPersistStreamInit>()->InitNew(), S_OK);
    return *control;
}

EmbeddedControl& ControlTest::InsertNamed(const std::u16string& application, const std::u16string& document) {
    EmbeddedControl& control = Insert();
    EXPECT_EQ(control.SetHostNames(application, document), S_OK);
    return control;
}

InProcessControls::InProcessControls() {
    ComPtr<IClassFactory> factory;
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ((corvane::makeObject<IClassFactory, corvane::ClassFactory>(factory, CreateOleObject<CVexelCtrl>,
                                                                         nullptr)),
              S_OK);
    EXPECT_EQ(
        CoRegisterClassObject(CLSID_Vexel, factory.get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_),
        S_OK);
}

InProcessControls::~InProcessControls() {
    CoRevokeClassObject(cookie_);
}

CVexelCtrl& InProcessControls::Of(const EmbeddedControl& control) {
    // Neither cast is checked: the object must be the control's own XOleObject in this process,
    // not a proxy.
    return static_cast<CVexelCtrl&>(static_cast<COleControl::XOleObject*>(control.Object())->GetOwner());
}

void InProcessTest::SetUp() {
    ControlTest::SetUp();
    classes_ = std::make_unique<InProcessControls>();
}

void InProcessTest::TearDown() {
    // The container goes before the class is revoked; the base's second reset then finds nothing
    // to do.
    container_.reset();
    classes_.reset();
    ControlTest::TearDown();
}

} // namespace vexel::testing
