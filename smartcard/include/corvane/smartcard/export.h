// Marks what the Kestrin32 shared library exports; everything else stays inside it.
#pragma once

#define KESTRIN32_API __attribute__((visibility("default")))
