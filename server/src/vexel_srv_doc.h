// The server document: one inkmark object in a workbook.
#pragma once

#include "corvane/ole/server_doc.h"

class CVexelSrvDoc : public COleServerDoc {
public:
    CVexelSrvDoc() = default;
};
