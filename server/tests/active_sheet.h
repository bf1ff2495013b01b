// Tests that run a workbook fixture as this process's active spreadsheet.
#pragma once

#include "corvane/base/registry.h"
#include "corvane/com/moniker.h"
#include "corvane/com/runtime.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/testing/sheet_workbook.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace corvane::testing {

// The class the registry gives "Excel.Application.8" on a spreadsheet's machine.
constexpr char kApplicationClass[] = "{00024500-0000-0000-C000-000000000046}";

class ActiveSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Excel.Application.8\\CLSID", REG_SZ, kApplicationClass, 0),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        if (cookie_)
            RevokeActiveObject(cookie_, nullptr);
        CoUninitialize();
    }

    // Runs `fixture` as the active spreadsheet of this process.
    void runWorkbook(const std::string& fixture) {
        const auto workbook = corvane::testing::parseWorkbook(fixture);
        ASSERT_TRUE(workbook);
        ComPtr<IDispatch> application = ComPtr<IDispatch>::attach(
            corvane::testing::makeSheetApplication(std::make_shared<corvane::testing::Workbook>(*workbook)));
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(u"Excel.Application.8", &clsid), S_OK);
        ASSERT_EQ(RegisterActiveObject(application.get(), clsid, ACTIVEOBJECT_STRONG, &cookie_), S_OK);
    }

    DWORD cookie_ = 0;
    ScriptedRunner runner_; // any message a test does not expect fails it
};

} // namespace corvane::testing
