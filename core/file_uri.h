#pragma once

#include <optional>
#include <string>
#include <string_view>

// The URI of the script at `path` as a SARIF log or an editor names it: relative to
// `workingDirectory` when the script lies below it (`relative` is then set),
// otherwise a file: URI. Bytes outside a URI's unreserved characters are
// percent-encoded.
std::string ArtifactUri(const std::string& path, const std::string& workingDirectory,
                        bool& relative);

// The file: URI of a directory, with its final "/".
std::string DirectoryUri(const std::string& directory);

// The path that a file: URI names, as the system writes it; none for other
// URIs (an editor's unsaved "untitled:" document) and for a host that is
// not this machine, except a Windows network share.
std::optional<std::string> PathOfFileUri(std::string_view uri);

// The URI of the file at `relative` (names separated by "/") below the
// folder whose URI is `folderUri`, as an editor gave it, so that both name
// the file with the same spelling; each name is percent-encoded.
std::string UriBelow(std::string_view folderUri, std::string_view relative);
