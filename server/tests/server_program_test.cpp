// The server program as the registration program and a container start it: registration written and
// removed by runs that end by themselves, and one document served to another process per server process.
#include "corvane/base/guid.h"
#include "corvane/base/process.h"
#include "corvane/base/registry.h"
#include "corvane/base/registry_text.h"
#include "corvane/com/persist.h"
#include "corvane/com/runtime.h"
#include "vexel_srv_app.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <unistd.h>

namespace {

using corvane::ComPtr;

std::string classesRoot() {
    std::string text;
    EXPECT_EQ(corvane::exportRegistry(HKEY_CLASSES_ROOT, nullptr, text), ERROR_SUCCESS);
    for (size_t at; (at = text.find(SERVER_PROGRAM_PATH)) != std::string::npos;)
        text.replace(at, std::string_view(SERVER_PROGRAM_PATH).size(), "<program>");
    return text;
}

// Runs the server with `arguments` to its end (it must end by itself within 20 s); its exit code.
DWORD runServer(const std::vector<std::string>& arguments) {
    HANDLE process = corvane::startProgram(SERVER_PROGRAM_PATH, arguments);
    EXPECT_NE(process, nullptr);
    if (!process)
        return DWORD(-1);
    DWORD code = DWORD(-1);
    EXPECT_EQ(WaitForSingleObject(process, 20000), WAIT_OBJECT_0) << "the server did not end by itself";
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return code;
}

constexpr char kRegistered[] = R"([HKEY_CLASSES_ROOT]
[HKEY_CLASSES_ROOT\CLSID]
[HKEY_CLASSES_ROOT\CLSID\{66E4A1C3-9C88-11D1-B9B8-00A024CEEBC2}]
@="Corvane for Excel 97"
[HKEY_CLASSES_ROOT\CLSID\{66E4A1C3-9C88-11D1-B9B8-00A024CEEBC2}\AuxUserType]
[HKEY_CLASSES_ROOT\CLSID\{66E4A1C3-9C88-11D1-B9B8-00A024CEEBC2}\AuxUserType\2]
@="Corvane"
[HKEY_CLASSES_ROOT\CLSID\{66E4A1C3-9C88-11D1-B9B8-00A024CEEBC2}\AuxUserType\3]
@="CorvaSrv"
[HKEY_CLASSES_ROOT\CLSID\{66E4A1C3-9C88-11D1-B9B8-00A024CEEBC2}\DefaultIcon]
@="<program>,1"
[HKEY_CLASSES_ROOT\CLSID\{66E4A1C3-9C88-11D1-B9B8-00A024CEEBC2}\Insertable]
@=""
[HKEY_CLASSES_ROOT\CLSID\{66E4A1C3-9C88-11D1-B9B8-00A024CEEBC2}\LocalServer32]
@="\"<program>\""
[HKEY_CLASSES_ROOT\CLSID\{66E4A1C3-9C88-11D1-B9B8-00A024CEEBC2}\ProgID]
@="CorvaSrv.Document"
[HKEY_CLASSES_ROOT\CLSID\{66E4A1C3-9C88-11D1-B9B8-00A024CEEBC2}\Verb]
[HKEY_CLASSES_ROOT\CLSID\{66E4A1C3-9C88-11D1-B9B8-00A024CEEBC2}\Verb\0]
@="&Edit,0,2"
[HKEY_CLASSES_ROOT\CLSID\{66E4A1C3-9C88-11D1-B9B8-00A024CEEBC2}\Verb\1]
@="&Open,0,2"
[HKEY_CLASSES_ROOT\CorvaSrv.Document]
@="Corvane for Excel 97"
[HKEY_CLASSES_ROOT\CorvaSrv.Document\CLSID]
@="{66E4A1C3-9C88-11D1-B9B8-00A024CEEBC2}"
[HKEY_CLASSES_ROOT\CorvaSrv.Document\Insertable]
@=""
)";

TEST(ServerProgramTest, WithoutArgumentsRegistersAndWithUnregisterRemovesAndEndsEachTime) {
    // As an installer may run it: with no display to open.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        unsetenv(name);
    HKEY classes = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "CLSID", &classes), ERROR_SUCCESS);
    RegCloseKey(classes);
    const std::string before = classesRoot();

    EXPECT_EQ(runServer({}), 0u);
    EXPECT_EQ(classesRoot(), kRegistered);
    EXPECT_EQ(runServer({}), 0u);
    EXPECT_EQ(classesRoot(), kRegistered) << "registering again leaves the same keys";

    // The extension's key names the server's file type, as another program may have left it.
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ".dmk", REG_SZ, "CorvaSrv.Document", 0), ERROR_SUCCESS);
    EXPECT_EQ(runServer({"/Unregister"}), 0u);
    EXPECT_EQ(classesRoot(), before);

    // Nothing under the user's settings either: no uninstaller would take a recent-file list away.
    HKEY profile = nullptr;
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Local AppWizard-Generated Applications", 0,
                            KEY_READ, &profile),
              ERROR_SUCCESS);
}

class ServerEmbeddingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
    void TearDown() override { CoUninitialize(); }

    // The other processes that serve objects to this user's processes: each listens on "<pid>.sock".
    static std::set<pid_t> servingProcesses() {
        std::set<pid_t> processes;
        std::error_code ignored;
        const auto folder = std::filesystem::path(std::getenv("XDG_RUNTIME_DIR")) / "corvane";
        for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
            const std::string name = entry.path().filename().string();
            if (!name.ends_with(".sock"))
                continue;
            const pid_t pid = std::atoi(name.c_str());
            if (pid > 0 && pid != ::getpid() && running(pid))
                processes.insert(pid);
        }
        return processes;
    }
    static bool running(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }
    // Whether `pid` ends within `milliseconds`.
    static bool ends(pid_t pid, int milliseconds) {
        for (int waited = 0; waited < milliseconds; waited += 20) {
            if (!running(pid))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return !running(pid);
    }
    static std::string commandLine(pid_t pid) {
        std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
        std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::replace(line.begin(), line.end(), '\0', ' ');
        return line;
    }
};

TEST_F(ServerEmbeddingTest, ServesOneDocumentToAnotherProcessAndEndsWhenItIsReleased) {
    ASSERT_EQ(runServer({}), 0u);
    // Without its program in the registry, nothing but the process started here can answer the class.
    const std::string classKey = "CLSID\\" + corvane::guidToString(CLSID_VexelSrvDoc);
    ASSERT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, (classKey + "\\LocalServer32").c_str()), ERROR_SUCCESS);
    HANDLE server = corvane::startProgram(SERVER_PROGRAM_PATH, {"/Embedding"});
    ASSERT_NE(server, nullptr);

    ComPtr<IUnknown> document;
    HRESULT hr = E_FAIL;
    for (int i = 0; i < 500 && hr != S_OK; ++i) {
        hr = CoCreateInstance(CLSID_VexelSrvDoc, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                              document.putVoid());
        if (hr != S_OK)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(hr, S_OK);
    ComPtr<IPersist> persist;
    ASSERT_EQ(document->QueryInterface(IID_IPersist, persist.putVoid()), S_OK);
    CLSID clsid{};
    ASSERT_EQ(persist->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_VexelSrvDoc);
    // Its automation answers across: a number is no cell range.
    ComPtr<IDispatch> automation;
    ASSERT_EQ(document->QueryInterface(IID_IDispatch, automation.putVoid()), S_OK);
    VARIANT number{};
    number.vt = VT_I4;
    number.lVal = 5;
    DISPPARAMS params{&number, nullptr, 1, 0};
    corvane::Variant taken;
    ASSERT_EQ(automation->Invoke(4, GUID_NULL, 0, DISPATCH_METHOD, &params, taken.get(), nullptr, nullptr),
              S_OK);
    EXPECT_EQ(taken->vt, VT_BOOL);
    EXPECT_EQ(taken->boolVal, VARIANT_FALSE);

    // One object a process: the next object is not this process's to make.
    ComPtr<IUnknown> second;
    EXPECT_EQ(
        CoCreateInstance(CLSID_VexelSrvDoc, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, second.putVoid()),
        REGDB_E_CLASSNOTREG);
    EXPECT_EQ(WaitForSingleObject(server, 0), WAIT_TIMEOUT) << "the server ended while its object was held";

    automation.reset();
    persist.reset();
    document.reset();
    ASSERT_EQ(WaitForSingleObject(server, 10000), WAIT_OBJECT_0) << "the server outlived its object";
    DWORD code = DWORD(-1);
    GetExitCodeProcess(server, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(server);
}

// As a container inserts two objects into one workbook: the registered program is started once for each,
// and each process ends with its own object.
TEST_F(ServerEmbeddingTest, EachObjectIsServedByAProcessOfItsOwnThatEndsWithIt) {
    ASSERT_EQ(runServer({}), 0u);
    ComPtr<IUnknown> first, second;
    ASSERT_EQ(
        CoCreateInstance(CLSID_VexelSrvDoc, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, first.putVoid()),
        S_OK);
    const std::set<pid_t> one = servingProcesses();
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(
        CoCreateInstance(CLSID_VexelSrvDoc, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, second.putVoid()),
        S_OK);
    std::set<pid_t> two = servingProcesses();
    ASSERT_EQ(two.size(), 2u) << "the second object has a process of its own";
    const pid_t firstServer = *one.begin();
    two.erase(firstServer);
    ASSERT_EQ(two.size(), 1u);
    const pid_t secondServer = *two.begin();
    for (pid_t server : {firstServer, secondServer})
        EXPECT_EQ(commandLine(server), std::string(SERVER_PROGRAM_PATH) + " /Embedding ") << server;

    first.reset();
    EXPECT_TRUE(ends(firstServer, 10000)) << "the first server outlived its object";
    EXPECT_TRUE(running(secondServer)) << "the second server ended with the other's object";
    second.reset();
    EXPECT_TRUE(ends(secondServer, 10000)) << "the second server outlived its object";
}

} // namespace
