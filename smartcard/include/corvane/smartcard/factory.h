// The library's factory: readers by id, cards by type, and their destruction inside the library.
#pragma once

#include "corvane/smartcard/export.h"

class CSmartcardTerminalAPI;
class CSmartcardTokenAPI;

KESTRIN32_API CSmartcardTerminalAPI* CreateSmartcardTerminal(long id, unsigned short port);
KESTRIN32_API CSmartcardTokenAPI* CreateSmartcardToken(long type, CSmartcardTerminalAPI* reader);
KESTRIN32_API void DeleteSmartcardTerminal(CSmartcardTerminalAPI* reader);
KESTRIN32_API void DeleteSmartcardToken(CSmartcardTokenAPI* card);
KESTRIN32_API int IsReaderSupported(long id);
KESTRIN32_API int IsCardSupported(long type);
