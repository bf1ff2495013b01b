// The control's own stored state in the HTML page it sits in: the values of the <param> elements of its
// object element, which change with every save and so stay out of the page text that is signed.
#pragma once

#include "corvane/base/guid.h"

#include <string>
#include <string_view>

// `page` without the values of the <param> elements directly inside each object element whose classid is
// `controlClass` ("clsid:XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", any case, braces allowed). Everything else
// stays: the rest of that element, its fallback content, every other object element, and the whole of a
// control element that is never closed.
std::string LeaveOutControlState(std::string_view page, const CLSID& controlClass);
