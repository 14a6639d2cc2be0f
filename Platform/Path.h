// Paths written with `\` or `/`, resolved against the disk without regard to case.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// `\` becomes `/`; runs of slashes fold into one (a leading one is kept).
std::string NormalizeSlashes(std::string_view path);

// Normalises the slashes, then matches every component against the disk without regard to case:
// an existing entry keeps its case on disk ("Router.CFG" finds "router.cfg"; an exact match wins).
// From the first component that does not exist on, the rest is kept as given, so a new file keeps
// the case it is created with. A relative path stays relative to the current folder.
std::string ResolvePath(std::string_view path);

// Joins with one `/` between the parts; an absolute `tail` answers `tail`.
std::string JoinPath(std::string_view head, std::string_view tail);

// Last component ("C/d/e.txt" -> "e.txt"), accepting `\` and `/`.
std::string FileNameOf(std::string_view path);
// Folder part without the last separator ("a/b.txt" -> "a", "/b" -> "/", "b" -> "").
std::string FolderOf(std::string_view path);
// File name without its extension ("a/b.tar.gz" -> "b.tar").
std::string FileTitleOf(std::string_view path);
// Extension without the dot ("b.tar.gz" -> "gz"; "" when the name has no dot).
std::string ExtensionOf(std::string_view path);

// ASCII case-blind equality and ordering.
bool EqualNoCase(std::string_view a, std::string_view b);
int CompareNoCase(std::string_view a, std::string_view b);

// `*` (any run) and `?` (one character) against a name, without regard to case. As on the old
// platform, "*.*" matches every name, also one without a dot, and a trailing ".*" may match nothing.
bool MatchWildcard(std::string_view pattern, std::string_view name);

} // namespace platform
