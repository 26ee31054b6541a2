/*
 * Each check returns the refusal it stands for, or nothing. FirstRefusal runs them in the enum's
 * order and returns the first refusal, so a front end words just one problem.
 */
#include "engine/job/SplitChecks.h"

#include "core/PathFunctions.h"

namespace bw {

std::optional<StartRefusal> FilesCheck(qsizetype fileCount) {
    return fileCount <= 0 ? std::optional(StartRefusal::NoFiles) : std::nullopt;
}

std::optional<StartRefusal> FolderCheck(bool saveBesideInput, const QString& outputFolder) {
    return !saveBesideInput && !FolderExists(outputFolder) ? std::optional(StartRefusal::NoFolder)
                                                           : std::nullopt;
}

std::optional<StartRefusal> TagCheck(const QString& tag) {
    return tag.isEmpty() ? std::optional(StartRefusal::NoTag) : std::nullopt;
}

std::optional<StartRefusal> CountCheck(std::optional<std::int64_t> count) {
    // A count of 0, a negative one, 2147483648 or no count at all is refused; 1 and 2147483647
    // both pass.
    return !count || *count < 1 || *count > 2147483647 ? std::optional(StartRefusal::BadCount)
                                                       : std::nullopt;
}

std::optional<StartRefusal> FirstRefusal(qsizetype fileCount, bool saveBesideInput,
                                         const QString& outputFolder,
                                         const std::optional<QString>& tag,
                                         std::optional<std::int64_t> count) {
    if (auto refused = FilesCheck(fileCount))
        return refused;
    if (auto refused = FolderCheck(saveBesideInput, outputFolder))
        return refused;
    // A tag is checked only when this way of cutting has one: an absent tag passes, an empty one
    // is refused.
    if (tag)
        if (auto refused = TagCheck(*tag))
            return refused;
    return CountCheck(count);
}

} // namespace bw
