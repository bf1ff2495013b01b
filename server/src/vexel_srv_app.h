// The embedding server's application: started by a container it offers its document class and serves
// until its object goes; started by hand or by the registration program it registers (or unregisters)
// itself and ends.
#pragma once

#include "corvane/ole/template_server.h"
#include "corvane/ui/app.h"

#include <string>
#include <vector>

// The class of the inkmark objects the server makes.
inline constexpr CLSID CLSID_VexelSrvDoc{
    0x66E4A1C3, 0x9C88, 0x11D1, {0xB9, 0xB8, 0x00, 0xA0, 0x24, 0xCE, 0xEB, 0xC2}};

class CVexelSrvApp : public CWinApp {
public:
    CVexelSrvApp();

    BOOL InitInstance() override;
    void RunWithoutMainWindow() override;
    // The menus' About command.
    void OnAppAbout();

    // The program's arguments, one by one.
    std::vector<std::string> m_arguments;
    COleTemplateServer m_server;

private:
    BOOL m_bServing = FALSE;
};
