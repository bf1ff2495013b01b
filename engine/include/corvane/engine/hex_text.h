// Byte strings as hexadecimal text: token serial numbers and public keys are shown that way.
#pragma once

#include "corvane/base/types.h"

#include <memory>

// '0'..'9' for 0..9, 'A'..'F' for 10..15, 0 for anything larger.
char HexDigit(unsigned value);

// 2 x length upper-case digits, high nibble first, with a terminating NUL.
std::unique_ptr<char[]> BytesToHex(const BYTE* bytes, unsigned length);

// 1 when every character is a hexadecimal digit of either case; an empty (or null) text counts as hex.
BOOL IsHexString(const char* text);

// The text's value, digit by digit (value x 16 + digit); a character that is not a digit counts as 0.
DWORD ParseHex(const char* text);

// The bytes a text of hex digit pairs stands for, in task memory (CoTaskMemFree) or on the heap
// (delete[]); 0 for a text that is not all digits or has an odd length, or when the bytes cannot be had.
// An empty text gives no bytes (null) and length 0.
BOOL HexToBytes(const char* text, BYTE** bytes, unsigned* length, BOOL taskMemory);

// Reads the text's digits into *value (which the caller presets, normally to 0); any other character sets
// *value to 0 and gives 0.
BOOL HexToDword(const char* text, DWORD* value);
