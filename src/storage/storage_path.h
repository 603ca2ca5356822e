// Text operations on storage paths: normalisation, and the test that keeps a name inside its
// container. Nothing here touches the file system.
#pragma once

#include <string>
#include <string_view>

#include "base/ascii.h"  // EqualsIgnoringCase: storage names compare ASCII letters without case

namespace quib {

// Every "\" becomes "/"; spaces, newlines and tabs are removed from the start, and spaces,
// newlines, tabs and "/" from the end.
std::string NormalizePath(std::string_view path);

// NormalizePath, then every byte lower-cased (ASCII letters only). Textures, bitmap fonts and
// particle files are looked up under names normalised this way.
std::string NormalizeAssetPath(std::string_view path);

// True when a mount path is absolute: its second character is ":" or its first is "/" or "\".
bool IsAbsoluteMountPath(std::string_view path);

// A name inside a container with "\" turned into "/" (games written for a system that takes
// both as separators use either).
std::string ToContainerName(std::string_view name);

// True when name (in the form ToContainerName gives) can only reach files inside its
// container: it is not absolute, has no ".." component, no empty component (a single "/"
// at the end is allowed) and no NUL byte. The empty name is the container's root.
bool IsConfinedName(std::string_view name);

// The part of path before its last "/" ("" when there is none), and the part after it.
std::string_view DirectoryPart(std::string_view path);
std::string_view LastComponent(std::string_view path);

}  // namespace quib
