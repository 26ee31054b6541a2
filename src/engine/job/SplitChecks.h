#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace bw {

// The checks before a run, in their order; each front end words the one that failed.
enum class StartRefusal {
    NoFiles,  // nothing to cut
    NoFolder, // the pieces' folder is to be used and does not exist
    NoTag,    // tag mode without a tag
    BadCount, // no count of tags or records a piece from 1 to 2147483647
};

// The checks one by one: what they refuse, if anything.
std::optional<StartRefusal> FilesCheck(qsizetype fileCount);
std::optional<StartRefusal> FolderCheck(bool saveBesideInput, const QString& outputFolder);
std::optional<StartRefusal> TagCheck(const QString& tag);
std::optional<StartRefusal> CountCheck(std::optional<std::int64_t> count);

// The checks in their order; the first that fails. saveBesideInput means the folder is not
// used; tag is nothing for a way of cutting without one (records); count is nullopt when no
// usable number was given.
std::optional<StartRefusal> FirstRefusal(qsizetype fileCount, bool saveBesideInput,
                                         const QString& outputFolder,
                                         const std::optional<QString>& tag,
                                         std::optional<std::int64_t> count);

} // namespace bw
