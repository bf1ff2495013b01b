// corvane-sheet-host FILE: loads a workbook fixture and runs it as the active spreadsheet application
// ("Excel.Application.8", whose class the registry names) for other processes, until its standard input
// ends or reads "exit". Prints "ready <pid>" once registered.
#include "corvane/com/moniker.h"
#include "corvane/com/remote.h"
#include "corvane/com/runtime.h"
#include "corvane/testing/sheet_workbook.h"

#include <fstream>
#include <iostream>
#include <poll.h>
#include <sstream>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: corvane-sheet-host FILE\n";
        return 2;
    }
    std::ifstream file(argv[1]);
    std::stringstream text;
    text << file.rdbuf();
    auto workbook = file ? corvane::testing::parseWorkbook(text.str()) : std::nullopt;
    if (!workbook) {
        std::cerr << "corvane-sheet-host: cannot read the workbook " << argv[1] << "\n";
        return 1;
    }
    CoInitialize(nullptr);
    CLSID application{};
    if (FAILED(CLSIDFromProgID(u"Excel.Application.8", &application))) {
        std::cerr << "corvane-sheet-host: \"Excel.Application.8\" is not registered\n";
        return 1;
    }
    corvane::ComPtr<IDispatch> object = corvane::ComPtr<IDispatch>::attach(
        corvane::testing::makeSheetApplication(std::make_shared<corvane::testing::Workbook>(*workbook)));
    DWORD cookie = 0;
    if (FAILED(RegisterActiveObject(object.get(), application, ACTIVEOBJECT_STRONG, &cookie)))
        return 1;
    std::cout << "ready " << ::getpid() << std::endl;
    std::string line;
    for (;;) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::poll(&input, 1, 0) > 0 && (!std::getline(std::cin, line) || line == "exit"))
            break;
        corvane::serveRemoteCalls(10);
    }
    RevokeActiveObject(cookie, nullptr);
    return 0;
}
