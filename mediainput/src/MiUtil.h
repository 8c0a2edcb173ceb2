#pragma once

#include <string>

// The path or address with any user name and password replaced by "***", so that it can
// be logged: "rtsp://joe:secret@cam/live" gives "rtsp://***@cam/live". Plain paths and
// addresses without credentials come back unchanged.
std::string maskCredentials(const std::string& path);
