#pragma once

// Marks what Framework exports; everything else stays hidden.
#define FW_API __attribute__((visibility("default")))

// Members of an exported class that only the library's own tests reach.
#define FW_HIDDEN __attribute__((visibility("hidden")))
