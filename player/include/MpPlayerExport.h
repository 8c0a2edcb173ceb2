#pragma once

// Marks what MpPlayer exports; everything else stays hidden.
#define MPP_API __attribute__((visibility("default")))
