#pragma once

// Marks what MpMediaInput exports; everything else stays hidden.
#define MPMI_API __attribute__((visibility("default")))
