// Icons from icon family files.
#pragma once

#include <QIcon>

#include <string>

namespace qtview {

// The file's images, for drawing at any size and pixel density, each
// decoded when it is first drawn; a null icon when the file holds none that
// can be read (or does not exist).
QIcon IconFromFile(const std::string& path);

} // namespace qtview
