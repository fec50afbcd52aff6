#pragma once

#include "platform/Failure.h"
#include "platform/Places.h"

#include <QString>
#include <variant>

// The commit of a checked document: the service executable's import job replaces the
// configuration file with it, keeping the previous one as a backup.
namespace commit {

struct Committed {
    bool operator==(const Committed &) const = default;
};
// The import job refused the document; its output says why.
struct Refused {
    QString output;
    bool operator==(const Refused &) const = default;
};
using Outcome = std::variant<Committed, Refused, platform::Failure>;

// Hands the text to the import job through a new file of the user's alone in the temporary
// folder, and removes that file again. Blocks until the job ends; once started, the job is not
// cut off at quit. Touches no controller, so any thread may call it.
Outcome run(const platform::Places &places, const QString &text);

} // namespace commit
