// Who and where, for the history of an inkmark: the user's and the computer's names, trimmed of blanks
// at both ends; empty when they cannot be read.
#pragma once

#include "corvane/mfc/cstring.h"

CString GetUserNameTrimmed();
CString GetComputerNameTrimmed();
