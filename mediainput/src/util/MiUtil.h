#pragma once

#include <string>

// The path or address with any user name and password replaced by "***", so that it can
// be logged: "rtsp://joe:secret@cam/live" gives "rtsp://***@cam/live". Plain paths and
// addresses without credentials come back unchanged.
std::string maskCredentials(const std::string& path);

// The object a map of owning pointers holds under key, or null.
template <class Map>
auto findOwned(const Map& map, const typename Map::key_type& key)
    -> decltype(map.begin()->second.get()) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second.get();
}
