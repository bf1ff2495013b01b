// A card that speaks T=0, as an abstract class; nothing in the library derives from it.
#pragma once

#include "corvane/smartcard/export.h"

class KESTRIN32_API T0_Card {
public:
    virtual ~T0_Card();
    virtual unsigned char is310();
    virtual int SendCommand(const unsigned char* header, const unsigned char* data) = 0;
    virtual int ReceiveAnswer(unsigned char* buffer, unsigned count) = 0;
};
