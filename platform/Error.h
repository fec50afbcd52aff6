#pragma once

#include <QString>
#include <optional>

namespace platform {

// An error as the user may be shown it: by its description, or printed whole.
struct Error {
    QString domain;
    int code = 0;
    QString description;

    // The description, or the platform's wording for an error that has none.
    QString localizedDescription() const;
    // Names domain, code and description, for dialogs that show the whole error.
    QString printed() const;

    // The configurator's own errors: the message is the domain, code 1, no description.
    static Error message(const QString &text);

    bool operator==(const Error &) const = default;
};

// Whether an operation that reports only its failure succeeded, for call sites where `!failure`
// would read as the opposite.
inline bool succeeded(const std::optional<Error> &failure)
{
    return !failure;
}

} // namespace platform
